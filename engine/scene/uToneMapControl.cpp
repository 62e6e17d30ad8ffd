#include "engine/scene/uToneMapControl.h"

#include "engine/render/scene/sScene.h"

VX_DTI_DEFINE(uToneMapControl, uFilter, 0);

uToneMapControl::uToneMapControl() {
    if (sScene* scene = sScene::getInstance()) scene->addEntry(this);
}

uToneMapControl::~uToneMapControl() {
    if (sScene* scene = sScene::getInstance()) scene->removeEntry(this);
}

void uToneMapControl::getSortKey(u32* sortClass, u32* sortValue) {
    *sortClass = 6;
    *sortValue = 0;
}

void uToneMapControl::writeToneMapParameters(cDraw*) {}
