// The center's game sound system: one set of six bank slots for the whole
// cabinet, every play routed to 96, and a start still waiting in the sound
// system's queue counted as playing.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/sound/sSound.h"
#include "engine/sound/sSoundNativeSystem.h"
#include "engine/sound/sSoundVoice.h"
#include "game/common/sQelSound.h"
#include "platform/audio/Faults.h"
#include "platform/time/Clock.h"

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
