#include "test_env.h"

#include "core/controller/files/drop_decision.h"
#include "core/model/file_item_mime_data.h"

#include <QTest>

namespace {

// An entry of `remote` at `path`; a folder unless the name has a dot.
FileItem entry(const QString& remote, const QString& path, std::optional<bool> dir = std::nullopt)
{
    const QString name = path.section(u'/', -1);
    FileItemExtras extras;
    extras.remote = remote;
    return FileItem(dir.value_or(!name.contains(u'.')), QString(), QString(), name, path, -1, extras);
}

QList<FileItem> entries(const QString& remote, const QStringList& paths)
{
    QList<FileItem> out;
    for (const QString& p : paths)
        out.append(entry(remote, p));
    return out;
}

} // namespace

class DropDecisionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dropOperation_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("keyPaste");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("copy");
        QTest::newRow("same remote moves") << "gd"
                                           << "gd" << false << false << false << false;
        QTest::newRow("same remote with ctrl copies") << "gd"
                                                      << "gd" << true << false << false << true;
        QTest::newRow("other remote copies") << "gd"
                                             << "box" << false << false << false << true;
        QTest::newRow("other remote with ctrl moves") << "gd"
                                                      << "box" << true << false << false << false;
        QTest::newRow("local drive to itself moves") << "C:/"
                                                     << "C:/" << false << false << false << false;
        QTest::newRow("key paste of a copy copies, same remote") << "gd"
                                                                 << "gd" << false << true << false << true;
        QTest::newRow("key paste of a cut moves, other remote") << "gd"
                                                                << "box" << false << true << true << false;
        QTest::newRow("key paste ignores ctrl") << "gd"
                                                << "box" << true << true << false << true;
    }
    void dropOperation()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(bool, ctrl);
        QFETCH(bool, keyPaste);
        QFETCH(bool, cut);
        QFETCH(bool, copy);
        const QList<FileItem> items = entries(source, {QStringLiteral("a/x.txt"), QStringLiteral("a/y")});
        const auto op = DropDecision::decide(items, entry(target, QStringLiteral("b")), ctrl, keyPaste, cut);
        QCOMPARE(op == DropDecision::Operation::copy, copy);
    }

    void targetFolderAndLabel()
    {
        FileItemExtras rootExtras;
        rootExtras.remote = QStringLiteral("box");
        const FileItem root(true, {}, {}, QStringLiteral("/"), QString(), -1, rootExtras);
        FileItemExtras inRoot = rootExtras;
        inRoot.parent = root;
        const FileItem docs(true, {}, {}, QStringLiteral("Docs"), QStringLiteral("Docs"), -1, inRoot);
        FileItemExtras named = inRoot;
        named.displayName = QStringLiteral("My Docs");
        const FileItem shown(true, {}, {}, QStringLiteral("Docs"), QStringLiteral("Docs"), -1, named);
        FileItemExtras inDocs = rootExtras;
        inDocs.parent = docs;
        const FileItem file(false, {}, {}, QStringLiteral("a.txt"), QStringLiteral("Docs/a.txt"), 3, inDocs);

        QCOMPARE(DropDecision::targetFolder(docs), std::optional(docs));
        QCOMPARE(DropDecision::targetFolder(file), std::optional(docs)); // a file hands over its folder
        QCOMPARE(DropDecision::targetFolder(entry(QStringLiteral("gd"), QStringLiteral("a.txt"))), std::nullopt);

        QCOMPARE(DropDecision::targetLabel(root), QStringLiteral("box")); // a root is named by its remote
        QCOMPARE(DropDecision::targetLabel(docs), QStringLiteral("Docs"));
        QCOMPARE(DropDecision::targetLabel(shown), QStringLiteral("My Docs"));
    }

    void acceptance_data()
    {
        QTest::addColumn<QString>("itemRemote");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("targetRemote");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("accepted");
        const QStringList ab{QStringLiteral("a/b")};
        QTest::newRow("onto itself") << "gd" << ab << "gd"
                                     << "a/b" << false;
        QTest::newRow("onto its own folder") << "gd" << ab << "gd"
                                             << "a" << false;
        QTest::newRow("inside itself") << "gd" << ab << "gd"
                                       << "a/b/c" << false;
        QTest::newRow("onto a sibling") << "gd" << ab << "gd"
                                        << "a/x" << true;
        QTest::newRow("below a sibling") << "gd" << ab << "gd"
                                         << "a/x/y" << true;
        QTest::newRow("a name that only starts alike") << "gd" << ab << "gd"
                                                       << "a/bc" << true;
        QTest::newRow("root item onto the root") << "gd" << QStringList{QStringLiteral("x")} << "gd"
                                                 << "" << false;
        QTest::newRow("root item into a folder") << "gd" << QStringList{QStringLiteral("x")} << "gd"
                                                 << "y/z" << true;
        QTest::newRow("another remote, same path") << "gd" << ab << "box"
                                                   << "a/b" << true;
        QTest::newRow("the parent row") << "gd" << ab << "gd"
                                        << ".." << false;
        QTest::newRow("the current-folder row") << "gd" << ab << "box"
                                                << "." << false;
        QTest::newRow("every item is tested")
            << "gd" << QStringList{QStringLiteral("k/l"), QStringLiteral("a/b")} << "gd"
            << "a" << false;
        QTest::newRow("a file target") << "gd" << ab << "gd"
                                       << "m/n.txt" << false;
        QTest::newRow("nothing dragged") << "gd" << QStringList() << "gd"
                                         << "m" << false;
    }
    void acceptance()
    {
        QFETCH(QString, itemRemote);
        QFETCH(QStringList, items);
        QFETCH(QString, targetRemote);
        QFETCH(QString, target);
        QFETCH(bool, accepted);
        const QList<FileItem> dragged = entries(itemRemote, items);
        const FileItem folder = entry(targetRemote, target);
        QCOMPARE(DropDecision::checkDropAcceptance(dragged, folder), accepted);
        // The same through a drag's data; foreign data is refused.
        FileItemMimeData data(dragged);
        QCOMPARE(DropDecision::checkDropAcceptance(&data, folder), accepted);
        QMimeData foreign;
        foreign.setText(items.join(u'\n'));
        QVERIFY(!DropDecision::checkDropAcceptance(&foreign, folder));
    }

    void acceptanceLooksAtTheFirstItemsRemoteOnly()
    {
        // The second item is of the target's remote and lies in it, yet the first item's remote decides.
        const QList<FileItem> items{entry(QStringLiteral("box"), QStringLiteral("a/b")),
                                    entry(QStringLiteral("gd"), QStringLiteral("t/c"))};
        QVERIFY(DropDecision::checkDropAcceptance(items, entry(QStringLiteral("gd"), QStringLiteral("t"))));
    }
};

VANTYX_TEST_MAIN(DropDecisionTest)
#include "tst_drop_decision.moc"
