#pragma once

#include "core/controller/files/drop_decision.h"
#include "core/model/file_item.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class ModalDialog;
class QWidget;

// The question before a drop or keyboard paste goes ahead: "Are you sure you want to copy (move) n
// item(s) to <folder>?", a table of the items and the "Confirm drag and drop" box, which changes the
// setting at once (unticked, later drops go ahead without asking), whatever the answer. Cancel, Escape
// and a click outside answer no; only OK answers yes.
//
// Object names for tests: "dragAndDropItems" (the table), "confirmDragAndDropBox", "cancelButton",
// "okButton".
class DragAndDropConfirmDialog {
public:
    DragAndDropConfirmDialog() = delete;

    static constexpr int kBodyWidth = 600;
    static constexpr int kVisibleRows = 10;
    static constexpr int kIconColumnWidth = 40;
    static constexpr int kDateColumnWidth = 150;
    static constexpr int kSizeColumnWidth = 100;
    static const QString kOk;     // the result of OK
    static const QString kCancel; // the result of Cancel

    // Opens the dialog over the window of `context` (the root window when null) and returns it at once;
    // none when there is no window.
    static ModalDialog* open(QWidget* context, const QList<FileItem>& items, const FileItem& folder,
                             DropDecision::Operation operation);
    // Whether the user answered OK.
    static QCoro::Task<bool> ask(QWidget* context, QList<FileItem> items, FileItem folder,
                                 DropDecision::Operation operation);

    // The question of the title.
    static QString question(qsizetype itemCount, const FileItem& folder, DropDecision::Operation operation);
};
