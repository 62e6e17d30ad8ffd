#pragma once
// The boss battle on one station's screen: title call and rule, the boss's
// hit-point gauge with its two counters, the four portraits with their
// attack points, the attack display chosen by the pocket and the center's
// counts, the boss result, the flying jackpot icon and the result screens.
// It has no state machine of its own: the boss battle mode calls its
// operations and polls its questions. Every display is created on demand,
// held through a weak link and killed when no longer wanted.
// Frame thread only.

#include "engine/core/VxObject.h"
#include "engine/scene/UnitLink.h"

class cQelPayoutBossBattle;
class cQelSoundSatellite;
class cQelDataSatellite;
class cUnit;
class rGUI;

class cQelBossBattleSatelliteUI2 : public VxObject {
    VX_DTI_DECLARE(cQelBossBattleSatelliteUI2)

public:
    // The attack types: the pocket the ball fell in (Chance: all four attack).
    enum class eAttack : s32 {
        Tobin = 0,
        Garvo = 1,
        Selka = 2,
        Rumbo = 3,
        Drask = 4,
        Chance = 5,
    };
    static constexpr u32 kLayouts = 21;
    static constexpr u32 kMoveLine = 13;
    // Gauge word fields.
    static constexpr u32 kGaugeHpMask = 0xFF;
    static constexpr u32 kGaugeToggle = 1u << 8;
    static constexpr u32 kGaugeLow = 1u << 10;
    static constexpr u32 kGaugeWasLow = 1u << 11;
    static constexpr u32 kGaugePlus = 1u << 12;
    static constexpr u32 kGaugeHitsShift = 13;
    static constexpr u32 kGaugeHitsMask = 0xFu << kGaugeHitsShift;
    static constexpr u32 kGaugeSettleShift = 17;
    static constexpr u32 kGaugeSettleMask = 0xFFu << kGaugeSettleShift;
    static constexpr u32 kSettleFrames = 60;

    enum eLink : u32 {
        L_TITLE_CALL,
        L_WALL,
        L_TITLE_RULE,
        L_WAIT_RULE,
        L_TITLE_MINI,
        L_NAVI,
        L_GAUGE,
        L_GAUGE_SUB,
        L_HP_COUNTER,
        L_MAX_COUNTER,
        L_PORTRAIT,  // four
        L_ATTACK_POINTS = L_PORTRAIT + 4,  // four
        L_ATTACK = L_ATTACK_POINTS + 4,
        L_STRENGTH,
        L_BOSS_RESULT,
        L_RESULT_BASE,
        L_RESULT_RATE,
        L_RESULT_POINTS,
        L_RESULT_TOTAL,
        L_JP_NOTICE,
        L_JP_ICON,
        L_COUNT
    };

    explicit cQelBossBattleSatelliteUI2(s32 station = -1, cQelPayoutBossBattle* payout = nullptr,
                                        cQelSoundSatellite* sound = nullptr);
    ~cQelBossBattleSatelliteUI2() override;

    virtual void loadLayouts();
    virtual rGUI* getLayout(u32 index) const { return index < kLayouts ? mpLayout[index] : nullptr; }

    // ---- Operations of the mode ----
    virtual void showTitleCall();
    virtual void closeTitleCall();
    virtual bool isTitleCallGone();
    virtual void showBattleScreen();
    virtual void showRoundStart();
    virtual void refreshPerTypeDisplays();
    virtual bool arePortraitsOpen();
    virtual void closePerTypeDisplays();
    virtual bool arePerTypeDisplaysGone();
    virtual void setExpectedHits(s32 type);
    virtual void showAttack(s32 type);
    // True once the gauge has settled this frame.
    virtual bool updateGauge();
    virtual void updateFrame();
    virtual void hideGauge();
    virtual void closeNavi();
    virtual void closeAttackDisplays();
    virtual void showBossResult(bool defeated);
    virtual void closeBossResult();
    virtual bool isBossResultGone();
    virtual void launchJackpotIcon();
    virtual bool isJackpotIconGone();
    virtual void showResultBase();
    virtual void showResultPoint();
    virtual void showResultWin();
    virtual void showResultTotal();
    virtual bool isResultBaseOpen();
    virtual bool areResultValuesOpen();
    virtual void closeResultScreens();
    virtual bool areResultScreensGone();

    u32 getGaugeWord() const { return mGaugeWord; }
    s32 getStation() const { return mStation; }
    cUnit* getDisplay(eLink which) const { return mLink[which].get(); }
    // The count of an attack type as the center reports it (0-3 single
    // characters, 5 all four, 4 none).
    static u32 countOfType(const cQelDataSatellite* seat, s32 type);

protected:
    // The station's seat data (null without a game flow).
    virtual cQelDataSatellite* seat() const;
    u32 layerBits() const;
    u64 groupMask() const;
    void effect(s32 n);
    void jingle(s32 n);
    // Kills, creates and attaches a display of a layout with the part.
    template <class T>
    T* attach(eLink which, u32 layout, const char* part, u32 priority);
    void showWall();
    void showTitleRule();
    void showWaitRule();
    void showTitleMini();
    void showNavi();
    void setUpGauge();
    void showPortrait(s32 type);
    void showAttackPoints(s32 type);

    s32 mStation;
    u32 mGaugeWord = 0;
    cQelPayoutBossBattle* mpPayout;
    cQelSoundSatellite* mpSound;
    rGUI* mpLayout[kLayouts] = {};
    UnitLink mLink[L_COUNT];
    u8 mTitleShown = 0;
    u8 mAttackClosing = 0;
};
