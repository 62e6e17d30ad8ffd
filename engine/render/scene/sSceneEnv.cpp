// The environment entry of a draw. No fog units register yet: every draw
// gets the fog switches at their own defaults.

#include "engine/render/draw/cDraw.h"
#include "engine/render/scene/sScene.h"
#include "engine/render/shader/sShader2.h"

uintptr_t sScene::findEnvEntry(cDraw* draw, u32 classMask) {
    (void)classMask;
    static constexpr u32 kFogSwitches[3] = {1222, 1229, 1202};
    if (draw)
        for (u32 slot : kFogSwitches) draw->setFunction(slot, 0);
    const sShader2* shader = sShader2::getInstance();
    return shader && shader->getDefaults() ? shader->getDefaults()[1202].mValue : 0;
}
