// The movie unit over clips written here: its status machine, the frames it
// takes and uploads on the manual clock, the end of a movie, looping,
// pausing, seeking and shutting down, and its sound.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/rMovie.h"
#include "engine/core/VxFile.h"
#include "engine/core/VxFileStream.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/sound/sSound.h"
#include "engine/sound/sSoundNativeSystemXAudio2.h"
#include "engine/sound/sSoundVoice.h"
#include "engine/sound/uMovie.h"
#include "platform/audio/Engine.h"
#include "platform/audio/Faults.h"
#include "platform/audio/NullSink.h"
#include "platform/media/MovieWriter.h"
#include "platform/time/Clock.h"
#include "testing/AvClipWriter.h"
#include "testing/Eventually.h"
#include "testing/TempTree.h"

namespace movie_unit_test {

namespace {

using testing_wait::eventually;

constexpr int kW = 16, kH = 8, kFrames = 4;

// A clip of kFrames frames at 30 per second; frame f is grey level 40 + 50 f.
std::string writeClip(const std::string& folder) {
    const std::string path = folder + "/clip.wmv";
    platform::media::MovieSettings s;
    s.container = platform::media::Container::WindowsMedia;
    s.codec = platform::media::VideoCodec::RawYuv420;
    s.width = kW;
    s.height = kH;
    // Times are counted in units of 1/10,000,000 second, so frame f is stamped f * 10000000 / 30:
    // 0, 333333, 666666 and 1000000.
    s.timeNum = 1;
    s.timeDen = 10000000;
    platform::media::MovieWriter writer;
    EXPECT_TRUE(writer.open(path.c_str(), s));
    for (int f = 0; f < kFrames; ++f) {
        // Three equal bytes per pixel make a grey: 40, 90, 140 and 190 for the four frames. The
        // levels are far enough apart for a test to recognise a frame by one pixel.
        std::vector<uint8_t> rows(kW * 3 * kH, static_cast<uint8_t>(40 + 50 * f));
        EXPECT_TRUE(writer.writeFrame(rows.data(), kW * 3, true, f * 10000000LL / 30));
    }
    EXPECT_TRUE(writer.close());
    return path;
}

class MovieUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock replaces the process clock before anything is loaded, so movie time
        // passes just when a test advances it.
        platform::installClock(&mClock);
        mClock.setMs(1000);
        mPath = writeClip(mTree.root());
    }
    void TearDown() override {
        // The order matters: the unit goes first because it may still be using the movie and the
        // clock, then the test's reference to the movie, then the clock. mpMovie is null if the
        // test never set one.
        mUnit.reset();
        if (mpMovie) mpMovie->release();
        platform::installClock(nullptr);
    }
    rMovie* memoryMovie(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
        auto* m = new rMovieOnMemory();
        // This is the test's own reference, given back by release(). The byte vector and the
        // stream end with this function, so the movie has to hold its own copy.
        m->mRefCount = 1;
        EXPECT_TRUE(m->load(&stream));
        return m;
    }
    rMovie* diskMovie(const std::string& path) {
        auto* m = new rMovieOnDisk();
        m->mRefCount = 1;
        // The file is closed when this function returns. The movie keeps the path, so the clip
        // itself must stay on disk for as long as the unit plays it.
        VxFile file;
        EXPECT_TRUE(file.tryOpen(path.c_str(), VxFile::MODE_READ));
        VxFileStream stream(&file);
        EXPECT_TRUE(m->load(&stream));
        return m;
    }
    // Moves until the status is reached (the player thread works meanwhile).
    bool moveUntil(u32 status, u32 stepMs = 0) {
        // How many attempts are needed depends on the player thread. With the default step of 0
        // the clock stands still meanwhile, so waiting for a status does not use up movie time.
        // The result is false if the status never comes.
        return eventually([&] {
            mClock.advanceMs(stepMs);
            mUnit->move();
            return mUnit->mStatus == status;
        });
    }
    void load(rMovie* movie) {
        mpMovie = movie;
        mUnit->setMovie(movie);
        // setMovie() just records the request. READY follows once the player thread has opened the
        // movie and a later move() has picked that up.
        EXPECT_EQ(mUnit->mStatus, uMovie::STATUS_LOAD_REQUESTED);
        ASSERT_TRUE(moveUntil(uMovie::STATUS_READY));
    }

    platform::ManualClock mClock;
    testing_fs::TempTree mTree;
    std::string mPath;
    rMovie* mpMovie = nullptr;
    std::unique_ptr<uMovie> mUnit = std::make_unique<uMovie>();
};

}  // namespace

// Whether a thread of this process carries the name (the system keeps its
// first 15 bytes).
bool hasThreadNamed(const std::string& name) {
    // "uMovie::PlayerThread" is cut to "uMovie::PlayerT", which is how the system reports it.
    // Comparing the full name would never match.
    const std::string wanted = name.substr(0, 15);
    // With an error code, a folder that cannot be opened gives an empty range instead of an
    // exception, and the answer is then false.
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        // A thread may end between being listed and being read. Its file then gives no line and is
        // skipped.
        if (std::getline(comm, line) && line == wanted) return true;
    }
    return false;
}

TEST_F(MovieUnitTest, BothFormsPlayEveryFrameToTheEndAndStop) {
    for (bool memory : {true, false}) {
        SCOPED_TRACE(memory ? "memory" : "disk");
        // The assignment destroys the previous unit before the next line releases the movie that
        // unit was using.
        mUnit = std::make_unique<uMovie>();
        if (mpMovie) mpMovie->release();
        load(memory ? memoryMovie(mPath) : diskMovie(mPath));
        EXPECT_EQ(mUnit->mVideoWidth, static_cast<u32>(kW));
        EXPECT_EQ(mUnit->mVideoHeight, static_cast<u32>(kH));
        EXPECT_NEAR(mUnit->mVideoFrameRate, 30.0f, 1.0f);
        EXPECT_EQ(mUnit->mDrawMode, 1u);
        EXPECT_TRUE(movie_unit_test::hasThreadNamed("uMovie::PlayerThread"));

        mUnit->mPresentationMode = 1;  // every frame at the next update
        mUnit->play();
        EXPECT_EQ(mUnit->mStatus, uMovie::STATUS_PLAYING);
        EXPECT_EQ(mUnit->mDrawFrame, 0u);
        std::vector<int> shown;
        ASSERT_TRUE(eventually([&] {
            // 40 ms is longer than the 33 ms between frames, so the next frame is due at each
            // step.
            mClock.advanceMs(40);
            // An upload sends the frame staged before the move.
            const u32 before = mUnit->mDrawFrame;
            // Has to be read before move(), which uploads the staged frame and may then stage the
            // next one. Read afterwards, the level would belong to the following frame. -1 stands
            // for nothing staged.
            const int staged = mUnit->getStagedY() ? mUnit->getStagedY()[0] : -1;
            mUnit->move();
            if (mUnit->mDrawFrame != before) shown.push_back(staged);
            return mUnit->mStatus == uMovie::STATUS_STOPPED;
        }));
        EXPECT_EQ(mUnit->mDrawFrame, static_cast<u32>(kFrames)) << "kept until the next Play";
        ASSERT_EQ(shown.size(), static_cast<size_t>(kFrames));
        // Neighbouring greys are 50 apart. Asking for more than 30 leaves room for the conversion
        // to luma and still catches a repeated or swapped frame.
        for (size_t i = 1; i < shown.size(); ++i) EXPECT_GT(shown[i], shown[i - 1] + 30) << "frames in order";
        EXPECT_TRUE(mUnit->isFrameReady());
        mUnit->play();
        // Playing again after the end restarts the count without a new load.
        EXPECT_EQ(mUnit->mDrawFrame, 0u);
    }
}

TEST_F(MovieUnitTest, FramesAreHeldUntilTheirTime) {
    load(memoryMovie(mPath));
    mUnit->play();
    mUnit->move();  // takes frame 0 (due at once)
    mClock.advanceMs(1);
    mUnit->move();  // uploads frame 0, takes frame 1 (due 33 ms on)
    EXPECT_EQ(mUnit->mDrawFrame, 1u);
    mClock.advanceMs(10);
    mUnit->move();
    EXPECT_EQ(mUnit->mDrawFrame, 1u) << "frame 1 is not due yet";
    // The clock is now 1 + 10 + 30 = 41 ms past the start, beyond the 33 ms at which frame 1 is
    // due.
    mClock.advanceMs(30);
    mUnit->move();
    EXPECT_EQ(mUnit->mDrawFrame, 2u);
    EXPECT_FALSE(mUnit->mDelayVideo);
}

TEST_F(MovieUnitTest, SettingAMovieWhilePlayingIsIgnored) {
    load(memoryMovie(mPath));
    mUnit->play();
    rMovie* other = memoryMovie(mPath);
    mUnit->setMovie(other);
    EXPECT_EQ(mUnit->mStatus, uMovie::STATUS_PLAYING);
    EXPECT_EQ(mUnit->getMovie(), mpMovie);
    // The unit refused this movie and took no hold of it, so the test's reference is the last one.
    // The movie being played is still released by TearDown.
    other->release();
}

TEST_F(MovieUnitTest, WhatIsNoMovieGoesBackToIdle) {
    const std::string path = mTree.root() + "/noise.wmv";
    std::ofstream(path) << "this is no movie";
    // Loading the resource succeeds because the disk form does not look at the content. The
    // failure appears when the player opens the file, and the load() helper cannot be used because
    // it waits for READY.
    mpMovie = diskMovie(path);
    mUnit->setMovie(mpMovie);
    ASSERT_TRUE(moveUntil(uMovie::STATUS_IDLE));
    // The unit has let go of the movie, while mpMovie keeps the test's own reference for TearDown.
    EXPECT_EQ(mUnit->getMovie(), nullptr);
    EXPECT_EQ(mUnit->getPlayerStatus(), 0u);
}

TEST_F(MovieUnitTest, PauseResumeSeekAndShutDown) {
    load(memoryMovie(mPath));
    mUnit->play();
    mUnit->move();
    mUnit->pause();
    // pause() starts a transition, and PAUSED is reached in a later move() after the player has
    // answered. Going back to playing needs no such wait: play() switches at once.
    EXPECT_EQ(mUnit->mStatus, uMovie::STATUS_PAUSING);
    ASSERT_TRUE(moveUntil(uMovie::STATUS_PAUSED));
    EXPECT_EQ(mUnit->getPlayerStatus(), static_cast<u32>(uMovie::PLAYER_PAUSED));
    mUnit->play();
    EXPECT_EQ(mUnit->mStatus, uMovie::STATUS_PLAYING);

    // seek() takes its target from this field, so it has to be set before the call.
    mUnit->mSeekTime = 0.05f;
    mUnit->seek();
    EXPECT_EQ(mUnit->mStatus, uMovie::STATUS_SEEKING);
    ASSERT_TRUE(moveUntil(uMovie::STATUS_SEEKED));
    mUnit->shutDown();
    EXPECT_EQ(mUnit->mStatus, uMovie::STATUS_SHUTTING_DOWN);
    ASSERT_TRUE(moveUntil(uMovie::STATUS_IDLE));
    // The idle value is 0xFFFFFFFF rather than 0, because 0 is what play() sets before the first
    // upload.
    EXPECT_EQ(mUnit->mDrawFrame, 0xFFFFFFFFu);
    EXPECT_EQ(mUnit->mVideoWidth, 0u);
}

TEST_F(MovieUnitTest, ALoopingMovieNeverEnds) {
    // Set before loading, so the player thread works with looping from the start.
    mUnit->mLoop = true;
    load(memoryMovie(mPath));
    mUnit->mPresentationMode = 1;
    mUnit->play();
    ASSERT_TRUE(eventually([&] {
        mClock.advanceMs(40);
        mUnit->move();
        EXPECT_EQ(mUnit->mStatus, uMovie::STATUS_PLAYING);
        // Twelve uploads from a clip of four frames are three full passes. The count runs on
        // across the passes instead of starting again at each one.
        return mUnit->mDrawFrame >= 3 * kFrames;
    }));
}

// The movie's sound goes to the sound system's movie stream (its PCM input
// voice): read ahead into the voice's ring before the start, started once
// the movie's clock passes the first sound, stopped (and opened again) by a
// pause and stopped at the end. Sound of another rate is not selected.
TEST_F(MovieUnitTest, SoundGoesToTheMovieStreamOnTheMoviesClock) {
    platform::audio::Faults faults;
    faults.deviceChannels = 2;
    // The faults shape the device that the sound system opens, so they are set before it is
    // constructed.
    platform::audio::setFaults(faults);
    auto sound = std::make_unique<sSound>(nullptr, nullptr, nullptr, sSound::THREADS_MANUAL);
    sSound::PcmInputVoice& voice = *sound->getPcmInputVoice();
    // State and write position are read under the voice's lock because the player thread can be
    // writing sound at the same time. Both are returned as copies.
    auto ring = [&] {
        platform::ScopedLock hold(voice.mLock);
        return std::make_pair(voice.mState, voice.mWrite);
    };
    // The null device plays only what the test renders.
    auto* layer = dynamic_cast<sSound::NativeSystemXAudio2*>(sound->getNativeSystem());
    ASSERT_NE(layer, nullptr);
    auto* sink = dynamic_cast<platform::audio::NullSink*>(layer->getEngine()->sink());
    ASSERT_NE(sink, nullptr);

    // The same steps run for a rate that is accepted and one that is not. At 44100 the movie still
    // plays to its end, but reports no sound format and leaves the voice untouched.
    for (const int rate : {48000, 44100}) {
        SCOPED_TRACE(rate);
        mUnit = std::make_unique<uMovie>();
        if (mpMovie) mpMovie->release();
        testing_media::ClipDesc d;
        d.frames = 30;
        d.sampleRate = rate;
        const std::string path = mTree.root() + "/sound" + std::to_string(rate) + ".avi";
        ASSERT_TRUE(testing_media::writeClipWithSound(path, d));
        load(diskMovie(path));
        const bool heard = rate == 48000;
        EXPECT_EQ(mUnit->mAudioChannels, heard ? 2u : 0u);
        EXPECT_EQ(mUnit->mAudioSampleRate, heard ? 48000u : 0u);
        EXPECT_EQ(mUnit->mAudioBitsPerSample, heard ? 16u : 0u);
        EXPECT_EQ(ring().first, sSound::PcmInputVoice::STATE_IDLE);
        EXPECT_EQ(ring().second > 0, heard) << "read ahead into the ring";
        mUnit->setVolume(64);
        if (heard) {
            // Volume runs from 0 to 127, so 64 becomes about 0.504 on the voice.
            EXPECT_NEAR(voice.mVolume, 64.0f / 127.0f, 1e-6f);
        }

        mUnit->play();
        mUnit->move();  // the clock starts at the first sound: not past it yet
        EXPECT_EQ(ring().first, sSound::PcmInputVoice::STATE_IDLE);
        mClock.advanceMs(5);
        mUnit->move();
        EXPECT_EQ(ring().first, heard ? sSound::PcmInputVoice::STATE_PLAYING : sSound::PcmInputVoice::STATE_IDLE);
        EXPECT_FALSE(mUnit->getDelaySound()) << "its buffers are queued";

        mUnit->pause();
        // The voice stops at once in pause(), before the unit itself has reached PAUSED.
        EXPECT_EQ(ring().first, sSound::PcmInputVoice::STATE_IDLE);
        ASSERT_TRUE(moveUntil(uMovie::STATUS_PAUSED));
        mUnit->play();
        mUnit->mPresentationMode = 1;
        ASSERT_TRUE(eventually([&] {
            mClock.advanceMs(40);
            // 48 samples per millisecond times 40 ms is 1920, the same span as the clock step.
            // Sound is used up as fast as the movie runs, which keeps making room in the ring for
            // what is read next.
            sink->render(48 * 40);
            mUnit->move();
            return mUnit->mStatus == uMovie::STATUS_STOPPED;
        }));
        EXPECT_EQ(ring().first, sSound::PcmInputVoice::STATE_IDLE) << "stopped at the end";
        // The unit goes before the sound system whose voice it feeds. Destroying it must leave the
        // voice idle.
        mUnit.reset();
        EXPECT_EQ(ring().first, sSound::PcmInputVoice::STATE_IDLE);
    }
    // The sound system is closed while the faults still apply. They are process-wide, so they are
    // cleared last for the tests that follow.
    sound.reset();
    platform::audio::clearFaults();
}

// Without a sound device nothing is ever queued: the movie's sound never
// starts, and its pictures must not wait for room the sound cannot give.
TEST_F(MovieUnitTest, WithoutASoundDeviceThePicturesPlayToTheEnd) {
    platform::audio::Faults faults;
    faults.noDevice = true;
    platform::audio::setFaults(faults);
    auto sound = std::make_unique<sSound>(nullptr, nullptr, nullptr, sSound::THREADS_MANUAL);
    testing_media::ClipDesc d;
    d.frames = 60;
    const std::string path = mTree.root() + "/silent.avi";
    ASSERT_TRUE(testing_media::writeClipWithSound(path, d));
    load(diskMovie(path));
    // The sound track is selected even with no device. This is the difficult case: sound is read
    // for a voice that never plays and so never frees any room.
    EXPECT_EQ(mUnit->mAudioChannels, 2u);
    mUnit->mPresentationMode = 1;
    mUnit->play();
    ASSERT_TRUE(eventually([&] {
        mClock.advanceMs(40);
        mUnit->move();
        return mUnit->mStatus == uMovie::STATUS_STOPPED;
    }));
    // All 60 pictures were uploaded, so reaching STOPPED did not come from giving up early.
    EXPECT_EQ(mUnit->mDrawFrame, 60u);
    mUnit.reset();
    sound.reset();
    platform::audio::clearFaults();
}

}  // namespace movie_unit_test
