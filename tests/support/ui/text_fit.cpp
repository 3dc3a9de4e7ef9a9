#include "text_fit.h"

#include "ui/view/components/custom_icon_text_button.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

#include <algorithm>

namespace vantyx::test {

QString cutTexts(const QWidget* root, const QSet<QString>& mayCut)
{
    QStringList out;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || label->textFormat() == Qt::RichText ||
            mayCut.contains(label->objectName()))
            continue;
        const QRect seen = label->visibleRegion().boundingRect();
        if (seen.isEmpty())
            continue; // scrolled out of view
        QRect room = label->contentsRect();
        room.setRight(std::min(room.right(), seen.right()));
        const QFontMetrics fm = label->fontMetrics();
        const QSize needed =
            label->wordWrap()
                ? fm.boundingRect(label->contentsRect(), int(label->alignment()) | Qt::TextWordWrap, label->text())
                      .size()
                : QSize(fm.horizontalAdvance(label->text()), 0);
        if (needed.width() > room.width() || needed.height() > room.height())
            out.append(QStringLiteral("\"%1\" needs %2 x %3 px, has %4 x %5")
                           .arg(label->text())
                           .arg(needed.width())
                           .arg(needed.height())
                           .arg(room.width())
                           .arg(room.height()));
    }
    for (const QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || b->text().isEmpty() || qobject_cast<CustomIconTextButton*>(b->parentWidget()))
            continue;
        const QRect seen = b->visibleRegion().boundingRect();
        if (seen.isEmpty())
            continue;
        const int room = std::min(b->width(), seen.right() + 1);
        if (b->sizeHint().width() > room)
            out.append(QStringLiteral("button \"%1\" needs %2 px, has %3")
                           .arg(b->text())
                           .arg(b->sizeHint().width())
                           .arg(room));
    }
    // Inputs a person types into or picks from: each wholly inside what shows it (a scroll area's
    // viewport, a page), and no label's text running into one of them.
    QList<const QWidget*> inputs;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || !(qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
                                 qobject_cast<const QComboBox*>(w)))
            continue;
        if (qobject_cast<const QComboBox*>(w->parentWidget()) ||
            qobject_cast<const QAbstractSpinBox*>(w->parentWidget()))
            continue; // the editor inside a combo or spin box is measured as its box
        inputs << w;
        const QRect seen = w->visibleRegion().boundingRect();
        if (!seen.isEmpty() && seen.width() < w->width())
            out.append(QStringLiteral("input %1 shows %2 of its %3 px across")
                           .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                          : w->objectName())
                           .arg(seen.width())
                           .arg(w->width()));
    }
    constexpr int kLeastGap = 4;
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || label->textFormat() == Qt::RichText ||
            label->visibleRegion().isEmpty())
            continue;
        const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        const QRect text = label->fontMetrics()
                               .boundingRect(label->contentsRect(), flags, label->text())
                               .translated(label->mapTo(root, QPoint(0, 0)));
        for (const QWidget* input : inputs) {
            if (input->isAncestorOf(label))
                continue;
            // Only what shows of the field: one scrolled under a heading does not meet the heading.
            const QRect field = input->visibleRegion().boundingRect().translated(input->mapTo(root, QPoint(0, 0)));
            if (field.isEmpty())
                continue;
            const bool sameRow = text.top() < field.bottom() && field.top() < text.bottom();
            if (sameRow && field.left() > text.left() && field.left() - text.right() - 1 < kLeastGap)
                out.append(QStringLiteral("\"%1\" ends %2 px before its field %3")
                               .arg(label->text())
                               .arg(field.left() - text.right() - 1)
                               .arg(input->objectName()));
        }
    }
    return out.join(QStringLiteral("; "));
}

} // namespace vantyx::test
