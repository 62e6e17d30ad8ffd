#pragma once
// Minigame 5's cockpit: the framework cockpit with the rule panel, a
// seven-line odds table, the paid shuffle key, the door markers (which
// character stands at a good door, what lies behind each door) and the
// flight of a won dice chance into the room ahead. Parts whose layout is
// not loaded are left out; without the key no shuffle can be bought.
// Frame thread only.

#include "engine/effect/uEffect.h"
#include "game/satellite/minigames/cQelMinigameCptUI2.h"
#include "game/satellite/minigames/cQelMinigameOdds.h"
#include "game/satellite/minigames/uQelMinigameButton.h"

class cQelPayoutMinigame5;
class uExtGUIInstantDisp;

class cQelMinigameOdds5 : public cQelMinigameOddsBase {
    VX_DTI_DECLARE(cQelMinigameOdds5)

public:
    s32 getLineCount() const override { return 7; }
};

class uQelMinigame5Button : public uQelMinigameButton {
    VX_DTI_DECLARE(uQelMinigame5Button)
};

class cQelMinigame5UI : public cQelMinigameCptUI2 {
    VX_DTI_DECLARE(cQelMinigame5UI)

public:
    // The flight of a won dice chance from the cockpit into the room ahead.
    class uQelEffectGUIDiceChance : public uEffect {
        VX_DTI_DECLARE(uQelEffectGUIDiceChance)

    public:
        static constexpr s32 kSteps = 15;
        static constexpr s32 kHold = 2;
        uQelEffectGUIDiceChance() = default;
        void startup() override;
        void move() override;
        // One frame of the flight.
        void stepFlight();
        void setPath(const VxVector4& start, const VxVector4& end) {
            mStart = start;
            mEnd = end;
            mPos = start;
        }
        bool isFinished() const { return mFinished != 0; }

        VxVector4 mStart = {};
        VxVector4 mEnd = {};
        s32 mStep = 0;
        s32 mHoldLeft = kHold;
        u8 mFlying = 0;
        u8 mFinished = 0;
        u8 mStopped = 0;
    };

    enum { L_RULE, L_SHUFFLE, L_ARROW, L_NOTE, L_COUNT };
    static constexpr s32 kNoteFrame[4] = {0, 1, 3, 2};  // by door kind

    cQelMinigame5UI() = default;
    ~cQelMinigame5UI() override;

    void setup() override;
    bool update() override;
    bool isDiceChanceIdle() const override;
    void showDiceChanceEffect() override;
    rGUI* getLayout(s32 index) const override { return index >= 0 && index < L_COUNT ? mLayout[index] : nullptr; }

    void setPayout5(cQelPayoutMinigame5* payout);
    void setShuffleEnabled(bool on);
    void refreshShufflePrice();
    u32 getShufflePrice() const;
    void showArrow(s32 door, s32 chara, s32 kind);
    void showNote(s32 door, s32 chara, s32 kind);
    void clearMarkerState() { mCountdown[0] = mCountdown[1] = 0; }
    void hideMarkers(s32 chosenChara, s32 door, s32 kind);
    void setRoomsPassed(s32 n) { mRoomsPassed = n; }
    bool areMarkersIdle() const;

    // The digits the key shows its price with.
    s32 getShuffleDigits() const { return mShuffleDigits; }
    bool isShuffleBought() const { return mbShuffleBought != 0; }
    void clearShuffleBought() { mbShuffleBought = 0; }
    bool isShuffleRequested() const { return mbShuffleRequest != 0; }
    bool isShuffleOffered() const { return mbShuffleOffered != 0; }
    uQelMinigame5Button* getShuffleKey() const { return linked<uQelMinigame5Button>(mShuffleKey); }
    uExtGUIInstantDisp* getArrow(s32 door) const;
    uExtGUIInstantDisp* getNote(s32 door) const;
    s32 getNoteFrame(s32 door) const { return door >= 0 && door < 4 ? mNoteFrame[door] : -1; }
    uQelEffectGUIDiceChance* getDiceEffect() const { return linked<uQelEffectGUIDiceChance>(mDiceEffect); }
    cQelMinigameOdds5* getOdds5() const { return mpOdds; }

protected:
    // A touch on the shuffle key this frame (read once per frame).
    virtual bool isKeyTouched() const;
    virtual void registerTouch(u32 type);

private:
    uExtGUIInstantDisp* makeMarker(UnitLink& link, s32 layout, u32 priority, s32 door, f32 y);

    rGUI* mLayout[L_COUNT] = {};
    UnitLink mRule;
    UnitLink mArrow[4];
    UnitLink mNote[4];
    s32 mNoteFrame[4] = {-1, -1, -1, -1};
    s32 mCountdown[2] = {};
    cQelPayoutMinigame5* mpPayout5 = nullptr;
    UnitLink mShuffleKey;
    s32 mShuffleDigits = 1;
    u8 mbShuffleBought = 0;
    u8 mbShuffleRequest = 0;
    u8 mbShuffleOffered = 0;
    cQelMinigameOdds5* mpOdds = nullptr;
    s32 mRoomsPassed = 0;
    UnitLink mDiceEffect;
};
