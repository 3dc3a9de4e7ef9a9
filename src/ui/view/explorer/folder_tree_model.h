#pragma once

#include "model/file_item.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The folders of one remote as the folder pickers show them: a single top node (the remote's root) and,
// below each node, its subfolders once they were listed. What was listed is kept by Path for as long as
// the tree shows this root; a node nobody listed yet has no entry, which is not the same as an empty one.
class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // What a row's expander shows.
    enum class Expander {
        loading,    // a listing is under way: a spinner, no action
        unlisted,   // never listed: a closed chevron that lists it
        empty,      // listed, no subfolders: nothing
        children,   // listed with subfolders: a chevron that opens and closes it
    };
    enum Role {
        PathRole = Qt::UserRole + 1,
        ExpanderRole,   // Expander as int
        SelectedRole,   // bool: the node's Path is the selected folder's
        FileItemRole,   // the node
    };

    explicit FolderTreeModel(QObject* parent = nullptr);

    // Shows a new root: everything listed before is forgotten.
    void setRoot(const FileItem& root);
    const FileItem& root() const { return _root; }

    // The subfolders listed for the node's Path, or none.
    std::optional<QList<FileItem>> childrenProvider(const FileItem& node) const;
    bool hasEntry(const QString& path) const { return _childrenCache.contains(path); }
    // Stores a listing of the node's subfolders; an existing entry is never replaced.
    void setChildren(const FileItem& node, const QList<FileItem>& children);

    bool isLoading(const QString& path) const { return _loadingPaths.contains(path); }
    bool anyLoading() const { return !_loadingPaths.isEmpty(); }
    void setLoading(const QString& path, bool loading);

    const QString& selectedPath() const { return _selectedPath; }
    void setSelectedPath(const QString& path);

    QModelIndex indexOf(const FileItem& node) const;
    FileItem itemAt(const QModelIndex& index) const;
    Expander expanderOf(const FileItem& node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Place {
        FileItem item;
        const void* parent = nullptr;   // the parent node's identity; none for the root
        int row = 0;
    };
    const Place* placeOf(const QModelIndex& index) const;
    void changed(const QString& path);

    FileItem _root;
    QHash<QString, QList<FileItem>> _childrenCache;
    QSet<QString> _loadingPaths;
    QString _selectedPath;
    QHash<const void*, Place> _places;          // every node shown, by identity
    QHash<QString, const void*> _nodeByPath;    // the node shown for each listed Path
};
