/*
 * Holds one reference on each base map it keeps and wraps the common model draw in the sky's fog
 * state. The property list sets the maps through the same setter as direct callers, so reference
 * counting has one path, and the destructor gives back what is left.
 */
#include "engine/model/uModelSky.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/cResource.h"
#include "engine/render/draw/cDraw.h"

VX_DTI_DEFINE(uModelSky, uBaseModel, 0);

uModelSky::~uModelSky() {
    for (cResource*& map : mpBaseMap) {
        if (map) map->release();
        map = nullptr;
    }
}

void uModelSky::registerProperties(VxPropertyList* list) {
    uBaseModel::registerProperties(list);
    list->addIndexedAccessorCustom<&uModelSky::getBaseMapProperty, &uModelSky::setBaseMapProperty,
                                   &uModelSky::getBaseMapCount>(this, "mpBaseMap", "resource");
    list->addMember<VX_TYPE_F32>(this, "mLerp", &mLerp);
    list->addMember<VX_TYPE_F32>(this, "mFogMulRate", &mFogMulRate);
    list->addMember<VX_TYPE_F32>(this, "mFogAddRate", &mFogAddRate);
}

void uModelSky::setBaseMap(u32 n, cResource* map) {
    if (n >= kBaseMaps || map == mpBaseMap[n]) return;
    // The new reference is taken before the old one is released, so a refused map leaves the slot
    // as it was.
    if (map && !map->addRef()) return;
    if (mpBaseMap[n]) mpBaseMap[n]->release();
    mpBaseMap[n] = map;
}

void uModelSky::draw(cDraw* context) {
    // Copied before bindVariant replaces it; value and key are both needed to put it back.
    const cDraw::Binding saved = context->getBinding(OBJ_FOG_SWITCH);
    bindVariant(context, OBJ_FOG_SWITCH, OBJ_SKY_FOG, kSkyFogKey);
    // The block as the package declares it; the factors in its first two
    // words. A block too small for them is not written.
    if (f32* block = context->writeConstantBlock(OBJ_SKY_FOG_BLOCK, 2)) {
        block[0] = mFogMulRate;
        block[1] = mFogAddRate;
    }
    uBaseModel::draw(context);
    context->setBinding(OBJ_FOG_SWITCH, saved.mValue, saved.mKey);
}
