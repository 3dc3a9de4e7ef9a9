#pragma once

#include "core/compare/compact_fileitem.h"

#include <QList>

#include <optional>

// What a row of a folder comparison asks for. The order is fixed: the comparison dialog picks its icons
// and colours by index.
enum class FileComparisonType {
    copyToRight, // on the left only: would be copied to the right
    delete_,     // on one side only: would be deleted there (right-only entries in the default view)
    copyToLeft,  // on the right only: would be copied to the left (only after the direction is reversed)
    equal,       // a file on both sides with the same name and size
    notEqual,    // a file on both sides with the same name and another size
    none,        // a folder row
};

// One row of a folder comparison: the entry on each side (at least one) and what the row asks for.
class CompareItem {
public:
    // The kind follows from the entries: folder rows are `none`, a one-sided file `copyToRight` or
    // `delete_`, a pair `equal` when name and size agree and `notEqual` otherwise.
    CompareItem(std::optional<CompactFileItem> left, std::optional<CompactFileItem> right, bool isDir = false);

    // Converts the kind between the two sync directions (true: left to right, the comparator's view).
    // Only the one-sided kinds change; applying one direction and then the other restores the row.
    void changeSyncDirection(bool leftToRight);

    // What the comparator delivers, alone in its list, in place of a folder level whose listing failed
    // on one side or both: that level is not compared (its entries would all look one-sided). It
    // follows the folder row of that level directly, or opens the run when a comparison root failed.
    static CompareItem unreadableNotice(bool leftUnreadable, bool rightUnreadable);
    bool isUnreadableNotice() const { return !left && !right; }

    std::optional<CompactFileItem> left;
    std::optional<CompactFileItem> right;
    FileComparisonType type;
    bool isDir;
    bool visible = true; // whether the dialog's filters show the row
    // The side's folder could not be listed (a folder row, or a notice).
    bool leftUnreadable = false;
    bool rightUnreadable = false;

private:
    CompareItem() : type(FileComparisonType::none), isDir(true) {}
};

Q_DECLARE_TYPEINFO(CompareItem, Q_RELOCATABLE_TYPE);
