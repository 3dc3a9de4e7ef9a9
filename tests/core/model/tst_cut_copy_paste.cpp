#include "test_env.h"

#include "core/controller/provider/copy_cut_paste_state_notifier.h"
#include "core/controller/provider/drag_target_notifier.h"
#include "core/model/cut_copy_paste.h"

#include <QSignalSpy>
#include <QTest>

namespace {
FileItem file(const QString& path)
{
    return FileItem(false, QString(), QString(), path.section(u'/', -1), path, 1);
}
} // namespace

class CutCopyPasteTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void clipboard()
    {
        QVERIFY(!CutCopyPaste::hasItems());
        const QList<FileItem> three{file(QStringLiteral("a")), file(QStringLiteral("b")), file(QStringLiteral("c"))};
        CutCopyPaste::setItems(three, true);
        QCOMPARE(CutCopyPaste::items(), three);
        QVERIFY(CutCopyPaste::isCut);

        // A paste keeps the list it took, whatever happens to the clipboard later.
        const QList<FileItem> taken = CutCopyPaste::items();
        const FileItem one = file(QStringLiteral("x/d"));
        CutCopyPaste::copyItem(one);
        QCOMPARE(CutCopyPaste::items(), QList<FileItem>{one});
        QVERIFY(!CutCopyPaste::isCut);
        QCOMPARE(taken, three);

        CutCopyPaste::cutItem(one);
        QVERIFY(CutCopyPaste::isCut);
        CutCopyPaste::clearItems();
        QVERIFY(!CutCopyPaste::hasItems());
        QVERIFY(CutCopyPaste::isCut); // clearing leaves the flag
    }

    // A moved item leaves the cut it came from, and only that cut: a copy, or a later cut that replaced
    // the clipboard, stays as it is.
    void movedItemsLeaveTheirCut()
    {
        const FileItem a = file(QStringLiteral("a"));
        const FileItem b = file(QStringLiteral("b"));
        CutCopyPaste::setItems({a, b}, true);
        CutCopyPaste::dropMovedItem(a);
        QCOMPARE(CutCopyPaste::items(), QList<FileItem>{b});
        CutCopyPaste::dropMovedItem(b);
        QVERIFY(!CutCopyPaste::hasItems());

        CutCopyPaste::setItems({a}, false);
        CutCopyPaste::dropMovedItem(a);
        QCOMPARE(CutCopyPaste::items(), QList<FileItem>{a});
        const FileItem other = file(QStringLiteral("a")); // the same path, another cut
        CutCopyPaste::setItems({other}, true);
        CutCopyPaste::dropMovedItem(a);
        QCOMPARE(CutCopyPaste::items(), QList<FileItem>{other});
        CutCopyPaste::clearItems();
    }

    void shortcutStateNotifiesEveryCall()
    {
        CopyCutPasteStateNotifier& state = copyCutPasteStateProvider();
        QSignalSpy changed(&state, &StateHolderBase::changed);
        state.setCopyPressed();
        state.setCopyPressed(); // the same value again is a new request
        QCOMPARE(changed.count(), 2);
        state.resetState();
        state.setCopyWaiting();
        QCOMPARE(state.value(), CopyCutPasteState().copyWith(std::nullopt, std::nullopt, std::nullopt, true));
        state.setCutPressed();
        state.setPastePressed();
        QCOMPARE(state.value(), (CopyCutPasteState{false, true, true, true}));
        state.resetState();
        QCOMPARE(state.value(), CopyCutPasteState());
        QCOMPARE(changed.count(), 7);
    }

    void dragTarget()
    {
        DragTargetNotifier& target = dragTargetProvider();
        QCOMPARE(target.value(), std::nullopt);
        QSignalSpy changed(&target, &StateHolderBase::changed);
        const FileItem folder(true, QString(), QString(), QStringLiteral("b"), QStringLiteral("a/b"), -1);
        target.set(folder);
        QCOMPARE(target.value(), std::optional(folder));
        target.set(std::nullopt);
        QCOMPARE(changed.count(), 2);
    }
};

VANTYX_TEST_MAIN(CutCopyPasteTest)
#include "tst_cut_copy_paste.moc"
