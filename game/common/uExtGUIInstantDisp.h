#pragma once
// The show-and-hide display every game screen is made of: up to four parts
// of its layout that open (sequence 2), stay shown (1), replay the opening
// while shown (10013) and close (3), driven by a small state machine each
// frame. Two rows of items (one item per part) carry a look the caller
// chooses; the layout's first colour and multiple variables are written
// through setColor and setMultiple.
//
// States (mPhase): 0 hidden, 1 opening, 2 shown, 3 shown and replaying,
// 4 closing, 5 closed. A closed display opens again only after a layout
// is bound anew.
//
// Frame thread only.

#include "game/common/uExtGUI.h"

class cGUIVarInt;

class uExtGUIInstantDisp : public uExtGUI {
    VX_DTI_DECLARE(uExtGUIInstantDisp)

public:
    enum Phase : s32 { PHASE_HIDDEN, PHASE_OPENING, PHASE_SHOWN, PHASE_REPLAY, PHASE_CLOSING, PHASE_CLOSED };
    static constexpr u32 kParts = 4;

    uExtGUIInstantDisp() = default;
    ~uExtGUIInstantDisp() override;

    void registerProperties(VxPropertyList* list) override;
    void move() override;
    void setResource(rGUI* layout) override;

    // ---- Added virtual operations ----
    virtual void playIn() { playSequence(kSeqOpen, false); }
    virtual void playShown() { playSequence(kSeqShown, false); }
    virtual void playReplay() { playSequence(kSeqReplay, false); }
    virtual void playOut() { playSequence(kSeqClose, false); }
    virtual bool isAnimationEnd();
    virtual void setPart(s32 index, const char* name);
    virtual bool isStarted();
    virtual void showParts(s32 sequence);

    // ---- Set-up ----
    void setParts(const char* name0, const char* name1 = nullptr, const char* name2 = nullptr,
                  const char* name3 = nullptr);
    void findItemInParts(const char* name, s32 value);
    void setSubItemSequence(const char* name, s32 value);
    void setItemValue(s32 value);
    void setColor(s32 value);
    void setMultiple(s32 value);
    void setAutoKill(bool on) { mAutoKill = on; }

    // ---- Driving ----
    void open();
    void close();
    void replay();
    void playSequence(s32 sequence, bool restart);

    // ---- State ----
    s32 getPhase() const { return mPhase; }
    bool isOpening() const { return mPhase == PHASE_OPENING; }
    bool isOpen() const { return mPhase == PHASE_SHOWN || mPhase == PHASE_REPLAY; }
    bool isOpenRestart() const { return mPhase == PHASE_REPLAY; }
    bool isClosed() const { return mPhase == PHASE_CLOSED; }
    bool isShownAnimationEnd();
    cGUIInstAnimation* getPart() const { return mpParts[0]; }
    cGUIInstAnimation* getPart(u32 i) const { return i < kParts ? mpParts[i] : nullptr; }
    cGUIObjChildAnimationRoot* getItemA(u32 i) const { return i < kParts ? mpItemsA[i] : nullptr; }
    cGUIObjChildAnimationRoot* getItemB(u32 i) const { return i < kParts ? mpItemsB[i] : nullptr; }
    s32 getItemValueA() const { return mItemValueA; }
    s32 getItemValueB() const { return mItemValueB; }
    bool isAutoKill() const { return mAutoKill; }

protected:
    // Every assigned part running / ended.
    bool partsStarted() const;
    bool partsEnded() const;
    void applyItems(cGUIObjChildAnimationRoot* const (&items)[kParts], s32 value);

    s32 mPhase = PHASE_HIDDEN;
    cGUIInstAnimation* mpParts[kParts] = {};
    cGUIObjChildAnimationRoot* mpItemsA[kParts] = {};
    cGUIObjChildAnimationRoot* mpItemsB[kParts] = {};
    s32 mItemValueA = 1;
    s32 mItemValueB = 1;
    cGUIVarInt* mpColorVar = nullptr;
    cGUIVarInt* mpMultipleVar = nullptr;
    bool mAutoKill = false;
};
