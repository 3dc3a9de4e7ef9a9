#include "core/model/filter_tree.h"

#include "core/log/program_log.h"

#include <QQueue>

namespace {

struct Group {
    const char* name;
    const char* extensions; // separated by single spaces
    bool ticked;
};

// The built-in patterns, one "*.<extension>" each, in the order the tree shows them.
constexpr Group kGroups[] = {
    {"Music",
     "aac aif aifc aiff ape au cdda dff dsf eaac flac kar l16 m3u m4a m4b m4p mid midi mp1 mp2 mp3 mpc mpga ogg "
     "pcm pls ra ram snd tta wav wma",
     false},
    {"Video",
     "3g2 3gp aaf amr ani asf asx avi dat dif divx dv dvr-ms f4v flv ifo m1v m2t m2ts m2v m4u m4v mkv mov movie "
     "mp4 mpe mpeg mpeg1 mpeg2 mpeg4 mpg mts mxf mxu ogm ogv qt qtx rec rm rmvb swf tp trp ts vob webm wmv wmv9 "
     "wmx xvid",
     false},
    {"Image",
     "3fr ari arw bay bmp cap cgm cr2 crw dcr dcs dng drf elp erf fff gif ico ief iiq ilbm jp2 jpe jpeg jpg k25 "
     "kdc lbm mac mef mng mos mrw nef nrw obm orf pbm pct pcx pef pgm pic pict png pnm pnt pntg ppm psd ptx pxn "
     "qti qtif r3d raf ras raw rgb rw2 sr2 srf srw svg tga tif tiff ufo wbmp x3f xpm xwd",
     false},
    {"Document", "doc docx epub htm html key mobi numbers ods odt pages pdf pps ppsx ppt pptx prc txt xls xlsx", false},
    {"Google Docs", "gdoc gdraw gjam gform gscript gsheet gslides gtable", true},
    {"Box Docs", "boxnote webdoc", true},
};

// Visits every node breadth first: the roots, then their children in order, and so on.
template <typename Node, typename Visit> void breadthFirst(QList<Node>& roots, Visit&& visit)
{
    QQueue<Node*> queue;
    for (Node& r : roots)
        queue.enqueue(&r);
    while (!queue.isEmpty()) {
        Node* n = queue.dequeue();
        visit(*n);
        for (auto& child : n->children)
            queue.enqueue(&child);
    }
}

} // namespace

bool FilterTreeNode::operator==(const FilterTreeNode& other) const
{
    return name == other.name && checked == other.checked && removable == other.removable && partial == other.partial &&
           children == other.children;
}

FilterTree FilterTree::initial()
{
    FilterTree tree;
    for (const Group& g : kGroups) {
        FilterTreeNode group{QString::fromLatin1(g.name), g.ticked, false, false, {}};
        const QStringList extensions = QString::fromLatin1(g.extensions).split(QLatin1Char(' '));
        for (const QString& ext : extensions)
            group.children.append({QStringLiteral("*.") + ext, g.ticked, false, false, {}});
        tree._roots.append(group);
    }
    tree._roots.append({kOthers, false, false, false, {}});
    return tree;
}

const FilterTreeNode* FilterTree::node(const Path& path) const
{
    return const_cast<FilterTree*>(this)->mutableNode(path);
}

FilterTreeNode* FilterTree::mutableNode(const Path& path)
{
    if (path.isEmpty())
        return nullptr;
    QList<FilterTreeNode>* level = &_roots;
    FilterTreeNode* found = nullptr;
    for (int row : path) {
        if (row < 0 || row >= level->size())
            return nullptr;
        found = &(*level)[row];
        level = &found->children;
    }
    return found;
}

int FilterTree::othersRow() const
{
    for (int i = 0; i < _roots.size(); ++i)
        if (_roots[i].name == kOthers)
            return i;
    return -1;
}

QStringList FilterTree::getEnabledFilterRules() const
{
    QStringList rules;
    QQueue<const FilterTreeNode*> queue;
    for (const FilterTreeNode& r : _roots)
        for (const FilterTreeNode& child : r.children)
            queue.enqueue(&child);
    // Patterns only: the roots are groups even when they are empty.
    while (!queue.isEmpty()) {
        const FilterTreeNode* n = queue.dequeue();
        if (n->checked && n->children.isEmpty())
            rules.append(n->name);
        for (const FilterTreeNode& child : n->children)
            queue.enqueue(&child);
    }
    appLogDebug(QStringLiteral("checkedRules: [") + rules.join(QStringLiteral(", ")) + QLatin1Char(']'));
    return rules;
}

QStringList FilterTree::customRules() const
{
    QStringList rules;
    const int others = othersRow();
    if (others >= 0)
        for (const FilterTreeNode& n : _roots[others].children)
            rules.append(n.name);
    return rules;
}

bool FilterTree::containsPattern(const QString& name) const
{
    for (const FilterTreeNode& r : _roots)
        for (const FilterTreeNode& n : r.children)
            if (n.name == name)
                return true;
    return false;
}

void FilterTree::updateIndeterminateState()
{
    breadthFirst(_roots, [](FilterTreeNode& n) {
        if (n.children.isEmpty())
            return;
        const auto ticked =
            std::count_if(n.children.cbegin(), n.children.cend(), [](const FilterTreeNode& c) { return c.checked; });
        n.checked = ticked == n.children.size();
        n.partial = ticked > 0 && !n.checked;
    });
}

void FilterTree::checkEnabledExcludeRules(const QStringList& enabled)
{
    if (enabled.isEmpty())
        return;
    breadthFirst(_roots, [&](FilterTreeNode& n) { n.checked = enabled.contains(n.name); });
}

bool FilterTree::tick(const Path& path)
{
    FilterTreeNode* n = mutableNode(path);
    if (!n)
        return false;
    n->checked = !n->checked;
    for (FilterTreeNode& child : n->children)
        child.checked = n->checked;
    updateIndeterminateState();
    return true;
}

void FilterTree::addRule(const QString& name)
{
    int others = othersRow();
    if (others < 0) {
        _roots.append({kOthers, false, false, false, {}});
        others = int(_roots.size()) - 1;
    }
    _roots[others].children.append({name, false, true, false, {}});
}

void FilterTree::addTickedRule(const QString& name)
{
    addRule(name);
    _roots[othersRow()].children.last().checked = true;
    updateIndeterminateState();
}

bool FilterTree::removeRule(const Path& path)
{
    const FilterTreeNode* n = node(path);
    if (!n || !n->removable)
        return false;
    Path parentPath = path;
    const int row = parentPath.takeLast();
    QList<FilterTreeNode>& siblings = parentPath.isEmpty() ? _roots : mutableNode(parentPath)->children;
    siblings.removeAt(row);
    return true;
}
