// The draw-context operations of the instance tree: draw pass, depth state
// and the billboard base matrix.

#include <cstring>

#include "engine/gui/nGUIDraw.h"
#include "engine/math/VxVector.h"
#include "engine/render/draw/cDraw.h"

namespace nGUI {

bool Draw::setDrawPass(u32 pass) {
    pass &= 0xF;
    if (pass == mDrawPass) return false;
    mDrawPass = pass;
    static constexpr u32 kSets[4] = {0, 12, SET_2D, SET_3D};
    if (pass < 1 || pass > 3) return false;
    mTargetSet = kSets[pass];
    if (mpDraw) mpDraw->setRenderTargetSet(mTargetSet, false);
    return true;
}

void Draw::setDepthState(u32 n) {
    if (n == 0 || n >= 5 || !mpDraw) return;
    setDepthMode(n);
}

void Draw::setBillboardMatrix(const VxMatrix& m, u32 mode) {
    mode &= 0xF;
    if (mode == 0 && mMatrixKind == 0) return;
    mMatrixKind = mode;
    if (!mpDraw) return;
    if (f32* block = mpDraw->writeConstantBlock(BLOCK_WORLD)) std::memcpy(block, &m, sizeof(m));
}

}  // namespace nGUI
