// 2D effect model particles flipping through their model's parts: forward
// or in reverse, looping, stopping on the last part (the first in reverse)
// or dying at the end, and driven by the part track as a speed; the part
// drawn is the model part whose number the part number shows.

#include <gtest/gtest.h>

#include <vector>

#include "engine/effect/tests/fx2d_kind_support.h"
#include "engine/model/rModel.h"
#include "engine/model/rModelWriter.h"

using namespace fx2dkind;

namespace {

// Part numbers in the model's part order: index i holds part kPartNo[i].
constexpr u32 kPartNo[4] = {2, 0, 3, 1};

Bytes modelFile() {
    rModelWriter w;
    rModelWriter::JointDesc root;
    root.mJoint = {0, rModel::kNoJoint, rModel::kNoJoint, 0, 0, 1.0f, {0, 0, 0}};
    w.mJoints = {root};
    for (u32 n : kPartNo) {
        rModel::Part part{};
        part.mPartNo = n;
        w.mParts.push_back(part);
    }
    w.mSphere = {0, 0, 0, 1};
    std::vector<u8> bytes;
    EXPECT_TRUE(w.build(&bytes));
    return bytes;
}

// The part number shown by a model particle (through its part index).
u32 shown(const Effect2DModelFields& f) { return kPartNo[f.mPartIndex]; }

class Effect2DModelPartsTest : public Fx2dKindTest {
protected:
    void SetUp() override { ASSERT_TRUE(mModel.load(Stream(modelFile()))); }
    // An animated model entry: part flags, start part and step.
    static Entry entry(u16 flags, u16 start, f32 step) {
        Entry e;
        e.kind = 4;
        put16(e.kindBlock, M_PART_FLAGS, flags);
        put16(e.kindBlock, M_PART_NUMBER, start);
        putF(e.kindBlock, M_PART_STEP, step);
        putF(e.kindBlock, M_PART_LIMIT, 3.0f);
        return e;
    }
    bool play(const Entry& e) {
        if (!start(e)) return false;
        const_cast<rEffect2D::EntryResources&>(mFx.getEntries()[0]).mpResource = &mModel;
        return true;
    }
    // The parts shown over `steps` steps after the birth; a step that
    // kills the particle ends the list with -1.
    std::vector<s32> run(cEffect2DParticle* p, u32 steps) {
        std::vector<s32> out;
        for (u32 i = 0; i < steps; ++i) {
            if (!step(p)) {
                out.push_back(-1);
                break;
            }
            out.push_back(static_cast<s32>(shown(fields<Effect2DModelFields>(p))));
        }
        return out;
    }
    void TearDown() override { const_cast<rEffect2D::EntryResources&>(mFx.getEntries()[0]).mpResource = nullptr; }
    rModel mModel;
};

TEST_F(Effect2DModelPartsTest, PartsFlipByTheirFlagsInBothDirections) {
    // Flags: bit 0 animate, 1 loop, 2 reverse, 3 die at the end. The birth
    // step keeps the part it was born with.
    const struct {
        const char* name;
        u16 flags, start;
        f32 step;
        std::vector<s32> parts;
        bool animating;
    } cases[] = {
        {"forward loop", 0x3, 0, 1.0f, {0, 1, 2, 3, 0, 1}, true},
        {"forward, stopping on the last part", 0x1, 1, 1.0f, {1, 2, 3, 3, 3}, false},
        {"forward, dying at the end", 0x9, 2, 1.0f, {2, 3, -1}, false},
        {"reverse loop", 0x7, 1, 1.0f, {1, 0, 3, 2, 1}, true},
        {"reverse, stopping on the first part", 0x5, 2, 1.0f, {2, 1, 0, 0, 0}, false},
        {"reverse, dying at the end", 0xD, 1, 1.0f, {1, 0, -1}, false},
        // Going backward by halves, a number past a whole part shows the
        // part above it: 3, 2.5, 2, 1.5 ... show 3, 3, 2, 2 ...
        {"reverse by halves", 0x7, 3, 0.5f, {3, 3, 2, 2, 1, 1, 0, 0, 3}, true},
        {"forward by halves, looping", 0x3, 0, 0.5f, {0, 0, 1, 2, 2, 2, 3, 0}, true},
        {"not animated", 0x0, 2, 1.0f, {2, 2, 2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(play(entry(c.flags, c.start, c.step)));
        cEffect2DParticle* p = born();
        EXPECT_EQ(shown(fields<Effect2DModelFields>(p)), c.start);
        EXPECT_EQ(run(p, static_cast<u32>(c.parts.size())), c.parts);
        if (c.parts.back() != -1) {
            EXPECT_EQ((p->mAnimFlags & 0x2) != 0, c.animating);
        }
    }
}

TEST_F(Effect2DModelPartsTest, RandomReverseTurnsSomeParticlesAround) {
    // Bit 4 turns a particle around on an odd draw: over a few births both
    // directions appear, each stepping its own way.
    ASSERT_TRUE(play(entry(0x13, 1, 1.0f)));
    bool forward = false, backward = false;
    for (int i = 0; i < 16 && !(forward && backward); ++i) {
        cEffect2DParticle* p = born();
        const bool reverse = (fields<Effect2DModelFields>(p).mPartFlags & 0x4) != 0;
        EXPECT_EQ(run(p, 2), (reverse ? std::vector<s32>{1, 0} : std::vector<s32>{1, 2}));
        (reverse ? backward : forward) = true;
    }
    EXPECT_TRUE(forward);
    EXPECT_TRUE(backward);
}

TEST_F(Effect2DModelPartsTest, APartTrackAsSpeedStepsInTheFlagsDirection) {
    // A constant track of 1 given as the speed (kind flags bit 16).
    const struct {
        const char* name;
        u16 flags;
        std::vector<s32> parts;
    } cases[] = {
        {"forward, stopping", 0x0, {2, 3, 3}},
        {"reverse loop", 0x6, {0, 3, 2}},
        {"reverse, dying", 0xC, {0, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Entry e = entry(c.flags, 1, 0.0f);
        const u32 at = static_cast<u32>(e.kindBlock.size());
        // One key of value 1 (time 0, base 1, range 0), linear, evaluated
        // at every step.
        Bytes track(4 + 12);
        put32(track, 0, 1u | (1u << 27));
        putF(track, 8, 1.0f);
        e.kindBlock.insert(e.kindBlock.end(), track.begin(), track.end());
        put16(e.kindBlock, 70, static_cast<u16>(at));
        put32(e.kindBlock, 24, 1u << 16);
        ASSERT_TRUE(play(e));
        cEffect2DParticle* p = born();
        EXPECT_EQ(run(p, static_cast<u32>(c.parts.size())), c.parts);
    }
}

}  // namespace
