// The sub-mixer unit: presets in slots, the transitions of a fader over
// frames, the sum across slots, the priority of a slot, and what reaches a
// voice when it starts and every frame.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/sound/rSoundSubMixer.h"
#include "engine/sound/sSoundVoice.h"
#include "engine/sound/tests/SoundTestSupport.h"
#include "engine/sound/uSoundSubMixer.h"

namespace sub_mixer_unit_test {

namespace {

using Fader = rSoundSubMixer::Fader;

Fader fader(u8 id, f32 vol, u16 transition = 0, u16 sustain = 0, u16 release = 0) {
    Fader f;
    f.mFaderID = id;
    f.mVol = vol;
    f.mTransitionTime = transition;
    f.mSustainTime = sustain;
    f.mReleaseTime = release;
    return f;
}

// A preset made in memory, held by the test.
rSoundSubMixer* preset(std::initializer_list<Fader> faders, s8 priority = -2) {
    auto* p = new rSoundSubMixer();
    for (const Fader& f : faders) p->addFader(f);
    p->mPriority = priority;
    return p;
}

// The fader's output after each of n frames (16 ms each without a main
// system: 60 frames a second).
std::vector<f32> frames(uSoundSubMixer& unit, u32 row, u32 n) {
    std::vector<f32> out;
    for (u32 i = 0; i < n; ++i) {
        unit.move();
        out.push_back(unit.getFaderParam(row)->mVol);
    }
    return out;
}

TEST(SubMixerUnit, AFaderMovesHoldsAndReturnsAsItsTimesSay) {
    uSoundSubMixer unit;
    unit.configure(1, {4}, 0);
    rSoundSubMixer* start = preset({fader(4, -10.0f)});
    unit.applySlot(0, start);
    frames(unit, 0, 3);
    ASSERT_FLOAT_EQ(unit.getFaderParam(0)->mVol, -10.0f);

    // 100 ms to -20 dB: a straight line over the frames, then it stays.
    rSoundSubMixer* ramp = preset({fader(4, -20.0f, 100)});
    unit.applySlot(0, ramp);
    std::vector<f32> v = frames(unit, 0, 12);
    for (u32 i = 1; i + 1 < v.size() && v[i] > -20.0f; ++i) EXPECT_LT(v[i], v[i - 1]) << "frame " << i;
    EXPECT_NEAR(v[3], -10.0f + (-10.0f) * 48.0f / 100.0f, 1e-4f);  // 48 ms in
    EXPECT_FLOAT_EQ(v.back(), -20.0f);

    // With a 200 ms sustain: held at 0 dB, then straight back to -20 dB.
    rSoundSubMixer* hold = preset({fader(4, 0.0f, 32, 200)});
    unit.applySlot(0, hold);
    v = frames(unit, 0, 24);
    EXPECT_FLOAT_EQ(v[5], 0.0f);
    EXPECT_FLOAT_EQ(v[12], 0.0f);
    EXPECT_FLOAT_EQ(v.back(), -20.0f);
    // And a 64 ms release: back to -20 dB over frames, not at once.
    rSoundSubMixer* release = preset({fader(4, 0.0f, 32, 64, 64)});
    unit.applySlot(0, release);
    v = frames(unit, 0, 24);
    bool between = false;
    for (f32 x : v) between = between || (x < -1.0f && x > -19.0f);
    EXPECT_TRUE(between);
    EXPECT_FLOAT_EQ(v.back(), -20.0f);
    for (rSoundSubMixer* p : {start, ramp, hold, release}) p->release();
}

TEST(SubMixerUnit, SlotsAddUpUnlessALaterOneIsAbsolute) {
    struct Case {
        bool firstAbs, secondAbs;
        f32 want;
    } cases[] = {{false, true, 0.5f}, {true, false, 0.8f}, {false, false, 0.8f}};
    for (const Case& c : cases) {
        uSoundSubMixer unit;
        unit.configure(2, {9}, 0);
        Fader a = fader(9, c.firstAbs ? 0.5f : 0.3f), b = fader(9, c.firstAbs ? 0.3f : 0.5f);
        a.mAbs = c.firstAbs;
        b.mAbs = c.secondAbs;
        rSoundSubMixer* p0 = preset({a});
        rSoundSubMixer* p1 = preset({b});
        unit.applySlot(0, p0);
        unit.applySlot(1, p1);
        frames(unit, 0, 2);
        EXPECT_NEAR(unit.getFaderParam(0)->mVol, c.want, 1e-6f) << c.firstAbs << c.secondAbs;
        // A slot switched off no longer counts.
        unit.setSlotActive(1, false);
        frames(unit, 0, 1);
        EXPECT_NEAR(unit.getFaderParam(0)->mVol, a.mVol, 1e-6f);
        p0->release();
        p1->release();
    }
}

TEST(SubMixerUnit, ASlotTakesOnlyPresetsOfItsPriorityOrAboveOrOpenOnes) {
    uSoundSubMixer unit;
    unit.configure(1, {1}, 0);
    rSoundSubMixer* five = preset({fader(1, -5.0f)}, 5);
    rSoundSubMixer* two = preset({fader(1, -2.0f)}, 2);
    rSoundSubMixer* open = preset({fader(1, -1.0f)}, -1);
    rSoundSubMixer* six = preset({fader(1, -6.0f)}, 6);
    unit.applySlot(0, five);
    frames(unit, 0, 1);
    unit.applySlot(0, two);
    frames(unit, 0, 1);
    EXPECT_FLOAT_EQ(unit.getFaderParam(0)->mVol, -5.0f);
    unit.applySlot(0, open);  // applied, and the slot keeps priority 5
    frames(unit, 0, 1);
    EXPECT_FLOAT_EQ(unit.getFaderParam(0)->mVol, -1.0f);
    unit.applySlot(0, two);
    frames(unit, 0, 1);
    EXPECT_FLOAT_EQ(unit.getFaderParam(0)->mVol, -1.0f);
    unit.applySlot(0, six);
    frames(unit, 0, 1);
    EXPECT_FLOAT_EQ(unit.getFaderParam(0)->mVol, -6.0f);
    // Beyond the slots, or without a preset, nothing happens.
    unit.applySlot(3, open);
    unit.applySlot(0, nullptr);
    frames(unit, 0, 1);
    EXPECT_FLOAT_EQ(unit.getFaderParam(0)->mVol, -6.0f);
    for (rSoundSubMixer* p : {five, two, open, six}) p->release();
}

TEST(SubMixerUnit, AVoiceGetsItsFadersGainsAndItsRoutingOnlyBeforeItStarts) {
    uSoundSubMixer unit;
    unit.configure(1, {0, 255}, 0);  // a voice without a request has fader number 0
    Fader f = fader(0, -20.0f);
    f.mEqNo = 2;
    f.mEqEffectNo = 1;
    f.mEffectNo = 3;
    rSoundSubMixer* p = preset({f, fader(255, -6.0f)});
    unit.applySlot(0, p);
    frames(unit, 0, 1);

    sSound::SeVoice voice;
    sSound::VoiceHandle handle{&voice};
    uSoundSubMixer::onVoiceStart(&handle, &unit);
    EXPECT_NEAR(voice.mDryGain, 0.1f, 1e-6f);
    EXPECT_NEAR(voice.mSendGain, 0.1f, 1e-6f);
    EXPECT_EQ(voice.mOutputSubmix, 2);
    EXPECT_EQ(voice.mReverbSubmix, 1);
    EXPECT_EQ(voice.mOutputBus, 3u);

    // Once it sounds, only the gains follow the fader.
    voice.mState = sSound::Voice::STATE_ACTIVE;
    Fader g = fader(0, 0.0f);
    g.mEqNo = 5;
    rSoundSubMixer* q = preset({g});
    unit.applySlot(0, q);
    frames(unit, 0, 1);
    uSoundSubMixer::onVoiceUpdate(&voice, &unit);
    EXPECT_NEAR(voice.mDryGain, 1.0f, 1e-6f);
    EXPECT_EQ(voice.mOutputSubmix, 2);

    // Without a user value to read, every voice counts as fader 255.
    uSoundSubMixer plain;
    plain.configure(1, {255}, -1);
    plain.applySlot(0, p);
    frames(plain, 0, 1);
    sSound::SeVoice other;
    sSound::VoiceHandle otherHandle{&other};
    uSoundSubMixer::onVoiceStart(&otherHandle, &plain);
    EXPECT_NEAR(other.mDryGain, std::pow(10.0f, -6.0f / 20.0f), 1e-5f);
    p->release();
    q->release();
}

TEST(SubMixerUnit, AnUnconfiguredUnitChangesNoVoice) {
    uSoundSubMixer unit;
    rSoundSubMixer* p = preset({fader(0, -20.0f)});
    unit.applySlot(0, p);
    unit.setSlotActive(0, true);
    unit.move();
    sSound::SeVoice voice;
    sSound::VoiceHandle handle{&voice};
    uSoundSubMixer::onVoiceStart(&handle, &unit);
    EXPECT_EQ(voice.mDryGain, 1.0f);
    EXPECT_EQ(unit.getFaderParam(0), nullptr);
    p->release();
}

class SubMixerWithSound : public sound_test::SoundTest {};

TEST_F(SubMixerWithSound, TheNewestUnitHoldsTheStartRegistrationAndReadsTheCategoryVolumes) {
    sSound& sound = make(2);
    auto* first = new uSoundSubMixer();
    EXPECT_EQ(sound.getStartCallbackData(), first);
    auto* second = new uSoundSubMixer();
    EXPECT_EQ(sound.getStartCallbackData(), second);
    delete first;  // the second one stays registered
    EXPECT_EQ(sound.getStartCallbackData(), second);

    VxPropertyList list;
    second->registerProperties(&list);
    auto bgm = [&] {
        for (u32 i = 0; i < list.getCount(); ++i)
            if (std::string(list.getAt(i)->getName()) == "BGM:") return list.getAt(i)->getF32();
        return 1.0f;
    };
    sound.setCategoryMasterVol(1, 20.0f * std::log10(0.5f));
    EXPECT_NEAR(bgm(), -6.02f, 0.01f);
    sound.setCategoryMasterVol(1, -200.0f);
    EXPECT_FLOAT_EQ(bgm(), -96.0f);
    delete second;
    EXPECT_EQ(sound.getStartCallbackData(), nullptr);
}

}  // namespace

}  // namespace sub_mixer_unit_test
