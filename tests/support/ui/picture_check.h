#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>

// What a picture of a window shows a person: how far a text or icon stands out from what it is drawn
// on, and whether a text fits where it is shown.
namespace vantyx::test {

// WCAG's contrast ratio of two colours: 1 for the same colour, 21 for black on white.
inline double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast between what is drawn inside `area` of the picture and `background`: how
// readable the text or icon drawn there is at its clearest.
inline double drawnContrast(const QImage& picture, const QRect& area, const QColor& background)
{
    double best = 1;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrast(picture.pixelColor(x, y), background));
    }
    return best;
}

// The colour most pixels inside `area` have: what a text drawn there stands on.
inline QColor dominantColour(const QImage& picture, const QRect& area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y)];
    }
    QRgb most = 0;
    int mostCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > mostCount) {
            most = it.key();
            mostCount = it.value();
        }
    }
    return QColor::fromRgba(most);
}

// How far the icon drawn inside `area` stands out from what it is drawn on, the colour most of the area
// has: a control's icon needs 3:1 or more.
inline double iconContrast(const QImage& picture, const QRect& area)
{
    return drawnContrast(picture, area, dominantColour(picture, area));
}

// A text that a widget paints itself, which no label or button holds: what the picture of it shows.
struct PaintedText {
    QRect area;         // where the text's pixels are; empty when nothing of it was drawn
    QColor colour;      // the pixel of the text that stands out most from what lies under it
    QColor weakestOn;   // of the colours it stands on, the one it stands out from least
    double ratio = 1.0; // the contrast of the text's colour with that one
};

// The text that `with` shows and `without`, the same picture with that text left out, does not. It
// stands on each colour found under a tenth of its pixels or more: the antialiased edge of a shape
// below a corner of a glyph does not make it unreadable, a slice or a fill it crosses does.
inline PaintedText paintedText(const QImage& with, const QImage& without)
{
    PaintedText text;
    QHash<QRgb, int> under;
    int pixels = 0;
    double strongest = 0;
    const QRect inside = with.rect() & without.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (with.pixel(x, y) == without.pixel(x, y))
                continue;
            ++pixels;
            text.area |= QRect(x, y, 1, 1);
            ++under[without.pixel(x, y)];
            const double c = contrast(with.pixelColor(x, y), without.pixelColor(x, y));
            if (c > strongest) {
                strongest = c;
                text.colour = with.pixelColor(x, y);
            }
        }
    }
    if (pixels == 0)
        return text;
    text.ratio = 21;
    for (auto it = under.cbegin(); it != under.cend(); ++it) {
        if (it.value() * 10 < pixels)
            continue;
        const QColor on = QColor::fromRgba(it.key());
        if (const double c = contrast(text.colour, on); c < text.ratio) {
            text.ratio = c;
            text.weakestOn = on;
        }
    }
    return text;
}

// What `under` looks like through the translucent `over` (the barrier of a dialog).
inline QColor seenThrough(const QColor& under, const QColor& over)
{
    const double a = over.alphaF();
    return QColor::fromRgbF(float(under.redF() * (1 - a) + over.redF() * a),
                            float(under.greenF() * (1 - a) + over.greenF() * a),
                            float(under.blueF() * (1 - a) + over.blueF() * a));
}

// Whether two colours differ by no more than `tolerance` in any channel (the rounding of blending).
inline bool nearlyEqual(const QColor& a, const QColor& b, int tolerance = 1)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// What `w` shows now: the picture taken once the layouts and palettes that changed have been applied.
inline QImage pictureOf(QWidget* w)
{
    QCoreApplication::sendPostedEvents();
    return w->grab().toImage();
}

// Where `w` is in a picture of `root` (root->grab()).
inline QRect areaIn(const QWidget* w, const QWidget* root)
{
    return QRect(w->mapTo(root, QPoint(0, 0)), w->size());
}

// The text a widget shows a person, when it is one that shows text: a label, a button, a field or a
// drop-down list.
inline QString shownText(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (const auto* field = qobject_cast<const QLineEdit*>(w))
        return field->text();
    if (const auto* list = qobject_cast<const QComboBox*>(w))
        return list->currentText();
    return {};
}

// Whether the text of `w` is cut off: a label smaller than its text needs, a button narrower than its
// text, or a widget reaching out of a parent between it and `panel` (scrolled content excepted).
inline bool isClipped(const QWidget* w, const QWidget* panel)
{
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        const QSize needs = label->minimumSizeHint();
        if (label->wordWrap() ? label->heightForWidth(label->width()) > label->height()
                              : needs.width() > label->width() || needs.height() > label->height())
            return true;
    } else if (qobject_cast<const QAbstractButton*>(w)) {
        if (w->fontMetrics().horizontalAdvance(shownText(w)) > w->width())
            return true;
    }
    for (const QWidget* child = w; child != panel && child->parentWidget(); child = child->parentWidget()) {
        const QWidget* parent = child->parentWidget();
        if (qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()))
            break; // the viewport of a scroll area shows a part of its content on purpose
        if (!parent->rect().contains(QRect(child->pos(), child->size())))
            return true;
    }
    return false;
}

// Every text shown inside `panel` that a person cannot read well in the picture of `root`: drawn with a
// contrast below `minimum` (4.5:1, what readable text needs) against what it stands on, or cut off. One
// line per text, "name 'text': what is wrong"; none when every text is readable. Disabled widgets are
// left out, as their faintness says they do nothing.
inline QStringList unreadableTexts(const QImage& picture, const QWidget* root, const QWidget* panel,
                                   double minimum = 4.5)
{
    QStringList found;
    QList<const QWidget*> widgets{panel};
    for (const QWidget* w : panel->findChildren<QWidget*>())
        widgets.append(w);
    for (const QWidget* w : std::as_const(widgets)) {
        const QString text = shownText(w);
        if (text.trimmed().isEmpty() || !w->isVisible() || !w->isEnabled())
            continue;
        const QRect area = areaIn(w, root);
        // Scrolled content shows only in part, on purpose; what a scroll area keeps out of sight is not
        // measured. A widget that another parent cuts off is.
        QRect shown = area & picture.rect();
        for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget()) {
            if (qobject_cast<const QAbstractScrollArea*>(p->parentWidget()))
                shown &= areaIn(p, root);
        }
        if (shown != area)
            continue;
        const QString what =
            (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName()) +
            QStringLiteral(" '") + text.left(40) + QLatin1Char('\'');
        if (isClipped(w, panel))
            found.append(what + QStringLiteral(": cut off (needs %1x%2, has %3x%4)")
                                    .arg(w->minimumSizeHint().width())
                                    .arg(w->minimumSizeHint().height())
                                    .arg(w->width())
                                    .arg(w->height()));
        // A frame, a border or a rounded corner lies at the edges of a button or a field; the text runs
        // through their middle.
        const QRect measured = qobject_cast<const QLabel*>(w)
                                   ? area
                                   : area.adjusted(std::min(10, area.width() / 4), area.height() / 4,
                                                   -std::min(10, area.width() / 4), -area.height() / 4);
        const double ratio = drawnContrast(picture, measured, dominantColour(picture, measured));
        if (ratio < minimum)
            found.append(what + QStringLiteral(": %1:1").arg(ratio, 0, 'f', 2));
    }
    return found;
}

} // namespace vantyx::test
