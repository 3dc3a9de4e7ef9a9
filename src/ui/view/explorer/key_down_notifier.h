#pragma once

#include "core/controller/provider/state_holder.h"

#include <Qt>

// Whether one kind of modifier key is held down right now; false at start. The main window's key
// handler writes the Control and Shift holders; the explorer reads them (and the Command holder, which
// counts as Control) when the user copies, cuts, pastes, selects or drops.
class KeyDownNotifier : public StateHolder<bool> {
public:
    explicit KeyDownNotifier(QObject* parent = nullptr) : StateHolder(false, parent) {}

    // Replaces the held value and notifies, also when it did not change.
    void setValue(bool held) { set(held); }
};

using CtrlKeyDownNotifier = KeyDownNotifier;
using ShiftKeyDownNotifier = KeyDownNotifier;
using CmdKeyDownNotifier = KeyDownNotifier;

// The process's holders, made on first use.
CtrlKeyDownNotifier& ctrlKeyDownProvider();
ShiftKeyDownNotifier& shiftKeyDownProvider();
// Nothing on this platform presses it: Qt reports the Command key of a Mac as Control.
CmdKeyDownNotifier& cmdKeyDownProvider();

// Whether the explorer takes Control (or Command) and Shift as held for an input with these
// modifiers: the main window's key handler may have seen the press where the event did not carry it.
bool ctrlHeld(Qt::KeyboardModifiers modifiers);
bool shiftHeld(Qt::KeyboardModifiers modifiers);
