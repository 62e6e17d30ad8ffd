// The center's game sound system: one set of six bank slots for the whole
// cabinet, every play routed to 96, and a start still waiting in the sound
// system's queue counted as playing; and the center's sound object over the
// built center archives: bank sets, volume scenes, music and the test mode.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/sound/sSound.h"
#include "engine/sound/sSoundNativeSystem.h"
#include "engine/sound/sSoundNativeSystemXAudio2.h"
#include "engine/sound/sSoundVoice.h"
#include "game/center/sound/cQelSoundCenter.h"
#include "game/common/sQelSound.h"
#include "platform/audio/Engine.h"
#include "platform/audio/Faults.h"
#include "platform/audio/NullSink.h"
#include "platform/time/Clock.h"
#include "testing/TempTree.h"

namespace {

constexpr const char* kBank = "sound\\se_satellite\\common_st\\common_st";

TEST(CenterSound, OneSetOfSixSlotsRoutedTo96AndQueuedStartsCount) {
    platform::ManualClock clock{1000000000ull};
    platform::installClock(&clock);
    platform::audio::clearFaults();
    {
        sResource resources;
        resources.setRootDirectory(std::filesystem::path(QEL_SOUND_NATIVE).parent_path().c_str());
        cResource* archive = resources.getResource(&rArchive::DTI, "arch\\st\\sound_cmn", sResource::REQ_LOAD_NOW);
        ASSERT_NE(archive, nullptr);
        auto sound = std::make_unique<sSound>(nullptr, nullptr, nullptr, sSound::THREADS_MANUAL);
        sound->getNativeSystem()->initialize();
        {
            sQelSound center(true);
            EXPECT_EQ(center.getSlotCount(), 6u);
            center.loadBank(0, 2, kBank);
            EXPECT_EQ(center.getBank(1, 2), center.getBank(0, 2));  // no seats
            center.loadBank(0, 6, kBank);  // past the six
            EXPECT_EQ(center.getBank(0, 6), nullptr);

            EXPECT_TRUE(center.isFinished(0, 2, 4, 7));
            center.play(1, 2, 4, 0.5f, 7);
            EXPECT_FALSE(center.isFinished(0, 2, 4, 7));  // still in the queue
            sound->update();
            clock.advanceMs(5);
            sound->tick();
            EXPECT_FALSE(center.isFinished(0, 2, 4, 7));
            u32 voices = 0;
            for (u32 i = 0; i < sound->getSeVoiceNum(); ++i) {
                const sSound::SeVoice* v = sound->getSeVoice(i);
                if (!v->isLive()) continue;
                ++voices;
                EXPECT_EQ(v->mPan, 96);
                EXPECT_FLOAT_EQ(v->mDryLevel, 0.5f);
            }
            EXPECT_EQ(voices, 1u);
            center.stopAll(0, 2);
            sound->update();
            clock.advanceMs(5);
            sound->tick();
            sound->update();
            clock.advanceMs(5);
            sound->tick();
            EXPECT_TRUE(center.isFinished(0, 2, 4, 7));
        }
        sound.reset();
        resources.releaseResource(archive);
    }
    platform::audio::clearFaults();
    platform::installClock(nullptr);
}

}  // namespace

namespace {

// The center's sound object over the built center archives, the engine's
// sound system stepped by hand on the manual clock.
class CenterSoundObject : public ::testing::Test {
protected:
    void SetUp() override {
        platform::installClock(&mClock);
        platform::audio::clearFaults();
        mResources.setRootDirectory(std::filesystem::path(QEL_SOUND_NATIVE).parent_path().c_str());
        for (const char* a :
             {"arch\\ct\\sound_cmn", "arch\\ct\\sound_boss", "arch\\ct\\sound_jp", "arch\\ct\\sound_premium"}) {
            cResource* arc = mResources.getResource(&rArchive::DTI, a, sResource::REQ_LOAD_NOW);
            ASSERT_NE(arc, nullptr) << a;
            mArchives.push_back(arc);
        }
        mSound = std::make_unique<sSound>(nullptr, nullptr, nullptr, sSound::THREADS_MANUAL);
        mSound->getNativeSystem()->initialize();
        mGame = std::make_unique<sQelSound>(true);
        mGame->createSoundCenter();
        mCenter = dynamic_cast<cQelSoundCenter*>(mGame->getSeatSound());
        ASSERT_NE(mCenter, nullptr);
    }
    void TearDown() override {
        mGame.reset();
        mSound.reset();
        for (cResource* a : mArchives) mResources.releaseResource(a);
        platform::audio::clearFaults();
        platform::installClock(nullptr);
    }
    void run(u32 ms) {
        for (u32 t = 0; t < ms; t += 5) {
            mSound->update();
            mClock.advanceMs(5);
            mSound->tick();
            if (++mSteps % 10 == 1) mSound->serviceStreamVoices();
        }
    }
    struct Heard {
        const cResource* bank;
        s32 number;
        f32 level;
    };
    std::vector<Heard> effects() {
        std::vector<Heard> out;
        for (u32 i = 0; i < mSound->getSeVoiceNum(); ++i) {
            const sSound::SeVoice* v = mSound->getSeVoice(i);
            if (v->isLive()) out.push_back({v->mRequest, v->mRequestNo, v->mDryLevel});
        }
        return out;
    }
    std::vector<Heard> music() {
        std::vector<Heard> out;
        for (u32 i = 0; i < mSound->getStreamVoiceNum(); ++i) {
            const sSound::StreamVoice* v = mSound->getStreamVoice(i);
            if (v->mState != sSound::Voice::STATE_FREE) out.push_back({v->mRequest, v->mRequestNo, v->mDryLevel});
        }
        return out;
    }
    const cResource* bank(u32 slot) const { return mGame->getBank(0, slot); }
    const cResource* stream(u32 slot) const { return mGame->getStream(slot); }

    platform::ManualClock mClock{1000000000ull};
    sResource mResources;
    std::vector<cResource*> mArchives;
    std::unique_ptr<sSound> mSound;
    std::unique_ptr<sQelSound> mGame;
    cQelSoundCenter* mCenter = nullptr;
    u32 mSteps = 0;
};

TEST_F(CenterSoundObject, BankSetsLoadTheirBanksAndMusicAndChooseTheVolumeScene) {
    EXPECT_EQ(cQelSoundCenter::getInstance(), mCenter);
    mCenter->playEventSe(1);  // no event set yet
    mCenter->playEventVoice(1);
    run(20);
    EXPECT_TRUE(effects().empty());

    mCenter->setBankSet(0);
    ASSERT_NE(bank(cQelSoundCenter::kSlotCommonSe), nullptr);
    ASSERT_NE(bank(cQelSoundCenter::kSlotCommonVoice), nullptr);
    ASSERT_NE(stream(cQelSoundCenter::kStreamCommon), nullptr);
    EXPECT_EQ(bank(cQelSoundCenter::kSlotEventSe), nullptr);
    const cResource* commonSe = bank(cQelSoundCenter::kSlotCommonSe);

    mCenter->setBankSet(4);  // jackpot chance
    EXPECT_EQ(mCenter->getScene(), 2);
    ASSERT_NE(bank(cQelSoundCenter::kSlotEventSe), nullptr);
    const cResource* jpVoice = bank(cQelSoundCenter::kSlotEventVoice);
    ASSERT_NE(jpVoice, nullptr);
    ASSERT_NE(stream(cQelSoundCenter::kStreamEvent), nullptr);
    EXPECT_EQ(bank(cQelSoundCenter::kSlotCommonSe), commonSe) << "the common banks stay";

    mCenter->setBankSet(5);  // the premium set has no voices: slot 5 keeps the jackpot's
    EXPECT_EQ(mCenter->getScene(), 0);
    EXPECT_EQ(bank(cQelSoundCenter::kSlotEventVoice), jpVoice);

    // The limits of the event forms and the common voices.
    struct Case {
        void (cQelSoundCenter::*play)(s32);
        s32 number;
        u32 slot;
        bool heard;
    } cases[] = {
        {&cQelSoundCenter::playJackpotSe, 78, cQelSoundCenter::kSlotEventSe, true},
        {&cQelSoundCenter::playJackpotSe, 79, cQelSoundCenter::kSlotEventSe, false},
        {&cQelSoundCenter::playUrgentSe, 18, cQelSoundCenter::kSlotEventSe, true},
        {&cQelSoundCenter::playUrgentSe, 19, cQelSoundCenter::kSlotEventSe, false},
        {&cQelSoundCenter::playJackpotVoice, 204, cQelSoundCenter::kSlotEventVoice, true},
        {&cQelSoundCenter::playJackpotVoice, 205, cQelSoundCenter::kSlotEventVoice, false},
        {&cQelSoundCenter::playVoice, 492, cQelSoundCenter::kSlotCommonVoice, true},
        {&cQelSoundCenter::playVoice, 493, cQelSoundCenter::kSlotCommonVoice, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        (mCenter->*c.play)(c.number);
        run(10);
        const std::vector<Heard> h = effects();
        EXPECT_EQ(h.size(), c.heard ? 1u : 0u);
        if (!h.empty()) {
            EXPECT_EQ(h[0].bank, bank(c.slot));
            EXPECT_EQ(h[0].number, c.number);
        }
        mSound->stopSeNow(nullptr, -1, -1, false);
        run(10);
    }

    // The same set again changes nothing but the scene.
    mCenter->setScene(1);
    const cResource* premiumSe = bank(cQelSoundCenter::kSlotEventSe);
    mCenter->setBankSet(5);
    EXPECT_EQ(bank(cQelSoundCenter::kSlotEventSe), premiumSe);
    EXPECT_EQ(mCenter->getScene(), 0);
}

TEST_F(CenterSoundObject, MusicKeepsItsVolumeAcrossScenesAndStopsWithTheBankSet) {
    mCenter->setBankSet(0);
    mCenter->setBgmVolume(0.4f);
    mCenter->setAdvertiseBgmVolume(0.8f);
    mCenter->playBgm(26);  // past the common music
    mCenter->playBgm(3);
    run(200);
    std::vector<Heard> m = music();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].bank, stream(cQelSoundCenter::kStreamCommon));
    EXPECT_EQ(m[0].number, 3);
    EXPECT_FLOAT_EQ(m[0].level, 0.4f);

    mCenter->setScene(1);  // the advertise scene: what plays keeps its volume
    run(20);
    EXPECT_FLOAT_EQ(music()[0].level, 0.4f);
    mCenter->setBgmVolume(0.1f);  // not the current scene: only stored
    run(20);
    EXPECT_FLOAT_EQ(music()[0].level, 0.4f);
    mCenter->setAdvertiseBgmVolume(0.7f);  // the current scene: applied at once
    run(20);
    EXPECT_FLOAT_EQ(music()[0].level, 0.7f);

    mCenter->setBankSet(1);  // a new set stops the common music at once
    EXPECT_FALSE(mCenter->isBgmPlaying());
    run(200);
    EXPECT_TRUE(music().empty());

    mCenter->playEventBgm(2);
    run(200);
    m = music();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].bank, stream(cQelSoundCenter::kStreamEvent));
    EXPECT_FLOAT_EQ(m[0].level, 0.1f) << "scene 0 again after the bank set, at its stored volume";
    mCenter->stopBgm(300);  // fading
    run(100);
    ASSERT_EQ(music().size(), 1u) << "still fading";
    run(400);
    EXPECT_TRUE(music().empty());
}

TEST_F(CenterSoundObject, TheTestModeSilencesAllButTheTestSoundsAndRestoresEachKind) {
    mCenter->setBankSet(0);
    mCenter->setSeVolume(0.3f);
    mCenter->setVoiceVolume(0.6f);
    mCenter->setBgmVolume(0.5f);
    mCenter->playSe(2);
    mCenter->playVoice(7);
    mCenter->playBgm(1);
    run(200);
    ASSERT_EQ(effects().size(), 2u);
    ASSERT_EQ(music().size(), 1u);

    mCenter->setTestMode(true);
    EXPECT_TRUE(mCenter->isMuted());
    mCenter->playSe(28);  // the test noise: full volume while muted
    mCenter->playSe(3);  // any other effect: silent
    run(20);
    for (const Heard& h : effects()) EXPECT_FLOAT_EQ(h.level, h.number == 28 ? 1.0f : 0.0f) << h.number;
    EXPECT_FLOAT_EQ(music()[0].level, 0.0f);

    mCenter->setTestMode(false);
    run(20);
    for (const Heard& h : effects()) {
        if (h.number == 7) {
            EXPECT_FLOAT_EQ(h.level, 0.6f);
        } else {
            EXPECT_FLOAT_EQ(h.level, 0.3f) << h.number;
        }
    }
    EXPECT_FLOAT_EQ(music()[0].level, 0.5f);
}

}  // namespace

namespace {

// The samples of a 32-bit float WAV file (interleaved), empty when it is
// not one.
std::vector<f32> readFloatWav(const std::string& path, u32* channels) {
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto le32 = [&](size_t at) {
        u32 v = 0;
        for (u32 i = 0; i < 4; ++i) v |= static_cast<u32>(static_cast<u8>(b[at + i])) << (8 * i);
        return v;
    };
    std::vector<f32> out;
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return out;
    for (size_t at = 12; at + 8 <= b.size();) {
        const u32 size = le32(at + 4);
        if (b.compare(at, 4, "fmt ") == 0 && size >= 4) *channels = static_cast<u8>(b[at + 10]);
        if (b.compare(at, 4, "data") == 0 && at + 8 + size <= b.size()) {
            out.resize(size / 4);
            std::memcpy(out.data(), b.data() + at + 8, out.size() * 4);
            return out;
        }
        at += 8 + size + (size & 1);
    }
    return out;
}

class CenterSoundHeard : public CenterSoundObject {
protected:
    platform::audio::NullSink* sink() {
        auto* layer = dynamic_cast<sSound::NativeSystemXAudio2*>(mSound->getNativeSystem());
        return layer && layer->getEngine() ? dynamic_cast<platform::audio::NullSink*>(layer->getEngine()->sink())
                                           : nullptr;
    }
    // Steps the sound system with the device rendering 5 ms a step.
    void play(u32 ms) {
        for (u32 t = 0; t < ms; t += 5) {
            run(5);
            sink()->render(240);
        }
    }
    // What the device played while `what` ran, through its WAV file: the
    // peak over both channels (the center's effects and voices sound on
    // the right, its music on both). The effects and voices of an earlier
    // look, which may outlast it, are stopped first and left to end.
    template <class F>
    f32 heard(F what, u32 ms) {
        mCenter->stopAllSe();
        mCenter->stopAllVoice();
        play(50);
        sink()->clearCapture();
        what();
        play(ms);
        const std::string path = mTree.path("center.wav");
        EXPECT_TRUE(sink()->writeWav(path.c_str()));
        u32 channels = 0;
        const std::vector<f32> s = readFloatWav(path, &channels);
        EXPECT_EQ(channels, 2u);
        f32 peak = 0.0f;
        for (f32 v : s) peak = std::fmax(peak, std::fabs(v));
        return peak;
    }

    testing_fs::TempTree mTree;
};

// The center's effects, voices and music at its nine volumes, as the null
// device renders them into its WAV file: each kind at full volume gives
// the reference, and in each volume scene a sound of each kind is heard at
// that scene's volume for its kind times the reference; the test tone is
// heard at full volume whatever the scene.
TEST_F(CenterSoundHeard, TheNineVolumesAreHeardInTheRenderedOutput) {
    ASSERT_NE(sink(), nullptr);
    mCenter->setBankSet(0);
    auto effect = [&] { mCenter->playSe(5); };
    auto voice = [&] { mCenter->playVoice(7); };
    auto bgm = [&] { mCenter->playBgm(1); };
    auto stopBgm = [&] {
        mCenter->stopBgm(0);
        play(200);
    };
    mCenter->setSeVolume(1.0f);
    mCenter->setVoiceVolume(1.0f);
    mCenter->setBgmVolume(1.0f);
    const f32 refSe = heard(effect, 200), refVoice = heard(voice, 200), refBgm = heard(bgm, 300);
    stopBgm();
    ASSERT_GT(refSe, 0.05f);
    ASSERT_GT(refVoice, 0.05f);
    ASSERT_GT(refBgm, 0.05f);

    const f32 volume[3][3] = {{0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f}, {0.8f, 0.1f, 0.9f}};  // effect, music, voice
    mCenter->setSeVolume(volume[0][0]);
    mCenter->setBgmVolume(volume[0][1]);
    mCenter->setVoiceVolume(volume[0][2]);
    mCenter->setAdvertiseSeVolume(volume[1][0]);
    mCenter->setAdvertiseBgmVolume(volume[1][1]);
    mCenter->setAdvertiseVoiceVolume(volume[1][2]);
    mCenter->setJackpotSeVolume(volume[2][0]);
    mCenter->setJackpotBgmVolume(volume[2][1]);
    mCenter->setJackpotVoiceVolume(volume[2][2]);
    for (s32 scene = 0; scene < 3; ++scene) {
        mCenter->setScene(scene);
        EXPECT_NEAR(heard(effect, 200), volume[scene][0] * refSe, 0.01f * refSe) << "scene " << scene;
        EXPECT_NEAR(heard(voice, 200), volume[scene][2] * refVoice, 0.01f * refVoice) << "scene " << scene;
        EXPECT_NEAR(heard(bgm, 300), volume[scene][1] * refBgm, 0.01f * refBgm) << "scene " << scene;
        stopBgm();
        EXPECT_NEAR(heard([&] { mCenter->playSe(29); }, 200), refSe, 0.01f * refSe) << "the test tone, scene " << scene;
    }
}

}  // namespace
