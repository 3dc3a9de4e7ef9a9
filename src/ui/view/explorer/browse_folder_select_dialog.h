#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class FolderTreePicker;
class ModalDialog;

// Picks a folder of one given remote (or local root) through rclone: a lazily listed folder tree opened
// at a start path. The mount dialog and the comparison dialog use it for their paths.
class BrowseFolderSelectDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBodySize = 500;
    static constexpr int kIndentation = 25;
    static constexpr int kNameWidth = 350;
    static constexpr int kRowHeight = 28;

    // Opens the picker over the window of `context`; a click outside does not close it. The dialog's
    // result is the chosen folder's Path as a QString ("" for the root) after OK, and invalid otherwise.
    static ModalDialog* show(QWidget* context, const QString& remoteName, const QString& startPath);
    // The same, waited for: the chosen Path, or none when the dialog was closed any other way than OK.
    static QCoro::Task<std::optional<QString>> pick(QWidget* context, QString remoteName, QString startPath);

    BrowseFolderSelectDialog(const QString& remoteName, const QString& startPath, QWidget* parent = nullptr);

    const QString& remoteName() const { return _remoteName; }
    const QString& startPath() const { return _startPath; }
    FolderTreePicker* tree() const { return _tree; }

Q_SIGNALS:
    // The start path was walked (as far as it exists) after the dialog was first drawn.
    void opened();

private:
    QCoro::Task<> open();

    QString _remoteName;
    QString _startPath;
    FolderTreePicker* _tree;
};
