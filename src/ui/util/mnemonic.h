#pragma once

#include <QString>

// Buttons, check boxes, radio buttons and menu entries read a single "&" as the mark of a keyboard
// mnemonic: "Drag & Drop bestätigen" would show as "Drag _Drop bestätigen". A catalogue text is shown
// as written, so its ampersands are doubled on the way in.
inline QString asWritten(const QString& text)
{
    QString shown = text;
    return shown.replace(QLatin1Char('&'), QLatin1String("&&"));
}
