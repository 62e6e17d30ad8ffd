/*
 * Exposes a member's state by name through a property list and gives that state its starting
 * values. The plain on/off states are bits of one shared field, read and written directly. Talking
 * and Newbie are instead judged against the network clock at each read, so they lapse with no
 * further write.
 */
#include "engine/network/Member.h"

#include <cstring>

#include "engine/core/VxNetObject.h"
#include "engine/core/VxPropertyList.h"

namespace nNetwork {

VX_DTI_DEFINE_NAMED(Member, "nNetwork::Member", VxObject, 0);

namespace {
u64 memberNetworkNow() { return VxNetClock::getInstance().getMilliseconds(); }
}  // namespace

void Member::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "Id", &mId);
    list->addMember<VX_TYPE_U32>(this, "Tag", &mTag);
    list->addMember<VX_TYPE_S32>(this, "RouteIndex", &mRouteIndex);
    list->addAccessor<VX_TYPE_BOOL, &Member::getFlag<FLAG_SELF>, &Member::setFlag<FLAG_SELF>>(this, "Self");
    list->addAccessor<VX_TYPE_BOOL, &Member::getFlag<FLAG_ENTRY>, &Member::setFlag<FLAG_ENTRY>>(this, "Entry");
    list->addAccessor<VX_TYPE_BOOL, &Member::getFlag<FLAG_MATCH>, &Member::setFlag<FLAG_MATCH>>(this, "Match");
    list->addAccessor<VX_TYPE_BOOL, &Member::getFlag<FLAG_TERMINATE>, &Member::setFlag<FLAG_TERMINATE>>(this,
                                                                                                        "Terminate");
    list->addAccessor<VX_TYPE_BOOL, &Member::getFlag<FLAG_MUTE>, &Member::setFlag<FLAG_MUTE>>(this, "Mute");
    list->addAccessor<VX_TYPE_BOOL, &Member::getTalking, &Member::setTalking>(this, "Talking");
    list->addAccessor<VX_TYPE_BOOL, &Member::getFlag<FLAG_RESTRICT>, &Member::setFlag<FLAG_RESTRICT>>(this, "Restrict");
    // Stored in 16 bits: writing 0x12345 reads back as 0x2345.
    list->addAccessor<VX_TYPE_U32, &Member::getGroup, &Member::setGroup>(this, "GROUP");
    list->addAccessor<VX_TYPE_BOOL, &Member::getNewbie, &Member::setNewbie>(this, "Newbie");
    list->addAccessor<VX_TYPE_CSTRING, &Member::getName, &Member::setName>(this, "Name");
    list->addMember<VX_TYPE_BOOL>(this, "Valid", &mValid);
    list->addMember<VX_TYPE_BOOL>(this, "Host", &mHost);
    list->addMember<VX_TYPE_BOOL>(this, "Private", &mPrivate);
}

// The constructor relies on this too, since the fields have no initializers: a new field must be
// set here.
void Member::clear() {
    mId = 0;
    mTag = 0;
    mRouteIndex = -1;
    mFlags = 0;
    mGroup = 0;
    mTalkingDeadline = 0;
    // Zero would not do, as it would match a clock reading of 0.
    mJoinTime = kNotNew;
    std::memset(mName, 0, sizeof(mName));
    mValid = false;
    mUniqueId = VxNetUniqueId();
    mHost = false;
    mPrivate = false;
}

// The bit stays set after the deadline; only this read turns false.
bool Member::getTalking() const { return (mFlags & FLAG_TALKING) != 0 && memberNetworkNow() < mTalkingDeadline; }

void Member::setTalking(bool on) {
    setFlag<FLAG_TALKING>(on);
    // Written at 1000, it reads true up to 1249; a repeated true extends it.
    if (on) mTalkingDeadline = memberNetworkNow() + kTalkingHold;
}

bool Member::getNewbie() const { return mValid && mJoinTime == memberNetworkNow(); }

void Member::setNewbie(bool on) { mJoinTime = on ? memberNetworkNow() : kNotNew; }

void Member::setName(const char* name) {
    // Clearing first leaves the terminator in place and makes null an empty name; `name` must not
    // point into mName.
    std::memset(mName, 0, sizeof(mName));
    if (name) std::memcpy(mName, name, strnlen(name, kNameSize - 1));
}

}  // namespace nNetwork
