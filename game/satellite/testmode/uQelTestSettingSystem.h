#pragma once
// The system settings page: credit and payout limits, payout by attendant,
// payout interruption, eco mode and the closing-time announcement (on/off,
// hour, minute, lead time), each written to the system record when
// committed.

#include "game/satellite/testmode/uQelTestMenuBase.h"

class uQelTestSettingSystem : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestSettingSystem)

public:
    enum eRow : s32 {
        ROW_RETURN,
        ROW_MAX_CREDIT,
        ROW_MAX_PAYOUT,
        ROW_ATTENDANT,
        ROW_INTERRUPT,
        ROW_ECO,
        ROW_ANNOUNCE,
        ROW_HOUR,
        ROW_MINUTE,
        ROW_LEAD,
        ROW_COUNT
    };
    static constexpr u32 kMaxCredits[] = {1000, 2000, 4000, 5000, 10000, 20000, 50000, 99999};
    static constexpr u32 kMaxPayouts[] = {400, 500, 1000, 10000};
    static constexpr u32 kLeads[] = {15, 30, 45, 60};

    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    // The list, or the selected row being set; getPageState reports the number.
    enum class eState : s32 { List = 0, Edit = 1 };
    s32 getPageState() const { return static_cast<s32>(mState); }
    // NOW and SET of a row as stored (indexes for the table rows).
    s32 getNow(s32 row) const { return row > 0 && row < ROW_COUNT ? mNow[row] : 0; }
    s32 getSet(s32 row) const { return row > 0 && row < ROW_COUNT ? mSet[row] : 0; }

private:
    void commit(s32 row);

    eState mState = eState::List;
    s32 mNow[ROW_COUNT] = {};
    s32 mSet[ROW_COUNT] = {};
};
