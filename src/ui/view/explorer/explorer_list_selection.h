#pragma once

#include "core/model/file_item.h"

#include <QList>
#include <Qt>

#include <optional>

class ExplorerListModel;

// How taps and check boxes change the file list's selection, and what an action takes as selected.
// The model keeps the selected entries (for painting, in the order they were picked); this keeps the
// anchor, the row of the last plain tap. The anchor outlives a listing: a Shift tap in the next folder
// reaches from the same row, rows past the end left out.
class ExplorerListSelection {
public:
    explicit ExplorerListSelection(ExplorerListModel* model) : _model(model) {}

    // A tap on an entry's row: with Ctrl held it toggles the row, with Shift it selects the rows from
    // the anchor to it (nothing without an anchor), otherwise it selects the row alone and anchors there.
    // The anchor stays put for Ctrl and Shift. The "."/".." row is not an entry and is left alone.
    void tap(int row, Qt::KeyboardModifiers modifiers);
    // A row's check box adds or removes that row; the "."/".." box selects every entry when nothing is
    // selected and nothing otherwise.
    void tapCheckBox(int row);
    // A drag or a menu that starts on a row which is not selected acts on that row alone, so nothing
    // the user did not point at is ever moved, cut, copied or deleted.
    void selectForAction(int row);
    void clear();

    QList<FileItem> items() const;
    // What an action opened on `row` (or on the background) acts on: the selection, else the row.
    QList<FileItem> itemsFor(const std::optional<FileItem>& row) const;
    // Where a keyboard paste goes: into the first selected entry when that is a folder, else `folder`.
    FileItem pasteTarget(const FileItem& folder) const;
    std::optional<int> anchor() const { return _anchor; }

private:
    ExplorerListModel* _model;
    std::optional<int> _anchor;
};
