#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

class QLabel;
class TitleBarButton;

// The bar that stands in for the system's title bar of a frameless window: the program's mark and
// name, in the main window the home mark, and the minimise, maximise and close buttons. Dragging it
// moves the window; a double click maximises or restores it.
class MainTitleBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 32;

    explicit MainTitleBar(bool isMainWindow, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return _title; }
    // The home mark of the main window; none in a further window.
    QLabel* homeMark() const { return _home; }
    TitleBarButton* minimiseButton() const { return _minimise; }
    TitleBarButton* maximiseButton() const { return _maximise; }
    TitleBarButton* closeButton() const { return _close; }

    // Maximises the window, or restores it when it is maximised.
    void toggleMaximised();

Q_SIGNALS:
    // The close button was pressed; the page decides what closing means.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retranslate();
    void followWindowState();

    QLabel* _mark;
    QLabel* _title;
    QLabel* _home = nullptr;
    TitleBarButton* _minimise;
    TitleBarButton* _maximise;
    TitleBarButton* _close;
    QColor _fill;
    QPointer<QWidget> _watchedWindow;
    bool _pressed = false;
    bool _moving = false;
    QPoint _pressGlobal;
    QPoint _windowAtPress;
};
