// Index (its sections, in order):
//   The byte source over a file or a memory block
//   The player
//   The unit
//   Player creation and release
//   Events
//   The status machine
//   Drawing

#include "engine/sound/uMovie.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/app/rMovie.h"
#include "engine/core/VxFile.h"
#include "engine/core/VxFileStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/texture/rTexture.h"
#include "engine/sound/sSound.h"
#include "engine/sound/sSoundNativeSystemXAudio2.h"
#include "platform/media/MovieReader.h"
#include "platform/sys/Thread.h"
#include "platform/time/Clock.h"

// Plays a movie into a render target: a worker thread decodes pictures and sound, and the unit,
// called once per frame, shows each picture when it is due. MovieStream feeds the platform reader
// from a file or a memory block, and Player queues decoded planes in a ring while handing sound to
// sSound. The unit's move() follows the player's state, takes due pictures into staging memory and
// uploads them to plane textures, which draw() turns into colour. Both threads share the player's
// state, ring counts and slot times under mLock. A movie is first set, then opened by move(), and
// can be played once the status is ready.
VX_DTI_DEFINE(uMovie, cUnit, 0);

namespace {
// Being the largest u32, it also serves as "no sound time yet": no elapsed time can exceed it.
constexpr u32 kNoStream = 0xFFFFFFFFu;
constexpr u32 kPlaneFormat = 0x12;  // one byte per texel
constexpr s32 kCpuWritable = 1;
// The screen technique's movie pass: Y, Cb and Cr planes to colour.
constexpr u32 kScreenTechnique = 2694;
constexpr u32 kMoviePass = 25;
constexpr u32 kScreenFormat = 0xABEE5001u;
constexpr u32 kTriangleStrip = 4;
// Indexed by plane in the order Y, Cb, Cr, the same order as the second index of mpTextures.
constexpr u32 kPlaneSlot[3] = {935, 936, 937};
constexpr f32 kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
// Times are 32-bit millisecond counts, so code subtracts them unsigned and survives a wrap: from
// 0xFFFFFFF0 to 0x10 the difference is still 0x20, or 32 ms.
u32 now() { return platform::milliseconds(); }
}  // namespace

// ---- The byte source over a file or a memory block ----

class uMovie::MovieStream : public platform::media::ByteSource {
public:
    // Over the memory form's block.
    MovieStream(const u8* data, u32 size) : mpData(data), mSize(size) {}
    // For the file form; openFile() must succeed before the stream has anything to read.
    MovieStream() = default;

    // Opens the file (mode 17: a file that cannot be opened ends the
    // program); false when the path is refused.
    bool openFile(const char* path) {
        // checkPath fills this buffer with the path that is really opened, and a refusal leaves
        // the stream's earlier source untouched.
        char checked[VxFile::kPathLength];
        if (!path || !VxFile::checkPath(checked, path)) return false;
        mFile.close();
        mpData = nullptr;
        mPosition = 0;
        mFile.open(checked, VxFile::MODE_READ);
        mFileStream.attach(&mFile);
        mSize = mFile.getSize();
        return true;
    }

    // Returns the number of bytes given, which may be less than asked. In the memory form, size
    // 100, position 90 and count 32 give 10 bytes, and the next call gives 0.
    int read(uint8_t* buffer, int count) override {
        if (count <= 0) return 0;
        // The file's mode decides which form is in use, here and in seek() and tell(); mpData
        // matters only while no file is open.
        if (mFile.getMode() != VxFile::MODE_CLOSED)
            return static_cast<int>(mFileStream.read(buffer, static_cast<u32>(count)));
        if (!mpData || mPosition >= mSize) return 0;
        const u32 n = std::min(static_cast<u32>(count), mSize - mPosition);
        std::memcpy(buffer, mpData + mPosition, n);
        mPosition += n;
        return static_cast<int>(n);
    }
    // The offset counts from the start, and an offset equal to the size is accepted: it is the
    // end, where a memory read gives 0 bytes. A refused offset leaves the position as it was.
    bool seek(int64_t offset) override {
        if (offset < 0 || offset > static_cast<int64_t>(mSize)) return false;
        if (mFile.getMode() != VxFile::MODE_CLOSED) {
            mFileStream.seek(offset, VxStream::ORIGIN_BEGIN);
            return true;
        }
        mPosition = static_cast<u32>(offset);
        return true;
    }
    int64_t size() override { return mSize; }
    int64_t tell() override {
        return mFile.getMode() != VxFile::MODE_CLOSED ? static_cast<int64_t>(mFileStream.tell()) : mPosition;
    }

private:
    VxFile mFile;
    // Declared after mFile so that it is destroyed first, while the file it is attached to still
    // exists.
    VxFileStream mFileStream;
    // Not owned. The block belongs to the rMovie, so the player must keep its reference to the
    // movie for as long as this stream lives.
    const u8* mpData = nullptr;
    u32 mSize = 0;
    u32 mPosition = 0;
};

// ---- The player thread ----

// The decoding thread: created suspended with a small stack, raised above
// normal priority (when the system allows it), then let run.
class uMovie::PlayerThread {
public:
    static constexpr u32 kStackSize = 0x4000;

    bool start(Player* player) {
        // The last argument creates the thread suspended, so the priority is in place before the
        // first instruction of entry() runs. On failure there is no thread, and the caller has to
        // mark the player closed itself.
        if (!mThread.create(&PlayerThread::entry, player, kStackSize, "uMovie::PlayerThread", true)) return false;
        mThread.setPriority(platform::kPriorityAboveNormal);
        mThread.resume();
        return true;
    }
    void join() { mThread.join(); }

private:
    static void entry(void* player);
    platform::Thread mThread;
};

// ---- The player ----

class uMovie::Player {
public:
    bool mLoop = false;
    bool mAudioEnable = false;
    // Holds one reference, taken in createPlayer() and given back in close().
    rMovie* mpMovie = nullptr;
    // Runs from 0 to 127 and is divided by 127 for the sound system, so 127 is a gain of 1.0 and
    // 64 about 0.5.
    u32 mVolume = 127;
    u32 mWidth = 0, mHeight = 0;
    f32 mFrameRate = 0.0f;
    u32 mChannels = 0, mSampleRate = 0, mBitsPerSample = 0;
    f32 mDuration = 0.0f;
    u32 mState = PLAYER_OPENING;
    // Guards what both threads touch: the state, the ring counts, the slot times and the clock
    // fields. Decoding itself runs outside it, so that the frame thread does not wait for a
    // picture to be decoded.
    std::recursive_mutex mLock;
    // The clock value at which movie time 0 falls. Elapsed movie time is now() - mStartTime, so
    // pausing and seeking are done by shifting this value.
    u32 mStartTime = 0;
    u32 mPauseTime = 0;
    bool mEndOfStream = false;
    // End in milliseconds of the picture or sound read last, on the file's own time line, without
    // mTimeOffset.
    u32 mLastEnd = 0;
    PlayerThread mThread;
    std::unique_ptr<MovieStream> mpStream;
    std::unique_ptr<platform::media::MovieReader> mpReader;
    std::vector<u8> mY[kRingSize], mCb[kRingSize], mCr[kRingSize];
    // Running totals, not indices: a slot is the count modulo kRingSize and the difference is the
    // number of queued pictures. Equal counts mean empty, a difference of kRingSize means full.
    u32 mReadCount = 0, mWriteCount = 0;
    // 0 marks a slot whose picture had the wrong size or was dropped as stale. It still occupies
    // its place in the ring and is skipped when taken.
    u8 mValid[kRingSize] = {};
    // When each picture is due, in milliseconds after mStartTime, with mTimeOffset already added.
    u32 mSlotTime[kRingSize] = {};
    bool mAudioStarted = false;
    // Movie time of the first sound block queued since the stream was opened; takeFrame() holds
    // the sound back until this time has passed.
    u32 mFirstAudioTime = kNoStream;
    u32 mVideoStream = kNoStream, mAudioStream = kNoStream;
    // Added to file times after a loop, so that the new round's pictures follow the old round's on
    // one running clock.
    u32 mTimeOffset = 0;
    // Asks the player thread to move the reader to mSeekTime before its next read.
    bool mSeekPending = false;
    bool mSkipUntilSync = false;
    f32 mSeekTime = 0.0f;
    // What the reader gives, kept between steps (player thread).
    platform::media::VideoPicture mPicture;
    platform::media::AudioBlock mSound;

    u32 getState() {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        return mState;
    }

    // ---- The sound system's movie stream (calls under the lock: the
    // player's lock comes before the sound system's) ----
    intptr_t owner() const { return reinterpret_cast<intptr_t>(this); }
    // The stream number serves only as a flag here. It is set when open() finds sound and reset in
    // close(), which makes repeated closes harmless for the sound stream.
    bool hasAudio() const { return mAudioStream != kNoStream; }
    void openSound() {
        sSound* sound = sSound::getInstance();
        if (!sound) return;
        sound->openMovieStream(owner(), mBitsPerSample);
        sound->setMovieStreamChannels(owner(), mChannels);
        sound->setMovieStreamVolume(owner(), static_cast<f32>(mVolume) / 127.0f, false);
    }
    void stopSound() {
        if (sSound* sound = sSound::getInstance()) sound->stopMovieStream(owner());
        // Both are reset so that the next block submitted sets a new first time and takeFrame()
        // starts the stream again.
        mAudioStarted = false;
        mFirstAudioTime = kNoStream;
    }
    // Room for more sound: fewer than 8 buffers queued. Without a sound
    // device the sound never starts and nothing is queued: the pictures
    // must not wait for it.
    bool soundHasRoom() {
        sSound* sound = sSound::getInstance();
        const auto* layer = sound ? dynamic_cast<sSound::NativeSystemXAudio2*>(sound->getNativeSystem()) : nullptr;
        if (!layer || !layer->isAvailable()) return true;
        return sound->canQueueMovieStream(owner(), 8);
    }
    bool isSoundPlaying() {
        sSound* sound = sSound::getInstance();
        return sound && sound->isMovieStreamPlaying(owner());
    }
    void setSoundVolume() {
        if (sSound* sound = sSound::getInstance())
            sound->setMovieStreamVolume(owner(), static_cast<f32>(mVolume) / 127.0f, false);
    }

    // The thread's body: one step of work, then a sleep of 1 ms. It ends only on the closed state,
    // which close() sets, so a failed open or read ends the thread in the same way as a requested
    // close. In the ready and paused states it merely idles.
    void run() {
        for (;;) {
            const u32 s = getState();
            if (s == PLAYER_CLOSED) break;
            switch (s) {
                case PLAYER_OPENING: open(); break;
                case PLAYER_FILLING:
                case PLAYER_PLAYING:
                case PLAYER_PAUSING: readStep(s); break;
                case PLAYER_CLOSING: {
                    std::lock_guard<std::recursive_mutex> guard(mLock);
                    close();
                    break;
                }
                default: break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Prefers the movie's memory block and falls back to its file path. The fields are written
    // without the lock because the state is still opening: requestClose() waits for that to pass,
    // and move() copies them only once the player is ready.
    void open() {
        const u8* data = mpMovie ? mpMovie->getData() : nullptr;
        if (data) {
            mpStream = std::make_unique<MovieStream>(data, mpMovie->getDataSize());
        } else {
            mpStream = std::make_unique<MovieStream>();
            if (!mpMovie || !mpStream->openFile(mpMovie->getFilePath())) {
                std::lock_guard<std::recursive_mutex> guard(mLock);
                close();
                return;
            }
        }
        mpReader = std::make_unique<platform::media::MovieReader>();
        // The reader decodes into planar 4:2:0; a file without such video
        // (or none at all) fails the open.
        if (!mpReader->open(mpStream.get())) {
            std::lock_guard<std::recursive_mutex> guard(mLock);
            close();
            return;
        }
        const platform::media::VideoInfo& info = mpReader->info();
        mWidth = static_cast<u32>(info.width);
        mHeight = static_cast<u32>(info.height);
        mFrameRate = static_cast<f32>(info.frameRate);
        mDuration = static_cast<f32>(info.duration);
        mVideoStream = 1;
        const platform::media::AudioInfo& sound = mpReader->audioInfo();
        if (sound.channels > 0) {
            mChannels = static_cast<u32>(sound.channels);
            mSampleRate = static_cast<u32>(sound.sampleRate);
            mBitsPerSample = static_cast<u32>(sound.bitsPerSample);
            mAudioStream = 2;
        }
        // The chroma planes have half the width and half the height, hence a quarter of the bytes:
        // 640 by 360 needs 230400 bytes for Y and 57600 each for Cb and Cr.
        const size_t y = static_cast<size_t>(mWidth) * mHeight;
        for (u32 i = 0; i < kRingSize; ++i) {
            mY[i].assign(y, 0);
            mCb[i].assign(y / 4, 0);
            mCr[i].assign(y / 4, 0);
        }
        mSeekTime = 0.0f;
        std::lock_guard<std::recursive_mutex> guard(mLock);
        // Leaves the opening state for filling, which must come last: from then on other calls may
        // act on the player.
        restart();
        mAudioStarted = false;
        mFirstAudioTime = kNoStream;
    }

    // Under the lock.
    void restart() {
        mReadCount = mWriteCount = 0;
        mTimeOffset = 0;
        mLastEnd = 0;
        // The reader is used by the player thread, so the caller only leaves a request, and
        // readStep() carries it out with mSeekTime.
        mSeekPending = true;
        if (hasAudio()) openSound();
        mState = PLAYER_FILLING;
        mEndOfStream = false;
    }

    // Under the lock.
    void close() {
        // Must precede the reset of mAudioStream below, which would make hasAudio() false and
        // leave the sound stream running.
        if (hasAudio()) stopSound();
        // The reader goes before the stream, since it was opened on a bare pointer to it.
        mpReader.reset();
        mpStream.reset();
        for (u32 i = 0; i < kRingSize; ++i) {
            // Swapping with an empty vector gives the memory back; clear() would keep the
            // capacity.
            std::vector<u8>().swap(mY[i]);
            std::vector<u8>().swap(mCb[i]);
            std::vector<u8>().swap(mCr[i]);
        }
        // Only after the stream is gone, because in the memory form the stream points into the
        // movie's data. Nulling the pointer lets close() run twice without releasing twice.
        if (mpMovie) mpMovie->release();
        mpMovie = nullptr;
        mWidth = mHeight = 0;
        mFrameRate = mDuration = 0.0f;
        mChannels = mSampleRate = mBitsPerSample = 0;
        mVideoStream = mAudioStream = kNoStream;
        mState = PLAYER_CLOSED;
    }

    // Called when there is no room for more, which is what "filled" means. The state is compared
    // with the one the step began with, since the frame thread may have asked for a seek or a
    // close in between.
    void readyIfFilling(u32 s) {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        if (mState != s) return;
        if (mState == PLAYER_FILLING) mState = PLAYER_READY;
        if (mState == PLAYER_PAUSING) mState = PLAYER_PAUSED;
    }

    // Reads at most one picture or sound block. The lock is taken in short pieces around the
    // shared fields and let go for the reader's calls, so the state may change between two pieces.
    void readStep(u32 s) {
        {
            std::lock_guard<std::recursive_mutex> guard(mLock);
            if (mEndOfStream) {
                // Nothing more will be read, so the sound stream is padded on each further step
                // while the queued remainder plays.
                if (mAudioEnable && hasAudio()) {
                    if (sSound* sound = sSound::getInstance()) sound->padMovieStream(owner());
                }
                // A movie with fewer pictures than the ring has slots never fills it, so reaching
                // the end has to count as filled too.
                if (mState == PLAYER_FILLING) mState = PLAYER_READY;
                if (mState == PLAYER_PAUSING) mState = PLAYER_PAUSED;
                return;
            }
        }
        bool seekPending;
        f32 seekTime;
        {
            std::lock_guard<std::recursive_mutex> guard(mLock);
            seekPending = mSeekPending;
            seekTime = mSeekTime;
        }
        if (seekPending) {
            // Seconds become units of 100 ns: 2.5 s is position 25000000.
            const bool ok = mpReader->setPosition(static_cast<int64_t>(static_cast<f64>(seekTime) * 10000000.0));
            std::lock_guard<std::recursive_mutex> guard(mLock);
            mSeekPending = false;
            if (!ok) {
                close();
                return;
            }
        }
        bool room = false;
        {
            // The frame thread moves the read count under the lock.
            std::lock_guard<std::recursive_mutex> guard(mLock);
            // The counts are unsigned, so the difference is the fill level. A full sound queue
            // also counts as no room, even while picture slots are free.
            room = mWriteCount - mReadCount != kRingSize;
            if (room && mAudioEnable && hasAudio()) room = soundHasRoom();
        }
        if (!room) {
            readyIfFilling(s);
            return;
        }
        const platform::media::MovieReader::Sample got =
            mpReader->readSample(&mPicture, hasAudio() ? &mSound : nullptr);
        if (got == platform::media::MovieReader::Sample::None) {
            // No sample at the end of the file is normal and leads to a loop or the end of the
            // stream. No sample elsewhere is a failure and closes the player.
            if (mpReader->atEnd()) {
                if (mLoop) {
                    loopRestart();
                } else {
                    std::lock_guard<std::recursive_mutex> guard(mLock);
                    mEndOfStream = true;
                }
            } else {
                std::lock_guard<std::recursive_mutex> guard(mLock);
                close();
            }
            return;
        }
        const bool isPicture = got == platform::media::MovieReader::Sample::Picture;
        {
            std::lock_guard<std::recursive_mutex> guard(mLock);
            // A picture ends the skip after a loop restart; sound read
            // before it is dropped.
            if (mSkipUntilSync) {
                if (!isPicture) return;
                mSkipUntilSync = false;
            }
        }
        if (isPicture) {
            // Reader times are in units of 100 ns, and dividing by 10000 gives milliseconds:
            // 333333 becomes 33.
            deliver(mPicture, static_cast<u32>(mPicture.time100ns / 10000));
            std::lock_guard<std::recursive_mutex> guard(mLock);
            mLastEnd = static_cast<u32>((mPicture.time100ns + mPicture.duration100ns) / 10000);
            return;
        }
        const u32 frames = mChannels ? static_cast<u32>(mSound.pcm.size() / (2u * mChannels)) : 0;
        const s64 end = mSound.time100ns + static_cast<s64>(frames) * 10000000 / 48000;
        std::lock_guard<std::recursive_mutex> guard(mLock);
        if (mFirstAudioTime == kNoStream) mFirstAudioTime = mTimeOffset + static_cast<u32>(mSound.time100ns / 10000);
        if (sSound* sound = sSound::getInstance())
            sound->submitMovieStream(owner(), mSound.pcm.data(), static_cast<u32>(mSound.pcm.size()));
        mLastEnd = static_cast<u32>(end / 10000);
    }

    void deliver(const platform::media::VideoPicture& picture, u32 time) {
        const u32 slot = mWriteCount % kRingSize;
        const size_t y = static_cast<size_t>(mWidth) * mHeight;
        // A picture of unexpected size would overrun the slot's planes, so the slot is marked
        // invalid instead. It is still published, and takeFrame() answers it with zeroed planes
        // and a negative delay.
        if (picture.y.size() != y || picture.cb.size() != y / 4 || picture.cr.size() != y / 4) {
            mValid[slot] = 0;
        } else {
            // Copied without the lock: takeFrame() reads only slots below mWriteCount, and this
            // one is not counted until the end of the function.
            std::memcpy(mY[slot].data(), picture.y.data(), y);
            std::memcpy(mCb[slot].data(), picture.cb.data(), y / 4);
            std::memcpy(mCr[slot].data(), picture.cr.data(), y / 4);
            mValid[slot] = 1;
        }
        std::lock_guard<std::recursive_mutex> guard(mLock);
        mSlotTime[slot] = mTimeOffset + time;
        ++mWriteCount;  // publishes the slot
    }

    // Rewinds the reader without emptying the ring, so the last pictures of the round still play
    // while the next round is being read.
    void loopRestart() {
        if (!mpReader->setPosition(0)) {
            std::lock_guard<std::recursive_mutex> guard(mLock);
            close();
            return;
        }
        const u32 t = now();
        std::lock_guard<std::recursive_mutex> guard(mLock);
        const u32 e = t - mStartTime;
        // Queued times are moved to the new clock origin; those already past become 0. With 9800
        // ms elapsed, a picture due at 9900 is now due at 100.
        for (u32 i = 0; i < kRingSize; ++i) mSlotTime[i] = mSlotTime[i] < e ? 0 : mSlotTime[i] - e;
        mStartTime = t;
        // The next round begins where the last one ends on the new clock. With an offset of 0, a
        // last end of 10000 and 9800 elapsed, the offset becomes 200, so the file's time 0 is due
        // 200 ms from now.
        mTimeOffset = mLastEnd < e - mTimeOffset ? 0 : mTimeOffset + mLastEnd - e;
        mSkipUntilSync = true;
    }

    // Frame thread. Out: the delay of the frame copied into the planes.
    bool takeFrame(u8* y, u8* cb, u8* cr, s32* delay) {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        const u32 t = now();
        // The first take starts or resumes the clock: play() only changes the unit's status, and
        // the player enters the playing state here.
        switch (mState) {
            case PLAYER_READY:
                mState = PLAYER_PLAYING;
                // Sets the origin back by the seek time, as slot times count from the start of the
                // file. After a seek to 5 s at clock 60000 the origin is 55000, and a picture at
                // 5000 is due at once.
                mStartTime = t - static_cast<u32>(static_cast<s64>(mSeekTime * 1000.0f));
                break;
            case PLAYER_PLAYING: break;
            case PLAYER_PAUSED:
                mState = PLAYER_PLAYING;
                // Moves the origin on by the length of the pause, so movie time stood still: a
                // pause from 20000 to 23000 shifts it by 3000.
                mStartTime += t - mPauseTime;
                break;
            default: return false;
        }
        // False until a block has been queued, as mFirstAudioTime is then the largest u32. It is
        // tested before the empty-ring return so that sound can start even when no picture is
        // waiting.
        if (hasAudio() && !mAudioStarted && mFirstAudioTime < t - mStartTime) {
            if (sSound* sound = sSound::getInstance()) sound->startMovieStream(owner());
            mAudioStarted = true;
        }
        if (mReadCount >= mWriteCount) return false;
        const u32 slot = mReadCount % kRingSize;
        const size_t ySize = static_cast<size_t>(mWidth) * mHeight;
        // The delay is how long until the picture is due, negative when late: slot time 500,
        // origin 10000 and clock 10480 give 20 ms.
        if (mValid[slot]) {
            std::memcpy(y, mY[slot].data(), ySize);
            std::memcpy(cb, mCb[slot].data(), ySize / 4);
            std::memcpy(cr, mCr[slot].data(), ySize / 4);
            *delay = static_cast<s32>(mSlotTime[slot] + mStartTime - t);
        } else {
            std::memset(y, 0, ySize);
            std::memset(cb, 0, ySize / 4);
            std::memset(cr, 0, ySize / 4);
            *delay = -1;
        }
        ++mReadCount;
        return true;
    }

    // Goes through the pausing state so that the thread can fill the ring and the reopened sound
    // stream again; readStep() then makes it paused.
    void pause() {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        if (mState != PLAYER_PLAYING) return;
        if (hasAudio()) {
            stopSound();
            openSound();
        }
        mState = PLAYER_PAUSING;
        mPauseTime = now();
    }
    void rewind() {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        if (mState != PLAYER_PLAYING && mState != PLAYER_PAUSED) return;
        if (hasAudio()) stopSound();
        mSeekTime = 0.0f;
        restart();
    }
    void seek(f32 seconds) {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        // Not accepted while filling or pausing, when the thread is still loading the ring.
        if (mState != PLAYER_READY && mState != PLAYER_PLAYING && mState != PLAYER_PAUSED) return;
        if (hasAudio()) stopSound();
        mSeekTime = seconds;
        restart();
    }
    void requestClose() {
        // Never torn down while its open runs.
        while (getState() == PLAYER_OPENING) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard<std::recursive_mutex> guard(mLock);
        if (hasAudio() && (mState == PLAYER_PLAYING || mState == PLAYER_PAUSING || mState == PLAYER_PAUSED))
            stopSound();
        // Only the request is made here. The player thread does the closing in run(), so the
        // reader is not destroyed in the middle of a read.
        if (mState != PLAYER_CLOSING && mState != PLAYER_CLOSED) mState = PLAYER_CLOSING;
    }
    // A picture being read when restart() ran can land in front of the new ones. Times must rise,
    // so a drop marks the slots before it invalid: with 8000, 0, 33 the 8000 is discarded. Needs
    // the ready state, in which the thread adds nothing to the ring.
    void dropStaleFrames() {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        if (mState != PLAYER_READY) return;
        u32 previous = 0;
        for (u32 i = mReadCount; i != mWriteCount; ++i) {
            const u32 slot = i % kRingSize;
            if (mValid[slot] && mSlotTime[slot] < previous) {
                for (u32 j = mReadCount; j != i; ++j) mValid[j % kRingSize] = 0;
                previous = 0;
            }
            previous = mSlotTime[slot];
        }
    }
    // Under the lock: the movie has been played to its end.
    bool hasEnded() {
        std::lock_guard<std::recursive_mutex> guard(mLock);
        // The end of the stream only says that reading is over; the elapsed time must also reach
        // mLastEnd, so that the last picture and sound get their full duration.
        return mState == PLAYER_PLAYING && mEndOfStream && now() - mStartTime >= mLastEnd;
    }
};

// Defined here because the call needs the complete Player class.
void uMovie::PlayerThread::entry(void* player) { static_cast<Player*>(player)->run(); }

// ---- The unit ----

uMovie::uMovie() { mDrawMode = 1; }

// Waits for the player thread to finish, then gives back the references the unit holds.
uMovie::~uMovie() {
    releasePlayer();
    if (mpPendingMovie) mpPendingMovie->release();
    mpPendingMovie = nullptr;
    if (mpRenderTarget) mpRenderTarget->release();
    mpRenderTarget = nullptr;
}

void uMovie::registerProperties(VxPropertyList* list) {
    cUnit::registerProperties(list);
    // For values the unit reports: they cannot be set through the list and are not saved.
    constexpr u32 kOut = VxProperty::ATTR_READONLY | VxProperty::ATTR_NOSAVE;
    list->addMember<VX_TYPE_U32>(this, "mPresentationMode", &mPresentationMode);
    list->addMember<VX_TYPE_BOOL>(this, "mLoop", &mLoop);
    list->addMember<VX_TYPE_BOOL>(this, "mAudioEnable", &mAudioEnable);
    list->addMember<VX_TYPE_BOOL>(this, "mClear", &mClear);
    list->addAccessorCustom<&uMovie::getMovieProperty, &uMovie::setMovieProperty>(this, "Movie", "resource");
    list->addAccessorCustom<&uMovie::getRenderTargetProperty, &uMovie::setRenderTargetProperty>(this, "mpRenderTarget",
                                                                                                "resource");
    list->addMember<VX_TYPE_U32>(this, "mVideoWidth", &mVideoWidth, kOut);
    list->addMember<VX_TYPE_U32>(this, "mVideoHeight", &mVideoHeight, kOut);
    list->addMember<VX_TYPE_F32>(this, "mVideoFrameRate", &mVideoFrameRate, kOut);
    list->addMember<VX_TYPE_U32>(this, "mAudioChannels", &mAudioChannels, kOut);
    list->addMember<VX_TYPE_U32>(this, "mAudioSampleRate", &mAudioSampleRate, kOut);
    list->addMember<VX_TYPE_U32>(this, "mAudioBitsPerSample", &mAudioBitsPerSample, kOut);
    list->addMember<VX_TYPE_U32>(this, "mDrawFrame", &mDrawFrame, kOut);
    list->addMember<VX_TYPE_F32>(this, "mClipDuration", &mClipDuration, kOut);
    list->addMember<VX_TYPE_U32>(this, "mStatus", &mStatus, kOut);
    list->addEvent<&uMovie::play>(this, "Play");
    list->addEvent<&uMovie::pause>(this, "Pause");
    list->addEvent<&uMovie::stop>(this, "Stop");
    list->addEvent<&uMovie::shutDown>(this, "ShutDown");
    list->addAccessor<VX_TYPE_U32, &uMovie::getVolume, &uMovie::setVolume>(this, "Volume");
    list->addAccessor<VX_TYPE_U32, &uMovie::getCategory, &uMovie::setCategory>(this, "Category");
    // The event carries no argument. It uses mSeekTime, in seconds, which has to be set first.
    list->addEvent<&uMovie::seek>(this, "Seek");
    list->addMember<VX_TYPE_F32>(this, "mSeekTime", &mSeekTime, VxProperty::ATTR_NOSAVE);
    list->addAccessor<VX_TYPE_U32, &uMovie::getPlayerStatus, &uMovie::setPlayerStatus>(this, "PlayerStatus", kOut);
    list->addMember<VX_TYPE_BOOL>(this, "mDelayVideo", &mDelayVideo, kOut);
    list->addAccessor<VX_TYPE_BOOL, &uMovie::getDelaySound, &uMovie::setDelaySound>(this, "DelaySound", kOut);
}

cResource* uMovie::getMovieProperty() const { return mpMovie; }

void uMovie::setMovieProperty(cResource* const* resource) {
    cResource* r = resource ? *resource : nullptr;
    // The type is checked before the cast below; a resource of another kind is ignored and the
    // current movie stays. Null is let through and unloads the movie.
    if (r && !r->getDTI()->isKindOf(&rMovie::DTI)) return;
    setMovie(static_cast<rMovie*>(r));
}

void uMovie::setMovie(rMovie* movie) {
    // Accepted only when idle, ready or stopped. A second call before the next move() is therefore
    // ignored, as the status is already load requested.
    if (mStatus != STATUS_IDLE && mStatus != STATUS_READY && mStatus != STATUS_STOPPED) return;
    if (movie && !movie->addRef()) return;
    if (mpPendingMovie) mpPendingMovie->release();
    // Takes over the new reference. The old movie keeps its player until move() handles the
    // request.
    mpPendingMovie = movie;
    mStatus = STATUS_LOAD_REQUESTED;
}

void uMovie::setRenderTarget(cResource* target) {
    if (target == mpRenderTarget) return;
    // The new target is referenced before the old one is released. If the reference is refused,
    // the unit ends up with no target.
    if (target && !target->addRef()) target = nullptr;
    if (mpRenderTarget) mpRenderTarget->release();
    mpRenderTarget = target;
}

void uMovie::setVolume(u32 volume) {
    mVolume = volume;
    if (mpPlayer) {
        std::lock_guard<std::recursive_mutex> guard(mpPlayer->mLock);
        mpPlayer->mVolume = volume;
        mpPlayer->setSoundVolume();
    }
}

u32 uMovie::getPlayerStatus() const { return mpPlayer ? mpPlayer->getState() : 0; }

// ---- Player creation and release ----

void uMovie::createPlayer() {
    // Filled in without the lock, since no other thread knows the player until start(). The loop
    // and audio settings are copied here, so later changes to the unit's fields do not reach this
    // player.
    mpPlayer = new Player();
    mpPlayer->mLoop = mLoop;
    mpPlayer->mAudioEnable = mAudioEnable;
    if (mpMovie && mpMovie->addRef()) mpPlayer->mpMovie = mpMovie;
    mpPlayer->mState = PLAYER_OPENING;
    if (!mpPlayer->mThread.start(mpPlayer)) mpPlayer->mState = PLAYER_CLOSED;  // released at the next move
}

// Blocks the caller until the player thread is gone, then returns the unit to idle. The order
// matters: request, wait for closed, join, and only then delete the object the thread was running
// on.
void uMovie::releasePlayer() {
    if (mpPlayer) {
        mpPlayer->requestClose();
        while (mpPlayer->getState() != PLAYER_CLOSED) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        mpPlayer->mThread.join();
        {
            std::lock_guard<std::recursive_mutex> guard(mpPlayer->mLock);
            // After the thread's own close this finds everything empty. If the thread never
            // started, it is what gives back the player's movie reference.
            mpPlayer->close();
        }
        // The inner block has ended by now, so the lock is released before its mutex is destroyed.
        delete mpPlayer;
        mpPlayer = nullptr;
    }
    if (mpMovie) mpMovie->release();
    mpMovie = nullptr;
    mStatus = STATUS_IDLE;
    mVideoWidth = mVideoHeight = 0;
    mVideoFrameRate = mClipDuration = 0.0f;
    mAudioChannels = mAudioSampleRate = mAudioBitsPerSample = 0;
    mDrawFrame = 0xFFFFFFFFu;
    releaseTextures();
    for (auto& plane : mpStaging) plane.reset();
}

// Expects no textures to be held, which releasePlayer() ensures before a new movie is opened;
// otherwise the old pointers would be overwritten.
void uMovie::createTextures() {
    const size_t y = static_cast<size_t>(mVideoWidth) * mVideoHeight;
    mpStaging[0].reset(new u8[y]());
    mpStaging[1].reset(new u8[y / 4]());
    mpStaging[2].reset(new u8[y / 4]());
    // The staging planes exist by now, so updateVideo() still takes pictures and keeps time
    // without a renderer.
    if (!sRender::getInstance()) return;  // nothing to draw with
    for (u32 set = 0; set < kTextureSets; ++set) {
        mpTextures[set][0] =
            new nDraw::Texture(mVideoWidth, mVideoHeight, 1, 1, kPlaneFormat, kCpuWritable, 0, nullptr, nullptr);
        for (u32 c = 1; c < 3; ++c)
            mpTextures[set][c] = new nDraw::Texture(mVideoWidth / 2, mVideoHeight / 2, 1, 1, kPlaneFormat, kCpuWritable,
                                                    0, nullptr, nullptr);
    }
}

void uMovie::releaseTextures() {
    for (auto& set : mpTextures)
        for (nDraw::Texture*& t : set) {
            if (t) t->release();
            t = nullptr;
        }
}

// ---- Events ----

void uMovie::play() {
    if (!mpMovie) return;
    const u32 t = now();
    // A fresh start. The player is not told: the next updateVideo() calls takeFrame(), which sets
    // it playing.
    if (mStatus == STATUS_READY || mStatus == STATUS_STOPPED || mStatus == STATUS_SEEKED) {
        mWait = -1;
        mDrawFrame = 0;
        mLastTakeTime = t;
        mFrameReady = mFrameStaged = false;
        mDelayVideo = mDelaySound = false;
        mStatus = STATUS_PLAYING;
    } else if (mStatus == STATUS_PAUSED) {
        mStatus = STATUS_PLAYING;
        mWait = mWait - static_cast<s32>(t - mPauseTime);
    }
}

void uMovie::pause() {
    // The player needs no test of its own, here or in the events below: move() creates it together
    // with mpMovie, and releasePlayer() clears both.
    if (!mpMovie || mStatus != STATUS_PLAYING) return;
    mStatus = STATUS_PAUSING;
    mpPlayer->pause();
    mPauseTime = now();
}

// Rewinds instead of closing, so the movie can be played again without a new load. The status
// becomes stopped once the player has refilled its ring.
void uMovie::stop() {
    if (!mpMovie || (mStatus != STATUS_PLAYING && mStatus != STATUS_PAUSED)) return;
    mStatus = STATUS_STOPPING;
    mpPlayer->rewind();
}

void uMovie::seek() {
    if (!mpMovie) return;
    if (mStatus != STATUS_READY && mStatus != STATUS_PLAYING && mStatus != STATUS_PAUSED && mStatus != STATUS_STOPPED &&
        mStatus != STATUS_SEEKED)
        return;
    mStatus = STATUS_SEEKING;
    mpPlayer->seek(mSeekTime);
}

// May wait here if the player is still opening. The resources are freed later, when move() sees
// the closed state.
void uMovie::shutDown() {
    if (!mpMovie || mStatus == STATUS_IDLE || mStatus == STATUS_SHUTTING_DOWN) return;
    mStatus = STATUS_SHUTTING_DOWN;
    mpPlayer->requestClose();
}

// ---- The status machine ----

void uMovie::move() {
    const u32 state = mpPlayer ? mpPlayer->getState() : PLAYER_CLOSED;
    switch (mStatus) {
        case STATUS_LOAD_REQUESTED:
            // Resets the status to idle, so it has to come before the new status is set. With a
            // null pending movie the unit simply stays idle.
            releasePlayer();
            // The pending reference changes hands, so no further one is taken.
            mpMovie = mpPendingMovie;
            mpPendingMovie = nullptr;
            if (mpMovie) {
                createPlayer();
                mStatus = STATUS_OPENING;
            }
            break;
        case STATUS_OPENING:
            if (state == PLAYER_CLOSED) {
                releasePlayer();
            } else if (state == PLAYER_READY) {
                mStatus = STATUS_READY;
                mVideoWidth = mpPlayer->mWidth;
                mVideoHeight = mpPlayer->mHeight;
                mVideoFrameRate = mpPlayer->mFrameRate;
                mClipDuration = mpPlayer->mDuration;
                mAudioChannels = mpPlayer->mChannels;
                mAudioSampleRate = mpPlayer->mSampleRate;
                mAudioBitsPerSample = mpPlayer->mBitsPerSample;
                createTextures();
                // The player began with its own default volume, so a volume set before or during
                // opening is handed over now.
                std::lock_guard<std::recursive_mutex> guard(mpPlayer->mLock);
                mpPlayer->mVolume = mVolume;
                mpPlayer->setSoundVolume();
            }
            break;
        case STATUS_PLAYING:
            // Once set, the flag stays until play() starts afresh. It reports sound that was
            // started but is no longer playing.
            if (!mDelaySound && mpPlayer) {
                // This scope must end before releasePlayer(), which deletes the player and its
                // mutex.
                std::lock_guard<std::recursive_mutex> guard(mpPlayer->mLock);
                mDelaySound = mpPlayer->mAudioEnable && mpPlayer->mAudioStarted && !mpPlayer->isSoundPlaying();
            }
            if (state == PLAYER_CLOSED)
                releasePlayer();
            else
                updateVideo();
            break;
        case STATUS_PAUSING:
            if (state == PLAYER_CLOSED)
                releasePlayer();
            else if (state == PLAYER_PAUSED)
                mStatus = STATUS_PAUSED;
            break;
        case STATUS_STOPPING:
            if (state == PLAYER_CLOSED) {
                releasePlayer();
            } else if (state == PLAYER_READY) {
                mStatus = STATUS_STOPPED;
                mpPlayer->dropStaleFrames();
            }
            break;
        case STATUS_SEEKING:
            if (state == PLAYER_CLOSED) {
                releasePlayer();
            } else if (state == PLAYER_READY) {
                mStatus = STATUS_SEEKED;
                mpPlayer->dropStaleFrames();
            }
            break;
        case STATUS_READY:
        case STATUS_PAUSED:
        case STATUS_STOPPED:
        case STATUS_SHUTTING_DOWN:
        case STATUS_SEEKED:
            if (state == PLAYER_CLOSED) releasePlayer();
            break;
        default: break;
    }
}

void uMovie::upload() {
    // The sets are filled in turn, and draw() binds mCurrentSet, so it gets the one written last.
    mCurrentSet = (mCurrentSet + 1) % kTextureSets;
    const u32 w[3] = {mVideoWidth, mVideoWidth / 2, mVideoWidth / 2};
    const u32 h[3] = {mVideoHeight, mVideoHeight / 2, mVideoHeight / 2};
    for (u32 c = 0; c < 3; ++c) {
        nDraw::Texture* t = mpTextures[mCurrentSet][c];
        if (!t) continue;
        const nDraw::Texture::Mapped m = t->map(0, 3, nullptr);
        if (!m.data) continue;
        // Copied row by row because the mapped row pitch may exceed the plane's width, while
        // staging rows are packed: a row of 1000 bytes may start every 1024 bytes in the texture.
        for (u32 row = 0; row < h[c]; ++row) {
            u8* dst = static_cast<u8*>(m.data) + static_cast<size_t>(m.rowPitch) * row;
            // The first upload after play() has nothing staged and clears the planes; mFrameReady
            // stays false, so draw() does not show them.
            if (mFrameStaged)
                std::memcpy(dst, mpStaging[c].get() + static_cast<size_t>(w[c]) * row, w[c]);
            else
                std::memset(dst, 0, w[c]);
        }
        t->unmap(0);
    }
    if (mFrameStaged) {
        ++mDrawFrame;
        mFrameReady = true;
    }
}

// Works one picture ahead: the picture staged by an earlier call is uploaded when its wait is
// over, and then the next one is taken.
void uMovie::updateVideo() {
    if (!mpPlayer || !mpStaging[0]) return;
    const u32 t = now();
    // A picture taken at 1000 with a delay of 33 is held through 1033 and uploaded by the first
    // call after that. A wait of -1 lets the call through at once.
    if (mWait >= static_cast<s32>(t - mLastTakeTime)) return;  // the held frame is not due yet
    // The value 0xFFFFFFFF says that the staging planes hold nothing new, so the last picture is
    // not uploaded again.
    if (mLastTakeTime != 0xFFFFFFFFu) upload();
    mWait = -1;
    bool took = false;
    // Late pictures are overwritten by the next one until one is on time, but at most 8 per call,
    // so that catching up cannot hold the frame for long.
    for (u32 i = 0; i < 8; ++i) {
        s32 delay = 0;
        if (mpPlayer->takeFrame(mpStaging[0].get(), mpStaging[1].get(), mpStaging[2].get(), &delay)) {
            took = true;
            // In mode 0 the picture waits for its time; in the other modes the delay is ignored
            // and nothing is skipped as late.
            mWait = mPresentationMode == 0 ? delay : 0;
            mLastTakeTime = t;
            mFrameStaged = true;
            if (mWait >= 0) break;
            continue;
        }
        if (mpPlayer->hasEnded()) {
            {
                std::lock_guard<std::recursive_mutex> guard(mpPlayer->mLock);
                // Tested again because hasEnded() has let go of the lock since it looked at the
                // state.
                if (mpPlayer->mState == PLAYER_PLAYING || mpPlayer->mState == PLAYER_PAUSED) {
                    if (mpPlayer->hasAudio()) mpPlayer->stopSound();
                    mpPlayer->mSeekTime = 0.0f;
                    mpPlayer->restart();
                }
            }
            // The restart refills the ring from the beginning, and move() reports stopped when the
            // player is ready.
            mStatus = STATUS_STOPPING;
            mLastTakeTime = 0xFFFFFFFFu;
            mWait = -1;
        }
        if (!took) {
            mLastTakeTime = 0xFFFFFFFFu;
            mWait = -1;
        }
        break;
    }
    mDelayVideo = mWait < 0;
}

// ---- Drawing ----

void uMovie::draw(cDraw* d) {
    if (!d || !mpRenderTarget || !mpRenderTarget->getDTI()->isKindOf(&rTexture::DTI)) return;
    nDraw::Texture* target = static_cast<rTexture*>(mpRenderTarget)->getTexture();
    if (!target) return;
    d->setRenderTargetSet(0, false);
    // Keeps the low five bits, sets the next one and clears the rest: 0x47 becomes 0x27.
    d->mSortWord = (d->mSortWord & 0x1Fu) | 0x20u;
    d->beginSection(1, "Movie");
    const s32 viewport[4] = {0, 0, static_cast<s32>(target->getWidth()), static_cast<s32>(target->getHeight())};
    const VxMatrix identity = vxIdentity();
    d->setView(identity, identity, viewport, 100.0f);
    d->setRenderTargetSet(1, false);
    d->mSortWord = (d->mSortWord & 0x1Fu) | 0x20u;
    d->setRenderTarget(target->getRenderTargetView(0), nullptr, 0);
    if (mpMovie && mStatus == STATUS_PLAYING) {
        // Until the first picture has been uploaded, the target is left as it is.
        if (mFrameReady) {
            d->clear(15, kZero, 1.0f, 0);
            d->setTechnique(cDraw::shaderObjectId(kScreenTechnique) | kScreenTechnique, kMoviePass);
            d->setVertexFormat(0, kScreenFormat);
            d->setPrimitive(kTriangleStrip);
            d->useBlendObject(cDraw::OBJ_BLEND_ALL);
            for (u32 c = 0; c < 3; ++c) d->bindTexture(kPlaneSlot[c], mpTextures[mCurrentSet][c]);
            d->commitState();
            // A strip over the whole target, the first texel at its top left.
            if (auto* v = static_cast<f32*>(d->allocVertexData(4, 16))) {
                // Four vertices of x, y, u, v, 16 bytes each, which matches the 4 by 16 bytes
                // asked for. The order is top left, bottom left, top right, bottom right, as a
                // strip needs.
                const f32 quad[16] = {-1.0f, 1.0f, 0.0f, 0.0f, -1.0f, -1.0f, 0.0f, 1.0f,
                                      1.0f,  1.0f, 1.0f, 0.0f, 1.0f,  -1.0f, 1.0f, 1.0f};
                std::memcpy(v, quad, sizeof quad);
            }
            d->endDraw();
        }
    } else if (mStatus != STATUS_PAUSING && mStatus != STATUS_PAUSED && mClear) {
        d->clear(15, kZero, 1.0f, 0);  // a paused movie keeps its last picture
    }
    d->endSection();
}
