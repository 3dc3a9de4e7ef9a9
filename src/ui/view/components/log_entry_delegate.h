#pragma once

#include "core/log/program_log.h"

#include <QStyledItemDelegate>

class QTextLayout;

// Draws one log line as a card: a header with the level and the time of day in the level's colour, then
// the message (one line with an ellipsis while collapsed, all of it wrapped while expanded) in rclone's
// colours where it carries colour codes.
class LogEntryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setExpanded(bool expanded) { _expanded = expanded; }
    bool isExpanded() const { return _expanded; }

    static QColor levelColor(LogLevel level);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // The message laid out inside `width`, at (0, 0).
    void layOut(QTextLayout& layout, const QString& message, const QFont& font, int width) const;
    QRect messageRect(const QRect& card, const QFontMetrics& fm, qreal height) const;
    bool _expanded = true;
};
