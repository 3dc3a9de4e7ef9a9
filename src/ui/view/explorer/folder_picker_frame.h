#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class ModalDialog;
class QWidget;

// The frame both folder pickers open in: the title with its close button, the content, then Cancel and
// OK; modal over the window of `context`, and a click beside it does not close it. OK closes it with
// what `result` gives; every other way closes it without a result. `start` runs once the dialog has been
// drawn. Nullptr when there is no window to open in.
ModalDialog* openFolderPicker(QWidget* context, const QString& title, QWidget* content, const QString& objectName,
                              std::function<QVariant()> result, std::function<void()> start);
