#pragma once

#include "core/controller/provider/state_holder.h"

#include <QString>

// The one pending alert of the process: code without a view of its own asks for a message dialog here,
// and the main page shows it.
struct AlertState {
    QString message;
    bool show = false;

    bool operator==(const AlertState&) const = default;
};

class AlertNotifier : public StateHolder<AlertState> {
public:
    using StateHolder::StateHolder;

    // A newer alert replaces one that is still pending.
    void showAlert(const QString& message) { set(AlertState{message, true}); }
    // Joins a message pending still, so that neither is lost (start-up may find several problems
    // before the window shows any).
    void addAlert(const QString& message)
    {
        const AlertState& now = value();
        showAlert(now.show && !now.message.isEmpty() ? now.message + QStringLiteral("\n\n") + message : message);
    }
    void clearAlert() { set(AlertState{}); }
};

// The process's alert slot, made on first use.
AlertNotifier& globalAlertProvider();
