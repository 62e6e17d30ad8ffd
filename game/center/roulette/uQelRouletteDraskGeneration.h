#pragma once
// The boss-generation notice of the center's roulette: a dim over the
// wheel, then two copies of "ct\cmn\ntc\gui\ntc_pk" turned to both sides of
// the screen, shown for 90 frames. The roulette turns the pockets into boss
// pockets once the first copy is gone, and dismisses the unit at its next
// ball-in; two frames later the unit removes itself.
//
// Layouts the resource set lacks are reported and left out; the steps run
// on without them. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "engine/scene/cUnit.h"

class uQelRouletteDraskGeneration : public cUnit {
    VX_DTI_DECLARE(uQelRouletteDraskGeneration)

public:
    static constexpr const char* kLayout = "ct\\cmn\\ntc\\gui\\ntc_pk";
    static constexpr const char* kDimLayout = "ct\\cmn\\ntc\\gui\\ntc_pk_dim";
    static constexpr u32 kNoticePriority = 6100;
    static constexpr u32 kDimPriority = 5800;
    static constexpr u32 kOpenDelay = 20;
    static constexpr u32 kShownFrames = 90;
    static constexpr u32 kDismissFrames = 2;

    uQelRouletteDraskGeneration() = default;
    ~uQelRouletteDraskGeneration() override;

    void startup() override;
    void move() override;
    void kill() override;

    // The steps: the dim opens and the notices wait kOpenDelay frames, the
    // notices show for kShownFrames, they close, and then the unit waits
    // for its dismissal.
    enum class Step : s32 { Dim = 0, Shown = 1, Closing = 2, Gone = 3 };

    void dismiss() { mDismiss = true; }
    // The first copy of the notice has closed and is gone.
    bool isFirstNoticeGone() const { return mStep == Step::Gone; }

    Step mStep = Step::Dim;
    u32 mFrames = 0;
    bool mDismiss = false;
    UnitLink mNotice[2];
    UnitLink mDim;
};
