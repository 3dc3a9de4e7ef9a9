#pragma once

#include "picture_check.h"
#include "screenshot.h"
#include "theme_test_util.h"

#include <QTest>

#include <functional>

namespace vantyx::test {

// The texts that do not read well in `window`, in the light theme and then in the dark one, each told
// with the theme it failed in ("dark: ..."). `open` shows what is measured in the theme in place,
// `panel` answers the part whose texts count, and `close` takes it away again. A screenshot of each theme is saved
// as `screenshot` followed by "-light" or "-dark". The light theme is in place again afterwards. A
// failed check in `open` or `close` ends the walk, and the test fails with it.
inline QStringList unreadableInBothThemes(QWidget* window, const QString& screenshot, const std::function<void()>& open,
                                          const std::function<const QWidget*()>& panel,
                                          const std::function<void()>& close)
{
    QStringList unreadable;
    for (auto b : {Global::Brightness::light, Global::Brightness::dark}) {
        useTheme(b);
        open();
        const QWidget* shown = QTest::currentTestFailed() ? nullptr : panel();
        if (!shown)
            break;
        const QImage shot = pictureOf(window);
        saveScreenshot(window, themedName(screenshot, b));
        for (const QString& text : unreadableTexts(shot, window, shown))
            unreadable.append((b == Global::Brightness::dark ? QStringLiteral("dark: ") : QStringLiteral("light: ")) +
                              text);
        close();
        if (QTest::currentTestFailed())
            break;
    }
    useTheme(Global::Brightness::light);
    return unreadable;
}

} // namespace vantyx::test
