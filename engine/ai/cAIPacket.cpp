#include "engine/ai/cAIPacket.h"

#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE(cAIPacket, cAIObject, 0);
VX_DTI_DEFINE(cAIPacketList, cAIObject, 0);
VX_DTI_DEFINE(cAIPacketQueue, cAIObject, 0);

cAIPacket::cAIPacket() : mName("none") { mPayload.initMarker(VX_TYPE_UNDEFINED, "", 0); }

void cAIPacket::registerProperties(VxPropertyList* list) {
    cAIObject::registerProperties(list);
    list->addMember<VX_TYPE_STRING>(this, "mName", &mName);
    if (mPayload.getType() != VX_TYPE_UNDEFINED) list->add(mPayload);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpNextPacket", &mpNextPacket, VxProperty::ATTR_NOSAVE);
    list->addMember<VX_TYPE_CLASSREF>(this, "mpPrevPacket", &mpPrevPacket, VxProperty::ATTR_NOSAVE);
}

void cAIPacketList::registerProperties(VxPropertyList* list) {
    cAIObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "mNumberOfPacket", &mNumberOfPacket);
    list->addMemberArray<VX_TYPE_CLASSREF>(this, "mpList", mpList);
}

void cAIPacketQueue::clear() {
    for (cAIPacket* p = mpFirst; p;) {
        cAIPacket* next = p->mpNextPacket;
        if (mOwnsPackets) {
            delete p;
        } else {
            p->mpNextPacket = nullptr;
            p->mpPrevPacket = nullptr;
        }
        p = next;
    }
    mpFirst = nullptr;
    mSecond = 0;
}
