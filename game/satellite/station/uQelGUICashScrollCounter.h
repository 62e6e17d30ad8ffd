#pragma once
// A scrolling number line of the cash entry panel: the counter line with
// two highlight looks (sequences 10024 and 10025 on its parts and digits).
//
// Frame thread only.

#include "game/common/uQelGUIOddsScroll.h"

class uQelGUICashScrollCounter : public uQelGUIOddsScrollCounter {
    VX_DTI_DECLARE(uQelGUICashScrollCounter)

public:
    static constexpr s32 kSeqHighlight = 10024;
    static constexpr s32 kSeqHighlightStrong = 10025;

    uQelGUICashScrollCounter() = default;
    ~uQelGUICashScrollCounter() override;

    void playHighlight() { playCounter(kSeqHighlight); }
    void playHighlightStrong() { playCounter(kSeqHighlightStrong); }
};
