#pragma once
// The game's layer over the engine's GUI unit: the lookups by which every
// screen widget finds the parts (animation instances), items (nested
// animation roots inside a part) and variables of its layout, the part
// tests the widgets' state machines run on, and the fatal lookup of a
// layout that must already be loaded. No object of this class itself is
// created. The layout's play switch does nothing for the game's widgets:
// they start and stop playback themselves (startPlayback).
//
// Frame thread only (the unit passes the engine runs).

#include "engine/gui/uGUI.h"

class cGUIInstAnimation;
class cGUIObjChildAnimationRoot;
class cGUIVariable;

class uExtGUI : public uGUI {
    VX_DTI_DECLARE(uExtGUI)

public:
    // Sequence numbers the widgets and the layouts agree on.
    static constexpr s32 kSeqShown = 1;
    static constexpr s32 kSeqOpen = 2;
    static constexpr s32 kSeqClose = 3;
    static constexpr s32 kSeqDisabled = 7;
    static constexpr s32 kSeqDigit = 10000;  // + digit
    static constexpr s32 kSeqBlank = 10010;
    static constexpr s32 kSeqPressed = 10012;
    static constexpr s32 kSeqReplay = 10013;
    static constexpr s32 kSeqLook = 10020;  // first look of a multi-state part

    // The layout's play switch: nothing, for every game widget.
    void setPlay(u32) override {}

    // ---- Lookups (null or nothing for a null or empty name or a miss) ----
    cGUIInstAnimation* findAnimationPart(const char* name) const;
    static cGUIObjChildAnimationRoot* findItem(cGUIInstAnimation* part, const char* name);
    static void setItemSequence(cGUIInstAnimation* part, const char* name, s32 sequence);
    void setPartSequenceByName(const char* name, s32 sequence);
    bool isPartAnimationEnd(const char* name) const;
    // The first variable of the class (or a class below it) in layout order.
    cGUIVariable* findVariableByClass(const VxDTI* dti) const;
    // The layout of that path from the loaded resources only; a miss ends
    // the program. The caller binds it and then drops its reference.
    static rGUI* loadGuiResource(const char* path);

    // ---- Part tests ----
    // Running: the layout's flow executes the part and it plays.
    static bool isPartRunning(const cGUIInstance* part);
    // Ended: not running, or at its end frame with every running
    // instance below it ended too.
    bool isPartEnded(cGUIInstance* part) const;
    // Visible, switched to the sequence, rewound when asked.
    static void playPart(cGUIInstAnimation* part, s32 sequence, bool restart);
    static void setItem(cGUIObjChildAnimationRoot* item, s32 sequence);

    // The draw-view bits of the unit's flag word and the unit's position
    // (w = 0), as the screens set them.
    void setLayerMask(u32 mask) { setDrawView(mask); }
    void setPosition(f32 x, f32 y, f32 z = 0.0f);

protected:
    // A screen takes part in the viewports' scene draw (draw mode bit 0),
    // where its station's camera shows it.
    uExtGUI();
    // Playback through the engine unit's own switch.
    void startPlayback(bool on) { uGUI::setPlay(on ? 1 : 0); }
    // Binds the layout as the engine unit does, with playback stopped first
    // (the play switch above does not stop it).
    void bindLayout(rGUI* layout);
};

// Splits a value into the six digits the counters show, units first;
// values of a million and more lose their higher digits.
void extSplitDigits(u32 value, u32 (&digits)[6]);
