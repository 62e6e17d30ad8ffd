#pragma once
// The satellite's payout system. So far what the game flow asks of it: loading
// its common settings, which it only notes. Frame thread only.

#include "engine/core/VxObject.h"

class cQelPayoutSatellite : public VxObject {
    VX_DTI_DECLARE(cQelPayoutSatellite)

public:
    cQelPayoutSatellite();
    ~cQelPayoutSatellite() override;
    // The live instance, or null while none exists.
    static cQelPayoutSatellite* getInstance() { return sInstance; }

    void loadCommon() { mCommonLoaded = true; }
    bool isCommonLoaded() const { return mCommonLoaded; }

private:
    static cQelPayoutSatellite* sInstance;
    bool mCommonLoaded = false;
};
