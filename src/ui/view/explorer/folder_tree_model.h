#pragma once

#include "core/model/file_item.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The folders of one or more roots as the folder pickers and the explorer's tree show them: the roots on
// top and, below each node, its subfolders once they were listed. What was listed is kept by Remote and
// Path for as long as the tree shows these roots; a node nobody listed yet has no entry, which is not
// the same as an empty one, and a node whose listing failed keeps its previous entry and the error.
//
// The Path-only calls address the first root's remote (the pickers show one root).
class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // What a row's expander shows.
    enum class Expander {
        loading,  // a listing is under way: a spinner, no action
        unlisted, // never listed: a closed chevron that lists it
        empty,    // listed, no subfolders: nothing
        children, // listed with subfolders: a chevron that opens and closes it
        failed,   // the last listing failed and nothing was listed before: an error mark that lists again
    };
    enum Role {
        PathRole = Qt::UserRole + 1,
        ExpanderRole, // Expander as int
        SelectedRole, // bool: the node is the selected folder
        FileItemRole, // the node
        ErrorRole,    // the last listing's error, empty when it did not fail
    };

    explicit FolderTreeModel(QObject* parent = nullptr);

    // Shows new roots: everything listed before is forgotten.
    void setRoot(const FileItem& root);
    void setRoots(const QList<FileItem>& roots);
    const FileItem& root() const { return _roots.first(); }
    const QList<FileItem>& roots() const { return _roots; }

    // The subfolders listed for the node, or none.
    std::optional<QList<FileItem>> childrenProvider(const FileItem& node) const;
    bool hasEntry(const QString& path) const { return _childrenCache.contains(keyOf(firstRemote(), path)); }
    bool hasEntry(const FileItem& node) const { return _childrenCache.contains(keyOf(node)); }
    // Stores a first listing of the node's subfolders; an existing entry is never replaced.
    void setChildren(const FileItem& node, const QList<FileItem>& children);
    // Stores a new listing of a node that may have been listed before. Subfolders that are still there
    // keep their node (and with it their expansion and what was listed below them); the entries of those
    // that vanished, and of every folder beneath them, are forgotten. Returns the vanished subfolders.
    QList<FileItem> replaceChildren(const FileItem& node, const QList<FileItem>& children);

    bool isLoading(const QString& path) const { return _loading.contains(keyOf(firstRemote(), path)); }
    bool isLoading(const FileItem& node) const { return _loading.contains(keyOf(node)); }
    bool anyLoading() const { return !_loading.isEmpty(); }
    void setLoading(const QString& path, bool loading) { setLoadingKey(keyOf(firstRemote(), path), loading); }
    void setLoading(const FileItem& node, bool loading) { setLoadingKey(keyOf(node), loading); }

    // The last listing of the node failed with `error` (empty: it did not).
    void setError(const FileItem& node, const QString& error);
    QString errorOf(const FileItem& node) const { return _errors.value(keyOf(node)); }

    const QString& selectedPath() const { return _selectedPath; }
    void setSelectedPath(const QString& path) { setSelected(firstRemote(), path); }
    void setSelected(const QString& remote, const QString& path);

    QModelIndex indexOf(const FileItem& node) const;
    // The shown node of that folder, or an invalid index.
    QModelIndex indexOf(const QString& remote, const QString& path) const;
    FileItem itemAt(const QModelIndex& index) const;
    Expander expanderOf(const FileItem& node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    static QString keyOf(const QString& remote, const QString& path) { return remote + QChar(0) + path; }
    static QString keyOf(const FileItem& node) { return keyOf(node.remote().value_or(QString()), node.path()); }

private:
    struct Place {
        FileItem item;
        const void* parent = nullptr; // the parent node's identity; none for a root
        int row = 0;
    };
    const Place* placeOf(const QModelIndex& index) const;
    void changed(const QString& key);
    void setLoadingKey(const QString& key, bool loading);
    QString firstRemote() const { return _roots.isEmpty() ? QString() : _roots.first().remote().value_or(QString()); }
    void place(const FileItem& parent, const QList<FileItem>& children);
    void forgetNode(const FileItem& node);
    void forgetBeneath(const FileItem& node);

    QList<FileItem> _roots;
    QHash<QString, QList<FileItem>> _childrenCache; // by keyOf
    QSet<QString> _loading;
    QHash<QString, QString> _errors;
    QString _selectedKey;
    QString _selectedPath;
    QHash<const void*, Place> _places;      // every node shown, by identity
    QHash<QString, const void*> _nodeByKey; // the node shown for each folder
};
