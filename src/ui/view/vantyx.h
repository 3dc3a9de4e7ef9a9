#pragma once

#include "ui/view/app_theme.h"

#include <QCoroTask>
#include <QPointer>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

#include <functional>

class SettingsController;
class SettingsStore;
class QVBoxLayout;

// The root of this process's window: it applies the settings to the whole window (the light and dark
// themes from the theme colour, the theme mode, the interface language), hosts the page (setContent),
// turns every close request into onWindowClose(), and in the main window saves the window size.
class Vantyx : public QWidget {
    Q_OBJECT
public:
    // What a close request runs (the tray notice and the window closing, set up by the window code).
    // Without one, the window simply closes.
    using CloseHandler = std::function<QCoro::Task<>(Vantyx&)>;

    static constexpr double kMaxSavedWidth = 1920;
    static constexpr double kMaxSavedHeight = 1080;

    explicit Vantyx(SettingsController& settings, SettingsStore& store, QWidget* parent = nullptr);
    explicit Vantyx(QWidget* parent = nullptr);
    ~Vantyx() override;

    // The root object of this process, or null before it exists.
    static Vantyx* instance();
    static void setCloseHandler(CloseHandler handler);

    // Replaces the page the window shows; the window owns it and deletes the one before.
    void setContent(QWidget* content);
    QWidget* content() const { return _content; }

    // "Vantyx " and the program version.
    QString applicationTitle() const;
    const AppTheme& lightTheme() const { return _light; }
    const AppTheme& darkTheme() const { return _dark; }
    // The theme in use: the theme mode's choice, the desktop's scheme for "system".
    const AppTheme& theme() const;

    // Applies the settings snapshot to the window again.
    void rebuild();

    // Runs the close handler (or closes when there is none).
    QCoro::Task<> onWindowClose();
    // Closes the window for good, without the close handler.
    void closeForGood();

    // Stores width and height, each capped at 1920 x 1080, under window_width and window_height. The
    // main window saves its size once it has rested for a moment after a resize, and when it closes.
    void saveWindowSize(QSizeF size);
    static void setSizeSaveDelayForTesting(std::chrono::milliseconds delay);

Q_SIGNALS:
    void rebuilt();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onWindowFocus();
    void flushWindowSize();
    static std::chrono::milliseconds& sizeSaveDelay();

    SettingsController& _settings;
    SettingsStore& _store;
    QVBoxLayout* _box;
    QPointer<QWidget> _content;
    AppTheme _light;
    AppTheme _dark;
    bool _closingForGood = false;
    QTimer _sizeSave;
    std::optional<QSizeF> _sizeToSave;
};
