#pragma once
// Number displays built on the show-and-hide display.
//
// uExtGUICounter shows a value of up to six digits on up to six digit
// parts (index 0 the units digit) whose items play sequence 10000 +
// digit. The value the caller sets reaches the digits in the next
// movePassB; the layout's first figure variable gets the digit style
// first. uExtGUICounterPlus replays the display on every change of the
// shown value while shown. uExtGUISimpleCounter changes its digits at once
// and blanks leading zeros (sequence 10010).
//
// Frame thread only.

#include "game/common/uExtGUIInstantDisp.h"

class uExtGUICounter : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uExtGUICounter)

public:
    static constexpr u32 kDigits = 6;

    uExtGUICounter() = default;
    ~uExtGUICounter() override;

    void movePassB() override;
    void setResource(rGUI* layout) override;
    void onStepChange(const FlowStep* next, const FlowStep* previous) override;

    void playIn() override { playCounter(kSeqOpen, false); }
    void playShown() override { playCounter(kSeqShown, false); }
    void playReplay() override { playCounter(kSeqReplay, mReplayFromStart); }
    void playOut() override { playCounter(kSeqClose, false); }
    bool isAnimationEnd() override;
    bool isStarted() override;

    void setNumberParts(const char* itemName, const char* part1, const char* part2 = nullptr,
                        const char* part3 = nullptr, const char* part4 = nullptr, const char* part5 = nullptr,
                        const char* part6 = nullptr);
    void setValue(u32 value) { mValue = value; }
    u32 getValue() const { return mValue; }
    u32 getShownValue() const { return mShownValue; }
    void setDigitStyle(s32 style) { mFigure = style; }
    void setReplayFromStart(bool on) { mReplayFromStart = on; }
    bool isFlowRefresh() const { return mFlowRefresh; }

protected:
    void playCounter(s32 sequence, bool restart);
    void setDigitItems();
    void updateDigits();

    u32 mShownValue = 0;
    u32 mValue = 0;
    s32 mFigure = 0;
    bool mFlowRefresh = false;
    cGUIInstAnimation* mpDigitParts[kDigits] = {};
    cGUIObjChildAnimationRoot* mpDigitItems[kDigits] = {};
    u32 mDigits[kDigits] = {};
    cGUIVarInt* mpFigureVar = nullptr;
    bool mReplayOnChange = false;
    bool mReplayFromStart = false;
};

class uExtGUICounterPlus : public uExtGUICounter {
    VX_DTI_DECLARE(uExtGUICounterPlus)

public:
    uExtGUICounterPlus() { mReplayOnChange = true; }
};

class uExtGUISimpleCounter : public uExtGUIInstantDisp {
    VX_DTI_DECLARE(uExtGUISimpleCounter)

public:
    static constexpr u32 kDigits = 6;

    uExtGUISimpleCounter() = default;
    ~uExtGUISimpleCounter() override;

    void setResource(rGUI* layout) override;

    void playIn() override { playCounter(kSeqOpen); }
    void playShown() override { playCounter(kSeqShown); }
    void playReplay() override { playCounter(kSeqReplay); }
    void playOut() override { playCounter(kSeqClose); }
    bool isAnimationEnd() override;
    bool isStarted() override;

    void setNumberParts(const char* itemName, const char* part1, const char* part2 = nullptr,
                        const char* part3 = nullptr, const char* part4 = nullptr, const char* part5 = nullptr,
                        const char* part6 = nullptr);
    void setDigitCount(s32 count) { mDigitCount = count; }
    void setValue(u32 value);
    u32 getShownValue() const { return mShownValue; }
    void setReplayOnChange(bool on) { mReplayOnChange = on; }

protected:
    void playCounter(s32 sequence);
    void setDigitItems();

    u32 mShownValue = 0;
    s32 mDigitCount = 0;
    cGUIInstAnimation* mpDigitParts[kDigits] = {};
    cGUIObjChildAnimationRoot* mpDigitItems[kDigits] = {};
    u32 mDigits[kDigits] = {};
    bool mReplayOnChange = false;
};

// Shared by the number widgets: the digit parts and their items of one
// number (null for empty names), and the part tests over them.
void extFindNumberParts(const uExtGUI& unit, const char* itemName, const char* const (&names)[6],
                        cGUIInstAnimation* (&parts)[6], cGUIObjChildAnimationRoot* (&items)[6]);
bool extDigitPartsEnded(const uExtGUI& unit, cGUIInstAnimation* const (&parts)[6]);
// Every one of the first `count` digit parts that is assigned runs.
bool extDigitPartsStarted(cGUIInstAnimation* const (&parts)[6], s32 count);
// Switches the assigned digit parts to the sequence, rewound, and sets
// each digit item (digit part and item assigned) to its sequence.
void extPlayDigitParts(cGUIInstAnimation* const (&parts)[6], cGUIObjChildAnimationRoot* const (&items)[6],
                       const s32 (&itemSequences)[6], s32 sequence);
