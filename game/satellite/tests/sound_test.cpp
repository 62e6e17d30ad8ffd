// The game's sound requests, played from the built sound archives into the
// engine's sound system on the null audio sink, stepped by hand on the
// manual clock: what reaches the voices is the seat's bank, routing and
// volume.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/sound/sSound.h"
#include "engine/sound/sSoundNativeSystem.h"
#include "engine/sound/sSoundVoice.h"
#include "game/common/sQelSound.h"
#include "game/satellite/sound/cQelSoundGames.h"
#include "game/satellite/sound/cQelSoundSatellite.h"
#include "platform/audio/Faults.h"
#include "platform/time/Clock.h"

namespace {

// Sends sound requests through the seat's sound object and reads the engine's voices to see what
// came of them. The GameSound fixture builds the clock, engine sound, game sound and seat sound in
// that order and loads archives that stay held until TearDown. A test makes a request, then calls
// heard() to step the engine, copy the live voices and silence them, or step() and live() when
// voices must go on sounding. Volumes and slot usage are read through static calls, so that state
// belongs to the class and not to one object.
constexpr const char* kCommonSe = "sound\\se_satellite\\common_st\\common_st";

class GameSound : public ::testing::Test {
protected:
    void SetUp() override {
        platform::installClock(&mClock);
        platform::audio::clearFaults();
        mResources.setRootDirectory(std::filesystem::path(QEL_SOUND_NATIVE).parent_path().c_str());
        mSound = std::make_unique<sSound>(nullptr, nullptr, nullptr, sSound::THREADS_MANUAL);
        mSound->getNativeSystem()->initialize();
        mGame = std::make_unique<sQelSound>(false);
        mSeat = new cQelSoundSatellite();
        mSeat->reset();
        // From here on the fixture uses mSeat as a plain pointer and does not delete it; TearDown
        // only resets mGame.
        mGame->adoptSeatSound(mSeat);
        load("arch\\st\\sound_cmn");
    }
    // The game sound goes while the archives and the engine it uses still exist, and the clock is
    // removed last because it was installed before all of them.
    void TearDown() override {
        mGame.reset();
        for (cResource* a : mArchives) mResources.releaseResource(a);
        mSound.reset();
        platform::audio::clearFaults();
        platform::installClock(nullptr);
    }
    // The resource is kept in mArchives so that TearDown can release it. A failed ASSERT returns
    // only from load(), so the calling test is marked as failed but carries on.
    void load(const char* archive) {
        cResource* a = mResources.getResource(&rArchive::DTI, archive, sResource::REQ_LOAD_NOW);
        ASSERT_NE(a, nullptr);
        mArchives.push_back(a);
    }
    // One frame and one 5 ms tick.
    void step() {
        mSound->update();
        mClock.advanceMs(5);
        mSound->tick();
    }
    struct Heard {
        s32 number;
        intptr_t owner;
        s32 pan;
        f32 volume;
        const cResource* bank;
    };
    std::vector<Heard> live() {
        std::vector<Heard> out;
        for (u32 i = 0; i < mSound->getSeVoiceNum(); ++i) {
            const sSound::SeVoice* v = mSound->getSeVoice(i);
            if (v->isLive()) out.push_back({v->mRequestNo, v->mObject, v->mPan, v->mDryLevel, v->mRequest});
        }
        return out;
    }
    // The requests a step sets sounding, then every voice stopped again.
    std::vector<Heard> heard() {
        step();
        std::vector<Heard> out = live();
        // The voices were copied before this stop, and the step after it lets the stop take
        // effect, so the next heard() reports only its own request.
        mSound->stopSeNow(nullptr, -1, -1, false);
        step();
        return out;
    }

    platform::ManualClock mClock{1000000000ull};
    sResource mResources;
    std::unique_ptr<sSound> mSound;
    std::unique_ptr<sQelSound> mGame;
    cQelSoundSatellite* mSeat = nullptr;
    std::vector<cResource*> mArchives;
};

TEST_F(GameSound, EffectsReachTheEngineWithTheSeatsRoutingAndGroupVolume) {
    mSeat->requestSatelliteSe(0, 5);  // a medal before the common bank: silent
    EXPECT_TRUE(heard().empty());

    mSeat->loadCommonSe(0);
    mSeat->loadCommonSe(1);
    mSeat->setBootVolumes(1);
    mSeat->setGroupVolume(0, 3, 0.5f);
    struct Case {
        u32 station;
        s32 number;
        f32 volume;  // 0: nothing heard
        s32 pan;
    };
    // Station 2 gets the volume and pan of seat 0, yet the voice's owner stays 2. Station 1 also
    // plays number 5 but keeps 0.6, because the 0.5 was set for seat 0 alone.
    const Case cases[] = {
        {0, 5, 0.5f, 32},  // medal: group 3
        {2, 24, 0.5f, 32},  // coin, station 2 is seat 0
        {1, 5, 0.6f, 96},  // seat 1 at its boot volume
        {0, 16, 0.4f, 32},  // the alarm: group 4 at the reset volume
        {0, 120, 0.4f, 32},  // the last number
        {0, 121, 0.0f, 0},  // past it: ignored
        {0, -1, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        mSeat->requestSatelliteSe(c.station, c.number);
        const std::vector<Heard> h = heard();
        if (c.volume == 0.0f) {
            EXPECT_TRUE(h.empty());
            continue;
        }
        ASSERT_EQ(h.size(), 1u);
        EXPECT_EQ(h[0].number, c.number);
        EXPECT_EQ(h[0].owner, static_cast<intptr_t>(c.station));
        EXPECT_EQ(h[0].pan, c.pan);
        EXPECT_FLOAT_EQ(h[0].volume, c.volume);
        EXPECT_EQ(h[0].bank, mGame->getBank(c.station, 0));
    }
}

TEST_F(GameSound, TheSpeakerCheckPlaysFullWithEveryVolumeAtZero) {
    mSeat->loadCommonSe(0);
    for (u32 g = 0; g <= 2; ++g)
        for (u32 w = 0; w < 3; ++w) mSeat->setVolume(0, g, w, 0.0f);
    mSeat->setGroupVolume(0, 3, 0.0f);
    mSeat->setGroupVolume(0, 4, 0.0f);
    // These two numbers must come out at 1.0 although all groups of the seat were just set to 0.
    for (s32 n : {75, 76}) {
        mSeat->requestSatelliteSe(0, n);
        const std::vector<Heard> h = heard();
        ASSERT_EQ(h.size(), 1u);
        EXPECT_FLOAT_EQ(h[0].volume, 1.0f);
    }
    mSeat->requestSatelliteSe(0, 7);  // group 0 at 0 is silent, but still a request
    const std::vector<Heard> h = heard();
    ASSERT_EQ(h.size(), 1u);
    EXPECT_FLOAT_EQ(h[0].volume, 0.0f);
    // The test page plays at its own volume without the usage check.
    mSeat->playTestSe(0, 3, 0.7f);
    const std::vector<Heard> t = heard();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_FLOAT_EQ(t[0].volume, 0.7f);
}

TEST_F(GameSound, TheStationVolumeLevelsLandInTheirGroupsAndValues) {
    const u8 levels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Station 3 lands in seat 1, and each level becomes tenths: the third level, 3, is read back
    // as 0.3 from group 2. The levels fill group 2 before group 1. The last row is reached by no
    // level and keeps 0.4.
    mSeat->applyVolumeLevels(3, levels);
    struct Case {
        u32 group, which;
        f32 value;
    };
    const Case cases[] = {{0, 0, 0.1f}, {0, 2, 0.2f}, {2, 0, 0.3f}, {2, 2, 0.4f}, {1, 0, 0.5f},
                          {1, 2, 0.6f}, {3, 1, 0.7f}, {4, 2, 0.8f}, {0, 1, 0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group * 10 + c.which);
        EXPECT_FLOAT_EQ(cQelSoundSatelliteBase::getVolume(1, c.group, c.which), c.value);
    }
    EXPECT_FLOAT_EQ(cQelSoundSatelliteBase::getVolume(0, 0, 0), 0.4f);  // the other seat keeps its own
}

TEST_F(GameSound, StoppingASeatLeavesTheOtherSeatPlaying) {
    mSeat->loadGameKind(0, 0);
    mSeat->loadGameKind(1, 0);
    EXPECT_TRUE(mSeat->isCommonLoaded(0));
    mSeat->requestSatelliteSe(0, 2);
    mSeat->requestSatelliteVoice(0, 1);
    mSeat->requestSatelliteSe(1, 2);
    // step() and live() are used instead of heard(), which would stop all the voices and leave
    // nothing for stopSeatSounds to prove.
    step();
    ASSERT_EQ(live().size(), 3u);
    EXPECT_FALSE(mSeat->isCommonVoiceFinished(0, 1));
    mSeat->stopSeatSounds(0);
    step();
    const std::vector<Heard> h = live();
    // Without this check the loop below would also pass if both seats had been silenced.
    ASSERT_FALSE(h.empty());
    for (const Heard& x : h) EXPECT_EQ(x.owner, 1);
    EXPECT_TRUE(mSeat->isCommonVoiceFinished(0, 1));
}

TEST_F(GameSound, AFourthMinigameOfASeatFindsNoSlotUntilOneIsDeleted) {
    // The archives come first, since loading a bank that is not resident ends the program.
    for (const char* a : {"arch\\st\\sound_minigame1", "arch\\st\\sound_minigame2", "arch\\st\\sound_minigame3",
                          "arch\\st\\sound_minigame4"})
        load(a);
    auto games = std::vector<std::unique_ptr<cQelSoundMinigame>>();
    for (s32 m = 0; m < 4; ++m) {
        games.push_back(std::make_unique<cQelSoundMinigame>());
        games.back()->init(0, m, 3);
    }
    EXPECT_EQ(games[0]->getSlot(), 6);
    EXPECT_EQ(games[1]->getSlot(), 7);
    EXPECT_EQ(games[2]->getSlot(), 8);
    EXPECT_EQ(games[3]->getSlot(), cQelSoundSatelliteBase::kNoSlot);
    // Without a slot the game has no bank to play from, so the request must stay silent.
    games[3]->play(401, true);
    EXPECT_TRUE(heard().empty());
    games[0]->play(110, true);  // number 10 of its own bank, group 0
    std::vector<Heard> h = heard();
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].number, 10);
    EXPECT_EQ(h[0].bank, mGame->getBank(0, 6));
    games[0]->play(157, true);  // past its range
    EXPECT_TRUE(heard().empty());

    // Deleting the second game frees slot 7, the only one of the three that is free, so the new
    // game must get exactly that slot.
    games[1].reset();
    EXPECT_EQ(cQelSoundSatelliteBase::getUsage(0, 7), 0u);
    auto next = std::make_unique<cQelSoundMinigame>();
    next->init(0, 3, 3);
    EXPECT_EQ(next->getSlot(), 7);
    // The hundreds belong to the game: 425 for game 3 is number 25 of its bank, as 110 was number
    // 10 for game 0.
    next->play(425, false);  // group 1
    h = heard();
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].number, 25);
    EXPECT_FLOAT_EQ(h[0].volume, cQelSoundSatelliteBase::getVolume(0, 1, 0));
}

TEST_F(GameSound, TheDiceGamesBankPlaysFromTheGameSlot) {
    load("arch\\st\\sound_dice");
    cQelSoundDicegame dice(0);
    dice.init(0);
    EXPECT_EQ(dice.getSlot(), 3);
    // The bank number is what is added to 0x3000; 89 is the last one that plays and 90 is ignored.
    dice.play(0x3000 + 89);
    std::vector<Heard> h = heard();
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].number, 89);
    dice.play(0x3000 + 90);
    EXPECT_TRUE(heard().empty());
}

TEST_F(GameSound, ABankThatIsNotResidentEndsTheProgram) {
    // The death check runs the call in a child process, so this test goes on with its own state
    // unchanged. The text must match the error output, which therefore has to name the bank.
    EXPECT_DEATH(mGame->loadBank(0, 3, "sound\\se_satellite\\boss_battle_st\\boss_battle_st"), "boss_battle_st");
    mGame->loadBank(0, 0, kCommonSe);
    EXPECT_NE(mGame->getBank(0, 0), nullptr);
    // A null path empties the slot instead of ending the program.
    mGame->loadBank(0, 0, nullptr);
    EXPECT_EQ(mGame->getBank(0, 0), nullptr);
}

}  // namespace
