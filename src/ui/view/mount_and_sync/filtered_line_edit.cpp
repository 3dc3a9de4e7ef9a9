#include "ui/view/mount_and_sync/filtered_line_edit.h"

FilteredLineEdit::FilteredLineEdit(Filter filter, QWidget* parent) : QLineEdit(parent), _filter(std::move(filter))
{
    connect(this, &QLineEdit::textEdited, this, &FilteredLineEdit::apply);
}

QString FilteredLineEdit::digitsOnly(const QString& text)
{
    QString digits;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    return digits;
}

void FilteredLineEdit::apply(const QString& typed)
{
    const QString kept = _filter(typed);
    if (kept != typed) {
        // The cursor stays after what was typed, less what was dropped before it.
        const int cursor = int(_filter(typed.left(cursorPosition())).size());
        setText(kept);
        setCursorPosition(std::min(cursor, int(kept.size())));
    }
    Q_EMIT textFiltered(kept);
}
