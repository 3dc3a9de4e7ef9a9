#pragma once

#include <QWidget>

class PlainLabel;
class ProviderItem;
class QLabel;
class QRadioButton;

// One back end in the wizard's provider list: a radio button, the back end's icon (a grey question mark
// when it has none), its name in bold and its description. Highlighted while the pointer is over it; a
// tap anywhere on it, the radio button included, reports tapped().
class NewRemoteProviderTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSize = 25;

    explicit NewRemoteProviderTile(const ProviderItem& provider, QWidget* parent = nullptr);

    // The position in the list as it is shown now.
    int position() const { return _position; }
    void setPosition(int position) { _position = position; }
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }

    QRadioButton* radio() const { return _radio; }
    PlainLabel* title() const { return _title; }
    PlainLabel* subtitle() const { return _subtitle; }
    QLabel* icon() const { return _icon; }
    bool hasOwnIcon() const { return _hasOwnIcon; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void restyle();

    int _position = -1;
    bool _hovered = false;
    bool _selected = false;
    bool _hasOwnIcon = false;
    QString _type;
    QRadioButton* _radio;
    QLabel* _icon;
    PlainLabel* _title;
    PlainLabel* _subtitle;
};
