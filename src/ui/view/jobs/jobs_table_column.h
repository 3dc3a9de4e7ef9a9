#pragma once

#include <Qt>

// Item data roles of the jobs tables beyond Qt's own.
namespace JobsTableRole {
enum : int {
    // The icon button of a cell, as the int of its MaterialIcon glyph; absent: the cell has no button.
    buttonGlyph = Qt::UserRole + 1,
    buttonSize, // its size in pixels
    progress,   // a progress bar cell's fraction done (0 to 1)
    isChild,    // a file's row under its job
    jobId,
    elideMiddle, // a cell whose text (a path) is cut in the middle, not at its end, when it is too long
    // A row that is one text across the whole table (a failed job's reason), in its first cell: wrapped
    // onto as many lines as it needs, never cut; the row grows to hold them.
    wholeRowText,
    // Header data of a column: the texts of the catalogue its cells show that must read whole (a
    // QStringList, "Waiting for the server" in Speed); the column is made wide enough for the widest,
    // as it is for its title.
    wholeWords,
};
}

// The look of one column of a jobs table.
struct JobsTableColumn {
    static constexpr int kDefaultWidth = 0;       // the table's default width
    static constexpr int kStretch = -1;           // takes the remaining width
    static constexpr int kPathNarrowest = 110;    // a location column giving way to titles
    static constexpr int kJobTypeNarrowest = 100; // the type icon and "Download" whole
    static constexpr Qt::Alignment kCentre = Qt::AlignCenter;
    static constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
    static constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

    int width = kDefaultWidth;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool sortable = false;
    // How narrow the column may become so that the other columns' titles read whole in the page (a
    // path, cut in its middle, still shows both ends); 0: it keeps its width.
    int narrowest = 0;
};
