#pragma once
// A line display that scrolls (odds lines, cash-entry lines): it enters
// (sequence 2) or re-enters (10020), stays shown (1), scrolls one step
// (10021, then moves down by its step), and leaves (10022). It can be
// started hidden, so that its layout already runs while the unit stands
// still until it enters. The counter variant shows a number of up to six
// digits on its digit parts as well.
//
// States (mPhase): 0 hidden, 1 entering, 2 shown, 3 re-entering,
// 6 scrolling, 9 leaving (10 and 11 for derived classes), 12 closed.
//
// Frame thread only.

#include "game/common/uExtGUI.h"

class cGUIVarInt;

class uQelGUIOddsScroll : public uExtGUI {
    VX_DTI_DECLARE(uQelGUIOddsScroll)

public:
    enum Phase : s32 {
        PHASE_HIDDEN = 0,
        PHASE_ENTERING = 1,
        PHASE_SHOWN = 2,
        PHASE_REENTERING = 3,
        PHASE_SCROLLING = 6,
        PHASE_LEAVING = 9,
        PHASE_LEAVING_B = 10,
        PHASE_LEAVING_C = 11,
        PHASE_CLOSED = 12,
    };
    static constexpr u32 kParts = 4;
    static constexpr s32 kSeqReenter = 10020;
    static constexpr s32 kSeqScroll = 10021;
    static constexpr s32 kSeqLeave = 10022;
    static constexpr s32 kSeqExtra = 10023;

    uQelGUIOddsScroll() = default;
    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void setResource(rGUI* layout) override;

    virtual void playIn() { playSequence(kSeqOpen, false); }
    virtual void playShown() { playSequence(kSeqShown, false); }
    virtual void playOut() { playSequence(kSeqClose, false); }
    virtual bool isAnimationEnd();
    virtual bool isStarted();
    virtual void playReenter() { playSequence(kSeqReenter, false); }
    virtual void playScroll() { playSequence(kSeqScroll, false); }
    virtual void playLeave() { playSequence(kSeqLeave, false); }
    virtual void playExtra() { playSequence(kSeqExtra, false); }

    void setParts(const char* name0, const char* name1 = nullptr, const char* name2 = nullptr,
                  const char* name3 = nullptr);
    void playSequence(s32 sequence, bool restart);
    void setStep(s32 pixels) { mStep = pixels; }
    void open();
    void reopen();
    void scroll();
    void leave();
    void startHidden();
    bool isShown() const { return mPhase == PHASE_SHOWN; }
    bool isClosed() const { return mPhase == PHASE_CLOSED; }
    s32 getPhase() const { return mPhase; }
    bool isPrestarted() const { return mPrestart; }
    cGUIInstAnimation* getPart(u32 i) const { return i < kParts ? mpParts[i] : nullptr; }

protected:
    bool partsStarted() const;
    bool partsEnded() const;
    void start();
    void stop();

    s32 mPhase = PHASE_HIDDEN;
    cGUIInstAnimation* mpParts[kParts] = {};
    cGUIObjChildAnimationRoot* mpItemsA[kParts] = {};  // applied by playSequence, filled by no operation
    s32 mItemValueA = 1;
    bool mPrestart = false;
    s32 mStep = 0;
};

class uQelGUIOddsScrollCounter : public uQelGUIOddsScroll {
    VX_DTI_DECLARE(uQelGUIOddsScrollCounter)

public:
    static constexpr u32 kDigits = 6;

    uQelGUIOddsScrollCounter() = default;
    void registerProperties(VxPropertyList* list) override;
    void setResource(rGUI* layout) override;

    void playIn() override { playCounter(kSeqOpen); }
    void playShown() override { playCounter(kSeqShown); }
    void playOut() override { playCounter(kSeqClose); }
    bool isAnimationEnd() override;
    bool isStarted() override;
    void playReenter() override { playCounter(kSeqReenter); }
    void playScroll() override { playCounter(kSeqScroll); }
    void playLeave() override { playCounter(kSeqLeave); }
    void playExtra() override { playCounter(kSeqExtra); }

    void setNumberParts(const char* itemName, const char* part1, const char* part2 = nullptr,
                        const char* part3 = nullptr, const char* part4 = nullptr, const char* part5 = nullptr,
                        const char* part6 = nullptr);
    void setValue(u32 value);
    u32 getValue() const { return mShownValue; }
    void setFigure(s32 value);

protected:
    // The sequence on the parts and on every digit.
    void playCounter(s32 sequence);

private:
    void setDigitItems();

    u32 mShownValue = 0;
    cGUIInstAnimation* mpDigitParts[kDigits] = {};
    cGUIObjChildAnimationRoot* mpDigitItems[kDigits] = {};
    u32 mDigits[kDigits] = {};
    cGUIVarInt* mpFigureVar = nullptr;
};
