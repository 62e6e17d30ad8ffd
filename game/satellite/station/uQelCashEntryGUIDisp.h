#pragma once
// A display of the cash entry panel: a close asked for while it is still
// opening is kept and carried out once it is shown.
//
// Frame thread only.

#include "game/common/uExtGUIInstantDisp.h"

class uQelCashEntryGUIDisp : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uQelCashEntryGUIDisp)

public:
    uQelCashEntryGUIDisp() = default;
    ~uQelCashEntryGUIDisp() override;

    void move() override;
    // Closes now when shown, else once it is.
    void requestClose();
    bool isClosePending() const { return mClosePending != 0; }

private:
    u8 mClosePending = 0;
};
