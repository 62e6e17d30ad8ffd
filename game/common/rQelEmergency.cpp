/*
 * Holds the emergency event's tuning values as a resource that always has usable numbers: the
 * constructor fills in defaults, and a file can replace them. Loading and saving go through
 * VxSerializer, which is given an object of this class and the shared format id, while
 * registerProperties() names the fields and gives their addresses. load() reads into a second
 * object and copies the values over at the end, so the live object changes in one step after
 * success.
 */
#include "game/common/rQelEmergency.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"

VX_DTI_DEFINE(rQelEmergency, cResource, 0);

namespace {
constexpr u32 kPropertyAttr = 1;
constexpr u32 kResourceAttr = 18;
}  // namespace

rQelEmergency::rQelEmergency() {
    mAttr = kResourceAttr;
    setDefaults();
}

void rQelEmergency::unload() { setDefaults(); }

// The value members have no initialisers, so the constructor depends on this to give each one a
// value. The scratch object in load() starts from these numbers too.
void rQelEmergency::setDefaults() {
    mMaxHP = 24;
    mNormalDamage = 2;
    mFinalAttackDamage = 1;
    mBet = 1;
    mButtonWait = 15;
    mWin = 2;
    mFinalAttackTimer = 20;
    mLastVoiceHP = 5;
    // The three arrays are read in parallel, one index per step: step 0 gets entry 6, occurrence
    // 90 and hit 25. The last entry value, 24, equals the default mMaxHP, so check both when
    // changing either.
    static constexpr u8 kEntry[kSteps] = {6, 12, 24};
    static constexpr u8 kOccur[kSteps] = {90, 60, 30};
    static constexpr u8 kHit[kSteps] = {25, 75, 100};
    for (u32 i = 0; i < kSteps; ++i) {
        mFinalEntryHP[i] = kEntry[i];
        mFinalAttackOccur[i] = kOccur[i];
        mHit[i] = kHit[i];
    }
}

void rQelEmergency::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_U8>(this, "MaxHP", &mMaxHP, kPropertyAttr);
    list->addMember<VX_TYPE_U8>(this, "NormalDamage", &mNormalDamage, kPropertyAttr);
    list->addMember<VX_TYPE_U8>(this, "FinalAttakDamage", &mFinalAttackDamage, kPropertyAttr);
    list->addMember<VX_TYPE_U8>(this, "Bet", &mBet, kPropertyAttr);
    list->addMember<VX_TYPE_U8>(this, "ButtonWait", &mButtonWait, kPropertyAttr);
    list->addMember<VX_TYPE_U8>(this, "Win", &mWin, kPropertyAttr);
    list->addMember<VX_TYPE_U8>(this, "FinalAttackTimer", &mFinalAttackTimer, kPropertyAttr);
    list->addMember<VX_TYPE_U8>(this, "LastVoiceHP", &mLastVoiceHP, kPropertyAttr);
    // One row per step, with the columns in the order the loop uses them. Labels count from 1, so
    // index 0 is "FinalEntryHP 1". If kSteps grows, add rows here as well, or the new ones hold
    // null names.
    static constexpr const char* kNames[kSteps][3] = {
        {"FinalEntryHP 1", "FinalAttackOccur 1", "Hit 1"},
        {"FinalEntryHP 2", "FinalAttackOccur 2", "Hit 2"},
        {"FinalEntryHP 3", "FinalAttackOccur 3", "Hit 3"},
    };
    for (u32 i = 0; i < kSteps; ++i) {
        list->addMember<VX_TYPE_U8>(this, kNames[i][0], &mFinalEntryHP[i], kPropertyAttr);
        list->addMember<VX_TYPE_U8>(this, kNames[i][1], &mFinalAttackOccur[i], kPropertyAttr);
        list->addMember<VX_TYPE_U8>(this, kNames[i][2], &mHit[i], kPropertyAttr);
    }
}

// Copies the tuning values alone and leaves the state inherited from cResource as it is. A new
// field must be added here as well as in setDefaults() and registerProperties(), or load() would
// read it and then drop it.
void rQelEmergency::copyValues(const rQelEmergency& o) {
    mMaxHP = o.mMaxHP;
    mNormalDamage = o.mNormalDamage;
    mFinalAttackDamage = o.mFinalAttackDamage;
    mBet = o.mBet;
    mButtonWait = o.mButtonWait;
    mWin = o.mWin;
    mFinalAttackTimer = o.mFinalAttackTimer;
    mLastVoiceHP = o.mLastVoiceHP;
    for (u32 i = 0; i < kSteps; ++i) {
        mFinalEntryHP[i] = o.mFinalEntryHP[i];
        mFinalAttackOccur[i] = o.mFinalAttackOccur[i];
        mHit[i] = o.mHit[i];
    }
}

bool rQelEmergency::load(VxStream* stream) {
    if (!stream) return false;
    // Read into a scratch object so that a refused file changes nothing.
    rQelEmergency scratch;
    VxSerializer s;
    s.setObjectCapacity(VxSerializer::kDefaultCapacity);
    if (!s.loadBinary(stream, kFormatId, &scratch, VxSerializer::MODE_ALL)) return false;
    copyValues(scratch);
    return true;
}

bool rQelEmergency::save(VxStream* stream) {
    if (!stream) return false;
    VxSerializer s;
    s.setObjectCapacity(VxSerializer::kDefaultCapacity);
    return s.saveBinary(stream, kFormatId, this, VxSerializer::MODE_ALL, &DTI);
}
