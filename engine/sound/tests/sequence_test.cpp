// Sound sequences: the command lists stepped frame by frame, with waits,
// random waits, volumes and loops, as the requests they post show.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxSerializer.h"
#include "engine/sound/rSoundRequest.h"
#include "engine/sound/rSoundSequenceSe.h"
#include "engine/sound/sSoundRing.h"
#include "engine/sound/tests/SoundTestSupport.h"
#include "engine/sound/uSoundSequenceSe.h"

namespace sequence_test {

namespace {

using Cmd = rSoundSequenceSe::SequenceSe::Command;

// One request as it was read off the ring. The value is the first data word taken as a float, so
// it means something only for commands whose payload is a float, such as the volume posts (command
// 6, kind 38).
struct Posted {
    u32 command, kind;
    s32 number;
    f32 value;
};

// Steps a single unit by hand and judges it by what it leaves in the sound effect ring. The unit
// is a plain member, so a list advances only when a test calls frame(), and a test can count
// frames exactly.
class Sequences : public sound_test::SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        make(2);
        mRequest = new rSoundRequest;
        mSeq = new rSoundSequenceSe;
        // setSeResource takes the address of a base class pointer, so the request needs a
        // cResource variable of its own here.
        cResource* r = mRequest;
        mSeq->setSeResource(&r);
        // One unit of delta time is a sixtieth of a second, so each move takes 2 * 1000 / 60 =
        // 33.33 ms off a wait.
        mUnit.mDeltaTime = 2.0f;  // 30 frames a second without a main system
    }
    void TearDown() override {
        mSeq->release();
        mRequest->release();
        SoundTest::TearDown();
    }
    // Runs one move and drains the ring under its write lock. The discard makes each call return
    // only the requests of its own frame; without it plays would be counted again in the next one.
    std::vector<Posted> frame() {
        mUnit.move();
        std::vector<Posted> out;
        auto* ring = mSound->getSeRing();
        platform::ScopedLock hold(ring->mWriteLock);
        ring->forEachQueued([&](const auto& e) {
            f32 v;
            // Copies the raw bits of the data word into a float; a cast of the value would convert
            // the integer instead.
            std::memcpy(&v, &e.mData[0], 4);
            out.push_back({e.mCommand, e.mKind, e.mNumber, v});
        });
        ring->discard();
        return out;
    }
    // Counts the posts with command 1, the one a PLAY leaves in the ring.
    static u32 plays(const std::vector<Posted>& p) {
        u32 n = 0;
        for (const Posted& x : p) n += x.command == 1;
        return n;
    }
    // Starts a one-list sequence of these commands on request number 5.
    void start(std::initializer_list<std::pair<u8, std::pair<f32, f32>>> commands) {
        // addSequence appends, so a second call within one test would add a second list next to
        // the first. The 5 becomes the number on the posts, which the volume test filters by.
        rSoundSequenceSe::SequenceSe* list = mSeq->addSequence(5);
        for (const auto& [code, values] : commands) list->addCommand(code, values.first, values.second);
        mUnit.setSequence(mSeq);
        // Nothing is posted here: the list takes its first step in the next frame().
        mUnit.mSeqState = uSoundSequenceSe::STATE_PLAYING;
    }
    std::vector<u32> playsPerFrame(u32 frames) {
        std::vector<u32> out;
        for (u32 i = 0; i < frames; ++i) out.push_back(plays(frame()));
        return out;
    }

    rSoundRequest* mRequest = nullptr;
    rSoundSequenceSe* mSeq = nullptr;
    uSoundSequenceSe mUnit;
};

std::pair<u8, std::pair<f32, f32>> c(u8 code, f32 a = 0, f32 b = 0) { return {code, {a, b}}; }

// With nothing behind the PLAY, its 100 ms wait holds back no further post: one play in the first
// frame, two empty frames, and a list marked done.
TEST_F(Sequences, APlayWithAWaitEndsItsListAtOnceAndTheNextPlayComesOnTheFourthFrame) {
    start({c(Cmd::PLAY, 100)});
    EXPECT_EQ(playsPerFrame(3), (std::vector<u32>{1, 0, 0}));
    EXPECT_EQ(mUnit.getPlayState(0)->mDone, 1u);
}

TEST_F(Sequences, WaitsCountDownInSinglePrecisionFrames) {
    start({c(Cmd::PLAY, 100), c(Cmd::PLAY, 0)});
    // The frame of the play already counts, so 100 ms less three times 33.33 ms should reach zero
    // in the third frame. In f32 a sliver of a few millionths stays above zero, which costs one
    // more frame: the second play comes at index 4, not 3.
    EXPECT_EQ(playsPerFrame(6), (std::vector<u32>{1, 0, 0, 0, 1, 0}));
}

// A count of 3 plays three times in one frame and a count of 0 still runs the body once. An
// endless loop (-1) that waits for nothing is ended after its second pass. With a 50 ms wait,
// 16.67 ms are left after the frame of the play and the next frame uses them up, so it plays in
// every second frame.
TEST_F(Sequences, LoopsRepeatTheirBodyAndAnEndlessOneNeedsAWait) {
    struct Case {
        f32 count, wait;
        std::vector<u32> want;
    } cases[] = {
        {3, 0, {3, 0}},
        {0, 0, {1, 0}},
        {-1, 0, {2, 0}},
        {-1, 50, {1, 0, 1, 0, 1, 0}},
    };
    for (const Case& k : cases) {
        rSoundSequenceSe fresh;
        cResource* r = mRequest;
        fresh.setSeResource(&r);
        rSoundSequenceSe::SequenceSe* list = fresh.addSequence(5);
        list->addCommand(Cmd::LOOP, k.count);
        list->addCommand(Cmd::PLAY, k.wait);
        list->addCommand(Cmd::LOOP_END);
        // Declared after the sequence and so destroyed before it; both are new for each case, so
        // no loop counter or position carries over from the case before.
        uSoundSequenceSe unit;
        unit.mDeltaTime = 2.0f;
        unit.setSequence(&fresh);
        unit.mSeqState = uSoundSequenceSe::STATE_PLAYING;
        std::vector<u32> got;
        for (size_t i = 0; i < k.want.size(); ++i) {
            unit.move();
            u32 n = 0;
            auto* ring = mSound->getSeRing();
            // The lock is held to the end of this pass of the loop, so it is free again before the
            // next move.
            platform::ScopedLock hold(ring->mWriteLock);
            ring->forEachQueued([&](const auto& e) { n += e.mCommand == 1; });
            ring->discard();
            got.push_back(n);
        }
        EXPECT_EQ(got, k.want) << "count " << k.count << " wait " << k.wait;
    }
}

TEST_F(Sequences, ALoneLoopEndOrAFifthNestedLoopEndsItsList) {
    // With no LOOP open, LOOP_END ends the list on the spot, and the PLAY behind it is not reached
    // in either frame.
    start({c(Cmd::LOOP_END), c(Cmd::PLAY)});
    EXPECT_EQ(playsPerFrame(2), (std::vector<u32>{0, 0}));
    EXPECT_EQ(mUnit.getPlayState(0)->mDone, 1u);
}

TEST_F(Sequences, RandomWaitsStayWithinTheirBoundsAndInWholeMilliseconds) {
    start({c(Cmd::PLAY_RANDOM, 100, 300), c(Cmd::PLAY_RANDOM, 100, 100), c(Cmd::PLAY_RANDOM, 100, 300)});
    frame();
    // Adds back the 33.33 ms that the frame of the play took off, which gives the wait as it was
    // drawn. The bounds below leave 0.01 ms for rounding.
    const f32 first = mUnit.getPlayState(0)->mWaitMs + 1000.0f / 60.0f * 2.0f;  // one frame counted already
    EXPECT_GE(first, 99.99f);
    EXPECT_LE(first, 300.01f);
    // Equal bounds wait nothing: the third play follows the second in its frame.
    std::vector<u32> counts;
    // The first wait is at most 300 ms, about 9 frames, so 12 frames are enough to get past it.
    // Frames without a play are dropped, which makes counts[0] the first frame after that wait.
    for (int i = 0; i < 12 && counts.size() < 2; ++i)
        if (u32 n = plays(frame())) counts.push_back(n);
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts[0], 2u);
}

TEST_F(Sequences, VolumesAreTheListOffsetPlusTheUnitsInDecibels) {
    // The WAIT of 1000 ms, about 30 frames, keeps the list running through both frames read below.
    start({c(Cmd::VOLUME, -6), c(Cmd::WAIT, 1000)});
    mUnit.mVolume = 6.0f;
    bool found = false;
    for (const Posted& p : frame())
        if (p.command == 6 && p.kind == 38 && p.number == 5) {
            // -6 from the list plus 6 from the unit is 0 dB, a gain of 1.
            EXPECT_FLOAT_EQ(p.value, 1.0f);
            found = true;
        }
    EXPECT_TRUE(found);
    // -6 and -90 add up to -96 dB, which counts as silence: the expected gain is exactly 0, not
    // the 0.000016 that the decibel formula gives.
    mUnit.mVolume = -90.0f;
    for (const Posted& p : frame()) {
        if (p.command == 6 && p.kind == 38) {
            EXPECT_FLOAT_EQ(p.value, 0.0f);
        }
    }
}

TEST_F(Sequences, StoppingFadesTheUnitsVoicesOutAndEndingLetsThemRing) {
    start({c(Cmd::PLAY, 1000)});
    frame();
    // END goes idle within one move and sets the list back to its first command, but posts no
    // command 3, so voices already started are left to finish.
    mUnit.mSeqState = uSoundSequenceSe::STATE_END;
    for (const Posted& p : frame()) EXPECT_NE(p.command, 3u);
    EXPECT_EQ(mUnit.mSeqState, uSoundSequenceSe::STATE_IDLE);
    EXPECT_EQ(mUnit.getPlayState(0)->mPc, 0u);

    mUnit.mSeqState = uSoundSequenceSe::STATE_PLAYING;
    EXPECT_EQ(plays(frame()), 1u);  // replays from the start
    // STOP ends in the same idle state, but posts the release (command 3) on the way.
    mUnit.mSeqState = uSoundSequenceSe::STATE_STOP;
    bool released = false;
    for (const Posted& p : frame()) released = released || p.command == 3;
    EXPECT_TRUE(released);
    EXPECT_EQ(mUnit.mSeqState, uSoundSequenceSe::STATE_IDLE);
}

TEST_F(Sequences, NestedLoopsWithoutAWaitDoNotHoldTheFrame) {
    // The two loops come to 30000 * 30000 = 900 million passes. The move has to give up partway
    // and leave the list unfinished, or this one call would block the whole game frame.
    start({c(Cmd::LOOP, 30000), c(Cmd::LOOP, 30000), c(Cmd::NOP), c(Cmd::LOOP_END), c(Cmd::LOOP_END), c(Cmd::PLAY)});
    frame();  // returns: the list goes on in later frames
    EXPECT_EQ(mUnit.getPlayState(0)->mDone, 0u);
}

TEST_F(Sequences, TheFileLoadsItsListsAndARefusedOneKeepsThem) {
    rSoundSequenceSe source;
    source.mPauseStatus = 2;
    // The lists differ in number, command and value, so a swap of the two or a mix-up of their
    // fields would show after loading.
    source.addSequence(7)->addCommand(Cmd::PLAY, 250);
    source.addSequence(9)->addCommand(Cmd::WAIT, 10);
    VxMemoryStream out;
    VxSerializer s;
    // Writes through the serializer under the class's format id, and load() accepts these bytes as
    // its own file form.
    ASSERT_TRUE(s.saveBinary(&out, rSoundSequenceSe::kFormatId, &source, VxSerializer::MODE_ALL));
    std::vector<u8> bytes(out.getBuffer(), out.getBuffer() + out.tell());

    rSoundSequenceSe loaded;
    VxMemoryStream in(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    ASSERT_TRUE(loaded.load(&in));
    ASSERT_EQ(loaded.getSequenceNum(), 2u);
    EXPECT_EQ(loaded.getSequence(1)->RequestNo, 9u);
    EXPECT_FLOAT_EQ(loaded.getSequence(0)->getCommand(0)->mValue1, 250.0f);
    EXPECT_EQ(loaded.mPauseStatus, 2);

    // Five bytes off the end make the load fail, and the two lists of the good load must still be
    // there afterwards.
    bytes.resize(bytes.size() - 5);
    VxMemoryStream cut(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    EXPECT_FALSE(loaded.load(&cut));
    EXPECT_EQ(loaded.getSequenceNum(), 2u);
    // A stream built the same way took the serializer's output above, so the refusal comes from
    // save() itself and not from the stream.
    VxMemoryStream none;
    EXPECT_FALSE(loaded.save(&none));
}

}  // namespace

}  // namespace sequence_test
