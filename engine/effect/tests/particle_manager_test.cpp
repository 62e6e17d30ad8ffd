// The particle manager base: the seed of a start, the random counter's
// reset, the frame sync from the effect unit, and the pad vibration the
// manager block asks for, started and stopped through the vibration system.

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "engine/app/rVibration.h"
#include "engine/effect/cParticleGenerator.h"
#include "engine/effect/cParticleManager.h"
#include "engine/effect/sEffect.h"
#include "engine/effect/tests/effect_support.h"
#include "engine/effect/uEffect.h"
#include "engine/scene/sVibration.h"

namespace particle_manager_test {

using fxtest::Bytes;
using fxtest::put16;
using fxtest::put32;
using fxtest::putF;

struct Manager : cParticleManager {};

Bytes seedBlock(std::initializer_list<s32> seeds) {
    Bytes a(0xB8);
    a[15] = static_cast<u8>(seeds.size());
    u32 at = 16;
    for (s32 s : seeds) put32(a, (at += 4) - 4, static_cast<u32>(s));
    return a;
}

TEST(ParticleManagerTest, SeedsFromTheManagerBlock) {
    sEffect fx;
    Manager m;
    m.pickSeed(seedBlock({321}).data(), 0xB8);
    EXPECT_EQ(m.mSeed, 321u);
    EXPECT_EQ(m.mRandomBase, 321u);
    EXPECT_EQ(m.mRandomCounter, 321u);
    // Three seeds: one of them on every start, each of them over many.
    const Bytes three = seedBlock({11, 22, 33});
    std::set<u32> seen;
    for (u32 i = 0; i < 64; ++i) {
        m.pickSeed(three.data(), 0xB8);
        EXPECT_TRUE(m.mSeed == 11 || m.mSeed == 22 || m.mSeed == 33) << m.mSeed;
        seen.insert(m.mSeed);
    }
    EXPECT_EQ(seen.size(), 3u);
    // A negative seed draws one of 0-4095; the low 16 bits of a large one.
    for (u32 i = 0; i < 16; ++i) {
        m.pickSeed(seedBlock({-1}).data(), 0xB8);
        EXPECT_LT(m.mSeed, 4096u);
    }
    m.pickSeed(seedBlock({0x12345}).data(), 0xB8);
    EXPECT_EQ(m.mSeed, 0x2345u);
    // A count past the block's room reads only the seeds inside it.
    Bytes many = seedBlock({5});
    many[15] = 200;
    m.pickSeed(many.data(), 20);
    EXPECT_EQ(m.mSeed, 5u);
    m.pickSeed(nullptr, 0);
    EXPECT_EQ(m.mSeed, 0u);
    // The counter moves on; a reset puts it and its base back.
    m.pickSeed(seedBlock({77}).data(), 0xB8);
    m.mRandomCounter += 40;
    m.resetRandom();
    EXPECT_EQ(m.mRandomCounter, 77u);
    EXPECT_EQ(m.mRandomBase, 77u);
}

// Frames left of a fade envelope by its state: fade-in 4, hold 6,
// fade-out 5; the other life kinds and a particle held until it is
// stopped have no end to count to.
TEST(ParticleManagerTest, RemainingLifeOfTheFadeEnvelopes) {
    struct Case {
        u32 kind;
        u8 state;
        u16 counter;
        u8 holdUntilStopped;
        s32 frames;
    };
    const Case cases[] = {
        {1, 0, 3, 0, 4 + 5 + 3 + 6},  // in the start delay: the delay left and the whole fade
        {5, 0, 1, 0, 4 + 5 + 1 + 6},
        {1, 1, 1, 0, 5 + 4 + 6 - 1},  // fading in: what is left of it, the hold and the fade-out
        {2, 2, 2, 0, 2 + 5},  // holding
        {6, 3, 4, 0, 4},  // fading out
        {1, 4, 0, 0, 0},  // dead
        {1, 2, 2, 1, -1},  // held until stopped
        {3, 2, 2, 0, -1},  // an alpha track has no fixed end
        {7, 2, 2, 0, -1},
        {0, 2, 2, 0, -1},
    };
    for (const Case& c : cases) {
        cParticleGenerator::AppearFade a{};
        a.mFadeIn = 4;
        a.mHold = 6;
        a.mFadeOut = 5;
        a.mState = c.state;
        a.mCounter = c.counter;
        a.mHoldUntilStopped = c.holdUntilStopped;
        EXPECT_EQ(cParticleManager::remainingLife(c.kind, &a), c.frames)
            << "kind " << c.kind << " state " << u32{c.state};
    }
    EXPECT_EQ(cParticleManager::remainingLife(1, nullptr), -1);
    // Envelope bytes by life kind.
    const u32 sizes[16] = {4, 16, 16, 16, 16, 16, 16, 48, 48, 4, 4, 4, 4, 4, 4, 4};
    for (u32 k = 0; k < 16; ++k) EXPECT_EQ(cParticleManager::envelopeSize(k), sizes[k]) << k;
}

// The effect's life-frame rate shortens the envelopes' lengths as they are
// drawn: 2 keeps them, 1 halves them, 0 quarters them, never below 1.
TEST(ParticleManagerTest, TheLifeFrameRateShortensTheEnvelopes) {
    uEffect e;
    Manager m;
    EXPECT_EQ(m.rateLength(7), 7u);  // no effect unit: kept
    m.mpEffect = &e;
    struct Case {
        u32 rate, frames, want;
    } cases[] = {{2, 3, 3}, {2, 0, 0}, {1, 7, 3}, {1, 1, 1}, {0, 3, 1}, {0, 8, 2}, {0, 0, 0}, {5, 9, 9}};
    for (const Case& c : cases) {
        e.setLifeFrameVolume(c.rate);
        EXPECT_EQ(m.rateLength(c.frames), c.want) << c.rate << " " << c.frames;
    }
    // A delayed fade (kind 5): fade-in 4, hold 3, fade-out 8, delay 6, all
    // quartered.
    Bytes block(40);
    put16(block, 0, 4);
    put16(block, 4, 3);
    put16(block, 8, 8);
    put16(block, 16, 6);
    m.mpSubParam = block.data();
    m.mMode = 5u << 12;
    e.setLifeFrameVolume(0);
    cParticleManager::AppearFade a{};
    m.initAppearFade(&a);
    EXPECT_EQ(a.mFadeIn, 1u);
    EXPECT_EQ(a.mHold, 1u);
    EXPECT_EQ(a.mFadeOut, 2u);
    EXPECT_EQ(a.mCounter, 1u);  // the delay
    // A curve (kind 7): cycle 10 and fade-out 5, halved.
    put16(block, 32, 10);
    put16(block, 36, 5);
    m.mMode = 7u << 12;
    e.setLifeFrameVolume(1);
    cParticleManager::AppearCurve curve{};
    m.initAppearCurve(&curve);
    EXPECT_EQ(curve.mCycle, 5u);
    EXPECT_EQ(curve.mFadeOut, 2u);
}

TEST(ParticleManagerTest, FrameSyncFromTheEffect) {
    uEffect e;
    Manager m;
    m.syncFrame();  // without an effect nothing changes
    EXPECT_EQ(m.mFrameFraction, 1.0f);
    m.mpEffect = &e;
    for (s32 fix : {-5, 0, 128, 256, 900}) {
        e.mTimeInterpolationRate = 0.25f;
        e.mTimeInterpolationFix = fix;
        m.syncFrame();
        EXPECT_EQ(m.mFrameFraction, 0.25f);
        EXPECT_EQ(m.mFrameWord, static_cast<u32>(fix < 0 ? 0 : fix > 256 ? 256 : fix));
    }
}

TEST(ParticleManagerTest, DrawSettingsFromTheSourceOrTheDefaultBlock) {
    sEffect fx;
    Manager m;
    // The block's default settings at +0x40 (first word 0x20000000) and a
    // source of the caller's (first word 0x20000001); with bit 1 the draws
    // hand the shaders the particle position.
    struct Case {
        const char* what;
        bool source;
        u16 defaultAt;
        u32 flags;
        bool switchOn;
        bool usable;
        u32 firstWord;  // of the copy
    } cases[] = {
        {"default block", false, 0x40, 0x20000000u, false, true, 0x20000000u},
        {"the source over the default", true, 0x40, 0x20000000u, false, true, 0x20000001u},
        {"no default block", false, 0, 0, true, false, 0},
        {"default block past the end", false, 0x60, 0, true, false, 0},
        {"position asked, switch off", false, 0x40, 0x20000002u, false, false, 0x20000002u},
        {"position asked, switch on", false, 0x40, 0x20000002u, true, true, 0x20000002u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes block(0x40 + cParticleManager::kDrawSettingBytes);
        put16(block, cParticleManager::kDrawSettingField, c.defaultAt);
        put32(block, 0x40, c.flags);
        putF(block, 0x40 + 44, 2.5f);
        Bytes source(cParticleManager::kDrawSettingBytes);
        put32(source, 0, 0x20000001u);
        fx.mOcclusionParticleDraw = c.switchOn;
        u8 out[cParticleManager::kDrawSettingBytes];
        std::memset(out, 0xCD, sizeof out);
        EXPECT_EQ(
            m.copyDrawSettings(out, c.source ? source.data() : nullptr, block.data(), static_cast<u32>(block.size())),
            c.usable);
        EXPECT_EQ(readLE32(out), c.firstWord);
        const bool fromDefault = c.defaultAt == 0x40 && !c.source;
        EXPECT_EQ(readLE32(out + 44), fromDefault ? 0x40200000u : 0u) << "the whole block is copied";
    }
}

// A vibration resource of one entry with a pad part.
rVibration* padVibration() {
    Bytes data(rVibration::kEntrySize + rVibration::kRecordSize);
    const u32 rec = rVibration::kEntrySize;
    put32(data, 0, (rec << 8) | 1);
    putF(data, rec + 16, 1.0f);
    putF(data, rec + 20, 1.0f);
    put32(data, rec + 24, 1000);
    Bytes file(16);
    put32(file, 0, rVibration::kMagic);
    put32(file, 4, rVibration::kVersion);
    put32(file, 8, static_cast<u32>(data.size()));
    put16(file, 12, 30);
    put16(file, 14, 1);
    file = fxtest::cat(file, data);
    auto* r = new rVibration;
    EXPECT_TRUE(r->loadFromMemory(file.data(), static_cast<u32>(file.size())));
    return r;
}

Bytes vibrationBlock(u8 mode, bool stopWithManager) {
    Bytes a(0xB8);
    a[0x31] = mode;
    a[0x32] = 1;  // pad 0
    a[0x33] = 0;
    put32(a, 0x34, 3);  // priority
    put16(a, 0x38, 0);  // the resource's first entry
    a[0x3A] = stopWithManager ? 1 : 0;
    return a;
}

class ParticleVibrationTest : public testing::Test {
protected:
    void TearDown() override {
        mVibration->stopAll();
        mResource->release();
    }
    sEffect mFx;
    std::unique_ptr<sVibration> mVibration = sVibration::create<sVibration>();
    rVibration* mResource = padVibration();
};

struct VibrationCase {
    const char* name;
    u8 mode;
    u32 source;  // the request's source mode: 0 none, 2 a fixed point
};

TEST_F(ParticleVibrationTest, ModesRequestAndStopWithTheManager) {
    // Mode 3 without a parent unit asks at the emitter position as mode 2.
    for (const VibrationCase& c :
         {VibrationCase{"pads", 1, 0}, VibrationCase{"at the emitter", 2, 2}, VibrationCase{"on the parent", 3, 2}}) {
        uEffect e;
        Manager m;
        m.mpEffect = &e;
        const Bytes a = vibrationBlock(c.mode, true);
        m.startVibration(a.data(), static_cast<u32>(a.size()), mResource, {1, 2, 3, 0}, 0);
        ASSERT_NE(m.mVibrationHandle, -1) << c.name;
        EXPECT_TRUE(m.isVibrating()) << c.name;
        EXPECT_TRUE(m.mFlags & cParticleManager::FLAG_VIBRATION_STOP) << c.name;
        const sVibration::Request& r = mVibration->getRequest(0);
        EXPECT_EQ(r.mId, m.mVibrationHandle) << c.name;
        EXPECT_EQ(r.sourceMode(), c.source) << c.name;
        if (c.source == 2) {
            EXPECT_EQ(r.mSource.y, 2.0f) << c.name;
        }
        EXPECT_EQ(r.mPriority, 3u) << c.name;
        m.stopVibration();
        EXPECT_EQ(m.mVibrationHandle, -1) << c.name;
        EXPECT_FALSE(m.isVibrating()) << c.name;
        EXPECT_EQ(mVibration->getRequest(0).mParts, 0u) << c.name;  // the slot is free again
    }
}

TEST_F(ParticleVibrationTest, NothingAskedNothingStartedOrKept) {
    Manager m;
    // Mode 0, an unknown mode, the switch off, no resource, a short block.
    const Bytes none = vibrationBlock(0, true), odd = vibrationBlock(7, true), pads = vibrationBlock(1, true);
    m.startVibration(none.data(), 0xB8, mResource, {}, 0);
    m.startVibration(odd.data(), 0xB8, mResource, {}, 0);
    m.startVibration(pads.data(), 0x30, mResource, {}, 0);
    m.startVibration(pads.data(), 0xB8, nullptr, {}, 0);
    mFx.mVibrationEnable = false;
    m.startVibration(pads.data(), 0xB8, mResource, {}, 0);
    EXPECT_EQ(m.mVibrationHandle, -1);
    EXPECT_FALSE(m.isVibrating());
    EXPECT_EQ(mVibration->getRequest(0).mParts, 0u);
    // A vibration that does not stop with the manager keeps running.
    mFx.mVibrationEnable = true;
    {
        Manager k;
        const Bytes keep = vibrationBlock(1, false);
        k.startVibration(keep.data(), 0xB8, mResource, {}, 0);
        EXPECT_TRUE(k.isVibrating());
    }
    EXPECT_NE(mVibration->getRequest(0).mParts, 0u);
}

}  // namespace particle_manager_test
