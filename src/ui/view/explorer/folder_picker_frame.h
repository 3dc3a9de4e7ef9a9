#pragma once

#include "ui/view/components/dialogs/modal_dialog.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

// The frame both folder pickers open in: the title with its close button, the content, then Cancel and
// OK; modal over the window of `context`, and a click beside it does not close it. OK closes it with
// what `result` gives; every other way closes it without a result. `start` runs once the dialog has been
// drawn. Nullptr when there is no window to open in.
ModalDialog* openFolderPicker(QWidget* context, const QString& title, QWidget* content, const QString& objectName,
                              std::function<QVariant()> result, std::function<void()> start);

// Waits for a picker opened there: what OK gave, as T, or none when it was closed any other way.
template <typename T> QCoro::Task<std::optional<T>> awaitPicked(ModalDialog* dialog)
{
    const QVariant result = co_await awaitResult(dialog);
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.value<T>();
}
