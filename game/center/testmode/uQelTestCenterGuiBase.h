#pragma once
// The center display's full-screen test pattern: the layout
// "ct\sys\test\gui\testmode", centred on the main view, showing sequence
// 10020 + pattern on its part "insanm" (10020 position adjustment, 10022
// colour bar, 10023 all white).

#include "game/common/uExtGUI.h"

class cGUIInstAnimation;

class uQelTestCenterGuiBase : public uExtGUI {
    VX_DTI_DECLARE(uQelTestCenterGuiBase)

public:
    static constexpr const char* kLayout = "ct\\sys\\test\\gui\\testmode";
    static constexpr u32 kPriority = 800;
    static constexpr u32 kScreenLayer = 50;

    uQelTestCenterGuiBase() = default;
    ~uQelTestCenterGuiBase() override = default;

    void setup(u32 layer, s32 pattern);
    void startup() override;
    s32 getPattern() const { return mPattern; }
    u32 getLayer() const { return mLayer; }

private:
    u32 mLayer = 0;
    s32 mStation = -1;
    s32 mPattern = -1;
    cGUIInstAnimation* mpAnimPart = nullptr;
};
