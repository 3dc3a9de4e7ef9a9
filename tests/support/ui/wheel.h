#pragma once

#include <QApplication>
#include <QPoint>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

#include <cstdlib>

namespace vantyx::test {

// Turns the mouse wheel over a point of a widget as a person's mouse does: the turn comes from the
// window system (a spontaneous event) to whatever is under the pointer, and the application passes it
// on to the parents while none takes it. Positive notches turn it away from the person (up).
inline void turnWheel(QWidget* over, QPoint pos, int notches)
{
    QWidget* window = over->window();
    const QPoint inWindow = over->mapTo(window, pos);
    for (int i = 0; i < std::abs(notches); ++i) {
        QWidget* target = window->childAt(inWindow);
        if (!target)
            target = window;
        const QPoint local = target->mapFrom(window, inWindow);
        QWheelEvent turn(QPointF(local), QPointF(target->mapToGlobal(local)), QPoint(),
                         QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&turn);
        // Delivered as the window system's events are: sendEvent would mark it as the program's own, which
        // the application hands to that one widget only.
        qApp->notify(target, &turn);
    }
}

inline void turnWheel(QWidget* over, int notches)
{
    turnWheel(over, over->rect().center(), notches);
}

} // namespace vantyx::test
