#pragma once
// The beginner guide of a station. When a player arrives at an empty station
// whose beginner setting is on, the station game control starts it: a
// question asks whether the player wants the guide; if so a band over the
// main game guides the bet while the player has not played yet and turns
// eight pictures otherwise. It pauses while a special mode replaces the main
// game and ends when the player closes it or the station is reset.
// Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/cQelGameControlBase.h"
#include "game/satellite/records/QelSeatSources.h"

class cQelBeginnerModeControl : public cQelGameControlBase, public QelSeatSources {
    VX_DTI_DECLARE(cQelBeginnerModeControl)

public:
    enum eScreen : s32 {
        SCREEN_WAITING,
        SCREEN_QUESTION_APPEARING,
        SCREEN_QUESTION,
        SCREEN_ANSWER,
        SCREEN_BET_GUIDE,
        SCREEN_PAGED_GUIDE,
        SCREEN_CLOSING,
        SCREEN_CLOSED,
        SCREEN_PAUSED
    };
    static constexpr u32 kPageFrames = 240;

    cQelBeginnerModeControl() : cQelBeginnerModeControl(0) {}
    explicit cQelBeginnerModeControl(s32 station) : mStation(station) { takeSeatSources(station); }
    ~cQelBeginnerModeControl() override;

    void update() override;
    void end() override;
    void suspend() override { mSuspended = true; }
    void resume() override { mSuspended = false; }

    // Only while waiting: raises the question flag and started.
    void start();
    // Back to waiting; the choice keeps its value.
    void reset();

    s32 getScreen() const { return mScreen; }
    bool getChoice() const { return mChoice; }
    bool isStarted() const { return mStarted; }
    bool isNotify() const { return mNotify; }
    void clearNotify() { mNotify = false; }
    void setBetGuideWanted(bool on) { mBetGuideWanted = on; }
    bool isBetGuideWanted() const { return mBetGuideWanted; }
    void setInMainGame(bool on) { mInMainGame = on; }
    bool isInMainGame() const { return mInMainGame; }
    s32 getPage() const { return mPage; }
    s32 getBetPicture() const { return mLastBetPicture; }
    // The bet guide's picture: 1 while the credit room covers the bet unit,
    // else by the unit.
    s32 chooseBetPicture() const;

protected:
    virtual bool isTouched(u32 row, u32 area) const;
    virtual void setQuestionAreas(bool on);
    // Guide touch areas: mode 0 none, 1 bet guide, 2 paged guide.
    virtual void setGuideAreas(u32 mode);
    virtual void playSe(s32 number);
    // The question's parts are up (true when it is not shown).
    virtual bool isQuestionUp() const;
    virtual bool isQuestionDone() const;
    virtual bool isButtonDone() const;
    virtual bool isBandClosed() const;
    virtual bool isBandOpen() const;

private:
    void openGuide(bool bet);
    void setBandPicture(s32 picture);
    void killAll();

    s32 mStation;
    s32 mScreen = SCREEN_WAITING;
    u32 mFrameCounter = 0;
    bool mChoice = false;
    bool mStarted = false;
    bool mNotify = false;
    bool mBetGuideWanted = false;
    bool mInMainGame = true;
    s32 mPage = 0;
    u32 mPageFrames = 0;
    s32 mLastBetPicture = 0;
    UnitLink mQuestion;
    UnitLink mBand;
    UnitLink mButton;
};
