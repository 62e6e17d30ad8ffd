#pragma once
// The game's GUI system: the engine's GUI system under the game's class,
// with a block of its own that the GUI keeps nothing in yet.

#include <atomic>

#include "engine/gui/sGUI.h"

class sExtGUI : public sGUI {
    VX_DTI_DECLARE(sExtGUI)

public:
    static constexpr u32 kExtensionSize = 16;

    sExtGUI();
    explicit sExtGUI(const Values& values);
    ~sExtGUI() override;

    // The game's GUI system, null when there is none.
    static sExtGUI* getInstance();

    // The step the main system runs right after creating it; nothing yet.
    virtual void initialize() {}

    // The text records ran out: the text being made stays empty. Said once
    // on the standard output ("GUI: the text records ran out ..."), which
    // the program's log keeps, so that a screen left without its texts is
    // a fault that shows.
    void onTagPoolEmpty() override;

private:
    u8 mExtension[kExtensionSize] = {};
    std::atomic<bool> mToldPoolEmpty{false};
};
