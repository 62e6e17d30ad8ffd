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

void drawScenePasses(cDraw* draw, nDraw::Scene* scene, u16 viewMask, const char* name);
