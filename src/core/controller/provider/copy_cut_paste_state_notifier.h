#pragma once

#include "core/controller/provider/state_holder.h"
#include "core/model/copy_cut_paste_state.h"

// The shortcut requests the panes watch. Every call replaces the value and notifies, also when no flag
// changed, so a pane sees a second Ctrl+C as a new request.
class CopyCutPasteStateNotifier : public StateHolder<CopyCutPasteState> {
public:
    using StateHolder::StateHolder;

    void setCopyPressed() { set(value().copyWith(true)); }
    void setCutPressed() { set(value().copyWith(std::nullopt, true)); }
    void setPastePressed() { set(value().copyWith(std::nullopt, std::nullopt, true)); }
    void setCopyWaiting() { set(value().copyWith(std::nullopt, std::nullopt, std::nullopt, true)); }
    void resetState() { set(CopyCutPasteState{}); }
};

// The process's holder, made on first use.
CopyCutPasteStateNotifier& copyCutPasteStateProvider();
