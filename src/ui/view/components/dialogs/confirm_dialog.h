#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class ModalDialog;
class QWidget;

struct ConfirmDialogOptions {
    std::optional<QString> title;             // default: "Warning" of the catalogue
    std::optional<QString> proceedButtonText; // default: "Proceed" of the catalogue
    bool showCancelButton = false;            // "Cancel" before the proceed button, closing with false
    bool showCloseButton = true;
    QWidget* context = nullptr; // the window to open over; null = the root window
};

// Opens the yes/no dialog and returns it at once: it closes with true from the proceed button and with
// false from Cancel; the close button, a click beside it and Escape close it without a result.
ModalDialog* openConfirmDialog(const QString& message, const ConfirmDialogOptions& options = {});

// Asks and answers whether the user chose to proceed; any other way of closing (or no window to ask
// in) answers false.
QCoro::Task<bool> showConfirmDialog(QString message, ConfirmDialogOptions options = {});
