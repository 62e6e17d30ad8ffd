#pragma once
// The maintenance menus: the maintenance menu (the center test menu opens
// only after the operator confirms, this station holds the center right and
// the center has reset its mechanics), the center test menu (the center's
// screen tests under the projector right) and the satellite test menu (the
// speaker test under the speaker right).

#include "game/satellite/testmode/cQelTestCenterChannel.h"
#include "game/satellite/testmode/uQelTestMenuBase.h"

class uQelTestMenuSubCancel;

class uQelTestMaintenanceMenu : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceMenu)

public:
    // getPageState reports the number.
    enum class eState : s32 { Menu, Dialog, Right, Errors, Answer, Open };
    static constexpr s32 kCenterRow = 3;

    ~uQelTestMaintenanceMenu() override;
    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    s32 getPageState() const { return static_cast<s32>(mState); }
    uQelTestMenuSubCancel* getDialog() const { return mpDialog; }
    const cQelTestItem* getItems() const { return mItems; }

private:
    eState mState = eState::Menu;
    cQelTestRightRequest mRight;
    cQelTestCenterCommand mCommand;
    uQelTestMenuSubCancel* mpDialog = nullptr;
    u8 mDialogOpen = 0;
    cQelTestItem mItems[7];
};

class uQelTestMaintenanceCenMenu : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceCenMenu)

public:
    // getPageState reports the number.
    enum class eState : s32 { Menu, Right, Showing };

    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    s32 getPageState() const { return static_cast<s32>(mState); }

private:
    eState mState = eState::Menu;
    cQelTestRightRequest mRight;
    cQelTestItem mItems[8];
};

class uQelTestMaintenanceSatMenu : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestMaintenanceSatMenu)

public:
    // The list, or waiting for the speaker right. getPageState reports the
    // number.
    enum class eState : s32 { Menu = 0, Right = 1 };
    static constexpr s32 kSpeakerRow = 4;

    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    s32 getPageState() const { return static_cast<s32>(mState); }

private:
    eState mState = eState::Menu;
    cQelTestRightRequest mRight;
    cQelTestItem mItems[13];
};
