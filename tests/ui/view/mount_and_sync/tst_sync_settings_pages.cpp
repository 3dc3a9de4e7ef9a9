/*
 * Drives the editor's advanced and filter pages, the exclusion tree and the job name field with
 * simulated clicks, typing and pasting. The pages and the tree work on a SyncJobSettingsHolder
 * that each test creates for itself, and the checks go both ways: input on the page must reach the
 * settings, and an edit made through editSyncJobSettings must show on the page. Widgets are shown
 * and exposed before they are clicked, because visibility and row positions depend on it. The
 * clipboard and the language are shared by the whole process, so a test sets the clipboard just
 * before pasting, and the language test ends by switching back to English.
 */
#include "screenshot.h"
#include "ui_test_env.h"

#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "ui/view/components/custom_container_in_dlg.h"
#include "ui/view/components/custom_filled_button.h"
#include "ui/view/mount_and_sync/check_setting_row.h"
#include "ui/view/mount_and_sync/filter_tree_model.h"
#include "ui/view/mount_and_sync/filter_tree_view.h"
#include "ui/view/mount_and_sync/job_name_field.h"
#include "ui/view/mount_and_sync/number_setting_row.h"
#include "ui/view/mount_and_sync/sync_advanced_settings_page.h"
#include "ui/view/mount_and_sync/sync_filter_settings_page.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The order is that of the tree's top rows, and a value is the first step of a path: {googleDocs,
// 2} is the third pattern of the fifth group. A group added or moved in the tree has to be added
// or moved here too.
enum Root { music, video, image, document, googleDocs, boxDocs, others };

// The page in the body box the editor shows it in.
std::unique_ptr<QWidget> host(QWidget* page)
{
    auto box = std::make_unique<CustomContainerInDlg>(page, 560, 568, QMargins(10, 10, 10, 10));
    box->show();
    return box;
}

// The old text is selected and deleted first, so the result does not depend on what the field
// held. Real key events are used because setText would pass by the handling of typed input.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Where a person clicks on a row's tick box and on its expand arrow.
QPoint checkBoxOf(QTreeView* view, const QModelIndex& index)
{
    // The tick box is painted by the view and is no widget, so there is nothing to click directly.
    // The style is asked where it would draw the box for an option filled in like the row's own:
    // the check indicator must be among the features, and the icon size and text are given because
    // they take part in the layout.
    QStyleOptionViewItem opt;
    opt.initFrom(view->viewport());
    opt.rect = view->visualRect(index);
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                   QStyleOptionViewItem::HasDecoration;
    opt.decorationSize = view->iconSize();
    opt.text = index.data().toString();
    opt.widget = view;
    return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view).center();
}

void clickTickBox(FilterTreeView* view, const FilterTree::Path& path)
{
    const QModelIndex i = view->filterModel()->indexOf(path);
    // visualRect is empty for a row that is not laid out and lies outside the viewport for one
    // scrolled away, so the row is brought into view before its position is taken.
    view->scrollTo(i);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, checkBoxOf(view, i));
}

void clickExpander(FilterTreeView* view, int root)
{
    const QRect r = view->visualRect(view->filterModel()->index(root, 0));
    // The arrow lies in the indentation to the left of the row's rectangle, so the click goes half
    // an indentation before its edge: with an indentation of 22 and a left edge at 22, x is 11.
    // Nothing is scrolled here, so the group must already be in view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(r.left() - view->indentation() / 2, r.center().y()));
}

// The state comes from the model the view paints from and not from the settings, so a model that
// did not follow a change would be noticed.
Qt::CheckState shownTick(FilterTreeView* view, const FilterTree::Path& path)
{
    return view->filterModel()->indexOf(path).data(Qt::CheckStateRole).value<Qt::CheckState>();
}

} // namespace

class TestSyncSettingsPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void advancedPage()
    {
        // Locals are destroyed in reverse order, so the holder, declared before the box, outlives
        // the box and what it shows.
        SyncJobSettingsHolder settings;
        auto* page = new SyncAdvancedSettingsPage(settings);
        const auto shown = host(page);
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        // The lambda reads the fields anew at each call, so the same check serves for the first
        // defaults and for those restored later.
        const auto fields = [&] {
            return QStringList({page->transfersRow()->field()->text(), page->multiThreadStreamsRow()->field()->text(),
                                page->checkersRow()->field()->text(), page->retriesRow()->field()->text()});
        };
        QCOMPARE(fields(), QStringList({u"4"_s, u"4"_s, u"8"_s, u"3"_s}));
        // isVisible is true only if the parents are shown too, so these three checks mean
        // something only after the box is on screen.
        QVERIFY(page->checkSumRow()->isVisible());
        QVERIFY(!page->resyncRow()->isVisible());
        QVERIFY(!page->forceRow()->isVisible());

        typeInto(page->transfersRow()->field(), QStringLiteral("16"));
        QCOMPARE(settings.value().transfers, QStringLiteral("16"));
        click(page->transfersRow()->upButton());
        QCOMPARE(settings.value().transfers, QStringLiteral("17"));

        // No bounds: the ranges in the titles are only told.
        typeInto(page->retriesRow()->field(), QStringLiteral("1"));
        // From 1 the first click gives 0 and the second -1, so zero is no stop either.
        click(page->retriesRow()->downButton());
        QCOMPARE(page->retriesRow()->field()->text(), QStringLiteral("0"));
        click(page->retriesRow()->downButton());
        QCOMPARE(settings.value().retries, QStringLiteral("-1"));

        // A text that is no number stays as typed; the arrows leave it.
        typeInto(page->checkersRow()->field(), QStringLiteral("ab"));
        click(page->checkersRow()->upButton());
        QCOMPARE(settings.value().numEqualityCheckers, QStringLiteral("ab"));

        // This gives the restore further down a tick to take away, besides the changed numbers.
        click(page->checkSumRow()->checkBox());
        QVERIFY(settings.value().checkSum);

        // The edit goes to the holder and not to the page, so the two rows appear only if the page
        // follows the settings.
        editSyncJobSettings(settings, [](SyncJobSettings& s) { s.syncDirection = SyncDirection::bidirectional; });
        QVERIFY(page->resyncRow()->isVisible());
        QVERIFY(page->forceRow()->isVisible());
        click(page->resyncRow()->checkBox());
        QVERIFY(settings.value().resync);
        vantyx::test::saveScreenshot(shown.get(), QStringLiteral("sync_advanced_settings_bidirectional"));

        // By now the fields hold 17, 4, "ab" and -1. Restoring brings back the four defaults and
        // clears the checksum tick but leaves resync alone, in the settings as well as on the
        // page.
        click(page->restoreDefaultButton());
        QCOMPARE(fields(), QStringList({u"4"_s, u"4"_s, u"8"_s, u"3"_s}));
        QVERIFY(!settings.value().checkSum);
        QVERIFY(!page->checkSumRow()->isChecked());
        QVERIFY(settings.value().resync);
        QVERIFY(page->resyncRow()->isChecked());

        // Hidden again for one-way sync, still set.
        editSyncJobSettings(settings, [](SyncJobSettings& s) { s.syncDirection = SyncDirection::oneWay; });
        QVERIFY(!page->resyncRow()->isVisible());
        QVERIFY(settings.value().resync);
        QCOMPARE(page->restoreDefaultButton()->text(), AppLocalizations::of().restoreDefault());
    }

    void limits()
    {
        SyncJobSettingsHolder settings;
        auto* page = new SyncFilterSettingsPage(settings);
        const auto shown = host(page);
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));

        click(page->maxSizeSwitch());
        typeInto(page->maxSizeField(), QStringLiteral("100"));
        typeInto(page->maxAgeField(), QStringLiteral("2y30d12h30m45s"));
        // Characters that are no digits are dropped while typing, so "1a2-b" leaves "12".
        typeInto(page->maxDepthField(), QStringLiteral("1a2-b"));
        QCOMPARE(page->maxDepthField()->text(), QStringLiteral("12"));
        // Pasting is filtered like typing: " 3.4 " is reduced to "34" and goes in at the cursor
        // behind "12", which gives "1234". Setting the focus this way selects nothing, so the old
        // digits stay.
        QGuiApplication::clipboard()->setText(QStringLiteral(" 3.4 "));
        page->maxDepthField()->setFocus();
        QTest::keyClick(page->maxDepthField(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(page->maxDepthField()->text(), QStringLiteral("1234"));

        const SyncJobSettings& s = settings.value();
        QVERIFY(s.maxSizeEnabled);
        QCOMPARE(s.maxSize, QStringLiteral("100"));
        QVERIFY(!s.maxAgeEnabled); // the fields are editable with their switch off
        QCOMPARE(s.maxAge, QStringLiteral("2y30d12h30m45s"));
        QCOMPARE(s.maxDepth, QStringLiteral("1234"));
        // Switching a limit off must keep its value, so that it is there again when the limit is
        // switched on.
        click(page->maxSizeSwitch());
        QVERIFY(!settings.value().maxSizeEnabled);
        QCOMPARE(settings.value().maxSize, QStringLiteral("100"));

        // A loaded job shows on the page.
        editSyncJobSettings(settings, [](SyncJobSettings& x) {
            x.maxAge = QStringLiteral("7d");
            x.maxAgeEnabled = true;
            // The depth still holds "1234" here, so clearing it shows that the page also empties a
            // field and does not merely fill in new values.
            x.maxDepth.clear();
        });
        QVERIFY(page->maxAgeSwitch()->isChecked());
        QCOMPARE(page->maxAgeField()->text(), QStringLiteral("7d"));
        QCOMPARE(page->maxDepthField()->text(), QString());
    }

    void exclusionTree()
    {
        SyncJobSettingsHolder settings;
        auto* page = new SyncFilterSettingsPage(settings);
        const auto shown = host(page);
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        FilterTreeView* tree = page->tree();
        // The tester watches the model for the rest of the test and fails it when a change breaks
        // the rules of QAbstractItemModel, such as wrong row signals or parents.
        QAbstractItemModelTester tester(tree->filterModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Seven is the number of values in Root; the paths used below rest on that match.
        QCOMPARE(tree->filterModel()->rowCount(), 7);
        QCOMPARE(tree->indentation(), 22);
        QCOMPARE(shownTick(tree, {googleDocs}), Qt::Checked);
        QCOMPARE(shownTick(tree, {music}), Qt::Unchecked);
        QVERIFY(!tree->isExpanded(tree->filterModel()->index(googleDocs, 0)));

        // The patterns of a closed group have no place on screen, so the group is opened before
        // one of them is clicked.
        clickExpander(tree, googleDocs);
        QVERIFY(tree->isExpanded(tree->filterModel()->index(googleDocs, 0)));
        clickTickBox(tree, {googleDocs, 2});
        QCOMPARE(shownTick(tree, {googleDocs, 2}), Qt::Unchecked);
        QCOMPARE(shownTick(tree, {googleDocs}), Qt::PartiallyChecked);
        // One pattern is off and nine rules remain, so the default is ten rules.
        QCOMPARE(settings.value().filterTree.getEnabledFilterRules().size(), 9);
        // A click on a partly ticked group ticks all of it rather than clearing it.
        clickTickBox(tree, {googleDocs});
        QCOMPARE(shownTick(tree, {googleDocs}), Qt::Checked);
        QCOMPARE(shownTick(tree, {googleDocs, 2}), Qt::Checked);
        // A collapsed group ticks all of its patterns.
        clickTickBox(tree, {music});
        // The ten default rules are complete again, so 43 means that ticking Music added 33.
        QCOMPARE(settings.value().filterTree.getEnabledFilterRules().size(), 43);
        clickTickBox(tree, {music});

        // User rules: added as typed and ticked, the field emptied for the next one (typed onto the
        // last, it made "*.iso cache dir/**"), "Others" opened, each with its remove button. Add on an
        // empty field adds nothing.
        page->newRuleField()->setFocus();
        // keyClicks is used without typeInto, which would empty the field first and so hide a rule
        // left over from the last add.
        QTest::keyClicks(page->newRuleField(), QStringLiteral("*.iso"));
        click(page->addButton());
        QCOMPARE(page->newRuleField()->text(), QString());
        QTest::keyClicks(page->newRuleField(), QStringLiteral(" cache dir/** "));
        click(page->addButton());
        QCOMPARE(page->newRuleField()->text(), QString());
        click(page->addButton());
        // The third press on Add left the list at two rules, and the spaces around the second are
        // kept, because a rule is stored exactly as typed.
        QCOMPARE(settings.value().filterTree.customRules(), QStringList({u"*.iso"_s, u" cache dir/** "_s}));
        QCOMPARE(shownTick(tree, {others, 0}), Qt::Checked);
        QCOMPARE(shownTick(tree, {others, 1}), Qt::Checked);
        QCOMPARE(shownTick(tree, {others}), Qt::Checked);
        const QStringList enabled = settings.value().filterTree.getEnabledFilterRules();
        // User rules come after the built-in ones. With the ten defaults the list has 12 entries,
        // so mid(10) returns the two that were added.
        QCOMPARE(enabled.mid(enabled.size() - 2), QStringList({u"*.iso"_s, u" cache dir/** "_s}));
        QVERIFY(tree->isExpanded(tree->filterModel()->index(others, 0)));
        QVERIFY(tree->isExpanded(tree->filterModel()->index(googleDocs, 0))); // kept across the change
        QVERIFY(tree->removeButton({others, 0}));
        QVERIFY(tree->removeButton({others, 1}));
        // Only user rules can be removed; a built-in pattern can merely be unticked.
        QVERIFY(!tree->removeButton({googleDocs, 0}));
        QCOMPARE(tree->filterModel()->indexOf({others, 1}).data(Qt::ToolTipRole).toString(),
                 QStringLiteral(" cache dir/** "));

        // Unticking turns a rule off without deleting it: it leaves the enabled rules but is still
        // among customRules after the other one is removed below.
        clickTickBox(tree, {others, 1});
        QCOMPARE(shownTick(tree, {others}), Qt::PartiallyChecked);
        QVERIFY(settings.value().filterTree.getEnabledFilterRules().contains(QStringLiteral("*.iso")));
        QVERIFY(!settings.value().filterTree.getEnabledFilterRules().contains(QStringLiteral(" cache dir/** ")));
        vantyx::test::saveScreenshot(shown.get(), QStringLiteral("sync_filter_settings_rules"));

        click(tree->removeButton({others, 0}));
        // The button belongs to the row it removes, and the removal may come after the click has
        // returned, so the result is polled.
        QTRY_COMPARE(settings.value().filterTree.customRules(), QStringList({u" cache dir/** "_s}));
        QVERIFY(!settings.value().filterTree.getEnabledFilterRules().contains(QStringLiteral("*.iso")));
        // The remaining rule has moved up from row 1 to row 0. Its button must be found under the
        // new path, and none may be left under the old one.
        QVERIFY(tree->removeButton({others, 0}));
        QVERIFY(!tree->removeButton({others, 1}));
        QVERIFY(tree->isExpanded(tree->filterModel()->index(others, 0)));
    }

    void treeFollowsALoadedJob()
    {
        SyncJobSettingsHolder settings;
        FilterTreeView tree(settings);
        tree.resize(400, 260);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QAbstractItemModelTester tester(tree.filterModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The group is opened before the settings change, so that the check at the end can tell
        // whether the view keeps open groups open.
        tree.expandGroup(QStringLiteral("Music"));

        editSyncJobSettings(settings, [](SyncJobSettings& s) {
            // The rule is added before the ticks are set, so that its new row can get one, and the
            // state of the groups is worked out last from the rows below them. The pattern also
            // occurs under Music, so it is ticked in both places and Music becomes partly ticked.
            // Google Docs loses its default ticks because its patterns are not in the given list.
            s.filterTree.addRule(QStringLiteral("*.mp3"));
            s.filterTree.checkEnabledExcludeRules({QStringLiteral("*.mp3")});
            s.filterTree.updateIndeterminateState();
        });
        QCOMPARE(shownTick(&tree, {music}), Qt::PartiallyChecked);
        QCOMPARE(shownTick(&tree, {googleDocs}), Qt::Unchecked);
        QCOMPARE(shownTick(&tree, {others, 0}), Qt::Checked);
        QVERIFY(tree.isExpanded(tree.filterModel()->index(music, 0)));
        QVERIFY(tree.removeButton({others, 0}));
    }

    // Typing and pasting go through the same filter: a slash is dropped, while letters, digits,
    // spaces, dots, hyphens, underscores and round brackets pass.
    void jobNameField()
    {
        JobNameField field;
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QCOMPARE(field.placeholderText(), AppLocalizations::of().allowedCharacters());
        QTest::keyClicks(&field, QStringLiteral("Job_2024-05-01_09-30-00"));
        QCOMPARE(field.text(), QStringLiteral("Job_2024-05-01_09-30-00"));
        field.clear();
        QTest::keyClicks(&field, QStringLiteral("a/b"));
        QCOMPARE(field.text(), QStringLiteral("ab"));
        QGuiApplication::clipboard()->setText(QStringLiteral("x/y.z (1)"));
        // The cursor stands between "a" and "b". Without its slash the pasted text has 8
        // characters, so the result is "axy.z (1)b" and the cursor ends at 1 + 8 = 9.
        field.setCursorPosition(1);
        QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field.text(), QStringLiteral("axy.z (1)b"));
        QCOMPARE(field.cursorPosition(), 9);
        // The field holds 10 characters, so of the 100 pasted only 70 fit before the limit of 80.
        // A paste that is too long is cut and not refused.
        QGuiApplication::clipboard()->setText(QString(100, QLatin1Char('n')));
        QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field.text().size(), 80);
    }

    void textsFollowTheLanguage()
    {
        SyncJobSettingsHolder settings;
        SyncFilterSettingsPage filters(settings);
        SyncAdvancedSettingsPage advanced(settings);
        // Both pages were built before the switch, so the German texts can show only if existing
        // widgets are given new ones.
        QVERIFY(LocaleNotifier::instance().setLocale(QLocale(QStringLiteral("de"))));
        const AppLocalizations& l = AppLocalizations::of();
        QCOMPARE(filters.maxSizeSwitch()->text(), l.dontSyncFilesOver());
        QCOMPARE(filters.addButton()->text(), l.add());
        QCOMPARE(filters.newRuleField()->placeholderText(), l.fileNameOrFileExtension());
        QCOMPARE(advanced.restoreDefaultButton()->text(), l.restoreDefault());
        // Other tests compare texts too and the language applies to the whole process, so it is
        // set back. The literal makes sure that the text really is English again and not just
        // equal to the current table.
        QVERIFY(LocaleNotifier::instance().setLocale(QLocale(QStringLiteral("en_US"))));
        QCOMPARE(advanced.restoreDefaultButton()->text(), QStringLiteral("Restore Default"));
    }
};

VANTYX_UI_TEST_MAIN(TestSyncSettingsPages)
#include "tst_sync_settings_pages.moc"
