#pragma once
// The center's error line before the game runs: "ERROR " and the error
// number on the text screen, at a cell of the grid, in white, until the
// error system kills it. Frame thread only.

#include "game/common/uQelTestDrawString.h"

class uQelErrorCenterDialog : public uQelTestDrawString {
    VX_DTI_DECLARE(uQelErrorCenterDialog)

public:
    struct Cell {
        s32 mCol = 52;
        s32 mRow = 21;
    };

    uQelErrorCenterDialog() = default;
    void registerProperties(VxPropertyList* list) override;
    // The layer, the error number and the priority; the grid starts at the
    // top left of the screen.
    void setup(u32 layer, u32 code, s32 priority);
    // Adds this frame's line; the draw pass lays it out.
    void composeLine();
    void draw(cDraw* context) override;
    u32 getCode() const { return mCode; }

    Cell mPosition;
    u32 mCode = 0;
};
