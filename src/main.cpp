#include "ui/app/startup.h"
#include "ui/view/window_util.h"

#include <QApplication>
#include <QTimer>

namespace {
QCoro::Task<> startUp(QStringList args)
{
    if (const auto code = co_await runStartup(std::move(args)))
        exitApp(*code);
}
} // namespace

int main(int argc, char* argv[])
{
    // A short further-window command line ends before anything, a window included, is set up.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (!args.isEmpty() && args.first() == QLatin1String("--client-window-standalone") && args.size() < 4)
        exitApp(1);

    QApplication app(argc, argv);
    prepareApplication();
    // The application name is the X11 window class and names the settings folder; the desktop file name
    // is the Wayland app id. The desktop entry is made from both (cmake/Install.cmake).
    QApplication::setApplicationName(QStringLiteral(VANTYX_APP_NAME));
    QApplication::setDesktopFileName(QStringLiteral(VANTYX_APP_ID));
    QTimer::singleShot(0, [args] { startUp(args); });
    return app.exec();
}
