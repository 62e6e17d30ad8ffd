#pragma once
// The passes that turn a scene's render-target sets into one view's frame:
// the clears at the start of the sets, the copies at their end and the
// full-screen passes between the geometry passes. The commands carry the
// extreme priorities of their sets, so they bracket whatever the units
// record into the same section. The caller closes the section.

#include "engine/base/VxTypes.h"

class cDraw;
namespace nDraw {
class Scene;
}

//
// `readRect` (x0, y0, x1, y1 in the targets' pixels, null: none) is where
// whatever reads the view's output reads it: the section then draws only
// there where nothing of it could tell (see cDraw::holdToReadRect), and
// what lies outside is left as it was.
void drawScenePasses(cDraw* draw, nDraw::Scene* scene, u16 viewMask, const char* name, const s32* readRect = nullptr);
