#include "ui/view/main_page/main_title_bar.h"

#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_notifier.h"
#include "ui/util/icons.h"
#include "ui/view/main_page/app_icon.h"
#include "ui/view/main_page/title_bar_button.h"
#include "ui/view/theme_notifier.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {
constexpr int kMarkSize = 24;

// The bar's title: white on the primary colour, outlined where the primary is too light for white alone.
class TitleText : public QLabel {
public:
    using QLabel::QLabel;
    void setOutline(const std::optional<QColor>& outline)
    {
        _outline = outline;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        const QRect box = contentsRect();
        paintOutlined(&p, palette().color(QPalette::WindowText), _outline, [&](QPainter* on, const QColor& colour) {
            on->setPen(colour);
            on->drawText(box, int(alignment()) | Qt::TextSingleLine, text());
        });
    }

private:
    std::optional<QColor> _outline;
};

// The glyph as a pixmap, outlined where it needs to be.
QPixmap outlinedPixmap(MaterialIcon glyph, int size, const QColor& colour, const std::optional<QColor>& outline,
                       qreal ratio)
{
    QPixmap pm(QSize(size, size) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // A glyph a little smaller than the mark, so that its outline stays inside it.
    const QRect box(1, 1, size - 2, size - 2);
    paintOutlined(&p, colour, outline, [&](QPainter* on, const QColor& c) {
        on->drawPixmap(box.topLeft(), materialPixmap(glyph, box.width(), c, ratio));
    });
    return pm;
}

// The font's "filter_none": two stacked squares, the usual sign for restoring a maximised window.
constexpr auto kRestoreGlyph = static_cast<MaterialIcon>(0xe3e0);
} // namespace

MainTitleBar::MainTitleBar(bool isMainWindow, QWidget* parent)
    : QWidget(parent), _mark(new QLabel(this)), _title(new TitleText(QStringLiteral("Vantyx"), this)),
      _minimise(new TitleBarButton(MaterialIcon::minimize, this)),
      _maximise(new TitleBarButton(MaterialIcon::cropSquare, this)),
      _close(new TitleBarButton(MaterialIcon::close, this))
{
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(kHeight);
    _mark->setObjectName(QStringLiteral("titleBarMark"));
    _mark->setFixedSize(kMarkSize, kMarkSize);
    _mark->setPixmap(programIcon().pixmap(kMarkSize, kMarkSize));
    _title->setObjectName(QStringLiteral("titleBarTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setContentsMargins(1, 1, 1, 1); // room for the outline
    _minimise->setObjectName(QStringLiteral("minimiseButton"));
    _maximise->setObjectName(QStringLiteral("maximiseButton"));
    _close->setObjectName(QStringLiteral("closeButton"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(10);
    row->addWidget(_mark);
    row->addSpacing(8);
    row->addWidget(_title);
    if (isMainWindow) {
        // Marks the main window among the program's windows.
        _home = new QLabel(this);
        _home->setObjectName(QStringLiteral("homeMark"));
        _home->setFixedSize(kMarkSize, kMarkSize);
        row->addSpacing(8);
        row->addWidget(_home);
    }
    row->addStretch(1);
    row->addWidget(_minimise);
    row->addWidget(_maximise);
    row->addWidget(_close);

    connect(_minimise, &QAbstractButton::clicked, this, [this] { window()->showMinimized(); });
    connect(_maximise, &QAbstractButton::clicked, this, &MainTitleBar::toggleMaximised);
    connect(_close, &QAbstractButton::clicked, this, &MainTitleBar::closeRequested);

    watchTheme(this, [this](const AppTheme& t) {
        _fill = t.primary;
        QFont f = t.font(t.textTheme.bodyMedium, QFont::Medium);
        _title->setFont(f);
        // The title, the home mark and the window buttons' glyphs are white, as on every primary colour;
        // where a light primary leaves white too faint to find, an outline in a deep shade of the
        // primary gives them their edge.
        const QColor foreground(Qt::white);
        const std::optional<QColor> outline = outlineFor(foreground, t.primary);
        QPalette p = _title->palette();
        p.setColor(QPalette::WindowText, foreground);
        _title->setPalette(p);
        static_cast<TitleText*>(_title)->setOutline(outline);
        if (_home)
            _home->setPixmap(outlinedPixmap(MaterialIcon::home, kMarkSize, foreground, outline, devicePixelRatioF()));
        for (TitleBarButton* button : {_minimise, _maximise, _close}) {
            button->setForeground(foreground);
            button->setOutline(outline);
        }
        update();
    });
    connect(&LocaleNotifier::instance(), &LocaleNotifier::localeChanged, this, &MainTitleBar::retranslate);
    retranslate();
}

void MainTitleBar::retranslate()
{
    if (_home)
        _home->setToolTip(AppLocalizations::of().mainWindow());
}

void MainTitleBar::toggleMaximised()
{
    QWidget* w = window();
    if (w->isMaximized())
        w->showNormal();
    else
        w->showMaximized();
    followWindowState();
}

void MainTitleBar::followWindowState()
{
    _maximise->setGlyph(window()->isMaximized() ? kRestoreGlyph : MaterialIcon::cropSquare);
}

void MainTitleBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (_watchedWindow != window()) {
        if (_watchedWindow)
            _watchedWindow->removeEventFilter(this);
        _watchedWindow = window();
        _watchedWindow->installEventFilter(this);
    }
    followWindowState();
}

bool MainTitleBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _watchedWindow && event->type() == QEvent::WindowStateChange)
        followWindowState();
    return QWidget::eventFilter(watched, event);
}

void MainTitleBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), _fill);
}

void MainTitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _pressed = true;
    _moving = false;
    _pressGlobal = event->globalPosition().toPoint();
    _windowAtPress = window()->pos();
    event->accept();
}

void MainTitleBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint delta = event->globalPosition().toPoint() - _pressGlobal;
    if (!_moving) {
        if (delta.manhattanLength() < QApplication::startDragDistance())
            return;
        _moving = true;
        // The window manager moves the window from here on; the release then goes to it, not to us.
        if (QWindow* handle = window()->windowHandle(); handle && handle->startSystemMove()) {
            _pressed = false;
            return;
        }
    }
    // Where the platform cannot move windows itself, follow the pointer.
    if (!window()->isMaximized())
        window()->move(_windowAtPress + delta);
}

void MainTitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    _pressed = false;
    _moving = false;
    QWidget::mouseReleaseEvent(event);
}

void MainTitleBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        _pressed = false;
        toggleMaximised();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}
