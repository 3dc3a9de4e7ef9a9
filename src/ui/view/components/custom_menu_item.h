#pragma once

#include <QWidget>

#include <functional>
#include <optional>

// One tab title of the ribbon menu bar: the title centred, bold 12 pt on one line, in a box of a fixed width.
class CustomMenuItem : public QWidget {
    Q_OBJECT
public:
    CustomMenuItem(const QString& title, bool selected, std::function<void()> onTap, int width,
                   QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    bool isHovered() const { return _hovered; }
    QString title() const { return _title; }
    QColor fillColor() const;
    QColor textColor() const;
    // The outline around the title, or none.
    std::optional<QColor> outline() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString _title;
    bool _selected;
    bool _hovered = false;
    std::function<void()> _onTap;
};
