#include "test_env.h"

#include "core/model/filter_tree.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Path = FilterTree::Path;

enum Root { music, video, image, document, googleDocs, boxDocs, others };

const QStringList kGoogleAndBox{QStringLiteral("*.gdoc"),    QStringLiteral("*.gdraw"),   QStringLiteral("*.gjam"),
                                QStringLiteral("*.gform"),   QStringLiteral("*.gscript"), QStringLiteral("*.gsheet"),
                                QStringLiteral("*.gslides"), QStringLiteral("*.gtable"),  QStringLiteral("*.boxnote"),
                                QStringLiteral("*.webdoc")};

// A group's box as the tree shows it.
QString state(const FilterTree& tree, int root)
{
    const FilterTreeNode* n = tree.node({root});
    return n->partial ? QStringLiteral("partial") : n->checked ? QStringLiteral("ticked") : QStringLiteral("empty");
}

int rowOf(const FilterTree& tree, int root, const QString& name)
{
    const auto& children = tree.node({root})->children;
    for (int i = 0; i < children.size(); ++i)
        if (children[i].name == name)
            return i;
    return -1;
}

} // namespace

class TestFilterTree : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newTree()
    {
        const FilterTree tree = FilterTree::initial();
        QStringList names;
        QList<int> sizes;
        for (const FilterTreeNode& r : tree.roots()) {
            names << r.name;
            sizes << int(r.children.size());
            QVERIFY(!r.removable);
            for (const FilterTreeNode& p : r.children) {
                QVERIFY(p.name.startsWith(QStringLiteral("*.")));
                QVERIFY(!p.removable);
                QVERIFY(p.children.isEmpty());
                QCOMPARE(p.checked, r.checked);
            }
        }
        QCOMPARE(names, QStringList({u"Music"_s, u"Video"_s, u"Image"_s, u"Document"_s, u"Google Docs"_s, u"Box Docs"_s,
                                     u"Others"_s}));
        QCOMPARE(sizes, QList<int>({33, 52, 72, 20, 8, 2, 0}));
        QCOMPARE(tree.node({music, 0})->name, QStringLiteral("*.aac"));
        const int mos = rowOf(tree, image, QStringLiteral("*.mos"));
        QCOMPARE(tree.node({image, mos + 1})->name, QStringLiteral("*.mrw"));
        QCOMPARE(tree.node({video, rowOf(tree, video, QStringLiteral("*.dvr-ms"))})->name, QStringLiteral("*.dvr-ms"));

        QCOMPARE(tree.getEnabledFilterRules(), kGoogleAndBox);
        QVERIFY(tree.customRules().isEmpty());
        QCOMPARE(state(tree, googleDocs), QStringLiteral("ticked"));
        QCOMPARE(state(tree, music), QStringLiteral("empty"));
        QCOMPARE(tree.othersRow(), int(others));
        QVERIFY(!tree.node({others, 0}));
        QVERIFY(!tree.node({}));
        QVERIFY(!tree.node({7}));
    }

    void ticking_data()
    {
        QTest::addColumn<QList<Path>>("clicks");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("tickedPatterns");

        QTest::newRow("one pattern of a full group off")
            << QList<Path>{{googleDocs, 3}} << int(googleDocs) << "partial" << 9;
        QTest::newRow("partial group ticks all again")
            << QList<Path>{{googleDocs, 3}, {googleDocs}} << int(googleDocs) << "ticked" << 10;
        QTest::newRow("full group off") << QList<Path>{{boxDocs}} << int(boxDocs) << "empty" << 8;
        QTest::newRow("every pattern one by one")
            << QList<Path>{{boxDocs}, {boxDocs, 0}, {boxDocs, 1}} << int(boxDocs) << "ticked" << 10;
        QTest::newRow("collapsed group ticks its patterns") << QList<Path>{{music}} << int(music) << "ticked" << 43;
        QTest::newRow("last ticked pattern off") << QList<Path>{{music, 5}, {music, 5}} << int(music) << "empty" << 10;
        QTest::newRow("no such node") << QList<Path>{{music, 99}} << int(music) << "empty" << 10;
    }

    void ticking()
    {
        QFETCH(QList<Path>, clicks);
        QFETCH(int, group);
        QFETCH(QString, expected);
        QFETCH(int, tickedPatterns);
        FilterTree tree = FilterTree::initial();
        for (const Path& p : clicks)
            tree.tick(p);
        QCOMPARE(state(tree, group), expected);
        QCOMPARE(tree.getEnabledFilterRules().size(), tickedPatterns);
    }

    void storedTicks_data()
    {
        QTest::addColumn<QStringList>("userRules");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<QStringList>("groups"); // Music, Google Docs, Box Docs, Others

        QTest::newRow("only mp3") << QStringList() << QStringList{u"*.mp3"_s} << QStringList{u"*.mp3"_s}
                                  << QStringList{u"partial"_s, u"empty"_s, u"empty"_s, u"empty"_s};
        QTest::newRow("empty list keeps the new job's ticks")
            << QStringList() << QStringList() << kGoogleAndBox
            << QStringList{u"empty"_s, u"ticked"_s, u"ticked"_s, u"empty"_s};
        QTest::newRow("user rule repeating a built-in pattern")
            << QStringList{u"*.mp3"_s, u"*.iso"_s} << QStringList{u"*.mp3"_s} << QStringList{u"*.mp3"_s, u"*.mp3"_s}
            << QStringList{u"partial"_s, u"empty"_s, u"empty"_s, u"partial"_s};
        QTest::newRow("all user rules") << QStringList{u"a b"_s, u"*.iso"_s} << QStringList{u"*.iso"_s, u"a b"_s}
                                        << QStringList{u"a b"_s, u"*.iso"_s}
                                        << QStringList{u"empty"_s, u"empty"_s, u"empty"_s, u"ticked"_s};
    }

    void storedTicks()
    {
        QFETCH(QStringList, userRules);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, enabled);
        QFETCH(QStringList, groups);
        FilterTree tree = FilterTree::initial();
        for (const QString& r : userRules)
            tree.addRule(r);
        tree.checkEnabledExcludeRules(stored);
        tree.updateIndeterminateState();
        QCOMPARE(tree.getEnabledFilterRules(), enabled);
        QCOMPARE(QStringList({state(tree, music), state(tree, googleDocs), state(tree, boxDocs), state(tree, others)}),
                 groups);
        QCOMPARE(tree.customRules(), userRules);
    }

    void userRules()
    {
        FilterTree tree = FilterTree::initial();
        tree.addRule(QStringLiteral(" *.iso ")); // kept as typed
        tree.addRule(QStringLiteral(" *.iso ")); // twice is allowed
        tree.addRule(QString());
        QCOMPARE(tree.customRules(), QStringList({u" *.iso "_s, u" *.iso "_s, u""_s}));
        const FilterTreeNode* rule = tree.node({others, 0});
        QVERIFY(rule->removable);
        QVERIFY(!rule->checked);

        // Removing a ticked rule takes it out of the enabled list; the group waits for the next tick.
        tree.tick({others, 0});
        QVERIFY(tree.getEnabledFilterRules().contains(QStringLiteral(" *.iso ")));
        QVERIFY(tree.removeRule({others, 0}));
        QVERIFY(tree.removeRule({others, 0}));
        QCOMPARE(tree.getEnabledFilterRules(), kGoogleAndBox);
        QCOMPARE(state(tree, others), QStringLiteral("partial"));
        QVERIFY(!tree.removeRule({music, 0})); // built-in patterns stay
        QVERIFY(!tree.removeRule({others}));
        QVERIFY(tree.removeRule({others, 0}));

        // A ticked group without rules names no pattern: "Others" is not a file to exclude.
        tree.tick({others});
        QVERIFY(tree.node({others})->checked);
        QCOMPARE(tree.getEnabledFilterRules(), kGoogleAndBox);
        tree.tick({others});

        // A rule a person adds is ticked at once, and its group follows.
        tree.addTickedRule(QStringLiteral("*.zip"));
        QVERIFY(tree.node({others, 0})->checked);
        QCOMPARE(tree.getEnabledFilterRules(), kGoogleAndBox + QStringList{u"*.zip"_s});
        QCOMPARE(state(tree, others), QStringLiteral("ticked"));
    }
};

VANTYX_TEST_MAIN(TestFilterTree)
#include "tst_filter_tree.moc"
