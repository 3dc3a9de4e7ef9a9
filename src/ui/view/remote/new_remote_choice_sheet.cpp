#include "ui/view/remote/new_remote_choice_sheet.h"

#include "ui/view/components/dialogs/dialog_layer.h"
#include "ui/view/components/plain_label.h"
#include "ui/view/connection/body_scroll_area.h"
#include "ui/view/theme_notifier.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kMaxWidth = 640;

// A tile of the sheet: the whole tile is the button.
class ChoiceTile : public QPushButton {
public:
    ChoiceTile(const NewRemoteChoiceSheet::Choice& choice, QWidget* parent) : QPushButton(parent)
    {
        setObjectName(QStringLiteral("choiceTile"));
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setProperty("choiceValue", choice.value);
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(16, 8, 16, 8);
        box->setSpacing(2);
        auto* value = new PlainLabel(choice.value, this);
        value->setObjectName(QStringLiteral("choiceValue"));
        value->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->addWidget(value);
        PlainLabel* help = nullptr;
        if (!choice.help.isEmpty()) {
            help = new PlainLabel(choice.help, this);
            help->setObjectName(QStringLiteral("choiceHelp"));
            help->setWordWrap(true);
            help->setAttribute(Qt::WA_TransparentForMouseEvents);
            box->addWidget(help);
        }
        watchTheme(this, [value, help](const AppTheme& t) {
            value->setLook(t.onSurface, t.textTheme.bodyLarge, QFont::Bold);
            if (help)
                help->setLook(t.onSurface, t.textTheme.bodyMedium);
        });
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return layout()->totalHeightForWidth(w); }
};

} // namespace

ModalDialog* NewRemoteChoiceSheet::open(QWidget* context, const QList<Choice>& choices, std::optional<Heading> heading)
{
    ModalDialogOptions options;
    options.placement = ModalDialogOptions::Placement::fill;
    return DialogLayer::openIn(context, new NewRemoteChoiceSheet(choices, std::move(heading)), options);
}

NewRemoteChoiceSheet::NewRemoteChoiceSheet(const QList<Choice>& choices, std::optional<Heading> heading,
                                           QWidget* parent)
    : QWidget(parent), _sheet(new QWidget(this))
{
    setObjectName(QStringLiteral("choiceSheet"));
    _sheet->setObjectName(QStringLiteral("choiceSheetBody"));
    _sheet->setAutoFillBackground(true);
    _sheet->setAttribute(Qt::WA_NoMousePropagation); // a press on the sheet is no press beside it
    auto* column = new QVBoxLayout(_sheet);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(0);
    if (heading) {
        auto* title = new PlainLabel(heading->title, _sheet);
        title->setObjectName(QStringLiteral("choiceSheetTitle"));
        auto* text = new PlainLabel(heading->text, _sheet);
        text->setObjectName(QStringLiteral("choiceSheetText"));
        text->setWordWrap(true);
        auto* divider = new QFrame(_sheet);
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(title);
        column->addWidget(text);
        column->addSpacing(8);
        column->addWidget(divider);
        title->setContentsMargins(16, 4, 16, 4);
        text->setContentsMargins(16, 0, 16, 4);
        watchTheme(title, [title, text](const AppTheme& t) {
            title->setLook(t.onSurface, t.textTheme.headlineSmall, QFont::Bold);
            text->setLook(t.onSurface, t.textTheme.bodyMedium);
        });
    }
    _list = new QWidget;
    auto* list = _list;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const Choice& c : choices) {
        auto* tile = new ChoiceTile(c, list);
        rows->addWidget(tile);
        const QString value = c.value;
        connect(tile, &QPushButton::clicked, this, [this, value] { ModalDialog::closeContaining(this, value); });
    }
    rows->addStretch(1);
    _scroll = bodyScrollArea(list, QStringLiteral("choiceSheetScroll"));
    column->addWidget(_scroll, 1);
    // The colours of the wizard's body box, so that the values read the same as the fields they go to.
    watchTheme(this, [this](const AppTheme& t) { _sheet->setPalette(t.bodyPalette()); });
}

void NewRemoteChoiceSheet::resizeEvent(QResizeEvent*)
{
    placeSheet();
}

void NewRemoteChoiceSheet::placeSheet()
{
    const int w = std::min(width(), kMaxWidth);
    // Tall enough for every choice while that fits into half the window; the list scrolls beyond.
    QLayout* list = _list->layout();
    const int chrome = _sheet->layout()->sizeHint().height() - _scroll->sizeHint().height();
    const int rows = list->hasHeightForWidth() ? list->totalHeightForWidth(w - 12) : list->sizeHint().height();
    const int wanted = chrome + rows;
    const int h = std::min(wanted, std::max(height() / 2, 120));
    _sheet->setGeometry((width() - w) / 2, height() - h, w, h);
}

void NewRemoteChoiceSheet::mousePressEvent(QMouseEvent* event)
{
    // Beside the sheet: the barrier's, which closes it.
    event->ignore();
}

void NewRemoteChoiceSheet::mouseReleaseEvent(QMouseEvent* event)
{
    event->ignore();
}
