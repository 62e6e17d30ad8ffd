#pragma once
// The announcer's lotteries of the center's ball games: at each moment of a
// game (bet time, each ball, each pocket, the end, the results) one of them
// fills the game's voice queue with the voices to say. The choice follows
// the game kind (1 normal, 2 emergency, 4 boss battle), the ball number,
// the kind of the pocket hit, the kinds hit so far, the kind-5 pockets on
// the field, whether the centre-pocket event stopped the lucky device, and
// uniform draws u = next() x 2^-32 of the program's shared generator,
// tested against ladders of "at most" thresholds.
//
// The common game control owns one and keeps its fields up to date.
// Frame thread only.

#include "engine/base/VxTypes.h"
#include "game/center/sound/cQelCenterVoiceQueue.h"

class VxRandom;
class cQelDataCenter;
class cQelSoundCenter;

class cQelCenterVoiceLottery {
public:
    static constexpr s32 kNormal = 1, kEmergency = 2, kBoss = 4;

    // A rung of a ladder: u at most mLimit gives mFirst, then mSecond (-1
    // none). kUnseenVoice stands for the voice of the one unseen kind.
    struct Rung {
        f32 mLimit;
        s32 mFirst;
        s32 mSecond;
    };
    static constexpr s32 kUnseenVoice = -2;

    void betTimeStartVoice();
    void betTimeVoiceA();
    void betTimeVoiceB();
    void lastCallVoice();
    void gameStartVoice();
    void ballVoice(u32 n);
    void pocketVoice(u32 n);
    void luckyPocketVoice();
    void reshotVoice(u32 n);
    void gameEndVoice();
    void resultsVoice();

    // The number of pockets whose previous kind is 5.
    u32 kind5Count() const;
    // The highest of the kinds 0-3 not hit yet (8 when all were hit), and
    // how many are not.
    s32 lastUnseenKind() const;
    u32 unseenCount() const;
    static s32 unseenVoiceOf(s32 kind);

    s32 mKind = kNormal;
    s32 mPocketKind = -1;
    u8 mLuckyStopped = 0;
    u8 mKindSeen[8] = {};
    cQelCenterVoiceQueue mVoice;
    const cQelDataCenter* mpData = nullptr;
    cQelSoundCenter* mpSound = nullptr;
    // The shared generator when null.
    VxRandom* mpRandom = nullptr;

private:
    f32 draw();
    u32 pick(u32 n);
    bool flagB() const;
    // Walks the ladder with u and writes the rung's voices from entry i on;
    // returns the entry after the last one written.
    u32 ladder(u32 i, f32 u, const Rung* rungs, u32 count);
    template <u32 N>
    u32 ladder(u32 i, f32 u, const Rung (&rungs)[N]) {
        return ladder(i, u, rungs, N);
    }
};
