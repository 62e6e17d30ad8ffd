#pragma once
// The sound settings: a menu, the center's nine volumes, and the volumes of
// one station or of all six. Volumes are levels 0 to 10; the station pages
// play a test sound at the committed level on the operator's station.

#include "game/satellite/testmode/uQelTestMenuBase.h"

class uQelTestSettingSoundMenu : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestSettingSoundMenu)

public:
    void initPage() override;
    void drawPage() override;
    void updatePage() override;
};

class uQelTestSettingSoundCen : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestSettingSoundCen)

public:
    static constexpr u32 kItems = 9;

    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    // The list, or the selected volume being set; getPageState reports the number.
    enum class eState : s32 { List = 0, Edit = 1 };
    s32 getPageState() const { return static_cast<s32>(mState); }
    s32 getNow(u32 item) const { return item < kItems ? mNow[item] : 0; }
    s32 getSet(u32 item) const { return item < kItems ? mSet[item] : 0; }

private:
    eState mState = eState::List;
    s32 mNow[kItems] = {};
    s32 mSet[kItems] = {};
};

// One station's page (the opener's argument is the station, 0 to 5); the
// derived page sets all six stations.
class uQelTestSettingSoundSat : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestSettingSoundSat)

public:
    static constexpr u32 kLevels = 8;
    static constexpr u32 kItems = 4;
    static constexpr s32 kDefault = 6;

    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    // The list, or the selected volume being set; getPageState reports the number.
    enum class eState : s32 { List = 0, Edit = 1 };
    s32 getPageState() const { return static_cast<s32>(mState); }
    s32 getNow(u32 level) const { return level < kLevels ? mNow[level] : 0; }
    s32 getSet(u32 level) const { return level < kLevels ? mSet[level] : 0; }

protected:
    virtual bool isAll() const { return false; }
    void drawLevels();

    eState mState = eState::List;
    s32 mNow[kLevels] = {};
    s32 mSet[kLevels] = {};
};

class uQelTestSettingSoundSatAll : public uQelTestSettingSoundSat {
    VX_DTI_DECLARE(uQelTestSettingSoundSatAll)

public:
    void initPage() override;
    void drawPage() override;

protected:
    bool isAll() const override { return true; }
};
