#pragma once

#include <functional>

class ModalDialog;
class QWidget;

// The dialog the page opens when the selected connection is missing or does not answer: the message
// and the ways out (the connection manager, the program log, Close). A click outside closes it.
// `showConnectionManager` opens the manager over a context; without one that button is disabled.
// When the start found no rclone to run and nothing but the embedded rclone could be selected, the
// dialog says so instead, with where rclone was looked for, and offers to choose it (it is then started
// at once) or to open the settings.
// Returns at once; null when the process has no window.
ModalDialog* showNoConnectionDialog(QWidget* context, std::function<void(QWidget*)> showConnectionManager);
