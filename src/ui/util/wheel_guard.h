#pragma once

#include <QObject>

class QWidget;

// A wheel turned over a list, a number field or a slider changes it only once the person has chosen
// that control (it has the focus, from a click or a key). Otherwise the wheel goes on to what holds the
// control, so that a page scrolled with the pointer passing over a setting scrolls and changes nothing.
// One filter on the application serves every window and dialog.
class WheelGuard : public QObject {
    Q_OBJECT
public:
    // Once per application; further calls do nothing.
    static void install();
    // A control whose value a wheel would change.
    static bool guards(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
