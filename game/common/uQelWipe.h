#pragma once
// The base of the screen wipes: a full-screen display that covers a screen
// (opens) while the scene behind it is exchanged and uncovers it again
// (closes). One wipe object makes one covering and one uncovering; the
// owner creates it, sets its type, loads and sets it up for a draw-view
// mask, adds it to a move line, calls wipeIn, waits for isWipeInEnd,
// exchanges the scene, calls wipeOut, waits for isWipeOutEnd and kills it.
// The programs' wipes choose the layout, parts and looks by type.
//
// Frame thread only.

#include "game/common/uExtGUIInstantDisp.h"

class uQelWipeBase : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelWipeBase)

public:
    uQelWipeBase() = default;
    void move() override;

    // ---- Added virtual operations ----
    // Binds the layout of the wipe type (nothing here).
    virtual void loadWipe() {}
    // Chooses parts and looks and takes the draw-view mask (nothing here).
    virtual void setupWipe(u32) {}
    virtual void onWipeIn() {}
    virtual void onWipeOut() {}

    void setWipeType(s32 type) { mWipeType = type; }
    s32 getWipeType() const { return mWipeType; }
    void wipeIn();
    void wipeOut();
    bool isWipeInEnd() const { return mCovered != 0; }
    bool isWipeOutEnd() const { return mUncovered != 0; }

protected:
    // Binds the layout of that path from the loaded resources (a missing
    // layout ends the program).
    void bindWipeLayout(const char* path);

    u8 mUncovered = 0;
    u8 mCovered = 0;
    // Kept here for both programs' wipes (the base itself reads it nowhere).
    s32 mWipeType = 0;
};
