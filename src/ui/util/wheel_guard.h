#pragma once

#include <QObject>

class QWidget;

// A wheel turned over a list, a number field or a slider on a page that scrolls never changes it: the
// wheel goes on to the page, so that a page scrolled with the pointer passing over a setting scrolls
// and changes nothing, even over the list just picked from. Elsewhere the wheel changes such a control
// only once the person has chosen it (it has the focus, from a click or a key). One filter on the
// application serves every window and dialog.
class WheelGuard : public QObject {
    Q_OBJECT
public:
    // Once per application; further calls do nothing.
    static void install();
    // A control whose value a wheel would change.
    static bool guards(const QWidget* widget);
    // Whether the control sits inside a scroll area of its window.
    static bool onScrollingPage(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
