#include "game/satellite/cQelMinigame2UI.h"

#include "game/satellite/cQelPayoutMinigames.h"

VX_DTI_DEFINE(cQelMinigame2UI, cQelMinigameCptUI2, 0);

void cQelMinigame2UI::setPayout2(cQelPayoutMinigame2* payout) {
    mpPayout2 = payout;
    setPayout(payout);
}

s32 cQelMinigame2UI::getLineWin(s32 total) {
    if (total <= mLastWinLines) return 0;
    constexpr s32 kLast = static_cast<s32>(cQelPayoutMinigame2::kPoints) - 1;
    auto at = [this](s32 lines) {
        return mpPayout2 ? mpPayout2->getPointValue(static_cast<u32>(lines < kLast ? lines : kLast)) : 0;
    };
    const s32 win = at(total) - at(mLastWinLines);
    mLastWinLines = total;
    return win;
}
