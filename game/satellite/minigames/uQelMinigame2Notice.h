#pragma once
// Minigame 2's notice unit: on top of the minigame notice (its number
// display is the bingo count), the bingo's announcements (bingo call,
// round call, chance start, count and end, chance kind) and the line
// effects of counted, complete and reach lines, the all-lines effect and
// the lines counter's two sparkles. The bingo field calls it; its own
// step only tidies up displays that have finished. A layout that is not
// loaded leaves its displays out (said once on stderr). Frame thread only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/minigames/uQelMinigameNotice2.h"

class uExtGUI;

class uQelMinigame2Notice : public uQelMinigameNotice2 {
    VX_DTI_DECLARE(uQelMinigame2Notice)

public:
    enum Layout {
        L_CHANCE_START,
        L_CHANCE_END,
        L_CHANCE_COUNT,
        L_LINE,
        L_LINE_COMPLETE,
        L_LINE_COMPLETE_CROSS,
        L_BINGO,
        L_LINE_REACH,
        L_LINE_REACH_CROSS,
        L_ALL_LINES,
        L_BINGO_CALL,
        L_SPARKLE,
        L_SPARKLE2,
        L_ROUND,
        L_CHANCE_KIND,
        L_COUNT
    };
    static constexpr s32 kLines = 8;

    // How a line effect lies over the card: turned by degrees and moved.
    struct Geometry {
        f32 mDegrees = 0.0f;
        f32 mX = 0.0f;
        f32 mY = 0.0f;
    };
    static Geometry lineGeometry(s32 line);
    static Geometry bingoGeometry(s32 line);

    uQelMinigame2Notice() = default;
    ~uQelMinigame2Notice() override;
    void startup() override;
    void move() override;

    void showBingoCall();
    void closeBingoCall();
    void showRound(s32 n);
    void closeRoundCall();
    void showChanceKind(s32 kind);
    void closeChanceKind();
    // 3 the chance start, 1 or 2 the chance count, 0 the chance end.
    void showChance(s32 n);
    void showAllLines();
    void showCounterSparkle();
    void showCounterSparkle2();
    bool isCounterSparkle2Playing() const;
    void killCounterSparkle();
    void killCounterSparkle2();
    void showLineCounted(s32 line);
    void showLineComplete(s32 line, bool bingo);
    void showLineReach(s32 line);
    void clearLineEffects();

    s32 getChanceFrames() const { return mChanceFrames; }
    uExtGUI* getChance() const;
    uExtGUI* getRound() const;
    uExtGUI* getChanceKind() const;
    uExtGUI* getBingoCall() const;
    uExtGUI* getAllLines() const;
    uExtGUI* getLineCounted(s32 line) const;
    uExtGUI* getLineComplete(s32 line) const;
    uExtGUI* getBingoLayer(s32 line) const;
    uExtGUI* getLineReach(s32 line) const;
    uExtGUI* getSparkle(s32 i) const;

protected:
    virtual void playCue(s32 cue);

private:
    template <class T>
    T* show(UnitLink& link, Layout layout, u32 priority, s32 layer);

    rGUI* mpOwnLayout[L_COUNT] = {};
    UnitLink mChance;
    UnitLink mCounted[kLines], mComplete[kLines], mBingo[kLines], mReach[kLines];
    UnitLink mAllLines, mBingoCall, mSparkle, mSparkle2, mRound, mChanceKind;
    s32 mChanceFrames = 0;
};
