/*
 * Takes a reference on the render target resource at kPath in the constructor and gives it back in
 * the destructor, which keeps the resource loaded for the life of the unit.
 */
#include "engine/world/uScreenMap.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/core/sResource.h"
#include "engine/render/texture/rTexture.h"

VX_DTI_DEFINE(uScreenMap, cUnit, 0);

uScreenMap::uScreenMap() {
    setDrawMode(1);
    // Without a resource manager mpScreenMap stays null, which the destructor accepts.
    sResource* resources = sResource::getInstance();
    mpScreenMap =
        resources ? resources->getResource(&rRenderTargetTexture::DTI, kPath, sResource::REQ_LOAD_NOW) : nullptr;
}

uScreenMap::~uScreenMap() {
    if (mpScreenMap) mpScreenMap->release();
    mpScreenMap = nullptr;
}

void uScreenMap::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    list->addMember<VX_TYPE_U16>(this, "mPass", &mPass);
    list->addMember<VX_TYPE_S32>(this, "mPriority", &mPriority);
    list->addCustom(this, "mpScreenMap", "resource", &mpScreenMap);
}
