#pragma once
// The staging of the jackpot event on the center with its own units: the
// cut player, the stage with its boss, the stage effects, the wheel overlay,
// the notice layer, the stage's hemisphere light and the center notices
// of the ball shots, the center pocket and the added balls, behind the
// jackpot mode's scene calls. Without content every query answers "done",
// so the event runs to its end. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/center/modes/cQelJpCenter.h"

class cQelJpCenterScheduler;
class cQelJpCenterStageEffect;
class uQelJpCenterNotice;
class uQelJpCenterStage;
class uQelJpCenterUI;

class cQelJpCenterStaging : public cQelJpCenter::Scene {
public:
    cQelJpCenterStaging();
    ~cQelJpCenterStaging() override;

    void begin(cQelDataCenter* data) override;
    void update() override;
    void finish() override;

    // Cut player.
    void playCut(s32 n) override;
    bool isCutDone() const override;
    s32 getCutFrame() const override;
    void playFinalAttack() override;
    void killBackgrounds() override;
    void playResultBackground() override;
    // The stage's hemisphere light (drawn while on).
    void setLightOn(bool on) override;
    bool isLightOn() const;
    // Stage and boss.
    void stageBuild() override;
    void stageHitNext() override;
    void stageBreakAll() override;
    void stageClear() override;
    void stageStartGame() override;
    void bossHurt() override;
    void bossShrink() override;
    void bossFinal() override;
    void bossBig() override;
    void bossDefeat() override;
    void setLaughPause(bool pause) override;
    bool isBossHitting() const override;
    bool isBossIdle() const override;
    bool isBossGrown() const override;
    // Stage effects.
    void playEffect(s32 index) override;
    void killEffect() override;
    void playLed(s32 level) override;
    void killLed() override;
    void playWall() override;
    void showWall(bool visible) override;
    void killWall() override;
    bool isWallActive() const override;
    void playStarBegin() override;
    void killStar() override;
    // Wheel overlay.
    void setStationRank(u32 station, s32 rank) override;
    void setStationAmount(u32 station, s32 amount) override;
    void lightPocket(s32 p) override;
    void showStations() override;
    void showDim(s32 kind) override;
    void fadeDim() override;
    void showPockets() override;
    void showBlackout() override;
    bool isAnyPocketOpen() const override;
    void setStationsVisible(bool visible) override;
    void fadePockets() override;
    void fadeBlackout() override;
    void fadeStations() override;
    void showGetStar() override;
    void fadeGetStar() override;
    // The center notices (Notice); a new one replaces the one shown.
    void showNotice(s32 notice, s32 balls) override;
    void killNotice(s32 notice) override;
    bool isNoticeAlive(s32 notice) const override;
    // Notice layer.
    void noticeStationRank(u32 station, s32 rank) override;
    void showTitle() override;
    bool isTitleDone() const override;
    void showNavi() override;
    void showTitleSub() override;
    void hideTitleSub() override;
    void armLevels() override;
    void showJpLevels() override;
    void showStart() override;
    bool isStartGone() const override;
    void noticeStationsVisible(bool visible) override;
    void noticeFadeStations() override;
    void showResultBad() override;
    void showJpFinish() override;
    bool isJpFinishDone() const override;
    void showGetJp() override;
    void closeGetJp() override;
    bool isGetJpDone() const override;
    void showResultJp() override;
    void closeResultJp() override;
    void showResultGet() override;
    // The failed end's wipe (type 3); without its layout the cut is
    // immediate.
    void openWipe() override;
    bool isWipeCovered() const override;
    void wipeOut() override;
    bool isWipeDone() const override;
    void killWipe() override;

    uQelJpCenterStage* getStage() const;
    uQelJpCenterUI* getUi() const;
    uQelJpCenterNotice* getNotice() const;

    cQelJpCenterScheduler* mpScheduler = nullptr;
    cQelJpCenterStageEffect* mpStageEffect = nullptr;
    UnitLink mCamera;
    UnitLink mStage;
    UnitLink mUi;
    UnitLink mNotice;
    UnitLink mWipe;
    UnitLink mLight;
    UnitLink mCenterNotice[3];
};
