#pragma once
// The flying icons that carry a won die, jackpot or star to the seat's
// cockpit: an effect drawn relative to the camera that flies in a straight
// line from where the win happened to the stock or gauge it feeds, holds
// there a few frames, and on landing tells the seat data to release the win
// for display (the cockpit animates it only then). The creator makes the
// member, calls its start operation, adds it to the unit manager and may
// place it at its start.
//
// Also the small win-rate telop of the minigames' bet time.
//
// Flight: with n flight frames and h hold frames the flight ends on the
// n-th step and arrival comes on step n + h + 1. The landing work happens
// once. Without its effect list the icon still flies and lands, unseen.
//
// What the icons need of their program (the seat's data, the minigame
// views, the seat's sounds) comes through hooks: the satellite sets them
// at start, the center leaves them empty, so there no station is credited
// and no sound plays. A program may also give the icons its own step after
// the flight step each frame (the center does).
//
// Frame thread (unit move pass).

#include "engine/effect/uCameraEffect.h"
#include "game/common/cQelSeatWins.h"
#include "game/common/uExtGUI.h"

class uQelEffectShootBase : public uCameraEffect {
    VX_DTI_DECLARE(uQelEffectShootBase)

public:
    // The program's hooks; any may be empty.
    struct ProgramServices {
        // The seat data of a seat, or null.
        cQelSeatWins* (*mSeatData)(u32 seat) = nullptr;
        // The role (0 large, 1 and 2 small) of a minigame slot's view.
        s32 (*mSlotView)(u32 seat, u32 slot) = nullptr;
        // A seat's sound effect and jingle.
        void (*mSeatSound)(u32 seat, s32 se) = nullptr;
        void (*mSeatJingle)(u32 seat, s32 jingle) = nullptr;
        // The program's own work after the flight step of a frame; true
        // when it took the frame, false to leave it to the shared step.
        bool (*mStep)(uQelEffectShootBase& icon) = nullptr;
    };
    static ProgramServices sProgram;

    uQelEffectShootBase();
    ~uQelEffectShootBase() override;

    void startup() override;
    void move() override;
    // Moves the icon to its start (offset) and requests the member's sound.
    virtual void placeAtStart();

    void setOrigin(f32 x, f32 y, f32 z) { mOrigin = VxVector4{x, y, z, 0.0f}; }
    void setStart(f32 x, f32 y, f32 z) { mStart = VxVector4{x, y, z, 0.0f}; }
    void setEnd(f32 x, f32 y, f32 z) { mEnd = VxVector4{x, y, z, 0.0f}; }
    void setTiming(u32 flightFrames, u32 holdFrames);
    void stepFlight();
    bool isFlightEnd() const { return m_uiFlightFrame == m_uiFlightFrames; }
    bool isArrived() const { return m_bArrived != 0; }
    bool isDone() const { return m_bDone != 0; }
    // Raises the end flag (the landing of the shared step, without landing).
    void markDone() { m_bDone = 1; }
    u32 getSeat() const { return m_uiSeat; }
    const VxVector4& getStart() const { return mStart; }
    u32 getFlightFrames() const { return m_uiFlightFrames; }

protected:
    // ---- What a member adds ----
    virtual const char* getEffectListPath() const { return "eff\\cmn\\efl\\ef_c_line00_nm"; }
    // Lands at arrival (true) or at the flight's end (false).
    virtual bool landsOnArrival() const { return true; }
    virtual void land(cQelSeatWins*) {}
    // After arrival: killed (true) or a life of two frames (false).
    virtual bool killedOnArrival() const { return false; }
    virtual void requestPlaceSound() {}
    // Scale 3 and particle scale 1.5 at start (the star keeps its own).
    virtual bool isScaled() const { return true; }
    // ---- Services ----
    virtual cQelSeatWins* getData() const;
    virtual s32 getSlotView(u32 slot) const;
    virtual void requestSe(s32 number);

    // Seat, draw view and origin; the start, end and timing.
    void begin(u32 seat, f32 sx, f32 sy, f32 ex, f32 ey, u32 frames);

    VxVector4 mOrigin{640.0f, 360.0f, 700.0f, 0.0f};
    VxVector4 mStart{};
    VxVector4 mEnd{};
    u32 m_uiFlightFrames = 0;
    u32 m_uiFlightFrame = 0;
    u8 m_bArrived = 0;
    u32 m_uiHoldFrames = 5;
    u32 m_uiSeat = 0xFFFFFFFFu;
    s32 m_iSlot = -1;
    u8 m_bDone = 0;
    u32 m_uiCount = 0;
    s32 m_iKind = -1;
    u32 m_uiValue = 0;
};

class uQelEffectGUIGetDice : public uQelEffectShootBase {
    VX_DTI_DECLARE(uQelEffectGUIGetDice)

public:
    void start(u32 seat, u32 unused);

protected:
    void land(cQelSeatWins* data) override;
    void requestPlaceSound() override { requestSe(124); }
};

class uQelEffectGUIGetDiceExtra : public uQelEffectShootBase {
    VX_DTI_DECLARE(uQelEffectGUIGetDiceExtra)

public:
    void start(u32 seat);

protected:
    void land(cQelSeatWins* data) override;
    void requestPlaceSound() override { requestSe(124); }
};

class uQelEffectGUIGetDiceMiniGame : public uQelEffectShootBase {
    VX_DTI_DECLARE(uQelEffectGUIGetDiceMiniGame)

public:
    // The dice reach the stock at once (capped there) and count as in
    // flight until this icon's flight has ended.
    void start(u32 seat, u32 slot, s32 kind, u32 count);

protected:
    bool landsOnArrival() const override { return false; }
    void land(cQelSeatWins* data) override;
    void requestPlaceSound() override { requestSe(124); }
};

class uQelEffectGUIGetDicePremium : public uQelEffectShootBase {
    VX_DTI_DECLARE(uQelEffectGUIGetDicePremium)

public:
    void start(u32 seat, u32 unused);

protected:
    void land(cQelSeatWins* data) override;
    void requestPlaceSound() override { requestSe(124); }
};

class uQelEffectGUIGetJpFromBoss : public uQelEffectShootBase {
    VX_DTI_DECLARE(uQelEffectGUIGetJpFromBoss)

public:
    void start(u32 seat);

protected:
    bool landsOnArrival() const override { return false; }
    bool killedOnArrival() const override { return true; }
    void land(cQelSeatWins* data) override;
    void requestPlaceSound() override;
};

class uQelEffectGUIGetJpFromDesert : public uQelEffectShootBase {
    VX_DTI_DECLARE(uQelEffectGUIGetJpFromDesert)

public:
    void start(u32 seat, u32 slot, s32 kind, u32 value);

protected:
    bool landsOnArrival() const override { return false; }
    bool killedOnArrival() const override { return true; }
    void land(cQelSeatWins* data) override;
    void requestPlaceSound() override { requestSe(56); }
};

class uQelEffectGUIGetLittleStar : public uQelEffectShootBase {
    VX_DTI_DECLARE(uQelEffectGUIGetLittleStar)

public:
    void startFromSlotA(u32 seat, u32 slot, u32 count);
    void startFromSlotB(u32 seat, u32 slot, u32 count);
    void start(u32 seat, u32 slot, u32 count);
    void setVariant(bool on) { mVariant = on ? 1 : 0; }

protected:
    const char* getEffectListPath() const override {
        return mVariant ? "eff\\cmn\\efl\\ef_c_line02_nm" : "eff\\cmn\\efl\\ef_c_line01_nm";
    }
    bool landsOnArrival() const override { return false; }
    void land(cQelSeatWins* data) override;
    bool isScaled() const override { return false; }

    u8 mVariant = 0;
};

// Members that nothing creates yet; a creator sets their flight (start,
// end, timing) and count itself.
class uQelEffectGUIGetDiceWinners : public uQelEffectShootBase {
    VX_DTI_DECLARE(uQelEffectGUIGetDiceWinners)

public:
    void setCount(u32 count) { m_uiCount = count; }

protected:
    void land(cQelSeatWins* data) override;
    void requestPlaceSound() override { requestSe(124); }
};

class uQelEffectGUIGetDiceBase : public uQelEffectShootBase {
    VX_DTI_DECLARE(uQelEffectGUIGetDiceBase)
};

class uQelEffectGUIGetDiceJpWait : public uQelEffectGUIGetDiceBase {
    VX_DTI_DECLARE(uQelEffectGUIGetDiceJpWait)

public:
    void setCount(u32 count) { m_uiCount = count; }
    // ---- Added virtual operations ----
    virtual void bindEffectList() { uQelEffectShootBase::startup(); }
    virtual void releaseDice(cQelSeatWins* data);
    virtual void requestStartSound() { requestSe(124); }

    void startup() override { bindEffectList(); }

protected:
    bool landsOnArrival() const override { return false; }
    void land(cQelSeatWins* data) override { releaseDice(data); }
    void requestPlaceSound() override { requestStartSound(); }
};

class uQelEffectGUIApplyItem : public uQelEffectShootBase {
    VX_DTI_DECLARE(uQelEffectGUIApplyItem)

public:
    static constexpr u32 kEndTimer = 75;
    void move() override;

protected:
    const char* getEffectListPath() const override { return "eff\\cmn\\efl\\ef_c_line04_nm"; }
};

// ---- The win-rate telop ----

class uQelEffectGUIShootBase : public uExtGUI {
    VX_DTI_DECLARE(uQelEffectGUIShootBase)

public:
    uQelEffectGUIShootBase() = default;
    void startup() override;
    void move() override;

    void start();
    bool isFinished() const { return mFinished != 0; }
    u32 getPhase() const { return static_cast<u32>(m_uiPhase); }

    // ---- Added virtual operations ----
    virtual bool isShownOver() { return mFinished != 0; }
    virtual void loadLayout() = 0;
    virtual void resetShown() {}
    virtual void countFrame() {}

protected:
    // The shot: started, shown, its animation's end.
    enum class ePhase : u32 {
        Idle = 0,
        Start = 1,
        Showing = 2,
        WaitEnd = 3,
        Finished = 4,
    };
    u8 mStarted = 0;
    u8 mFinished = 0;
    ePhase m_uiPhase = ePhase::Idle;
};

class uQelEffectGUIBetWinRate : public uQelEffectGUIShootBase {
    VX_DTI_DECLARE(uQelEffectGUIBetWinRate)

public:
    static constexpr u32 kShownFrames = 12;

    void setRate(u8 rate) { m_uiRate = rate; }
    void clearDone() { mRateDone = 0; }
    bool isRateDone() const { return mRateDone != 0; }

    bool isShownOver() override { return mRateDone != 0; }
    void loadLayout() override;
    void resetShown() override {
        mFrames = 0;
        mRateDone = 0;
    }
    void countFrame() override {
        if (++mFrames > kShownFrames) mRateDone = 1;
    }

protected:
    u8 m_uiRate = 0;
    u8 mRateDone = 0;
    u32 mFrames = 0;
};
