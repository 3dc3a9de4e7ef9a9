#include "explorer_test_util.h"
#include "ui_test_env.h"

#include "ui/view/explorer/explorer_list_model.h"
#include "ui/view/explorer/explorer_list_selection.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace vantyx::test;

namespace {

const QString kRemote = u"r"_s;

// The entries of folder "f" as the list shows them, after the ".." row: a folder, then files.
QList<FileItem> entries(int count)
{
    QList<FileItem> out{explorerFolder(kRemote, u"f/A"_s)};
    for (const QString& name : {u"b.txt"_s, u"c.txt"_s, u"d.txt"_s, u"e.txt"_s})
        out.append(explorerFile(kRemote, u"f/"_s + name));
    return out.mid(0, count);
}

QStringList names(const QList<FileItem>& items)
{
    QStringList out;
    for (const FileItem& i : items)
        out.append(i.name());
    return out;
}

} // namespace

class TestExplorerListSelection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each step is a kind and a row: a tap (plain, Ctrl, Shift), a check box, an action started on the
    // row (a drag or a menu), or a new listing of that many entries.
    void rules_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("anchor"); // -1: none
        QTest::addColumn<QString>("pasteInto");
        QTest::newRow("plain tap: the row alone, anchored")
            << QStringList{u"tap 2"_s, u"tap 3"_s} << QStringList{u"c.txt"_s} << 3 << u"f"_s;
        QTest::newRow("shift: from the anchor up to the row")
            << QStringList{u"tap 5"_s, u"shift 2"_s} << QStringList{u"b.txt"_s, u"c.txt"_s, u"d.txt"_s, u"e.txt"_s} << 5
            << u"f"_s;
        QTest::newRow("shift without an anchor: nothing") << QStringList{u"shift 2"_s} << QStringList{} << -1 << u"f"_s;
        QTest::newRow("ctrl toggles and keeps the anchor for shift")
            << QStringList{u"tap 2"_s, u"ctrl 4"_s, u"ctrl 2"_s, u"shift 3"_s} << QStringList{u"b.txt"_s, u"c.txt"_s}
            << 2 << u"f"_s;
        QTest::newRow("the anchor outlives a shorter listing, rows past its end left out")
            << QStringList{u"tap 5"_s, u"list 3"_s, u"shift 1"_s} << QStringList{u"A"_s, u"b.txt"_s, u"c.txt"_s} << 5
            << u"A"_s;
        QTest::newRow("a row's box adds it, the anchor stays")
            << QStringList{u"tap 2"_s, u"box 3"_s} << QStringList{u"b.txt"_s, u"c.txt"_s} << 2 << u"f"_s;
        QTest::newRow("the .. box: all from none")
            << QStringList{u"box 0"_s} << QStringList{u"A"_s, u"b.txt"_s, u"c.txt"_s, u"d.txt"_s, u"e.txt"_s} << -1
            << u"A"_s;
        QTest::newRow("the .. box: none from some")
            << QStringList{u"tap 2"_s, u"box 0"_s} << QStringList{} << 2 << u"f"_s;
        QTest::newRow("an action on an unselected row takes it alone")
            << QStringList{u"tap 2"_s, u"ctrl 3"_s, u"act 1"_s} << QStringList{u"A"_s} << 1 << u"A"_s;
        QTest::newRow("an action on a selected row keeps the selection")
            << QStringList{u"tap 2"_s, u"ctrl 1"_s, u"act 1"_s} << QStringList{u"b.txt"_s, u"A"_s} << 2 << u"f"_s;
    }
    void rules()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, selected);
        QFETCH(int, anchor);
        QFETCH(QString, pasteInto);
        const FileItem folder = explorerFolder(kRemote, u"f"_s);
        ExplorerListModel model;
        model.setRows(folder, entries(5));
        ExplorerListSelection selection(&model);
        for (const QString& step : std::as_const(steps)) {
            const QString kind = step.section(u' ', 0, 0);
            const int row = step.section(u' ', 1, 1).toInt();
            if (kind == u"tap"_s)
                selection.tap(row, {});
            else if (kind == u"ctrl"_s)
                selection.tap(row, Qt::ControlModifier);
            else if (kind == u"shift"_s)
                selection.tap(row, Qt::ShiftModifier);
            else if (kind == u"box"_s)
                selection.tapCheckBox(row);
            else if (kind == u"act"_s)
                selection.selectForAction(row);
            else if (kind == u"list"_s)
                model.setRows(folder, entries(row));
            else
                QFAIL(qPrintable(step));
        }
        QCOMPARE(names(selection.items()), selected);
        QCOMPARE(selection.anchor().value_or(-1), anchor);
        QCOMPARE(selection.pasteTarget(folder).name(), pasteInto);
    }
};

VANTYX_UI_TEST_MAIN(TestExplorerListSelection)
#include "tst_explorer_list_selection.moc"
