#include "ui/view/explorer/shortcut_sweep.h"

#include "core/controller/provider/copy_cut_paste_state_notifier.h"

#include <QCoreApplication>

namespace {

bool anyPressed(const CopyCutPasteState& s)
{
    return s.isCopyPressed || s.isCutPressed || s.isPastePressed;
}

// Counts the requests, so that a sweep meant for one request never drops a newer one.
quint64 requestSerial = 0;

void sweep(quint64 serial)
{
    CopyCutPasteStateNotifier& state = copyCutPasteStateProvider();
    if (serial != requestSerial || !anyPressed(state.value()))
        return;
    // Keep a waiting mark a pane set; only the requests nobody took go.
    const bool waiting = state.value().isCopyWaiting;
    state.resetState();
    if (waiting)
        state.setCopyWaiting();
}

} // namespace

void installShortcutSweep()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    CopyCutPasteStateNotifier& state = copyCutPasteStateProvider();
    QObject::connect(&state, &StateHolderBase::changed, QCoreApplication::instance(), [&state] {
        if (!anyPressed(state.value()))
            return;
        // The panes act in queued calls made on this same change (posted events run in order); queuing
        // the sweep behind a second hop lets every one of them go first.
        const quint64 serial = ++requestSerial;
        QCoreApplication* app = QCoreApplication::instance();
        QMetaObject::invokeMethod(
            app,
            [app, serial] {
                QMetaObject::invokeMethod(
                    app, [serial] { sweep(serial); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    });
}
