#pragma once
// The base of the notices that stand over a single roulette pocket (the
// boss attack points, the recovery): a display whose layout holds a
// "Null_rot" null object that turns the notice to its pocket's place on the
// wheel. Each kind loads and places its own layout in setup, once it is on
// its move line; a notice gone closed removes itself.
//
// Frame thread only.

#include "game/common/uExtGUIInstantDisp.h"

class cGUIObject;

class uQelRoulettePocketNotice : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelRoulettePocketNotice)

public:
    void startup() override;
    void move() override;

    // Loads the layout and places the notice; false when the layout is
    // missing (the notice then removes itself).
    virtual bool setup() = 0;
    // Turns "Null_rot" to the angle (degrees) when the layout has it.
    virtual void setAngle(f32 degrees);

    f32 getAngle() const { return mAngle; }

protected:
    uQelRoulettePocketNotice() = default;
    // Binds the layout at the path, in the middle of the screen, and finds
    // its "Null_rot"; false without it.
    bool bindLayout(const char* path);

    cGUIObject* mpRot = nullptr;
    f32 mAngle = 0.0f;
};
