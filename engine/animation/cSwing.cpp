#include "engine/animation/cSwing.h"

#include "engine/core/VxPropertyList.h"
#include "engine/render/scene/sScene.h"

VX_DTI_DEFINE(cSwing, VxObject, 0);

void cSwing::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addAccessor<VX_TYPE_U32, &cSwing::getWindMask, &cSwing::setWindMask>(this, "mWindMask");
    list->addAccessor<VX_TYPE_U32, &cSwing::getWindGroup, &cSwing::setWindGroup>(this, "mWindGroup");
    list->addMember<VX_TYPE_F32>(this, "mFrequencyFactor", &mFrequencyFactor);
    list->addMember<VX_TYPE_F32>(this, "mWeight", &mWeight);
}

void cSwing::setWindConstants(cDraw* draw, const VxAABB& box, u32 count) const {
    const sScene* scene = sScene::getInstance();
    if (!scene || !draw) return;
    scene->writeWindParams(draw, count, box, mWindMask, mWindGroup, getFrequencyFactor(), getWeight(), getWeight());
}
