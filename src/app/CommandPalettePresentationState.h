#pragma once

// Whether the main window shows its command palette.
struct CommandPalettePresentationState {
    bool isPresented = false;

    void present() { isPresented = true; }
    void dismiss() { isPresented = false; }

    bool operator==(const CommandPalettePresentationState &) const = default;
};
