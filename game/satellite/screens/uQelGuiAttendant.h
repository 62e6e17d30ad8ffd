#pragma once
// The attendant call's screen on a station: the call's panel (its look by
// the call kind) and the credit to pay by hand, up to six digits (999999
// from a million on). It reports itself opened from its first frame and
// closed from the first frame after a close request. Frame thread only.

#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"
#include "game/common/uExtGUI.h"

class uQelGuiAttendant : public uExtGUI {
    VX_DTI_DECLARE(uQelGuiAttendant)

public:
    static constexpr const char* kBaseLayout = "st\\sys\\attendant\\gui\\attendant_base";
    static constexpr const char* kNumberLayout = "st\\sys\\attendant\\gui\\attendant_num";
    static constexpr u32 kScreenLayer = 50;
    static constexpr u32 kPriority = 8400;
    static constexpr u32 kMoveLine = 13;
    static constexpr u32 kShownMax = 999999;

    struct Params {
        u32 mDrawView = 0;
        s32 mStation = -1;
        u32 mCredit = 0;
        VxVector4 mPosition{0.0f, 0.0f, 0.0f, 0.0f};
        VxVector4 mOffset{0.0f, 0.0f, 0.0f, 0.0f};
        s32 mKind = -1;
    };

    uQelGuiAttendant() = default;
    ~uQelGuiAttendant() override;

    // Before the screen is added.
    void setup(const Params& params);
    void startup() override;
    void move() override;
    void kill() override;

    bool isOpened() const { return mOpened; }
    void requestClose() { mCloseRequest = true; }
    bool isClosed() const { return mClosed; }
    s32 getKind() const { return mKind; }
    u32 getCredit() const { return mCredit; }
    // The number display (null before startup).
    cUnit* getCounter() const { return mCounter.get(); }

    // The number of decimal digits of the credit as shown (1 to 6).
    static u32 shownDigits(u32 credit);

private:
    u32 mDrawViewMask = 0;
    s32 mStation = -1;
    u32 mControl = 0;
    u32 mCredit = 0;
    bool mOpened = false;
    bool mCloseRequest = false;
    bool mClosed = false;
    VxVector4 mPosition{0.0f, 0.0f, 0.0f, 0.0f};
    VxVector4 mOffset{0.0f, 0.0f, 0.0f, 0.0f};
    s32 mKind = -1;
    UnitLink mCounter;
};
