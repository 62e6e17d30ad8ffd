// 2D effect emitters: the particle pool's lists, the entry set-up and its
// layout, the seeds, the emission schedule of single shots and bursts, and
// the step loop with births and updates handed in by the test.

#include <gtest/gtest.h>

#include <vector>

#include "engine/effect/cEffect2DEmitter.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/tests/effect_support.h"

using namespace fxtest;

namespace {

// Emitter header fields the tests set.
struct Header {
    // Zero or above is used as the seed itself. A negative value makes set-up ask the owner's
    // random source instead, so the default of 5 keeps random draws the same from run to run.
    s32 seed = 5;
    u16 delay = 0;
    // Births per emitting step. The ranges default to 0, so a test that leaves them alone gets
    // exact counts.
    u16 count = 1, countRange = 0;
    // Number of bursts before the emitter finishes; 0 means no limit.
    u16 bursts = 0;
    u16 burstLength = 1, burstLengthRange = 0;
    u16 gap = 0, gapRange = 0;
    // Change of burst or gap length from one burst to the next, kept inside the base and range
    // pair. The sign also picks the end it starts from.
    f32 burstRamp = 0, gapRamp = 0;
    u16 flags = 0;
};

// Writes the fields at their byte offsets into a 112-byte block. Offsets not written stay 0, and
// the shape tests fill some of those through the edit hook of e2d.
Bytes headerBlock(const Header& h) {
    Bytes b(112);
    put32(b, 12, static_cast<u32>(h.seed));
    // Offset from the owner's screen position. With the owner at (100, 50), as start() sets it,
    // the emitter lands at (110, 46), the base of the position checks below.
    putF(b, 16, 10.0f);
    putF(b, 20, -4.0f);
    put16(b, 28, h.delay);
    put16(b, 32, h.count);
    put16(b, 34, h.countRange);
    put16(b, 36, h.bursts);
    put16(b, 40, h.burstLength);
    put16(b, 42, h.burstLengthRange);
    put16(b, 44, h.gap);
    put16(b, 46, h.gapRange);
    putF(b, 48, h.burstRamp);
    putF(b, 52, h.gapRamp);
    put32(b, 56, 3);  // wrap both ways
    put16(b, 82, h.flags);
    return b;
}

// A line-strip entry (it loads no resource) with the given modes; the
// header or kind block left out on request.
Bytes holdEnvelope() {
    Bytes env(48);
    put32(env, 12, 1);  // hold until released
    return env;
}

// Builds a whole one-entry file: a 32-byte file header, then the data area with the entry's four
// words at 448 and the blocks appended behind them. Each word packs a block's offset with its
// mode. Offsets count from the start of the data area, so the file header goes in front only at
// the end.
Bytes e2d(const Header& h, u32 emitMode, u32 envMode = 0, u32 motionMode = 0, bool header = true, bool kind = true,
          u32 passFlags = 0, const Bytes& env = holdEnvelope(), const Bytes& motion = Bytes(64),
          void (*edit)(Bytes& header, Bytes& kind) = nullptr) {
    Bytes data(448 + 16);
    const u32 hb = static_cast<u32>(data.size());
    Bytes hd = headerBlock(h);
    Bytes k(370);
    put32(k, 0, passFlags);
    put32(k, 24, 0x0200);  // callback selector 2
    put32(k, 32, 0xFF112233u);
    put32(k, 36, 0xFF445566u);
    // Runs on the finished blocks before they are appended. Later offsets come from the data size
    // after each append, so an edit that resized a block would still leave them right.
    if (edit) edit(hd, k);
    data = cat(data, hd);
    const u32 kb = static_cast<u32>(data.size());
    data = cat(data, k);
    const u32 eb = static_cast<u32>(data.size());
    data = cat(data, env);
    const u32 mb = static_cast<u32>(data.size());
    data = cat(data, motion);
    // Without a header the word holds the mode alone and no offset, which set-up must refuse. The
    // kind word below works the same way.
    put32(data, 448, header ? word(hb, emitMode) : emitMode);
    put32(data, 452, kind ? word(kb, 3) : 3);
    put32(data, 456, word(eb, envMode));
    put32(data, 460, word(mb, motionMode));
    Bytes f(32);
    put32(f, 0, rEffect2D::kMagic);
    put32(f, 4, rEffect2D::kVersion);
    // The stored size covers the data area only, not the 32 bytes of the file header.
    put32(f, 8, static_cast<u32>(data.size()));
    put32(f, 12, 1);
    putF(f, 16, 60.0f);
    return cat(f, data);
}

class Fx2dEmitterTest : public ::testing::Test {
protected:
    // Bytes per particle record. The fullest layout used here has its motion area at 176, so it
    // fits in 256 but is refused at 200.
    static constexpr u32 kStride = 256;
    // Loads the file, rebuilds the pool and sets up entry 0 with order 3. Returns false if either
    // the load or the set-up fails. It may be called repeatedly in one test: the pool is
    // reassigned each time, so particle pointers from an earlier call must not be used again.
    // Owner settings other than the position, and mBirths, carry over.
    bool start(const Bytes& file, u32 capacity) {
        if (!mFx.load(Stream(file))) return false;
        mPool.assign(size_t{capacity} * kStride, 0);
        mOwner.mScreenPos[0] = 100.0f;
        mOwner.mScreenPos[1] = 50.0f;
        mE = cEffect2DEmitter{};  // the unit's block is zero-filled
        mE.initEmitterPool(&mOwner, capacity, kStride, mPool.data());
        return mE.setupEmitter(&mFx, 0, 3);
    }
    // Births always succeed; particles live `life` steps.
    u32 mLife = 1000;
    // Running total that start() does not reset, so callers compare it before and after a step.
    u32 mBirths = 0;
    // The lambdas capture nothing, so the fixture travels as the context pointer and is cast back
    // inside. The fixture must outlive each stepEmitter call that uses the result.
    cEffect2DEmitter::Kernels kernels() {
        return {[](cEffect2DEmitter&, cEffect2DParticle&, void* c) {
                    ++static_cast<Fx2dEmitterTest*>(c)->mBirths;
                    return true;
                },
                [](cEffect2DEmitter&, cEffect2DParticle& p, void* c) {
                    return p.mAge < static_cast<Fx2dEmitterTest*>(c)->mLife;
                },
                this};
    }
    // The births of each of n steps.
    std::vector<u32> births(u32 n) {
        std::vector<u32> out;
        for (u32 i = 0; i < n; ++i) {
            const u32 before = mBirths;
            mE.stepEmitter(kernels());
            out.push_back(mBirths - before);
        }
        return out;
    }
    rEffect2D mFx;
    Effect2DOwner mOwner;
    // The particle records live in this buffer and the emitter holds pointers into it, so it must
    // not be resized while mE is in use.
    std::vector<u8> mPool;
    cEffect2DEmitter mE;
};

TEST_F(Fx2dEmitterTest, PoolListsHandRecordsOutInOrderAndTakeThemBack) {
    // A capacity of 1 is the edge case where head and tail are the same record.
    for (u32 capacity : {1u, 3u}) {
        SCOPED_TRACE(capacity);
        ASSERT_TRUE(start(e2d({}, 1), capacity));
        EXPECT_EQ(mE.mpFreeHead, mE.recordAt(0));
        EXPECT_EQ(mE.mpFreeTail, mE.recordAt(capacity - 1));
        std::vector<cEffect2DParticle*> got;
        while (cEffect2DParticle* p = mE.allocParticle(7)) got.push_back(p);
        ASSERT_EQ(got.size(), capacity);
        EXPECT_EQ(mE.mpFreeHead, nullptr);
        EXPECT_EQ(mE.mpLiveHead, got.front());
        EXPECT_EQ(mE.mpLiveTail, got.back());
        for (u32 i = 0; i < capacity; ++i) {
            EXPECT_EQ(got[i]->mSlot, i);
            EXPECT_EQ(got[i]->mSerial, 7);
            // A new particle starts with buffer 0 current and buffer 1 previous; the step loop
            // swaps them.
            EXPECT_EQ(got[i]->current(), 0u);
            EXPECT_EQ(got[i]->previous(), 1u);
            EXPECT_NE(got[i]->mStatus & cEffect2DParticle::STATUS_LIVE, 0u);
            EXPECT_FLOAT_EQ(got[i]->mEnvelope, 1.0f);
        }
        // Freeing the first answers the one after it and puts it last in
        // the free list.
        EXPECT_EQ(mE.freeParticle(got[0]), capacity > 1 ? got[1] : nullptr);
        EXPECT_EQ(got[0]->mStatus & cEffect2DParticle::STATUS_LIVE, 0u);
        // The free list was empty before this, so the returned record must become both its head
        // and its tail.
        EXPECT_EQ(mE.mpFreeHead, got[0]);
        EXPECT_EQ(mE.mpFreeTail, got[0]);
        mE.freeAllParticles();
        EXPECT_EQ(mE.mpLiveHead, nullptr);
        EXPECT_EQ(mE.mpLiveTail, nullptr);
        // Walks the links instead of trusting a counter: a record lost while moving between the
        // lists would make the count fall short.
        u32 free = 0;
        for (cEffect2DParticle* p = mE.mpFreeHead; p; p = p->mpNext) ++free;
        EXPECT_EQ(free, capacity);
    }
}

TEST_F(Fx2dEmitterTest, SetUpLaysOutTheRecordAndRefusesIncompleteEntries) {
    ASSERT_TRUE(start(e2d({}, 1, 7, 1), 2));
    EXPECT_EQ(mE.mKind, cEffect2DEmitter::LineStrip);
    EXPECT_EQ(mE.mOrder, 3);
    EXPECT_EQ(mE.mEntryNo, 0);
    EXPECT_EQ(mE.mKindOffset, 0);
    EXPECT_EQ(mE.mEnvOffset, 128);
    // The base record takes 128 bytes and this envelope's area 48, so motion starts at 176.
    EXPECT_EQ(mE.mMotionOffset, 128 + 48);
    EXPECT_EQ(mE.mWrap, 3u);
    EXPECT_EQ(mE.mEmitterFlags & cEffect2DEmitter::FLAG_CALLBACK, 2);
    EXPECT_EQ(mE.mColourA, 0xFF112233u);
    EXPECT_EQ(mE.mColourB, 0xFF445566u);
    // Owner position plus header offset: 100 + 10 here, and 50 - 4 on the next line.
    EXPECT_FLOAT_EQ(mE.mEmitterPos[0], 110.0f);
    EXPECT_FLOAT_EQ(mE.mEmitterPos[1], 46.0f);
    // No envelope area for mode 0; the motion area right after the base.
    ASSERT_TRUE(start(e2d({}, 1, 0, 0), 2));
    EXPECT_EQ(mE.mEnvOffset, 0);
    EXPECT_EQ(mE.mMotionOffset, 128);

    EXPECT_FALSE(start(e2d({}, 1, 0, 0, false, true), 2)) << "no header";
    EXPECT_FALSE(start(e2d({}, 1, 0, 0, true, false), 2)) << "no kind block";
    // A pool whose records cannot hold the entry's areas.
    ASSERT_TRUE(mFx.load(Stream(e2d({}, 1, 7, 1))));
    // With 200 bytes a record, only 24 remain after the motion offset of 176, too few for the
    // motion area.
    std::vector<u8> small(2 * 200);
    cEffect2DEmitter e;
    e.initEmitterPool(&mOwner, 2, 200, small.data());
    EXPECT_FALSE(e.setupEmitter(&mFx, 0, 0));
    EXPECT_FALSE(e.setupEmitter(&mFx, 1, 0)) << "entry past the list";
}

TEST_F(Fx2dEmitterTest, PassStatesFollowThePassFlags) {
    struct Case {
        u32 flags;
        bool targets;
        u32 state;
    } cases[] = {
        {0x0, false, 0x48}, {0x1, false, 0x8}, {0x7, true, 0x3}, {0x11, true, 0x200001}, {0x41, true, 0x4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The owner's target and pass settings go in before start(), because the pass states are
        // read straight after set-up with no step in between.
        mOwner.mDrawsToTargets = c.targets;
        mOwner.mPassCount = 2;
        ASSERT_TRUE(start(e2d({}, 1, 0, 0, true, true, c.flags), 1));
        EXPECT_EQ(mE.mPassState[0], c.state);
        EXPECT_EQ(mE.mPassState[2], 0u) << "passes past the count stay 0";
    }
}

TEST_F(Fx2dEmitterTest, SeedsRepeatTheirSequence) {
    Header h;
    h.seed = 40;
    ASSERT_TRUE(start(e2d(h, 1), 1));
    EXPECT_EQ(mE.mSeed, 40);
    const u32 a = mE.randomInt(), b = mE.randomInt();
    // Restarting returns the generator to the stored seed, so the same two draws must come out
    // again.
    mE.restartEmitter();
    EXPECT_EQ(mE.randomInt(), a);
    EXPECT_EQ(mE.randomInt(), b);
    // A negative seed takes the owner's random source, 12 bits of it.
    h.seed = -1;
    mOwner.mpRandomSource = [](void*) { return 0x12345u; };
    ASSERT_TRUE(start(e2d(h, 1), 1));
    // Only the low 12 bits are kept: 0x12345 & 0xFFF is 0x345.
    EXPECT_EQ(mE.mSeed, 0x345);
}

TEST_F(Fx2dEmitterTest, SingleShotAfterItsDelayThenTheEmitterEndsWithItsParticle) {
    Header h;
    h.delay = 2;
    // Emit mode 0 is the single shot; the burst tests use mode 1.
    ASSERT_TRUE(start(e2d(h, 0), 4));
    mLife = 3;
    std::vector<u32> got;
    // The loop steps by hand because births() drops the answer of stepEmitter, which is checked
    // here as well.
    std::vector<bool> alive;
    for (u32 i = 0; i < 8; ++i) {
        const u32 before = mBirths;
        alive.push_back(mE.stepEmitter(kernels()));
        got.push_back(mBirths - before);
        if (i < 2) {
            EXPECT_EQ(mE.mEmitTime, 0u) << "the delay does not count";
        }
    }
    EXPECT_EQ(got, (std::vector<u32>{0, 0, 1, 0, 0, 0, 0, 0}));
    // Born on step 3 and stepped there (age 1), it dies at age 3 on step 5,
    // which still counts it; step 6 finds nothing left.
    EXPECT_EQ(alive, (std::vector<bool>{true, true, true, true, true, false, false, false}));
    // Once its last particle is gone the emitter clears both bits.
    EXPECT_EQ(mE.mState & (cEffect2DEmitter::STATE_ACTIVE | cEffect2DEmitter::STATE_DRAWN), 0);
}

TEST_F(Fx2dEmitterTest, BurstsAndGaps) {
    Header h;
    h.count = 3;
    h.bursts = 2;
    h.burstLength = 2;
    h.gap = 1;
    ASSERT_TRUE(start(e2d(h, 1), 64));
    // Each burst emits 3 particles on 2 steps, then pauses for 1: 3, 3, 0 twice over. After the
    // second burst nothing more is born, and the 12 births fit easily in the 64 records.
    EXPECT_EQ(births(8), (std::vector<u32>{3, 3, 0, 3, 3, 0, 0, 0}));
    EXPECT_NE(mE.mState & cEffect2DEmitter::STATE_FINISHED, 0);
    EXPECT_TRUE(mE.stepEmitter(kernels())) << "alive while particles live";

    // Unlimited bursts of one step without gaps emit every step.
    Header u;
    // The header defaults do the rest: bursts of 0 for no limit, a burst length of 1 and a gap of
    // 0.
    u.count = 1;
    ASSERT_TRUE(start(e2d(u, 1), 64));
    EXPECT_EQ(births(6), (std::vector<u32>(6, 1)));
    // Stopping takes effect on the very next step, even though the bursts have no limit.
    mE.stopEmitter();
    EXPECT_EQ(births(2), (std::vector<u32>{0, 0}));
}

TEST_F(Fx2dEmitterTest, RampedBurstLengthsStayInsideTheirRange) {
    // Bursts of {2, 2} with a ramp of 1 grow 2, 3, 4 and stay at 4; a ramp
    // of -1 starts at 4 and shrinks to 2. Gaps of one step between them.
    for (const f32 ramp : {1.0f, -1.0f}) {
        SCOPED_TRACE(ramp);
        Header h;
        h.burstLength = 2;
        h.burstLengthRange = 2;
        h.burstRamp = ramp;
        h.gap = 1;
        // Room for more births than the 30 steps can make. A full pool would skip births, and the
        // loop below would take those empty steps for gaps.
        ASSERT_TRUE(start(e2d(h, 1), 255));
        std::vector<u32> runs;
        u32 run = 0;
        for (const u32 n : births(30)) {
            if (n) {
                ++run;
            } else if (run) {
                // A run is recorded only when an empty step closes it, so a burst cut off by the
                // end of the 30 steps is not counted as a short one.
                runs.push_back(run);
                run = 0;
            }
        }
        const std::vector<u32> want = ramp > 0 ? std::vector<u32>{2, 3, 4, 4} : std::vector<u32>{4, 3, 2, 2};
        // Checked before the resize, which would otherwise pad a short list with zeros and blur
        // the failure. Four bursts with their gaps need 17 steps when growing and 15 when
        // shrinking, well under 30.
        ASSERT_GE(runs.size(), 4u);
        runs.resize(4);
        EXPECT_EQ(runs, want);
    }
}

TEST_F(Fx2dEmitterTest, FullPoolSkipsBirthsAndKeepsRunning) {
    Header h;
    h.count = 3;
    ASSERT_TRUE(start(e2d(h, 1), 2));
    EXPECT_EQ(births(3), (std::vector<u32>{2, 0, 0}));
    EXPECT_EQ(mE.mLiveCount, 2);
    // Emission steps are counted even when the pool had no room for a birth.
    EXPECT_EQ(mE.mEmitSteps, 3u);
    // Serials count births, or emission steps with the header flag.
    std::vector<u16> serials;
    for (cEffect2DParticle* p = mE.mpLiveHead; p; p = p->mpNext) serials.push_back(p->mSerial);
    EXPECT_EQ(serials, (std::vector<u16>{0, 1}));
    h.flags = 1;
    ASSERT_TRUE(start(e2d(h, 1), 4));
    // Three births on the first step share serial 0. The second step finds one free record left,
    // so a single particle gets serial 1.
    births(2);
    serials.clear();
    for (cEffect2DParticle* p = mE.mpLiveHead; p; p = p->mpNext) serials.push_back(p->mSerial);
    EXPECT_EQ(serials, (std::vector<u16>{0, 0, 0, 1}));
}

TEST_F(Fx2dEmitterTest, StepLoopSwapsBuffersAndCarriesThePosition) {
    ASSERT_TRUE(start(e2d({}, 0), 1));
    cEffect2DEmitter::Kernels k{[](cEffect2DEmitter&, cEffect2DParticle& p, void*) {
                                    // Both buffers get the start value, since the first step swaps
                                    // them before the update runs.
                                    p.mPosition[0][0] = p.mPosition[1][0] = 7.0f;
                                    return true;
                                },
                                [](cEffect2DEmitter&, cEffect2DParticle& p, void*) {
                                    // Checked inside the update, which shows that the loop has
                                    // already copied the previous position into the current buffer
                                    // when the update is called.
                                    EXPECT_FLOAT_EQ(p.mPosition[p.current()][0], p.mPosition[p.previous()][0]);
                                    p.mPosition[p.current()][0] += 1.0f;
                                    p.mStatus |= 0x8;
                                    return true;
                                },
                                nullptr};
    mE.stepEmitter(k);
    cEffect2DParticle* p = mE.mpLiveHead;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->current(), 1u) << "swapped on its first step";
    mE.stepEmitter(k);
    EXPECT_EQ(p->current(), 0u);
    EXPECT_EQ(p->mAge, 2u);
    // Traced: born at 7, moved to 8 in buffer 1 on the first step, then carried over and moved to
    // 9 in buffer 0 on the second.
    EXPECT_FLOAT_EQ(p->mPosition[p->current()][0], 9.0f);
    EXPECT_FLOAT_EQ(p->mPosition[p->previous()][0], 8.0f);
}

TEST_F(Fx2dEmitterTest, TrackTimeInputBySource) {
    ASSERT_TRUE(start(e2d({}, 1), 1));
    // Every time source gets its own value, so a wrong choice shows up in the result.
    mE.mEmitTime = 11;
    mOwner.mTimer = 22;
    mOwner.mGlobalFrame = 33;
    cEffect2DParticle p{};
    p.mAge = 44;
    // Pairs of particle input and emitter input. Where a particle would use its age (44), the
    // emitter has none and uses its emission time (11). The other sources give both the same
    // value, for example 33 for source 4.
    const u32 want[8][2] = {{44, 11}, {11, 11}, {22, 22}, {22, 22}, {33, 33}, {44, 11}, {44, 11}, {44, 11}};
    for (u8 s = 0; s < 8; ++s) {
        // The source is in the low three bits of the fourth byte. Bit 3 is set in each case, and
        // the expected inputs still follow s alone.
        const u8 track[4] = {0, 0, 0, static_cast<u8>(s | 0x08)};
        EXPECT_EQ(mE.trackInput(track, &p), want[s][0]) << int{s};
        EXPECT_EQ(mE.trackInputEmitter(track), want[s][1]) << int{s};
    }
}

}  // namespace

namespace {

// ---- Envelopes and motion ----

Bytes fadeEnvelope(u16 fadeIn, u16 hold, u16 fadeOut, bool holdUntilReleased, u16 delay = 0) {
    // Writes the three durations at 0, 4 and 8, in steps. The halfwords between them stay 0.
    Bytes env(48);
    put16(env, 0, fadeIn);
    put16(env, 4, hold);
    put16(env, 8, fadeOut);
    put16(env, 12, holdUntilReleased ? 1 : 0);
    put16(env, 16, delay);
    return env;
}

// Drives the envelope, motion and other particle steps directly, without stepEmitter. What the
// step loop does around them, such as swapping buffers or clearing step bits, has to be done by
// hand in these tests.
class Fx2dEnvelopeTest : public Fx2dEmitterTest {
protected:
    // Returns null if the file cannot be started. allocParticle leaves the envelope at 1;
    // envelopeBirth then sets the value the particle is born with.
    cEffect2DParticle* born(const Bytes& file) {
        if (!start(file, 2)) return nullptr;
        cEffect2DParticle* p = mE.allocParticle(0);
        mE.envelopeBirth(*p);
        return p;
    }
    // The envelope after each step until the particle dies (its last value
    // included) or n steps pass.
    std::vector<f32> run(cEffect2DParticle* p, u32 n) {
        std::vector<f32> out;
        for (u32 i = 0; i < n; ++i) {
            // Clears the marks of the previous step, so that bits seen afterwards belong to the
            // latest step.
            p->mStatus &= ~cEffect2DParticle::STATUS_STEP_MASK;
            const bool alive = mE.envelopeStep(*p);
            out.push_back(p->mEnvelope);
            if (!alive) break;
        }
        return out;
    }
};

TEST_F(Fx2dEnvelopeTest, FadeInHoldFadeOut) {
    struct Case {
        // Traced for 2, 1, 2: a fade-in of 2 climbs in thirds from 1/3 at birth through 2/3 to 1,
        // the hold keeps 1 for one step, and the fade-out goes 0.5, 0. With no fade-out, as in 0,
        // 2, 0, the particle ends while still at 1.
        u16 fadeIn, hold, fadeOut;
        f32 birth;
        std::vector<f32> steps;
    } cases[] = {
        {0, 0, 0, 1.0f, {0.0f}},
        {2, 1, 2, 1.0f / 3.0f, {2.0f / 3.0f, 1.0f, 1.0f, 0.5f, 0.0f}},
        {0, 2, 0, 1.0f, {1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fadeIn * 100 + c.hold * 10 + c.fadeOut);
        // Modes 1 and 2 share this timing; they differ in which colour channels the envelope
        // scales.
        for (u32 mode : {1u, 2u}) {
            cEffect2DParticle* p =
                born(e2d({}, 1, mode, 0, true, true, 0, fadeEnvelope(c.fadeIn, c.hold, c.fadeOut, false)));
            ASSERT_NE(p, nullptr);
            EXPECT_FLOAT_EQ(p->mEnvelope, c.birth);
            // The limit of 10 steps is longer than any of these schedules, so the run ends by the
            // particle's death and the size check measures its lifetime.
            const std::vector<f32> got = run(p, 10);
            ASSERT_EQ(got.size(), c.steps.size());
            for (size_t i = 0; i < got.size(); ++i) EXPECT_FLOAT_EQ(got[i], c.steps[i]) << i;
            EXPECT_NE(p->mStatus & cEffect2DParticle::STATUS_ENVELOPE_ENDED, 0u);
        }
    }
}

TEST_F(Fx2dEnvelopeTest, HeldParticleWaitsForTheReleaseThenFades) {
    cEffect2DParticle* p = born(e2d({}, 1, 1, 0, true, true, 0, fadeEnvelope(1, 0, 2, true)));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(mE.mEmitterFlags & cEffect2DEmitter::FLAG_HOLD, 0);
    // Born at 0.5, the particle reaches 1 on its first step and stays there, although its hold
    // length is 0.
    EXPECT_EQ(run(p, 6), (std::vector<f32>(6, 1.0f)));
    mE.releaseHold();
    // The first step after the release still gives 1; the fade-out of 2 steps begins on the next.
    EXPECT_EQ(run(p, 6), (std::vector<f32>{1.0f, 0.5f, 0.0f}));

    // A particle's own release request ends its hold as well.
    p = born(e2d({}, 1, 1, 0, true, true, 0, fadeEnvelope(0, 1, 1, true)));
    ASSERT_NE(p, nullptr);
    p->mStatus |= cEffect2DParticle::STATUS_RELEASE_HOLD;
    EXPECT_TRUE(mE.envelopeStep(*p));
    p->mStatus &= ~cEffect2DParticle::STATUS_STEP_MASK;
    EXPECT_FALSE(mE.envelopeStep(*p));
}

TEST_F(Fx2dEnvelopeTest, DelayedEnvelopeDrawsAtZeroUntilItStarts) {
    cEffect2DParticle* p = born(e2d({}, 1, 5, 0, true, true, 0, fadeEnvelope(1, 1, 1, false, 3)));
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->mEnvelope, 0.0f);
    for (u32 i = 0; i < 2; ++i) {
        p->mStatus &= ~cEffect2DParticle::STATUS_STEP_MASK;
        EXPECT_TRUE(mE.envelopeStep(*p));
        EXPECT_FLOAT_EQ(p->mEnvelope, 0.0f);
        // The change mark is set even though the value stays at 0.
        EXPECT_NE(p->mStatus & cEffect2DParticle::STATUS_ENVELOPE_CHANGED, 0u);
    }
    // A delay of 3 gives two steps at 0, and the third already carries the first fade-in value,
    // 1/2. Then come the full value, one step of hold and the fade-out to 0.
    EXPECT_EQ(run(p, 10), (std::vector<f32>{0.5f, 1.0f, 1.0f, 0.0f}));
}

Bytes dampedMotion(f32 speed, f32 damping) {
    Bytes m(64);
    putF(m, 8, speed);
    putF(m, 48, damping);
    return m;
}

TEST_F(Fx2dEnvelopeTest, DampedMotionKeepsItsLineOrStops) {
    for (const f32 damping : {1.0f, 0.0f}) {
        SCOPED_TRACE(damping);
        ASSERT_TRUE(start(e2d({}, 1, 0, 2, true, true, 0, holdEnvelope(), dampedMotion(2.0f, damping)), 1));
        cEffect2DParticle* p = mE.allocParticle(0);
        // Both buffers start at the same place, so the first swap does not bring in a stale
        // position.
        p->mPosition[0][0] = p->mPosition[1][0] = 5.0f;
        p->mPosition[0][1] = p->mPosition[1][1] = 1.0f;
        mE.motionBirth(*p, {});
        std::vector<f32> xs;
        for (u32 i = 0; i < 3; ++i) {
            // Flipping both bits together exchanges the current and previous buffers, as the step
            // loop would.
            p->mStatus ^= cEffect2DParticle::STATUS_CURRENT | cEffect2DParticle::STATUS_PREVIOUS;
            EXPECT_TRUE(mE.motionStep(*p));
            xs.push_back(p->mPosition[p->current()][0]);
            EXPECT_FLOAT_EQ(p->mPosition[p->current()][1], 1.0f);
        }
        // The speed of 2 moves 5 to 7 on the first step and is damped afterwards: a factor of 1
        // keeps it, a factor of 0 leaves nothing for the second step.
        EXPECT_EQ(xs, damping == 1.0f ? (std::vector<f32>{7, 9, 11}) : (std::vector<f32>{7, 7, 7}));
    }
}

TEST_F(Fx2dEnvelopeTest, FollowingParticlesMoveWithTheEmitter) {
    ASSERT_TRUE(start(e2d({}, 1), 1));
    cEffect2DParticle* p = mE.allocParticle(0);
    Effect2DShapeResult shape{{3.0f, -2.0f}, {1.0f, 0.0f}};
    mE.motionBirth(*p, shape);
    mOwner.mScreenPos[0] = 200.0f;
    // Takes the owner's new position into the emitter before the motion step, which adds the
    // particle's own offset to it: 200 + 10 + 3 in x, 50 - 4 - 2 in y.
    mE.refreshEmitterAnchor();
    EXPECT_TRUE(mE.motionStep(*p));
    EXPECT_FLOAT_EQ(p->mPosition[p->current()][0], 200.0f + 10.0f + 3.0f);
    EXPECT_FLOAT_EQ(p->mPosition[p->current()][1], 50.0f - 4.0f - 2.0f);
    // The owner's own motion of mode 3 may end the particle.
    ASSERT_TRUE(start(e2d({}, 1, 0, 3), 1));
    // The false from the hook must come through stepMotionAndEnvelope as the death of the
    // particle.
    mOwner.mpMotionStep = [](cEffect2DEmitter&, cEffect2DParticle&, void*) { return false; };
    p = mE.allocParticle(0);
    mE.motionBirth(*p, shape);
    EXPECT_FALSE(mE.stepMotionAndEnvelope(*p));
}

}  // namespace

namespace {

// ---- Birth steps ----

TEST_F(Fx2dEnvelopeTest, RectangleDivisionsSpreadBirthsEvenlyAndPointOutward) {
    ASSERT_TRUE(start(e2d({}, 1, 0, 0, true, true, 0, holdEnvelope(), Bytes(64),
                          [](Bytes& h, Bytes&) {
                              h[80] = 1;  // rectangle, fraction across
                              h[81] = 2;  // inward
                              put32(h, 84, 4);
                              putF(h, 64, 10.0f);
                          }),
                      1));
    // Four divisions of the span from -10 to 10 give five places, 5 apart, edges included. The
    // serial picks the place, so serial 5 starts again at -10.
    const f32 want[] = {-10, -5, 0, 5, 10, -10};
    for (u16 serial = 0; serial < 6; ++serial) {
        cEffect2DParticle p{};
        p.mSerial = serial;
        Effect2DShapeResult r{};
        mE.placeOnShape(p, &r);
        EXPECT_FLOAT_EQ(r.mOffset[0], want[serial]) << serial;
        EXPECT_FLOAT_EQ(r.mOffset[1], 0.0f);
        EXPECT_FLOAT_EQ(p.mPosition[0][0], 110.0f + want[serial]);
        EXPECT_FLOAT_EQ(p.mPosition[1][1], 46.0f);
        // The centre lies on neither side, so no direction is checked there.
        if (want[serial] != 0.0f) {
            // The direction points back to the centre: left for births on the right side, right
            // for those on the left.
            EXPECT_FLOAT_EQ(r.mDirection[0], want[serial] > 0 ? -1.0f : 1.0f);
        }
        EXPECT_NE(p.mStatus & cEffect2DParticle::STATUS_MOVED, 0u);
    }
}

TEST_F(Fx2dEnvelopeTest, ColoursByModeAndEnvelope) {
    ASSERT_TRUE(start(e2d({}, 1, 1), 1));
    const u32 a = 0x80FF4020u, b = 0x00000000u;
    mE.mColourMode = 0;
    EXPECT_EQ(mE.pickColour(a, b), a);
    // This mode picks one of the two colours at random. About 100 of 200 are expected; the bounds
    // are wide, and the fixed seed repeats the same draws.
    mE.mColourMode = 0x20;
    u32 firsts = 0;
    for (u32 i = 0; i < 200; ++i) firsts += mE.pickColour(a, b) == a;
    EXPECT_GT(firsts, 50u);
    EXPECT_LT(firsts, 150u);
    mE.mColourMode = 1;
    for (u32 i = 0; i < 20; ++i) {
        const u32 c = mE.pickColour(0xFF000000u, 0xFF0000FFu);
        EXPECT_EQ(c >> 8, 0xFF0000u) << "alpha, red and green stay";
    }
    struct Case {
        u8 mode;
        // Traced at half strength: mode 1 scales alpha only, 0x80 to 0x40. Mode 2 scales the
        // colour only, 0xFF to 0x7F (rounded down), 0x40 to 0x20 and 0x20 to 0x10. Modes 0 and 9
        // change nothing.
        u32 out;
    } cases[] = {{1, 0x40FF4020u}, {2, 0x807F2010u}, {0, a}, {9, a}};
    for (const Case& c : cases) {
        mE.mEnvMode = c.mode;
        EXPECT_EQ(mE.applyEnvelopeToColour(a, 0.5f), c.out) << int{c.mode};
    }
}

TEST_F(Fx2dEnvelopeTest, PassWordsCarryTextureAndFlips) {
    mOwner.mPassCount = 2;
    ASSERT_TRUE(start(e2d({}, 1, 0, 0, true, true, 0, holdEnvelope(), Bytes(64),
                          [](Bytes&, Bytes& k) {
                              // Masking 0x805 with 0x7FF drops the top bit and leaves 5. The next
                              // pass has its texture word 8 bytes further on, at 12.
                              put32(k, 4, 0x805);  // texture 5 (low 11 bits)
                              put32(k, 12, 2);
                          }),
                      1));
    cEffect2DParticle p{};
    mE.initPassWords(p, 0x1100);
    // The texture number is shifted up by 5. The flip argument 0x1100 yields bits 26 and 28, the
    // same for both passes.
    EXPECT_EQ(p.mPassWords[0][0], (5u << 5) | (1u << 26) | (1u << 28));
    EXPECT_EQ(p.mPassWords[1][0], (2u << 5) | (1u << 26) | (1u << 28));
    EXPECT_EQ(p.mPassWords[0][1], mE.mPassState[0]);
    EXPECT_EQ(p.mPassWords[2][0], 0u) << "passes past the count stay untouched";
}

}  // namespace

namespace {

// Four values over a duration in steps, with the key positions at 0, 4 and 8. The parameter is a
// plain pointer, so the caller must pass four floats.
Bytes curveEnvelope(const f32 y[4], u16 duration, u16 fadeOut) {
    Bytes env(48);
    putF(env, 0, 0.0f);
    putF(env, 4, 0.25f);
    putF(env, 8, 0.5f);
    for (u32 i = 0; i < 4; ++i) putF(env, 16 + 4 * i, y[i]);
    put16(env, 32, duration);
    put16(env, 36, fadeOut);
    return env;
}

TEST_F(Fx2dEnvelopeTest, CurveEnvelopeHoldsUntilReleasedOrEndsAtZero) {
    const f32 flat[4] = {1, 1, 1, 1};
    cEffect2DParticle* p = born(e2d({}, 1, 7, 0, true, true, 0, curveEnvelope(flat, 4, 2)));
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->mEnvelope, 1.0f);
    EXPECT_EQ(run(p, 8), (std::vector<f32>(8, 1.0f))) << "held past its duration";
    mE.releaseHold();
    EXPECT_EQ(run(p, 8), (std::vector<f32>{1.0f, 0.5f, 0.0f}));

    // A curve that ends at 0 ends the particle with its duration.
    const f32 falling[4] = {1, 1, 1, 0};
    p = born(e2d({}, 1, 8, 0, true, true, 0, curveEnvelope(falling, 4, 2)));
    ASSERT_NE(p, nullptr);
    const std::vector<f32> got = run(p, 8);
    // The duration of 4 is the whole life: the value is still above 0 on the third step, and the
    // fade-out of 2 adds no steps.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_GT(got[2], 0.0f);
    EXPECT_FLOAT_EQ(got[3], 0.0f);
}

TEST_F(Fx2dEmitterTest, ClipRangeStaysOrdered) {
    struct Case {
        // Both ends are limited to 0..1, and the upper end never falls below the lower. -0.5 with
        // range 2 gives 0 and 1.5, cut to 1; 0.6 with range -0.4 would end at 0.2 and is raised to
        // 0.6.
        f32 base, range, lo, hi;
    } cases[] = {{-0.5f, 2.0f, 0.0f, 1.0f}, {0.6f, -0.4f, 0.6f, 0.6f}, {0.2f, 0.3f, 0.2f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        // The edit hook is a plain function pointer, so its lambda cannot capture c. A static can
        // be named without a capture.
        static Case current;
        current = c;
        ASSERT_TRUE(start(e2d({}, 1, 0, 0, true, true, 0, holdEnvelope(), Bytes(64),
                              [](Bytes&, Bytes& k) {
                                  put16(k, 72, 80);  // the clip block
                                  put32(k, 80 + 28, 120);  // its range track
                                  put32(k, 120, 2u | (1u << 24));  // two keys at the emission time
                                  // Both keys, at times 0 and 100, hold the same pair, so the
                                  // track gives that pair whatever the time between them.
                                  for (u32 i = 0; i < 2; ++i) {
                                      put32(k, 124 + 12 * i, i * 100);
                                      putF(k, 128 + 12 * i, current.base);
                                      putF(k, 132 + 12 * i, current.range);
                                  }
                              }),
                          1));
        mE.stepEmitter(kernels());
        EXPECT_FLOAT_EQ(mE.mClipLo, c.lo);
        EXPECT_FLOAT_EQ(mE.mClipHi, c.hi);
    }
}

}  // namespace

namespace {

// ---- Frame animation and shared steps ----

TEST_F(Fx2dEnvelopeTest, FrameAnimationStartsInItsRangeAndSteps) {
    ASSERT_TRUE(start(
        e2d({}, 1, 0, 0, true, true, 0, holdEnvelope(), Bytes(64), [](Bytes&, Bytes& k) { putF(k, 28, 0.5f); }), 2));
    cEffect2DParticle* p = mE.allocParticle(0);
    Effect2DFrameAnim a{};
    // No animation resource: one frame; the step is reduced by it.
    const u32 flip = mE.initFrameAnim(*p, a, {0x3 | 0x10 | 0x400 | 0x800, 2, 3, 5.5f, 9.0f, 1, 0});
    EXPECT_EQ(flip & 0x3u, 0x3u);
    EXPECT_EQ(a.mState.mPatternFlags, flip);
    EXPECT_EQ(a.mState.mPatternRow, 1);
    EXPECT_EQ(a.mState.mPatternCount, 1);
    // A step of 5.5 over a single frame keeps only its fraction.
    EXPECT_FLOAT_EQ(a.mState.mPatternStep, 0.5f);
    // The start is drawn from the base 2 and range 3, so it may lie anywhere from 2 to 5.
    EXPECT_GE(a.mState.mPatternCursor, 2.0f);
    EXPECT_LE(a.mState.mPatternCursor, 5.0f);
    EXPECT_FLOAT_EQ(a.mFrames[0], a.mState.mPatternCursor);
    EXPECT_FLOAT_EQ(a.mFrames[1], a.mState.mPatternCursor);
    // Random requests only ever add their bits.
    EXPECT_EQ(flip & ~(0x3u | 0x10u | 0x400u | 0x800u | 0x4u | 0x100u | 0x200u), 0u);

    // Four frames, looping, 1.5 a step; then a reported end.
    a.mState = {0x3, 0, 4, 3, 3.0f, 1.5f};
    p->mStatus ^= cEffect2DParticle::STATUS_CURRENT | cEffect2DParticle::STATUS_PREVIOUS;
    EXPECT_TRUE(mE.stepFrameAnim(*p, a, 9.0f));
    // 3 + 1.5 is 4.5, which wraps past the 4 frames to 0.5.
    EXPECT_FLOAT_EQ(a.mFrames[p->current()], 0.5f);
    a.mState = {0x9, 0, 4, 3, 3.0f, 1.5f};
    EXPECT_FALSE(mE.stepFrameAnim(*p, a, 9.0f));
    // Without the loop the same step stops just short of 4, so the last frame, 3, stays selected
    // while the false return reports the end.
    EXPECT_FLOAT_EQ(a.mFrames[p->current()], 3.99999f);
}

TEST_F(Fx2dEnvelopeTest, ScaleSpeedIsDampedAndEndsAtZero) {
    ASSERT_TRUE(start(
        e2d({}, 1, 0, 0, true, true, 0, holdEnvelope(), Bytes(64), [](Bytes&, Bytes& k) { putF(k, 28, 0.5f); }), 1));
    cEffect2DParticle* p = mE.allocParticle(0);
    p->mScale = 1.0f;
    // The kind block's 0.5 halves the speed after each step: 1 - 0.6 is 0.4, then 0.4 - 0.3 is
    // 0.1, and the next 0.15 would pass 0, so the third step ends the particle.
    p->mScaleSpeed = -0.6f;
    p->mAnimFlags = cEffect2DEmitter::ANIM_SCALE_SPEED;
    EXPECT_TRUE(mE.stepScale(*p));
    EXPECT_FLOAT_EQ(p->mScale, 0.4f);
    EXPECT_TRUE(mE.stepScale(*p));
    // Compared with a tolerance, since the rounding left by the two subtractions is large relative
    // to 0.1.
    EXPECT_NEAR(p->mScale, 0.1f, 1e-6f);
    EXPECT_FALSE(mE.stepScale(*p));
    // Intensity without a track carries its value into the current buffer.
    p->mIntensityNow = 300;
    mE.stepIntensity(*p);
    EXPECT_EQ(p->mIntensity[p->current()], 300);
}

}  // namespace
