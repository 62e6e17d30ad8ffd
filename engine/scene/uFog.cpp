/*
 * Keeps a fog unit entered in the scene system for its lifetime; the base parameter operation
 * writes nothing and returns 0.
 */
#include "engine/scene/uFog.h"

#include "engine/render/scene/sScene.h"

VX_DTI_DEFINE(uFog, cUnit, VxDTI::ATTR_ABSTRACT);

uFog::uFog() {
    if (sScene* scene = sScene::getInstance()) scene->addEntry(this);
}

uFog::~uFog() {
    if (sScene* scene = sScene::getInstance()) scene->removeEntry(this);
}

void uFog::getSortKey(u32* sortClass, u32* sortValue) {
    *sortClass = 5;
    *sortValue = 0;
}

uintptr_t uFog::writeFogParameters(cDraw*) { return 0; }
