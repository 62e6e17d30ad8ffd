/*
 * Chooses which voice numbers to queue for each moment of a center game and writes them into the
 * slots of mVoice. Where chance decides among many lines, one uniform draw walks a table of rungs.
 * The choices rest on state that has to be current before the call: mKind, mPocketKind, mKindSeen,
 * mLuckyStopped and the link data. betTimeVoiceB() appends to the queue and lastCallVoice() does
 * nothing unless it is idle, while the other calls replace its content when they speak. The queue
 * is only filled here, and mpSound is used only to stop voices.
 */
#include "game/center/stage/cQelCenterVoiceLottery.h"

#include "engine/core/VxRandom.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/center/state/cQelDataCenter.h"

namespace {
using Rung = cQelCenterVoiceLottery::Rung;
// A marker rather than a voice number: ladder() swaps it, at the time of the draw, for the voice
// of the last unseen kind.
constexpr s32 U = cQelCenterVoiceLottery::kUnseenVoice;
// draw() gives at most 1, so a rung with this limit takes whatever the rungs before it left.
constexpr f32 kElse = 2.0f;

// ---- Ball voices, entry 1 on ----
constexpr Rung kBall1[] = {{0.9f, 81, -1}, {kElse, 100, -1}};
// Limits are running totals, and a rung's chance is its limit less the one before. Here 81 has 50
// percent, 378 has 30, 92 and 98 have 5 each and 105 the last 10. The limits have to keep rising
// along a table, or a rung is never reached.
constexpr Rung kBall2[] = {{0.5f, 81, -1}, {0.8f, 378, -1}, {0.85f, 92, -1}, {0.9f, 98, -1}, {kElse, 105, -1}};
// A third value other than -1 queues a second voice after the first: a draw of 0.4 gives 200 then
// 199.
constexpr Rung kBall3[] = {{0.5f, 200, 199}, {0.8f, 416, -1}, {0.9f, 100, -1}, {kElse, 88, -1}};
constexpr Rung kBall4[] = {{0.7f, 293, 305}, {kElse, 416, -1}};
constexpr Rung kBall5[] = {{0.08f, 90, -1}, {0.16f, 92, -1},  {0.24f, 98, -1},  {0.32f, 99, -1},
                           {0.4f, 100, -1}, {0.48f, 102, -1}, {0.56f, 374, -1}, {kElse, 293, 305}};
constexpr Rung kBall6[] = {{0.03f, 90, -1},  {0.06f, 92, -1},  {0.09f, 98, -1},  {0.12f, 99, -1},
                           {0.15f, 100, -1}, {0.18f, 102, -1}, {0.59f, 310, -1}, {kElse, 315, -1}};
constexpr Rung kBall6Unseen[] = {{0.2f, U, -1},    {0.23f, 90, -1},  {0.26f, 92, -1},  {0.29f, 98, -1}, {0.32f, 99, -1},
                                 {0.35f, 100, -1}, {0.38f, 102, -1}, {0.69f, 310, -1}, {kElse, 315, -1}};
constexpr Rung kBall7[] = {{0.5f, 311, -1}, {kElse, 316, -1}};
constexpr Rung kBall8[] = {{0.06f, 97, -1},  {0.12f, 90, -1},  {0.19f, 92, -1},  {0.25f, 98, -1},
                           {0.31f, 99, -1},  {0.37f, 100, -1}, {0.44f, 102, -1}, {0.5f, 111, -1},
                           {0.56f, 113, -1}, {0.62f, 114, -1}, {0.68f, 115, -1}, {0.74f, 116, -1},
                           {0.8f, 373, -1},  {0.86f, 374, -1}, {0.93f, 402, -1}, {kElse, 413, -1}};
constexpr Rung kBall8Kind5[] = {
    {0.05f, 97, -1},  {0.09f, 90, -1},  {0.13f, 92, -1},  {0.17f, 98, -1},  {0.21f, 99, -1},  {0.25f, 100, -1},
    {0.29f, 102, -1}, {0.33f, 111, -1}, {0.37f, 113, -1}, {0.41f, 114, -1}, {0.45f, 115, -1}, {0.49f, 116, -1},
    {0.53f, 373, -1}, {0.57f, 374, -1}, {0.61f, 402, -1}, {0.65f, 413, -1}, {0.7f, 88, -1},   {0.75f, 104, -1},
    {0.8f, 105, -1},  {0.85f, 106, -1}, {0.9f, 443, -1},  {0.95f, 444, -1}, {kElse, 467, -1}};
constexpr Rung kBall8Stopped[] = {
    {0.08f, 97, -1},  {0.12f, 90, -1},  {0.16f, 92, -1},  {0.2f, 98, -1},   {0.24f, 99, -1},  {0.28f, 100, -1},
    {0.32f, 102, -1}, {0.36f, 111, -1}, {0.4f, 113, -1},  {0.44f, 114, -1}, {0.48f, 115, -1}, {0.52f, 116, -1},
    {0.56f, 373, -1}, {0.6f, 374, -1},  {0.64f, 402, -1}, {0.68f, 413, -1}, {0.74f, 325, -1}, {0.79f, 327, -1},
    {0.84f, 400, -1}, {0.89f, 451, -1}, {0.94f, 461, -1}, {kElse, 468, -1}};
constexpr Rung kBall8StoppedUnseen[] = {
    {0.2f, U, -1},    {0.25f, 97, -1},  {0.28f, 90, -1},  {0.31f, 92, -1},  {0.34f, 98, -1},  {0.37f, 99, -1},
    {0.4f, 100, -1},  {0.43f, 102, -1}, {0.46f, 111, -1}, {0.49f, 113, -1}, {0.52f, 114, -1}, {0.55f, 115, -1},
    {0.58f, 116, -1}, {0.61f, 373, -1}, {0.64f, 374, -1}, {0.67f, 402, -1}, {0.7f, 413, -1},  {0.75f, 325, -1},
    {0.8f, 327, -1},  {0.85f, 400, -1}, {0.9f, 451, -1},  {0.95f, 461, -1}, {kElse, 468, -1}};
constexpr Rung kBall11[] = {{0.33f, 450, 447}, {kElse, 450, 449}};
// Serves balls 12 to 14 while mLuckyStopped is 0 and no previous pocket value is 5.
constexpr Rung kBall12[] = {{0.05f, 97, -1},  {0.09f, 90, -1},  {0.13f, 92, -1},  {0.17f, 98, -1},  {0.21f, 99, -1},
                            {0.25f, 100, -1}, {0.29f, 102, -1}, {0.33f, 111, -1}, {0.37f, 113, -1}, {0.41f, 114, -1},
                            {0.45f, 115, -1}, {0.49f, 116, -1}, {0.53f, 199, -1}, {0.57f, 373, -1}, {0.62f, 374, -1},
                            {0.66f, 402, -1}, {0.7f, 413, -1},  {0.8f, 401, -1},  {0.9f, 447, -1},  {kElse, 449, -1}};
constexpr Rung kBall12Kind5[] = {
    {0.03f, 97, -1},  {0.06f, 90, -1},  {0.09f, 92, -1},  {0.12f, 98, -1},  {0.15f, 99, -1},  {0.18f, 100, -1},
    {0.21f, 102, -1}, {0.24f, 111, -1}, {0.27f, 113, -1}, {0.3f, 114, -1},  {0.33f, 115, -1}, {0.36f, 116, -1},
    {0.39f, 373, -1}, {0.42f, 374, -1}, {0.45f, 402, -1}, {0.48f, 413, -1}, {0.51f, 88, -1},  {0.54f, 104, -1},
    {0.57f, 105, -1}, {0.6f, 106, -1},  {0.63f, 443, -1}, {0.66f, 444, -1}, {0.7f, 467, -1},  {0.8f, 401, -1},
    {0.9f, 447, -1},  {kElse, 449, -1}};
constexpr Rung kBall12Stopped[] = {
    {0.06f, 97, -1},  {0.09f, 90, -1},  {0.12f, 92, -1},  {0.15f, 98, -1},  {0.18f, 99, -1},  {0.21f, 100, -1},
    {0.24f, 102, -1}, {0.27f, 111, -1}, {0.3f, 113, -1},  {0.33f, 114, -1}, {0.36f, 115, -1}, {0.39f, 116, -1},
    {0.42f, 373, -1}, {0.45f, 374, -1}, {0.48f, 402, -1}, {0.51f, 413, -1}, {0.55f, 325, -1}, {0.6f, 327, -1},
    {0.65f, 400, -1}, {0.7f, 451, -1},  {0.75f, 461, -1}, {0.8f, 468, -1},  {kElse, 445, -1}};
constexpr Rung kBall15Stopped[] = {{0.15f, 108, -1}, {0.3f, 112, -1},  {0.35f, 445, -1}, {0.38f, 90, -1},
                                   {0.41f, 99, -1},  {0.44f, 102, -1}, {0.47f, 111, -1}, {0.5f, 113, -1},
                                   {0.53f, 114, -1}, {0.56f, 115, -1}, {0.59f, 116, -1}, {0.62f, 117, -1},
                                   {0.65f, 120, -1}, {0.8f, 374, -1},  {0.83f, 325, -1}, {0.87f, 327, -1},
                                   {0.9f, 400, -1},  {0.93f, 451, -1}, {0.97f, 461, -1}, {kElse, 468, -1}};
constexpr Rung kBall15[] = {{0.14f, 108, -1}, {0.29f, 112, -1}, {0.33f, 401, -1}, {0.37f, 447, -1}, {0.41f, 449, -1},
                            {0.45f, 90, -1},  {0.49f, 99, -1},  {0.53f, 102, -1}, {0.57f, 111, -1}, {0.61f, 113, -1},
                            {0.65f, 114, -1}, {0.69f, 115, -1}, {0.73f, 116, -1}, {0.77f, 117, -1}, {0.81f, 120, -1},
                            {0.96f, 374, -1}, {kElse, 413, -1}};
constexpr Rung kBall18[] = {{0.5f, 367, -1}, {0.7f, 368, -1}, {0.85f, 368, 114}, {kElse, 368, 116}};
constexpr Rung kBall19[] = {{0.5f, 369, -1}, {0.7f, 370, -1}, {0.8f, 370, 113}, {0.9f, 370, 115}, {kElse, 370, 120}};
constexpr Rung kBall20[] = {{0.4f, 371, -1},   {0.5f, 372, -1},  {0.6f, 372, 114},  {0.7f, 372, 117}, {0.8f, 372, 373},
                            {0.85f, 121, 125}, {0.9f, 122, 125}, {0.95f, 123, 125}, {kElse, 124, 125}};

// ---- Bet time ----
constexpr Rung kBetA[] = {{0.35f, 479, -1}, {0.55f, 480, -1}, {0.9f, 481, -1}, {kElse, 482, -1}};

// ---- Pocket voices: the further voice ----
constexpr Rung kBoss5[] = {{0.18f, 204, -1}, {0.35f, 205, -1}, {0.53f, 208, -1}, {0.7f, 209, -1}, {kElse, 414, -1}};
constexpr Rung kBoss7[] = {{0.1f, 204, -1}, {0.2f, 205, -1}, {0.6f, 203, -1}, {0.8f, 208, -1}, {kElse, 209, -1}};
constexpr Rung kBoss10[] = {{0.3f, 207, -1}, {kElse, 203, -1}};
constexpr Rung kBoss14[] = {{0.5f, 211, -1}, {kElse, 207, -1}};
constexpr Rung kBoss19[] = {{0.5f, 210, -1}, {kElse, 218, -1}};
// The last rung has no voice at all, so half of the draws add nothing.
constexpr Rung kKind6[] = {{0.1f, 110, -1}, {0.2f, 127, -1}, {0.3f, 129, -1},
                           {0.4f, 135, -1}, {0.5f, 474, -1}, {kElse, -1, -1}};
constexpr Rung kKind7[] = {{0.1f, 154, -1}, {0.2f, 156, -1}, {kElse, 158, -1}};
constexpr Rung kKind19[] = {{0.2f, 111, -1}, {0.4f, 116, -1}, {0.6f, 129, -1}, {0.8f, 476, -1}, {kElse, 90, -1}};
// Has no closing rung: pocketVoice() uses it only for draws up to 0.8 and decides the rest itself.
constexpr Rung kKind17[] = {{0.1f, 110, -1}, {0.2f, 111, -1}, {0.3f, 116, -1}, {0.4f, 127, -1},
                            {0.5f, 129, -1}, {0.6f, 135, -1}, {0.7f, 136, -1}, {0.8f, 474, -1}};

// ---- Bet time, once all stations bet ----
constexpr Rung kBetB[] = {{0.1f, 13, -1},   {0.13f, 16, -1},  {0.18f, 18, -1},  {0.23f, 376, -1},
                          {0.3f, 377, -1},  {0.37f, 380, -1}, {0.4f, 385, -1},  {0.47f, 386, -1},
                          {0.52f, 387, -1}, {0.57f, 434, -1}, {0.62f, 435, -1}, {0.67f, 436, -1}};
// Indexed by mPocketKind, 0 to 6, for games whose mKind is not kNormal.
constexpr s32 kEmergencyPocket[7] = {137, 143, 139, 141, 147, 145, 146};
}  // namespace

f32 cQelCenterVoiceLottery::draw() {
    VxRandom& r = mpRandom ? *mpRandom : gRandom;
    // The factor is 2 to the power -32, which brings a 32-bit value into 0 to 1. The largest
    // values round up to exactly 1 as f32, so tests on the result must allow for 1.
    return static_cast<f32>(r.next()) * 2.3283064e-10f;
}

u32 cQelCenterVoiceLottery::pick(u32 n) {
    VxRandom& r = mpRandom ? *mpRandom : gRandom;
    return r.next() % n;
}

// In games that are not kNormal, this flag decides whether ballVoice() and pocketVoice() add a
// line to the plain call; without link data it counts as off.
bool cQelCenterVoiceLottery::flagB() const { return mpData && (mpData->getFlags() & (1u << 3)) != 0; }

s32 cQelCenterVoiceLottery::unseenVoiceOf(s32 kind) {
    static constexpr s32 kUnseenVoice[4] = {452, 454, 455, 453};
    return kind >= 0 && kind < 4 ? kUnseenVoice[kind] : -1;
}

u32 cQelCenterVoiceLottery::kind5Count() const {
    if (!mpData) return 0;
    u32 n = 0;
    for (u32 i = 0; i < cQelDataCenter::kPockets; ++i)
        if (mpData->getPrevPocketValue(i) == 5) ++n;
    return n;
}

s32 cQelCenterVoiceLottery::lastUnseenKind() const {
    // 8 lies outside the four kinds, so with all of them seen unseenVoiceOf() returns -1 and no
    // voice is queued.
    s32 last = 8;
    for (s32 k = 0; k < 4; ++k)
        if (!mKindSeen[k]) last = k;
    return last;
}

u32 cQelCenterVoiceLottery::unseenCount() const {
    u32 n = 0;
    for (u32 k = 0; k < 4; ++k)
        if (!mKindSeen[k]) ++n;
    return n;
}

// Fills slots from i and returns the next free one, so a table can follow fixed voices. With i = 1
// and a draw of 0.4 on kBall3, slot 1 gets 200, slot 2 gets 199 and 3 comes back. If no rung
// reaches the draw, or the rung holds only -1, i comes back unchanged.
u32 cQelCenterVoiceLottery::ladder(u32 i, f32 u, const Rung* rungs, u32 count) {
    for (u32 r = 0; r < count; ++r) {
        if (u > rungs[r].mLimit) continue;
        const s32 first = rungs[r].mFirst == kUnseenVoice ? unseenVoiceOf(lastUnseenKind()) : rungs[r].mFirst;
        if (first != -1) mVoice.set(i++, first);
        if (rungs[r].mSecond != -1) mVoice.set(i++, rungs[r].mSecond);
        return i;
    }
    return i;
}

void cQelCenterVoiceLottery::betTimeStartVoice() {
    mVoice.clear();
    if (mKind == kNormal) mVoice.set(0, 483);
}

void cQelCenterVoiceLottery::betTimeVoiceA() {
    mVoice.clear();
    if (mKind == kNormal) ladder(0, draw(), kBetA);
}

void cQelCenterVoiceLottery::betTimeVoiceB() {
    if (mKind != kNormal) return;
    // Appends behind a queued voice, but adds nothing when the first empty slot is 2 or later. The
    // entries below use at most slots i and i + 1.
    const u32 i = mVoice.firstEmpty();
    if (i > 1) return;
    const f32 u = draw();
    // One draw picks both the branch and, up to 0.67, the rung, so this limit has to equal the
    // last one in kBetB. Above it the shares are 14 percent for 433, 10 for 384, 2 for 399, 1 for
    // 469 with a drawn follow-up and 6 for 469 then 470.
    if (u <= 0.67f) {
        ladder(i, u, kBetB);
        return;
    }
    auto oneOf389 = [&] { return static_cast<s32>(389 + pick(6)); };
    if (u <= 0.81f) {
        mVoice.set(i, 433);
        mVoice.set(i + 1, draw() <= 0.5f ? 347 : 349);
    } else if (u <= 0.91f) {
        mVoice.set(i, 384);
        mVoice.set(i + 1, oneOf389());
    } else if (u <= 0.93f) {
        mVoice.set(i, 399);
        mVoice.set(i + 1, oneOf389());
    } else if (u <= 0.94f) {
        mVoice.set(i, 469);
        mVoice.set(i + 1, oneOf389());
    } else {
        mVoice.set(i, 469);
        mVoice.set(i + 1, 470);
    }
}

void cQelCenterVoiceLottery::lastCallVoice() {
    // A voice in progress is neither cut nor followed; the call is simply dropped.
    if (!mVoice.isIdle()) return;
    mVoice.clear();
    if (mKind == kNormal) mVoice.set(0, draw() <= 0.7f ? 20 : 21);
}

void cQelCenterVoiceLottery::gameStartVoice() {
    static constexpr s32 kStart[3] = {23, 25, 26};
    mVoice.clear();
    mVoice.set(0, kStart[pick(3)]);
}

void cQelCenterVoiceLottery::ballVoice(u32 n) {
    mVoice.clear();
    if (n < 1 || n > 20) return;
    if (n == 1) {
        static constexpr s32 kFirst[5] = {27, 28, 29, 441, 442};
        mVoice.set(0, mKind == kBoss ? 27 : kFirst[pick(5)]);
    } else {
        // The call voices lie in ball order: ball 2 gives 30 and ball 20 gives 48.
        mVoice.set(0, static_cast<s32>(n) + 28);
    }
    if (mKind != kNormal && !flagB()) return;
    const f32 u = draw();
    // With exactly one kind unseen, lastUnseenKind() names that kind, which is what the tables
    // with the unseen rung depend on.
    const bool oneUnseen = unseenCount() == 1;
    const bool stopped = mLuckyStopped != 0;
    const bool kind5 = kind5Count() != 0;
    // The ball's own line, by its number.
    if (n == 1) {
        ladder(1, u, kBall1);
    } else if (n == 2) {
        ladder(1, u, kBall2);
    } else if (n == 3) {
        ladder(1, u, kBall3);
    } else if (n == 4) {
        ladder(1, u, kBall4);
    } else if (n == 5) {
        ladder(1, u, kBall5);
    } else if (n == 6) {
        oneUnseen ? ladder(1, u, kBall6Unseen) : ladder(1, u, kBall6);
    } else if (n == 7) {
        ladder(1, u, kBall7);
    } else if (n <= 10) {
        // mLuckyStopped outranks the previous fives: kind5 matters only while it is 0, and the
        // unseen variant is reached only when it is not.
        if (!stopped)
            kind5 ? ladder(1, u, kBall8Kind5) : ladder(1, u, kBall8);
        else
            oneUnseen ? ladder(1, u, kBall8StoppedUnseen) : ladder(1, u, kBall8Stopped);
    } else if (n == 11) {
        ladder(1, u, kBall11);
    } else if (n <= 14) {
        if (stopped)
            ladder(1, u, kBall12Stopped);
        else
            kind5 ? ladder(1, u, kBall12Kind5) : ladder(1, u, kBall12);
    } else if (n <= 17) {
        stopped ? ladder(1, u, kBall15Stopped) : ladder(1, u, kBall15);
    } else if (n == 18) {
        ladder(1, u, kBall18);
    } else if (n == 19) {
        ladder(1, u, kBall19);
    } else {
        ladder(1, u, kBall20);
    }
}

void cQelCenterVoiceLottery::pocketVoice(u32 n) {
    const s32 k = mPocketKind;
    bool cutting = false;
    // In a kNormal game a voice in progress has priority and the pocket is not announced, except
    // for kind 4, which stops all voices and takes over.
    if (mKind == kNormal && !mVoice.isIdle()) {
        if (k != 4) return;
        if (mpSound) mpSound->stopAllVoice();
        cutting = true;
    }
    mVoice.clear();
    mVoice.mDelay = 60;
    u32 i = 0;
    auto put = [&](s32 v) { mVoice.set(i++, v); };
    if (mKind != kNormal) {
        if (k >= 0 && k <= 6) put(kEmergencyPocket[k]);
    } else {
        const f32 u = draw();
        static constexpr s32 kPlain[4] = {137, 143, 139, 141};
        if (k == 4) {
            // After a cut, or from ball 18 on, the line is fixed at 432; otherwise 150, 151, 152
            // and 432 have a quarter each.
            if (cutting || n > 17)
                put(432);
            else
                put(u <= 0.25f ? 150 : u <= 0.5f ? 151 : u <= 0.75f ? 152 : 432);
        } else if (n == 1) {
            // For ball 1, kinds 0 to 3 get their own first-ball voice in 70 percent of draws and
            // the plain one otherwise. Kind 5 gets 145, followed by 466 in 90 percent.
            static constexpr s32 kFirstBall[4] = {462, 463, 465, 464};
            if (k >= 0 && k <= 3) {
                put(u <= 0.7f ? kFirstBall[k] : kPlain[k]);
            } else if (k == 5) {
                put(145);
                if (u > 0.1f) put(466);
            }
        } else if (k >= 0 && k <= 3) {
            put(kPlain[k]);
        } else if (k == 5) {
            // Below ball 20 the three outcomes are about a third each: 448 alone, 474 then 145, or
            // 475 then 145.
            if (n >= 20) {
                put(145);
            } else if (u <= 0.34f) {
                put(448);
            } else {
                put(u <= 0.67f ? 474 : 475);
                put(145);
            }
        }
    }
    if (mKind != kNormal && !flagB()) return;
    // A fresh draw, separate from the one that chose the pocket's call; i points behind the voices
    // put so far.
    const f32 u = draw();
    if (k == 4) {
        if (n <= 5)
            ladder(i, u, kBoss5);
        else if (n <= 7)
            ladder(i, u, kBoss7);
        else if (n <= 10)
            ladder(i, u, kBoss10);
        else if (n <= 14)
            ladder(i, u, kBoss14);
        else if (n <= 19)
            ladder(i, u, kBoss19);
        else
            put(210);
        return;
    }
    if (n <= 3) return;
    if (n <= 6) {
        ladder(i, u, kKind6);
    } else if (n == 7) {
        ladder(i, u, kKind7);
    } else if (n == 18 || n == 19) {
        ladder(i, u, kKind19);
    } else if (n >= 20) {
        put(431);
    } else if (u <= 0.8f) {
        ladder(i, u, kKind17);
    } else if (u > 0.9f && unseenCount() == 1 && lastUnseenKind() != k) {
        // Reached for balls 8 to 17 only. Draws over 0.8 and up to 0.9 add nothing; above that the
        // last missing kind is named, unless it is the kind of this very pocket. With kinds 0, 1
        // and 3 seen and pocket kind 0, a draw of 0.95 adds 455.
        put(unseenVoiceOf(lastUnseenKind()));
    }
}

void cQelCenterVoiceLottery::luckyPocketVoice() {
    if (!mVoice.isIdle()) {
        if (mpSound) mpSound->stopAllVoice();
        mVoice.clear();
        mVoice.set(0, 345);
        mVoice.set(1, 332);
        return;
    }
    mVoice.clear();
    // Voice 332 is in all three outcomes; the draw chooses its companion and the order.
    const f32 u = draw();
    if (u <= 0.34f) {
        mVoice.set(0, 332);
        mVoice.set(1, 472);
    } else if (u > 0.67f) {
        mVoice.set(0, 332);
        mVoice.set(1, 476);
    } else {
        mVoice.set(0, 431);
        mVoice.set(1, 332);
    }
}

void cQelCenterVoiceLottery::reshotVoice(u32 n) {
    mVoice.clear();
    if (n == 0 || n > 20) return;
    if (n <= 17) {
        mVoice.set(0, draw() <= 0.9f ? 411 : 374);
        return;
    }
    mVoice.set(0, n == 18 ? 368 : n == 19 ? 370 : 371);
    mVoice.set(1, 81);
}

void cQelCenterVoiceLottery::gameEndVoice() {
    mVoice.clear();
    if (mKind != kNormal) {
        mVoice.set(0, 214);
        mVoice.set(1, 216);
        return;
    }
    static constexpr s32 kLow[3] = {216, 492, 446}, kHigh[3] = {214, 216, 492};
    // One draw takes a whole trio, so the three voices keep their set order.
    const s32* v = draw() <= 0.5f ? kLow : kHigh;
    for (u32 i = 0; i < 3; ++i) mVoice.set(i, v[i]);
}

void cQelCenterVoiceLottery::resultsVoice() {
    mVoice.clear();
    if (mKind != kNormal || !mpData) return;
    u32 level[cQelDataCenter::kStations];
    u32 top = 0;
    for (u32 s = 0; s < cQelDataCenter::kStations; ++s) {
        const u32 amount = mpData->getLinkCounter(s);
        // Amounts are compared by step, not by value: 12000, 5000 and 10000 give levels 3, 2 and
        // 3, so the first and third stations tie. With the others lower, the queue becomes 248,
        // 229, 231 and 430.
        level[s] = amount >= 10000 ? 3 : amount >= 5000 ? 2 : amount >= 1000 ? 1 : 0;
        if (level[s] > top) top = level[s];
    }
    if (top == 0) return;
    u32 i = 0;
    mVoice.set(i++, 248);
    for (u32 s = 0; s < cQelDataCenter::kStations; ++s)
        if (level[s] == top) mVoice.set(i++, static_cast<s32>(229 + s));
    mVoice.set(i, static_cast<s32>(427 + top));
}
