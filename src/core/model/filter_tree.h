#pragma once

#include "core/model/filter_tree_node.h"

#include <QList>
#include <QString>
#include <QStringList>

// The exclusion patterns of a sync job: six groups of built-in patterns and the group "Others" with the
// user's own rules, each pattern ticked or not. The ticked patterns are what a run excludes; the user
// rules are kept, ticked or not, so that the editor can show them again. A value type: copy it, change
// the copy, store it back.
class FilterTree {
public:
    // A node by its row among the roots, then its row among that root's children.
    using Path = QList<int>;

    static inline const QString kOthers = QStringLiteral("Others");

    // The tree of a new job: "Music", "Video", "Image", "Document", "Google Docs", "Box Docs", "Others";
    // "Google Docs" and "Box Docs" ticked with all their patterns, nothing else.
    static FilterTree initial();

    const QList<FilterTreeNode>& roots() const { return _roots; }
    // Null for a path that names no node.
    const FilterTreeNode* node(const Path& path) const;
    int othersRow() const;

    // The ticked patterns: a breadth-first walk over every node, collecting the name of each ticked node
    // without children. A group is never a pattern, so an empty ticked group (a ticked "Others" whose
    // rules were all removed) contributes nothing: it would otherwise exclude files named like the group.
    QStringList getEnabledFilterRules() const;
    // The user rules, ticked or not, in their order.
    QStringList customRules() const;
    // Whether some pattern (a node below a group) has this name.
    bool containsPattern(const QString& name) const;

    // Every group ticked when all its children are, unticked when none is, partial otherwise.
    void updateIndeterminateState();
    // The stored ticked patterns of a job: with at least one entry every node is unticked and then each
    // node whose name is in the list ticked (all of them, also a user rule that repeats a built-in
    // pattern); an empty list leaves the ticks as they are. Group states are left to
    // updateIndeterminateState().
    void checkEnabledExcludeRules(const QStringList& enabled);

    // A click on a node's tick box: the tick inverted (a partial group becomes ticked), a group's
    // children take the group's new tick, then the group states are recomputed. False for no node.
    bool tick(const Path& path);
    // Appends an unticked user rule to "Others", the text exactly as given (a stored rule, ticked later
    // from the stored ticks).
    void addRule(const QString& name);
    // The rule a person adds in the editor: appended as addRule does, but ticked, since a rule is added
    // to exclude something; the group states follow.
    void addTickedRule(const QString& name);
    // Takes a user rule out of its group; the group's state waits for the next tick. False when the
    // path names no removable node.
    bool removeRule(const Path& path);

    bool operator==(const FilterTree&) const = default;

private:
    QList<FilterTreeNode> _roots;
    FilterTreeNode* mutableNode(const Path& path);
};
