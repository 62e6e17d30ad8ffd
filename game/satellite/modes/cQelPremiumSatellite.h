#pragma once
// The premium treasure game at a station: title, rule and navigation
// (step 109), the center's countdown (110), the timed play in which every
// touch of the jump button sends one jump request to the center and each
// chest the center awards flies into the stock (111, ended by endPlay),
// then the chest lottery, settlement, message type 5 and the result with
// each chest opened in turn (112). Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/cQelListener.h"
#include "game/satellite/seat/cQelGameBaseSatellite.h"

class cQelDataSatellite;
class cQelPayoutPremium;
class cUnit;
class uQelPremiumSatelliteChest;
class uQelPremiumSatelliteChestStock;

// Keeps the seat's jump-request handshake running on every station word.
class cQelPremiumSatelliteListener : public nQelNetwork::cQelListener {
    VX_DTI_DECLARE(cQelPremiumSatelliteListener)

public:
    explicit cQelPremiumSatelliteListener(s32 station = 0) : mStation(station) {}
    void notify() override;
    s32 getStation() const { return mStation; }
    // The seat whose handshake is run (null without a game flow).
    virtual cQelDataSatellite* seat() const;

private:
    s32 mStation;
};

class cQelPremiumSatellite : public cQelGameBaseSatellite {
    VX_DTI_DECLARE(cQelPremiumSatellite)

public:
    static constexpr u32 kMoveLine = 13;
    static constexpr u32 kJumpArea = 71;

    explicit cQelPremiumSatellite(s32 station = -1);
    ~cQelPremiumSatellite() override;

    bool init() override;
    void update() override;
    void end() override;

    // The center reports the time up.
    void endPlay() override;
    bool isResultSent() const override { return mResultSent; }
    u32 getWinAmount() const override;

    s32 getModeState() const { return static_cast<s32>(mState); }
    s32 getChestsShown() const { return mChestsShown; }
    cQelPayoutPremium* getPayout() const { return mpPayout; }
    cUnit* getTimeCounter() const { return mLink[L_TIME].get(); }
    cUnit* getStockCounter() const { return mLink[L_STOCK_COUNTER].get(); }
    cUnit* getWinTotal() const { return mLink[L_WIN_TOTAL].get(); }
    cUnit* getFlyingChest() const { return mLink[L_FLYING_CHEST].get(); }
    cUnit* getOpeningChest() const { return mLink[L_OPENING_CHEST].get(); }

protected:
    enum eLink : u32 {
        L_CAMERA,
        L_LIGHT,
        L_OPENING_CHEST,
        L_FLYING_CHEST,
        L_TITLE,
        L_RULE,
        L_NAVI,
        L_DIM,
        L_BUTTON,
        L_END_TELOP,
        L_RESULT_BASE,
        L_RESULT_WIN,
        L_RESULT_TREASURE,
        L_TIME,
        L_STOCK_COUNTER,
        L_WIN_TOTAL,
        L_START_NOTICE,
        L_END_NOTICE,
        L_WALL,
        L_COUNT
    };
    virtual cQelDataSatellite* seat() const;
    virtual cQelPayoutPremium* createPayout();
    virtual cQelPremiumSatelliteListener* createListener();
    virtual bool isJumpTouched() const;
    virtual void setTouchArea(bool on);
    virtual void playSe(s32 n);
    virtual void playVoice(s32 n);
    virtual bool isVoiceIdle(s32 n) const;
    virtual void loadSounds();
    virtual uQelPremiumSatelliteChestStock* createChestStock();
    virtual uQelPremiumSatelliteChest* createChest();

private:
    // The steps the control posts, each entered once.
    static constexpr s32 kStepIntro = 109;
    static constexpr s32 kStepCountdown = 110;
    static constexpr s32 kStepPlay = 111;
    static constexpr s32 kStepResult = 112;
    // What the mode does frame by frame; getModeState reports the number.
    enum class eState : s32 {
        Idle = 0,
        ShowTitle = 1,
        ShowRule = 2,
        WaitRuleGone = 3,
        ShowNavi = 4,
        WaitNaviGone = 5,
        CountDown = 6,
        WaitStartVoice = 7,
        Jumping = 8,
        EndTouch = 9,
        WaitEndShown = 10,
        ShowResult = 11,
        ShowResultTotal = 12,
        ResultHold = 14,
        WaitResultClosed = 15,
        OpenNextChest = 16,
        WaitChestOpened = 17,
        ShowEndTelop = 18,
    };
    u32 layerBits() const;
    u64 groupMask() const;
    void enterStep(s32 step);
    void runStep(s32 step);
    void runIntro();
    void runPlay();
    void runResult();
    void stepChestStock();
    void showTime(u32 t);

    s32 mLastStep = 0;
    eState mState = eState::Idle;
    s32 mFrameCount = 0;
    s32 mJumpSoundDelay = 0;
    s32 mChestsShown = 0;
    bool mTimeWarned = false;
    UnitLink mLink[L_COUNT];
    cQelPayoutPremium* mpPayout = nullptr;
    cQelPremiumSatelliteListener* mpListener = nullptr;
    bool mResultSent = false;
};
