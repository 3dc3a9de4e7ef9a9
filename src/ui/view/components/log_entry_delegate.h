#pragma once

#include "util/dprint.h"

#include <QStyledItemDelegate>

// Draws one log line as a card: a header with the level and the time of day in the level's colour, then
// the message (one line with an ellipsis while collapsed, all of it wrapped while expanded).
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
    QRect messageRect(const QRect& card, const QFontMetrics& fm, const QString& text) const;
    bool _expanded = true;
};
