#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class CustomMenuItem;
class QParallelAnimationGroup;
class QToolButton;
class QVBoxLayout;
class SettingsStore;

// The ribbon under the title bar: four tabs (Home, Remote, Settings, Help) and the 80-pixel panel of
// the selected tab's commands. Pinned, the panel always shows; unpinned, a tab click opens it until the
// next command, a click on its empty area, or a second click on the same tab. The pinning is kept in
// the store under isMenuVisible.
class MainMenuBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabRowHeight = 30;
    static constexpr int kPanelHeight = 80;
    static constexpr int kButtonWidth = 80;
    static constexpr int kAnimationMs = 200;
    static inline const QString kHomepageUrl = QStringLiteral("https://vantyx.app/");
    static inline const QString kFeedbackUrl = QStringLiteral("mailto:feedback@vantyx.app");

    MainMenuBar(SettingsStore& store, std::function<int()> paneCount, std::function<void()> toggleViewCount,
                std::function<void()> toggleLayout, QWidget* parent = nullptr);

    int selectedTab() const { return _selected; }
    bool isPinned() const { return _pinned; }
    bool isOpenWhileUnpinned() const { return _openWhileUnpinned; }
    bool isPanelShown() const { return _pinned || _openWhileUnpinned; }
    CustomMenuItem* tab(int index) const;
    // The command button of the shown panel by its label key ("newWindow", "about", ...); null when the
    // panel does not hold it.
    QToolButton* commandButton(const QString& key) const;
    QToolButton* pinButton() const { return _pin; }
    QWidget* emptyPanelArea() const { return _emptyArea; }

    void selectMenu(int index);
    void toggleMenuVisibility();
    // Width of a text on one line in 12-point bold type.
    static int calculateTextWidth(const QString& text);
    // 12 points for Korean, Japanese and Chinese, 11 otherwise.
    static qreal labelPointSize();
    // Asks the desktop to open a link; false (logged) when it cannot.
    static bool launchURL(const QString& link);

    // Refreshes the icons that follow the page (pane count, explorer layout).
    void refreshIcons();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadMenuVisibility();
    void saveMenuVisibility(bool visible);
    void closeIfUnpinned();
    void rebuild();
    void buildPanel();
    void retitle();
    QWidget* buildMenuButton(const QString& key, const QIcon& icon, const QString& label, std::function<void()> action);
    QWidget* separator();

    SettingsStore& _store;
    std::function<int()> _paneCount;
    std::function<void()> _toggleViewCount;
    std::function<void()> _toggleLayout;
    int _selected = 0;
    bool _pinned = true;
    bool _openWhileUnpinned = false;
    bool _shownBefore = true;
    int _panelTab = -2;
    QList<CustomMenuItem*> _tabs;
    QWidget* _panelBox = nullptr;
    QVBoxLayout* _panelLayout = nullptr;
    QPointer<QWidget> _panel;
    QWidget* _emptyArea = nullptr;
    QToolButton* _pin = nullptr;
    QPointer<QParallelAnimationGroup> _animation;
};
