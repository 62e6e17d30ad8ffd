#pragma once
// A counter and a display that take one of a few fixed sizes: the size is
// written to the layout's "size" variable (a cExtGUIVarMultiple) and the
// unit moves to that size's place on the 1280x720 screen. A size set
// before a layout is bound takes effect when one is.
//
// Frame thread only.

#include "game/common/uExtGUICounter.h"

class uQelGUICounterSize : public uExtGUICounter {
    VX_DTI_DECLARE(uQelGUICounterSize)

public:
    uQelGUICounterSize() = default;
    void registerProperties(VxPropertyList* list) override;
    void setResource(rGUI* layout) override;
    void setSize(s32 size);
    s32 getSize() const { return mSize; }

private:
    s32 mSize = 0;
};

class uQelGUIInstantDispSize : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelGUIInstantDispSize)

public:
    uQelGUIInstantDispSize() = default;
    void registerProperties(VxPropertyList* list) override;
    void setResource(rGUI* layout) override;
    void setSize(s32 size);
    s32 getSize() const { return mSize; }

private:
    s32 mSize = 0;
};

// The value for "size" and the place of a size step; the display knows a
// fourth size that the counter takes as the default one.
struct QelGUISizePlace {
    s32 mValue;
    f32 mX;
    f32 mY;
};
QelGUISizePlace qelGUISizePlace(s32 size, bool display);
// Writes the place of the size to the unit when its layout has a "size"
// variable of the multiple class; false (nothing changed) otherwise.
bool qelApplyGUISize(uExtGUI& unit, s32 size, bool display);
