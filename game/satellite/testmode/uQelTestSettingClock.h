#pragma once
// The clock page: the operator picks a new date and time for the cabinet
// and confirms a restart; the time goes to the clock right's record, and the
// center sets its clock from it. Opened only while this station holds the
// clock right, which the page gives back when it closes.

#include "game/satellite/testmode/uQelTestMenuBase.h"

class uQelTestMenuSubCancel;
class uQelTestMenuSubNoRes;

class uQelTestSettingClock : public uQelTestMenuBase {
    VX_DTI_DECLARE(uQelTestSettingClock)

public:
    enum eField : s32 { FIELD_YEAR, FIELD_MONTH, FIELD_DAY, FIELD_HOUR, FIELD_MINUTE, FIELD_COUNT };
    // The list, one field being set, the restart question, the restart
    // notice; getPageState reports the number.
    enum class eState : s32 { List, Edit, Confirm, Restart };

    uQelTestSettingClock() = default;
    ~uQelTestSettingClock() override;

    void initPage() override;
    void drawPage() override;
    void updatePage() override;

    // The days of the month (1 to 12) in the year.
    static s32 monthLength(s32 year, s32 month);

    s32 getPageState() const { return static_cast<s32>(mState); }
    s32 getNow(u32 f) const { return f < FIELD_COUNT ? mNow[f] : 0; }
    s32 getSet(u32 f) const { return f < FIELD_COUNT ? mSet[f] : 0; }
    s64 getRequestedTime() const { return mRequested; }
    uQelTestMenuSubCancel* getDialog() const { return mpDialog; }
    uQelTestMenuSubNoRes* getNotice() const { return mpNotice; }

private:
    void computeRequested();

    eState mState = eState::List;
    s32 mNow[FIELD_COUNT] = {};
    s32 mSet[FIELD_COUNT] = {};
    s64 mRequested = 0;
    uQelTestMenuSubCancel* mpDialog = nullptr;
    uQelTestMenuSubNoRes* mpNotice = nullptr;
    bool mConfirming = false;
};
