#include "ui/view/components/transient_notification.h"

#include "core/text/ansi_parser.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

std::chrono::milliseconds g_displayTime = TransientNotification::kDefaultDisplayTime;

constexpr int kTopGap = 24;
constexpr int kMaxWidth = 420;
const char* const kObjectName = "transientNotification";

QLabel* makeLabel(const QString& text, int pointSize, bool bold, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

} // namespace

TransientNotification* TransientNotification::show(QWidget* anchor, const QString& title, const QString& message)
{
    QWidget* window = anchor ? anchor->window() : nullptr;
    if (!window)
        return nullptr;
    for (auto* old :
         window->findChildren<TransientNotification*>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    // Messages often carry rclone's own error text, which may come coloured.
    auto* box = new TransientNotification(window, title, AnsiParser::plainText(message));
    box->place();
    box->QWidget::show();
    box->raise();
    return box;
}

void TransientNotification::setDisplayTime(std::chrono::milliseconds time)
{
    g_displayTime = time;
}

std::chrono::milliseconds TransientNotification::displayTime()
{
    return g_displayTime;
}

TransientNotification::TransientNotification(QWidget* window, const QString& title, const QString& message)
    : QWidget(window)
{
    setObjectName(QLatin1String(kObjectName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->setSpacing(4);
    _title = makeLabel(title, 16, true, Qt::black, this);
    _message = makeLabel(message, 14, false, QColor(0, 0, 0, 150), this);
    layout->addWidget(_title);
    layout->addWidget(_message);
    window->installEventFilter(this);
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &QObject::deleteLater);
    _timer.start(g_displayTime);
}

QString TransientNotification::title() const
{
    return _title->text();
}

QString TransientNotification::message() const
{
    return _message->text();
}

void TransientNotification::place()
{
    QWidget* window = parentWidget();
    const int width = std::min(kMaxWidth, std::max(200, window->width() - 40));
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
    setGeometry((window->width() - width) / 2, kTopGap, width, height);
}

bool TransientNotification::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            place();
        else if (event->type() == QEvent::ChildAdded)
            raise(); // stay above dialogs opened while showing
    }
    return QWidget::eventFilter(watched, event);
}

void TransientNotification::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(path, Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
    painter.drawPath(path);
}
