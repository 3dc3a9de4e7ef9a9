#pragma once

#include <QIcon>
#include <QWidget>

#include <functional>

class QToolButton;

// One tab of a tab strip. The strip's owner decides the width and which tab is selected; the tab draws
// itself from its position relative to the selected tab (rounded lower corners beside it, a separator
// line between two unselected tabs). A negative width gives an empty box of zero size.
class CustomTabItem : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString title;
        int index = 0;
        int selectedIndex = 0;
        bool selected = false;
        bool closable = false;
        int width = 120;
        QIcon icon;
        Qt::TextElideMode elide = Qt::ElideRight; // a path's title is better cut in the middle
    };

    CustomTabItem(const Props& props, std::function<void()> onTap, std::function<void()> onClose,
                  QWidget* parent = nullptr);

    void setProps(const Props& props);
    const Props& props() const { return _props; }

    // What the face looks like, for the strip and for tests.
    int lowerLeftRadius() const;
    int lowerRightRadius() const;
    bool hasSeparator() const;
    QColor faceColor() const;
    QColor titleColor() const;
    // The title as drawn: cut to the room it has.
    QString shownTitle() const;
    QToolButton* closeButton() const { return _close; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped();
    void closeTapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyProps();
    QRect titleRect() const;

    Props _props;
    std::function<void()> _onTap;
    std::function<void()> _onClose;
    QToolButton* _close;
};
