#pragma once

#include <QString>

class CustomDialog;
class PlainLabel;
class QWidget;

// The frame the message dialogs share: the title (no close control), the content and one button that
// closes the dialog with `true`.
CustomDialog* messageDialog(const QString& title, QWidget* content, const QString& buttonText);

// A message as plain, wrapped text in the on-secondary colour, without escape sequences.
PlainLabel* messageLabel(const QString& message);

inline constexpr int kMessageDialogMaxWidth = 640;
