#pragma once

#include "core/model/file_item.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <optional>

class CustomFilledButton;
class FolderTreePicker;
class ModalDialog;
class QListWidget;
class QStackedWidget;

// Picks a remote and then a folder of it through rclone: the local roots of the explorer and the
// configured remotes on the left, the lazily listed folder tree of the chosen one on the right. The
// result carries both the remote (its Remote) and the path. The job editor uses it for its locations.
class RemoteFolderDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNameRowHeight = 48;
    static constexpr int kTreeRowHeight = 24;
    static constexpr int kIndentation = 20;
    static constexpr int kNameWidth = 300;
    static constexpr int kTreeScrollPerRow = 20;

    // Opens the picker over the window of `context`; a click outside does not close it. The dialog's
    // result is the chosen folder (a FileItem in the QVariant; the root has Path "" and Name "/") after
    // OK, and invalid otherwise. OK stays disabled until a remote is chosen: a folder without its
    // remote names no place.
    static ModalDialog* show(QWidget* context, const QString& startRemote, const QString& startPath);
    // The same, waited for: the chosen folder, or none when the dialog was closed any other way than OK.
    static QCoro::Task<std::optional<FileItem>> pick(QWidget* context, QString startRemote, QString startPath);

    RemoteFolderDialog(const QString& startRemote, const QString& startPath, QWidget* parent = nullptr);

    // The names offered, fixed at opening: the local roots first, then the remotes in list order.
    const QStringList& remoteNames() const { return _remoteNames; }
    const QString& currentRemote() const { return _currentRemote; }
    FolderTreePicker* tree() const { return _tree; }
    QListWidget* remoteList() const { return _list; }
    // "New folder": asks for a name and makes the folder in the selected folder through rclone, then
    // selects it.
    CustomFilledButton* newFolderButton() const { return _newFolder; }

    // Shows the named remote's root, selected and with nothing listed, and starts listing it.
    void selectRemote(const QString& name);
    // Moves the tree so that the selected folder comes into view.
    void scrollToSelectedFolder();

Q_SIGNALS:
    // The opening walk along the start path and the scroll to its folder are done.
    void opened();
    // Another name of the list was chosen.
    void remoteSelected();
    // A "New folder" ended: made and selected, refused, failed (told) or cancelled.
    void folderMade();

private:
    void buildRemoteList();
    void markCurrentRemote();
    QCoro::Task<> open();
    QCoro::Task<> makeFolder();

    QStringList _remoteNames;
    QString _currentRemote;
    QString _startPath;
    QListWidget* _list;
    QStackedWidget* _folderSide;
    FolderTreePicker* _tree;
    CustomFilledButton* _newFolder = nullptr;
    bool _making = false;
};
