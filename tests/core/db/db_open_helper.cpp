// A further window's process for the database tests. It says "ready" and waits for a line on its input,
// so that several of these start at the same moment; then it opens the program's database, or each file
// named on its command line in turn, and reports for each the version it found ("found <version> <file>")
// or the failure ("error <text>"). It ends the way the program does: the event loop is left while the
// application object still exists, and the database is closed by static destruction.
#include "core/db/database_provider.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace {
void report(int found, const QString& file)
{
    std::printf("found %d %s\n", found, qPrintable(file));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantyx"));
    QCoreApplication::setOrganizationName(QStringLiteral("vantyx"));
    QStandardPaths::setTestModeEnabled(true);
    const QStringList files = app.arguments().mid(1);

    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char go[16];
    if (!std::fgets(go, sizeof go, stdin))
        return 1;

    int code = 1;
    auto open = [&]() -> QCoro::Task<> {
        try {
            if (files.isEmpty()) {
                auto db = co_await database();
                report(co_await db->whenOpen(), db->filePath());
            }
            for (const QString& file : files) {
                auto db = openDatabase(file);
                report(co_await db->whenOpen(), db->filePath());
            }
            code = 0;
        } catch (const std::exception& e) {
            std::printf("error %s\n", e.what());
        }
        std::fflush(stdout);
        QCoreApplication::exit(code);
    };
    QTimer::singleShot(0, &app, [&] { open(); });
    app.exec();
    return code;
}
