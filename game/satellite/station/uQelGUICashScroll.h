#pragma once
// A scrolling line of the cash entry panel: the line display with a
// highlight look (sequence 10020 on its parts).
//
// Frame thread only.

#include "game/common/uQelGUIOddsScroll.h"

class uQelGUICashScroll : public uQelGUIOddsScroll {
    VX_DTI_DECLARE(uQelGUICashScroll)

public:
    static constexpr s32 kSeqHighlight = 10020;

    uQelGUICashScroll() = default;
    ~uQelGUICashScroll() override;

    void playHighlight() { playSequence(kSeqHighlight, false); }
};
