#pragma once

#include "ui/view/components/plain_label.h"

// One line of text from outside the program (a path, a mount) cut to the room it gets, by default in
// the middle so that both the start and the name at the end stay; the whole text is its tooltip.
class PathLabel : public PlainLabel {
    Q_OBJECT
public:
    explicit PathLabel(const QString& text = QString(), Qt::TextElideMode mode = Qt::ElideMiddle,
                       QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return text(); }
    // The text as drawn now.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode _mode;
};
