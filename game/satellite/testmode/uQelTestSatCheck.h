#pragma once
// The station's hardware checks: network, inputs, lamps, the three display
// patterns, the speakers (the station's and, under the speaker right, the
// center's) and the touch markers. Every device switched on is switched off
// on every way out.

#include "game/satellite/testmode/uQelTestMenuBase.h"

class uQelTestMaintenanceSatCom : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceSatCom)

public:
    void drawPage() override;
    void updatePage() override;
};

class uQelTestMaintenanceSatInput : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceSatInput)

public:
    void drawPage() override;
    void updatePage() override;
    bool isLeaveArmed() const { return mLeaveArmed != 0; }

private:
    u8 mLeaveArmed = 0;
};

class uQelTestMaintenanceSatLamp : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceSatLamp)

public:
    void initPage() override;
    void drawPage() override;
    void updatePage() override;
    bool isLampOn(u32 i) const { return i < 2 && mLamp[i] != 0; }

private:
    void allOff();

    u8 mLamp[2] = {};  // payout button, lamp board
};

// The colour-bar page; the cross-hatch and white pages show another
// background and no text.
class uQelTestMaintenanceSatLcdColor : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceSatLcdColor)

public:
    void initPage() override;
    void drawPage() override;
    void updatePage() override;

protected:
    virtual s32 pattern() const { return 4; }
    virtual bool hasText() const { return true; }
};

class uQelTestMaintenanceSatLcdCross : public uQelTestMaintenanceSatLcdColor {
    VX_DTI_DECLARE(uQelTestMaintenanceSatLcdCross)

protected:
    s32 pattern() const override { return 5; }
    bool hasText() const override { return false; }
};

class uQelTestMaintenanceSatLcdWhite : public uQelTestMaintenanceSatLcdColor {
    VX_DTI_DECLARE(uQelTestMaintenanceSatLcdWhite)

protected:
    s32 pattern() const override { return 6; }
    bool hasText() const override { return false; }
};

class uQelTestMaintenanceSatSpeaker : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceSatSpeaker)

public:
    void drawPage() override;
    void updatePage() override;
    // 0 satellite noise, 1 satellite tone, 2 center noise, 3 center tone.
    bool isOn(u32 i) const { return i < 4 && mOn[i] != 0; }

private:
    void switchItem(u32 i, bool on);
    void stopAll();

    u8 mOn[4] = {};
};

class uQelTestMaintenanceSatTouch : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceSatTouch)

public:
    void initPage() override;
    void drawPage() override;
    void updatePage() override;
    // Markers shown the frame after the page opens, then touch until
    // CANCEL; getPageState reports the number.
    enum class eState : s32 { Start = 0, Markers = 1, Touch = 2 };
    s32 getPageState() const { return static_cast<s32>(mState); }

private:
    eState mState = eState::Start;
};

// Shows or hides the station's on-screen buttons (mask bit n = button n).
void qelTestShowButtons(cQelTestSatellite* controller, u32 mask, bool shown);
