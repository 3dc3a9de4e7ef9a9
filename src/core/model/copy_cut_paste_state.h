#pragma once

#include <optional>

// What the copy, cut and paste shortcuts asked of the explorer panes and no pane has done yet.
struct CopyCutPasteState {
    bool isCopyPressed = false;
    bool isCutPressed = false;
    bool isPastePressed = false;
    // A pane has just taken items onto the clipboard by shortcut; the pane under the pointer marks itself.
    bool isCopyWaiting = false;

    // A copy in which every given flag takes the given value.
    CopyCutPasteState copyWith(std::optional<bool> copyPressed = std::nullopt,
                               std::optional<bool> cutPressed = std::nullopt,
                               std::optional<bool> pastePressed = std::nullopt,
                               std::optional<bool> copyWaiting = std::nullopt) const
    {
        return {copyPressed.value_or(isCopyPressed), cutPressed.value_or(isCutPressed),
                pastePressed.value_or(isPastePressed), copyWaiting.value_or(isCopyWaiting)};
    }

    bool operator==(const CopyCutPasteState&) const = default;
};
