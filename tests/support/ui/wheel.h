#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPoint>
#include <QSpontaneKeyEvent>
#include <QTest>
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

// Picks the entry at `index` of a drop-down list with the mouse, as a person does: a click opens the list,
// the pointer goes to the entry and a click takes it. The list keeps the focus afterwards. False when the
// list did not open or close again with that entry.
[[nodiscard]] inline bool pickWithMouse(QComboBox* list, int index)
{
    QTest::mouseClick(list, Qt::LeftButton);
    QAbstractItemView* view = list->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }, 5000))
        return false;
    const QModelIndex entry = view->model()->index(index, list->modelColumn(), view->rootIndex());
    view->scrollTo(entry);
    const QPoint at = view->visualRect(entry).center();
    // Away from where the list was opened first: a release next to the opening click is taken as that
    // click's own.
    QTest::mouseMove(view->viewport(), view->viewport()->rect().bottomRight() - QPoint(2, 2));
    QTest::mouseMove(view->viewport(), QPoint(2, 2));
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    return QTest::qWaitFor([view] { return !view->isVisible(); }, 5000) && list->currentIndex() == index;
}

} // namespace vantyx::test
