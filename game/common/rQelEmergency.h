#pragma once
// The emergency event's tuning values: the boss's hit points, the damage of
// a normal and of a final attack, bet and win per attack, the button wait,
// the final-attack timer, the hit points below which the last voice plays,
// and three steps of final-attack entry with their occurrence and hit
// values. An object file (format id 2, extension "ika") whose values are
// plain u8 properties. A file that cannot be read leaves the values as
// they were.

#include "engine/core/cResource.h"

class rQelEmergency : public cResource {
    VX_DTI_DECLARE(rQelEmergency)

public:
    static constexpr u16 kFormatId = 2;
    static constexpr u32 kSteps = 3;

    rQelEmergency();
    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "ika"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    // Back to the defaults.
    void unload() override;

    u8 mMaxHP;
    u8 mNormalDamage;
    u8 mFinalAttackDamage;  // the "FinalAttakDamage" property
    u8 mBet;
    u8 mButtonWait;
    u8 mWin;
    u8 mFinalAttackTimer;
    u8 mLastVoiceHP;
    u8 mFinalEntryHP[kSteps];
    u8 mFinalAttackOccur[kSteps];
    u8 mHit[kSteps];

private:
    void setDefaults();
    void copyValues(const rQelEmergency& other);
};
