#include "text_fit.h"

#include "view/components/custom_icon_text_button.h"

#include <QAbstractButton>
#include <QLabel>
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
    return out.join(QStringLiteral("; "));
}

} // namespace vantyx::test
