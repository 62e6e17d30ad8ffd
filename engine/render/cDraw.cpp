#include "engine/render/cDraw.h"

VX_DTI_DEFINE(cDraw, VxObject, 0);

void cDraw::takeState(const cDraw& other) {
    mView = other.mView;
    mSortWord = other.mSortWord;
    mDrawModeAny = other.mDrawModeAny;
    mDrawModeMask = other.mDrawModeMask;
    mDrawModeValue = other.mDrawModeValue;
    mViewKey = other.mViewKey;
    mTargetSize = other.mTargetSize;
}

void cDraw::fork(const cDraw& context, cDraw* recorders, u32 n) {
    if (!recorders) return;
    for (u32 i = 0; i < n; ++i) {
        if (&recorders[i] == &context) continue;
        recorders[i].takeState(context);
        recorders[i].mCommands.clear();
    }
}

void cDraw::join(cDraw& context, cDraw* recorders, u32 n) {
    if (!recorders) return;
    for (u32 i = 0; i < n; ++i) {
        cDraw& r = recorders[i];
        if (&r == &context) continue;
        context.mCommands.insert(context.mCommands.end(), r.mCommands.begin(), r.mCommands.end());
        r.mCommands.clear();
    }
}
