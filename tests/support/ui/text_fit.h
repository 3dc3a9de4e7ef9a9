#pragma once

#include <QSet>
#include <QString>

class QWidget;

namespace vantyx::test {

// The texts under `root` that a person would see cut, one description each, joined by "; " (empty when
// none): a label whose line is wider than the part of it on screen (a scroll area or a parent cuts it at
// its edge), a wrapped label taller or wider than its room, a button or check box narrower than its
// text needs. Labels named in `mayCut` (paths, names) are meant to be cut and are left out; an
// icon-and-text button, which names itself in its icon's room while the pointer is on it, too.
// Also an input (text field, spin box, drop-down) that lies partly outside what shows it, such as
// past a scroll area's edge, and a label whose text runs into, or ends less than 4 px before, an input
// to its right on the same line. Measured with each widget's own font metrics.
QString cutTexts(const QWidget* root, const QSet<QString>& mayCut = {});

} // namespace vantyx::test
