#pragma once

#include <QList>
#include <QString>

// One node of a sync job's exclusion tree: a pattern group (a root) or one pattern in it.
struct FilterTreeNode {
    QString name; // the group's name, or the pattern itself ("*.mp3")
    bool checked = false;
    bool removable = false; // a rule the user added, which the user may delete again
    bool partial = false;   // a group with some but not all of its patterns ticked
    QList<FilterTreeNode> children;

    // Written out: a defaulted comparison cannot see through the list of its own type.
    bool operator==(const FilterTreeNode& other) const;
};
