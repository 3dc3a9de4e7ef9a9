#pragma once

#include <QLabel>

// A label for text from outside the program (names, messages, rclone output): never read as markup.
class PlainLabel : public QLabel {
    Q_OBJECT
public:
    explicit PlainLabel(const QString& text = QString(), QWidget* parent = nullptr);
    // The text colour and the font size in logical pixels (0 keeps the size); the family is the theme's.
    void setLook(const QColor& color, qreal pointSize = 0, int weight = QFont::Normal);
};
