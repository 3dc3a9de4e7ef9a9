#include "ui/view/vantyx.h"

#include "core/base/global.h"
#include "core/controller/program/settings_controller.h"
#include "core/l10n/locale_notifier.h"
#include "core/settings/settings_registry.h"
#include "core/settings/settings_store.h"
#include "ui/util/font_util.h"
#include "ui/util/system_color_scheme.h"
#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/log_screen.h"
#include "ui/view/theme_notifier.h"

#include <QApplication>
#include <QCloseEvent>
#include <QVBoxLayout>

namespace {
Vantyx*& root()
{
    static Vantyx* instance = nullptr;
    return instance;
}

Vantyx::CloseHandler& closeHandler()
{
    static Vantyx::CloseHandler handler;
    return handler;
}
} // namespace

Vantyx::Vantyx(QWidget* parent) : Vantyx(SettingsController::instance(), SettingsStore::instance(), parent) {}

Vantyx::Vantyx(SettingsController& settings, SettingsStore& store, QWidget* parent)
    : QWidget(parent), _settings(settings), _store(store), _box(new QVBoxLayout(this))
{
    // Before the program's palette goes in, so that the desktop's own palette can still be read.
    SystemColorScheme::instance();
    loadInterfaceFonts();
    root() = this;
    setObjectName(QStringLiteral("vantyx"));
    setWindowTitle(QStringLiteral("Vantyx"));
    _box->setContentsMargins(0, 0, 0, 0);
    _box->setSpacing(0);
    DialogLayer::setDefaultHost(this);
    // A drag of the window's edge sends a resize event per pixel: the size is written once it rests.
    _sizeSave.setSingleShot(true);
    _sizeSave.setInterval(sizeSaveDelay());
    connect(&_sizeSave, &QTimer::timeout, this, [this] { saveWindowSize(QSizeF(size())); });

    connect(&_settings, &StateHolderBase::changed, this, &Vantyx::rebuild);
    connect(&SystemColorScheme::instance(), &SystemColorScheme::changed, this, &Vantyx::rebuild);
    rebuild();
    // Until the main page takes its place, the window shows the program log.
    setContent(new LogScreen);
}

Vantyx::~Vantyx()
{
    flushWindowSize();
    if (root() == this)
        root() = nullptr;
}

Vantyx* Vantyx::instance()
{
    return root();
}

void Vantyx::setCloseHandler(CloseHandler handler)
{
    closeHandler() = std::move(handler);
}

void Vantyx::setContent(QWidget* content)
{
    if (_content == content)
        return;
    if (_content) {
        _box->removeWidget(_content);
        _content->hide();
        _content->deleteLater();
    }
    _content = content;
    if (content)
        _box->addWidget(content);
}

QString Vantyx::applicationTitle() const
{
    return QStringLiteral("Vantyx ") + Global::appVersion;
}

const AppTheme& Vantyx::theme() const
{
    switch (_settings.value().themeMode) {
    case ThemeMode::light:
        return _light;
    case ThemeMode::dark:
        return _dark;
    case ThemeMode::system:
        break;
    }
    return SystemColorScheme::instance().brightness() == Global::Brightness::dark ? _dark : _light;
}

void Vantyx::rebuild()
{
    const SettingsState& s = _settings.value();
    const QRgb color = s.themeColor;
    _light = createTheme(color, Global::Brightness::light, s.locale);
    _dark = createTheme(color, Global::Brightness::dark, s.locale);
    const AppTheme& t = theme();
    Global::brightness = t.brightness;
    if (LocaleNotifier::instance().locale() != s.locale)
        LocaleNotifier::instance().setLocale(s.locale);
    const bool changed = ThemeNotifier::instance().setIfChanged(t);
    if (changed || QApplication::palette() != t.palette()) {
        QApplication::setPalette(t.palette());
        QApplication::setFont(t.font(t.textTheme.bodyMedium));
    }
    Q_EMIT rebuilt();
}

QCoro::Task<> Vantyx::onWindowClose()
{
    QPointer<Vantyx> self(this);
    if (const CloseHandler handler = closeHandler()) {
        co_await handler(*this);
        co_return;
    }
    if (self)
        self->closeForGood();
}

void Vantyx::closeForGood()
{
    _closingForGood = true;
    flushWindowSize();
    close();
}

void Vantyx::closeEvent(QCloseEvent* event)
{
    flushWindowSize();
    if (_closingForGood || !closeHandler()) {
        event->accept();
        return;
    }
    // The system close command, the title bar's close and Ctrl+W all end up in the close handling.
    event->ignore();
    onWindowClose();
}

void Vantyx::saveWindowSize(QSizeF size)
{
    _sizeSave.stop();
    _sizeToSave.reset();
    const double width = qMin(size.width(), kMaxSavedWidth);
    const double height = qMin(size.height(), kMaxSavedHeight);
    // Each write syncs the settings file: an unchanged value is not written again.
    if (AppSettings::windowWidth.stored(_store) != width)
        AppSettings::windowWidth.write(_store, width);
    if (AppSettings::windowHeight.stored(_store) != height)
        AppSettings::windowHeight.write(_store, height);
}

void Vantyx::flushWindowSize()
{
    if (_sizeToSave)
        saveWindowSize(*_sizeToSave);
}

std::chrono::milliseconds& Vantyx::sizeSaveDelay()
{
    static std::chrono::milliseconds delay{500};
    return delay;
}

void Vantyx::setSizeSaveDelayForTesting(std::chrono::milliseconds delay)
{
    sizeSaveDelay() = delay;
}

void Vantyx::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (Global::isMainWindow() && isVisible()) {
        _sizeToSave = QSizeF(size());
        _sizeSave.start();
    }
}

void Vantyx::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        onWindowFocus();
}

void Vantyx::onWindowFocus()
{
    rebuild();
}
