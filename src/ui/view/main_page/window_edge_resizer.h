#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSize>

class QWidget;
class QWindow;

// Lets a frameless window be resized from its edges and corners as a framed one is: the pointer changes
// over a border of a few pixels, and a press there hands the resize to the window manager.
class WindowEdgeResizer : public QObject {
    Q_OBJECT
public:
    static constexpr int kBorder = 6;

    // Watches `window`'s native window (once it has one; call attach() again after it is shown).
    explicit WindowEdgeResizer(QWidget* window);
    ~WindowEdgeResizer() override;
    void attach();

    // The edges whose border holds `pos` (window coordinates); none inside.
    static Qt::Edges edgesAt(QPointF pos, QSize size, int border = kBorder);
    static Qt::CursorShape cursorFor(Qt::Edges edges);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool active() const;
    void showCursor(Qt::Edges edges);

    QWidget* _window;
    QPointer<QWindow> _handle;
    bool _overriding = false;
};
