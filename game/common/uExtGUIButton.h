#pragma once
// A touch button of a screen: up to four parts that show it enabled
// (sequence 1), disabled (7) or pressed (10012), one item row with a look
// the caller chooses, and a number of up to six digits on its digit parts.
//
// States (mPhase): 0 hidden, 1 enabled, 2 disabled, 3 pressed (back to
// enabled when the press animation has ended).
//
// Frame thread only.

#include "game/common/uExtGUI.h"

class cGUIVarInt;

class uExtGUIButton : public uExtGUI {
    VX_DTI_DECLARE(uExtGUIButton)

public:
    enum Phase : s32 { PHASE_HIDDEN, PHASE_ENABLED, PHASE_DISABLED, PHASE_PRESSED };
    static constexpr u32 kParts = 4;
    static constexpr u32 kDigits = 6;

    uExtGUIButton() = default;
    ~uExtGUIButton() override;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void setResource(rGUI* layout) override;

    virtual bool isAnimationEnd();
    virtual void setPart(s32 index, const char* name);

    void setParts(const char* name0, const char* name1 = nullptr, const char* name2 = nullptr,
                  const char* name3 = nullptr);
    void setItemSequenceInParts(const char* name, s32 value);
    void setNumberParts(const char* itemName, const char* part1, const char* part2 = nullptr,
                        const char* part3 = nullptr, const char* part4 = nullptr, const char* part5 = nullptr,
                        const char* part6 = nullptr);
    void setNumber(u32 value);
    u32 getNumber() const { return mNumber; }
    void setFigure(s32 value);

    void open();
    void hide();
    void setEnable(bool on);
    void press();
    bool isEnabled() const { return mPhase == PHASE_ENABLED; }
    s32 getPhase() const { return mPhase; }
    void playSequence(s32 sequence, bool restart);

private:
    void setDigitItems();

    s32 mPhase = PHASE_HIDDEN;
    u32 mNumber = 0;
    cGUIInstAnimation* mpParts[kParts] = {};
    cGUIObjChildAnimationRoot* mpItemsA[kParts] = {};
    cGUIInstAnimation* mpDigitParts[kDigits] = {};
    cGUIObjChildAnimationRoot* mpDigitItems[kDigits] = {};
    u32 mDigits[kDigits] = {};
    s32 mItemValueA = 1;
    cGUIVarInt* mpFigureVar = nullptr;
};
