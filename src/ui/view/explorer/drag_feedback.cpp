#include "ui/view/explorer/drag_feedback.h"

#include "core/controller/provider/drag_target_notifier.h"
#include "core/l10n/app_localizations.h"
#include "ui/util/icons.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/explorer/file_icons.h"
#include "ui/view/explorer/key_down_notifier.h"
#include "ui/view/theme_notifier.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int kGap = 10;
constexpr int kTextSize = 16;
constexpr int kIconSize = 24;
const QColor kErrorColor{0xD3, 0x2F, 0x2F}; // red 700
const QPoint kPointerOffset{16, 16};

QLabel* glyphLabel(MaterialIcon glyph, const QColor& color, const QString& objectName)
{
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setPixmap(materialPixmap(glyph, kIconSize, color, label->devicePixelRatioF()));
    label->setFixedSize(kIconSize, kIconSize);
    return label;
}

PlainLabel* textLabel(const QString& text, const QString& objectName)
{
    auto* label = new PlainLabel(text);
    label->setObjectName(objectName);
    label->setLook(Qt::black, kTextSize, QFont::Normal);
    return label;
}

} // namespace

DragFeedback::DragFeedback(FileItem item, std::optional<FileItem> dragTarget, bool isControlKeyPressed, QWidget* parent)
    : QFrame(parent), _item(std::move(item)), _dragTarget(std::move(dragTarget)),
      _isControlKeyPressed(isControlKeyPressed)
{
    // A drag starts in the folder its items lie in (or on the tree folder itself), where a drop does
    // nothing: that folder is no target to offer, and no drop target's answer would correct it, since
    // the drag's own list refuses it without changing the shared target.
    if (_dragTarget && !DropDecision::checkDropAcceptance(QList<FileItem>{_item}, *_dragTarget))
        _dragTarget.reset();
    setObjectName(QStringLiteral("dragFeedback"));
    setAutoFillBackground(false);
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(kGap, 6, kGap, 6);
    _row->setSpacing(0);
    // From here on each shared state decides its part as it changes; what it held before does not.
    connect(&ctrlKeyDownProvider(), &StateHolderBase::changed, this, &DragFeedback::followCtrl);
    connect(&dragTargetProvider(), &StateHolderBase::changed, this, &DragFeedback::followDragTarget);
    rebuild();
}

DragSessions& DragSessions::instance()
{
    static DragSessions sessions;
    return sessions;
}

DragFeedback::~DragFeedback()
{
    if (_floating)
        Q_EMIT DragSessions::instance().dragEnded();
}

DragFeedback* DragFeedback::showFloating(FileItem item, std::optional<FileItem> dragTarget, bool isControlKeyPressed)
{
    auto* feedback = new DragFeedback(std::move(item), std::move(dragTarget), isControlKeyPressed);
    feedback->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                             Qt::WindowDoesNotAcceptFocus);
    feedback->setAttribute(Qt::WA_ShowWithoutActivating);
    feedback->setAttribute(Qt::WA_TransparentForMouseEvents);
    feedback->_floating = true;
    // The drag's own events tell where the pointer is; no timer needed.
    qApp->installEventFilter(feedback);
    feedback->followPointer();
    feedback->show();
    return feedback;
}

std::optional<DropDecision::Operation> DragFeedback::operation() const
{
    if (!_dragTarget)
        return std::nullopt;
    return DropDecision::dropOperation(_item.remote(), _dragTarget->remote(), _isControlKeyPressed);
}

QString DragFeedback::folderName(const FileItem& folder)
{
    const QString name = folder.displayName().value_or(folder.name());
    if (!name.isEmpty())
        return name;
    return folder.remote().value_or(folder.name());
}

void DragFeedback::followCtrl()
{
    const bool ctrl = ctrlKeyDownProvider().value();
    if (ctrl == _isControlKeyPressed)
        return;
    _isControlKeyPressed = ctrl;
    rebuild();
}

void DragFeedback::followDragTarget()
{
    const std::optional<FileItem>& target = dragTargetProvider().value();
    if (target == _dragTarget)
        return;
    _dragTarget = target;
    rebuild();
}

void DragFeedback::rebuild()
{
    while (QLayoutItem* child = _row->takeAt(0)) {
        delete child->widget();
        delete child;
    }
    const AppLocalizations& l = AppLocalizations::of();
    const std::optional<DropDecision::Operation> op = operation();
    if (!op) {
        _row->addWidget(glyphLabel(MaterialIcon::error, kErrorColor, QStringLiteral("feedbackIcon")));
        _row->addSpacing(kGap);
        _row->addWidget(textLabel(l.cannotDropHere(), QStringLiteral("feedbackText")));
    } else {
        const bool copy = *op == DropDecision::Operation::copy;
        _row->addWidget(glyphLabel(copy ? MaterialIcon::add : MaterialIcon::arrowForward, Qt::black,
                                   QStringLiteral("feedbackIcon")));
        _row->addWidget(textLabel(copy ? l.copyTo() : l.moveTo(), QStringLiteral("feedbackText")));
        _row->addSpacing(kGap);
        _row->addWidget(glyphLabel(MaterialIcon::folder, kFolderIconColor, QStringLiteral("feedbackFolderIcon")));
        _row->addSpacing(kGap);
        _row->addWidget(textLabel(folderName(*_dragTarget), QStringLiteral("feedbackFolder")));
    }
    // Opaque: an X server without a compositor shows a translucent window as a black box. A grey,
    // lighter in the light theme, and in both light enough for the black text.
    const QColor background = currentTheme().isDark() ? QColor(0x9E, 0x9E, 0x9E) : QColor(0xE0, 0xE0, 0xE0);
    setStyleSheet(QStringLiteral("#dragFeedback { background-color: %1; border: 1px solid %2; }")
                      .arg(background.name(), background.darker(140).name()));
    adjustSize();
}

void DragFeedback::followPointer()
{
    move(QCursor::pos() + kPointerOffset);
}

bool DragFeedback::eventFilter(QObject* watched, QEvent* event)
{
    if (_floating) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::MouseMove:
            followPointer();
            break;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}
