#include "screenshot.h"
#include "ui_test_env.h"

#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "ui/util/file_picker.h"
#include "ui/view/components/log_filter_model.h"
#include "ui/view/components/log_list_model.h"
#include "ui/view/components/log_screen.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QScopeGuard>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QToolButton>

using namespace vantyx::test;
using namespace Qt::StringLiterals;

namespace {
struct AnsweringPicker : FilePicker {
    QString answer;
    QString asked;
    QString title;
    QString filter;
    QString saveFile(QWidget*, const QString& caption, const QString& suggested, const QString& filters) override
    {
        title = caption;
        asked = suggested;
        filter = filters;
        return answer;
    }
};
} // namespace

class LogScreenTest : public QObject {
    Q_OBJECT
    ProgramLog* log = nullptr;
    LogScreen* screen = nullptr;

private Q_SLOTS:
    void init()
    {
        log = new ProgramLog;
        log->add(LogLevel::info, QStringLiteral("Rclone started at port = 5572"));
        log->add(LogLevel::error, QStringLiteral("Failed to start Embedded Rclone"));
        log->add(LogLevel::verbose, QStringLiteral("verbose detail"));
        screen = new LogScreen(*log);
        // What the screen shows, and the whole log under it, checked against the model rules through
        // every new line, filter and clean; the testers go with their models.
        auto* shown = qobject_cast<QSortFilterProxyModel*>(screen->listView()->model());
        QVERIFY(shown);
        for (QAbstractItemModel* m : {static_cast<QAbstractItemModel*>(shown), shown->sourceModel()})
            new QAbstractItemModelTester(m, QAbstractItemModelTester::FailureReportingMode::QtTest, m);
        screen->resize(800, 600);
        screen->show();
    }
    void cleanup()
    {
        delete screen;
        delete log;
    }

    void modelsAreSound()
    {
        LogListModel list(*log);
        QAbstractItemModelTester listTester(&list, QAbstractItemModelTester::FailureReportingMode::QtTest);
        LogFilterModel filter;
        filter.setSourceModel(&list);
        QAbstractItemModelTester filterTester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int i = 0; i < 1005; ++i)
            log->add(LogLevel::debug, QString::number(i));
        filter.setReversed(true);
        filter.setSearchText(QStringLiteral("100"));
        filter.setLevelShown(LogLevel::debug, false);
        log->clear();
        QCOMPARE(list.rowCount(), 0);
    }

    void showsHistoryAndNewEntriesLive()
    {
        QCOMPARE(screen->shownLines().size(), 3);
        QVERIFY(screen->shownLines().first().startsWith(QStringLiteral("[INFO] ")));
        log->add(LogLevel::warning, QStringLiteral("Retrying connection"));
        QCOMPARE(screen->shownLines().size(), 4);
        QVERIFY(screen->shownLines().last().endsWith(QStringLiteral("Retrying connection")));
        saveScreenshot(screen, QStringLiteral("log-screen"));
    }

    void neverShowsMoreThanTheLogHolds()
    {
        for (int i = 0; i < ProgramLog::kCapacity + 50; ++i)
            log->add(LogLevel::debug, QStringLiteral("line %1").arg(i));
        QCOMPARE(screen->shownLines().size(), ProgramLog::kCapacity);
        QVERIFY(screen->shownLines().last().endsWith(QStringLiteral("line 1049")));
        QVERIFY(screen->shownLines().first().endsWith(QStringLiteral("line 50")));
    }

    void filtersByLevelAndText()
    {
        QTest::mouseClick(screen->levelButton(LogLevel::info), Qt::LeftButton);
        QCOMPARE(screen->shownLines().size(), 2);
        QTest::keyClicks(screen->searchField(), QStringLiteral("EMBEDDED"));
        QCOMPARE(screen->shownLines().size(), 1);
        QVERIFY(screen->shownLines().first().contains(QStringLiteral("Failed to start Embedded Rclone")));
        // A new line that matches both appears at once; one that does not stays out.
        log->add(LogLevel::error, QStringLiteral("embedded again"));
        log->add(LogLevel::info, QStringLiteral("embedded but info"));
        QCOMPARE(screen->shownLines().size(), 2);
        screen->searchField()->clear();
        QTest::mouseClick(screen->levelButton(LogLevel::info), Qt::LeftButton);
        QCOMPARE(screen->shownLines().size(), 5);
    }

    void reverseExpandCleanAndCopy()
    {
        screen->reverseAction()->trigger();
        QVERIFY(screen->shownLines().first().endsWith(QStringLiteral("verbose detail")));
        QCOMPARE(screen->expandAction()->text(), QStringLiteral("Collapse logs"));
        screen->expandAction()->trigger();
        QCOMPARE(screen->expandAction()->text(), QStringLiteral("Expand logs"));

        screen->copyAllAction()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), screen->allLines().join(QLatin1Char('\n')));
        QCOMPARE(screen->statusText(), QStringLiteral("All logs copied in buffer"));
        const QModelIndex first = screen->listView()->model()->index(0, 0);
        const QPoint at = screen->listView()->visualRect(first).center();
        QTest::mouseClick(screen->listView()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(screen->listView()->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("verbose detail")));
        QCOMPARE(screen->statusText(), QStringLiteral("Log item is copied in clipboard"));

        screen->cleanAction()->trigger();
        QVERIFY(screen->shownLines().isEmpty());
        QVERIFY(log->history().isEmpty());
    }

    // rclone colours some of its errors: the screen draws the colour, and what it gives as text (lines,
    // copies, the search) has no escape codes.
    void rcloneColoursAreDrawnNotShownAsText()
    {
        const QString esc(QChar(27));
        log->clear();
        log->add(LogLevel::info, u"Bisync critical error: "_s + esc + u"[31mRRRRRRRRRRRRRRRR"_s + esc + u"[0m end"_s);
        QCOMPARE(screen->shownLines().size(), 1);
        QVERIFY2(screen->shownLines().first().endsWith(u"Bisync critical error: RRRRRRRRRRRRRRRR end"_s),
                 qPrintable(screen->shownLines().first()));
        QTest::keyClicks(screen->searchField(), u"error: RRR"_s);
        QCOMPARE(screen->shownLines().size(), 1);
        screen->copyAllAction()->trigger();
        QVERIFY(!QGuiApplication::clipboard()->text().contains(esc));
        // Nor in the escaped form of rclone's JSON log records, as a command's output is logged.
        screen->searchField()->clear();
        log->add(LogLevel::debug, u"{\"msg\":\"\\u001b[31mBisync aborted.\\u001b[0m\"}"_s);
        QVERIFY2(screen->shownLines().last().endsWith(u"{\"msg\":\"Bisync aborted.\"}"_s),
                 qPrintable(screen->shownLines().last()));
        log->clear();
        log->add(LogLevel::info, u"Bisync critical error: "_s + esc + u"[31mRRRRRRRRRRRRRRRR"_s + esc + u"[0m end"_s);

        // The red of the codes is on the screen, inside the line's card (the level's own colour is blue).
        const QListView* view = screen->listView();
        const QRect card = view->visualRect(view->model()->index(0, 0));
        const QImage shot = view->viewport()->grab(card).toImage();
        int red = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 110 && c.blue() < 110)
                    ++red;
            }
        }
        QVERIFY2(red > 20, qPrintable(QString::number(red)));
    }

    void shareSavesTheLinesToTheChosenFile()
    {
        QTemporaryDir dir;
        AnsweringPicker picker;
        FilePicker::setInstance(&picker);
        screen->shareAction()->trigger(); // cancelled: nothing written
        QVERIFY(picker.asked.endsWith(QStringLiteral(".txt")));
        picker.answer = dir.filePath(QStringLiteral("log.txt"));
        screen->shareAction()->trigger();
        FilePicker::setInstance(nullptr);
        QFile file(picker.answer);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines, screen->allLines());
        QCOMPARE(lines.size(), 3);
    }

    // What the screen says of its own, it says in the interface language.
    void speaksTheInterfaceLanguage()
    {
        QVERIFY(LocaleNotifier::instance().setLocale(QLocale(QStringLiteral("fr_FR"))));
        const auto english =
            qScopeGuard([] { LocaleNotifier::instance().setLocale(QLocale(QStringLiteral("en_US"))); });
        delete screen;
        screen = new LogScreen(*log);
        screen->show();
        const AppLocalizations& l = AppLocalizations::of();
        QCOMPARE(screen->searchField()->placeholderText(), l.search());

        QTemporaryDir dir;
        AnsweringPicker picker;
        FilePicker::setInstance(&picker);
        const auto unset = qScopeGuard([] { FilePicker::setInstance(nullptr); });
        picker.answer = dir.filePath(QStringLiteral("missing/log.txt")); // its folder does not exist
        screen->shareAction()->trigger();
        QCOMPARE(picker.title, l.saveLogsTitle());
        QCOMPARE(picker.filter, l.textFilesFilter());
        QCOMPARE(screen->statusText(), l.logsSaveFailed(picker.answer));
        picker.answer = dir.filePath(QStringLiteral("log.txt"));
        screen->shareAction()->trigger();
        QCOMPARE(screen->statusText(), l.logsSavedTo(picker.answer));
        QVERIFY(screen->statusText().startsWith(QStringLiteral("Journaux")));
    }
};

VANTYX_UI_TEST_MAIN(LogScreenTest)
#include "tst_log_screen.moc"
