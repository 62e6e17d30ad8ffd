#pragma once
// The notices of the jackpot challenge at a station: title, intro speech,
// rule, game start, navigation message, ball notice, finish message, the
// four-panel result tally and the jackpot result with its figure. Shown
// one at a time; each timed widget closes after its shown frames and is
// killed once closed. Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/common/uQelJpCommon.h"

class rGUI;
class cQelDataSatellite;

class uQelJpSatelliteNotice : public uQelJpNotice {
    VX_DTI_DECLARE(uQelJpSatelliteNotice)

public:
    // The tally: its panels opened in turn, the hold, the close;
    // getTallyState reports the number.
    enum class eTally : s32 {
        None = 0,
        FirstPanel = 1,
        SecondPanel = 2,
        ThirdPanel = 3,
        WaitLastPanel = 4,
        Hold = 5,
        WaitClosed = 6,
    };
    template <class E>
    static constexpr s32 num(E e) {
        return static_cast<s32>(e);
    }
    static constexpr u32 kLayouts = 16;
    static constexpr u32 kMoveLine = 13;

    explicit uQelJpSatelliteNotice(s32 station = 0);
    ~uQelJpSatelliteNotice() override;
    void startup() override;
    void move() override;

    void setGroupMask(u64 groups) { mGroups = groups; }
    u64 getGroupMask() const { return mGroups; }

    virtual void showTitle();
    virtual void showSpeech();
    virtual void showRule();
    virtual void closeRule();
    virtual void showGameStart();
    virtual void showNavi();
    virtual void showBallNotice();
    virtual void showFinish();
    virtual void showResult(u32 pockets, u32 unitWin, u32 total);
    virtual void showJackpotResult(s32 station);
    virtual void closeJackpotResult();

    virtual bool isTitleGone();
    virtual bool isSpeechGone();
    virtual bool isRuleGone();
    virtual bool isGameStartGone();
    virtual bool isNaviGone();
    virtual bool isBallNoticeOpen();
    virtual bool isBallNoticeGone();
    virtual bool isFinishGone();
    virtual bool isTallyComplete() const { return mTallyComplete; }
    virtual bool isTallyRemoved() const { return mTallyState == num(eTally::None); }

    s32 getTallyState() const { return mTallyState; }
    s32 getSpeechMessage() const { return mSpeechMessage; }
    cUnit* getTallyPanel(u32 i) const { return i < 4 ? mLink[L_TALLY_BASE + i].get() : nullptr; }
    cUnit* getFigurePanel() const { return mLink[L_FIGURE_PANEL].get(); }

protected:
    enum eLink : u32 {
        L_GAME_START,
        L_FINISH,
        L_NAVI,
        L_DIM,
        L_FIGURE_COUNTER,
        L_FIGURE_PANEL,
        L_TITLE,
        L_RULE,
        L_BALL,
        L_SPEECH,
        L_JP_RESULT,
        L_TALLY_BASE,
        L_TALLY_POCKETS,
        L_TALLY_WIN,
        L_TALLY_TOTAL,
        L_COUNT
    };
    virtual cQelDataSatellite* seat() const;
    virtual void playModeSe(s32 n);
    virtual void playSatelliteSe(s32 n);
    template <class T>
    T* make(eLink which, u32 layout, u32 priority, u32 screenLayer, const char* part);
    bool closedOrGone(eLink which);
    void timedClose(eLink which, s32 frames);
    void showFigure();
    void stepTally();

    rGUI* mpLayout[kLayouts] = {};
    UnitLink mLink[L_COUNT];
    s32 mSpeechMessage = 10020;
    s32 mFrameCount = 0;
    s32 mTallyCount = 0;
    s32 mTallyState = 0;
    bool mTallyComplete = false;
    u32 mFigureValue = 0;
    s32 mSeat;
    bool mFigureShown = false;
    s32 mFigureCount = 0;
    u64 mGroups = 0;
};
