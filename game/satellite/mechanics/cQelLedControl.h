#pragma once
// The satellite's lamp board on COM2: 18 colour lamp channels, nine per
// seat (channels 0-8 seat 0, 9-17 seat 1). The game asks for a numbered
// lamp pattern per seat; the worker thread plays the patterns' channel
// tables about 30 times a second and sends the board only the channels
// whose colour changed, one record list per write, and waits for the
// board's acknowledge. One-shot patterns return by themselves to the seat's
// looping pattern, or to a queued next pattern.
//
// Threads: the frame thread calls setSeatPattern, isLampError,
// writeLampError and the
// readers of counters and colours (atomic words); everything else belongs
// to the worker. The worker's pieces are public so that tests can drive a
// driver without a thread (openPort, then step()).

#include <atomic>

#include "engine/core/VxObject.h"
#include "game/satellite/mechanics/cQelLedChannel.h"
#include "game/satellite/mechanics/cQelLedProtocol.h"
#include "platform/serial/SerialPort.h"
#include "platform/sys/Event.h"
#include "platform/sys/Mutex.h"
#include "platform/sys/Thread.h"

class cQelDataSatellite;

class cQelLedControl : public VxObject {
    VX_DTI_DECLARE(cQelLedControl)

public:
    static constexpr u32 kChannels = qelLamp::kChannels;
    static constexpr u32 kSeatChannels = qelLamp::kSeatChannels;
    static constexpr u32 kCycleMs = 33;  // shortest cycle and pattern step
    static constexpr u32 kMaxStepMs = 200;  // longest pattern step of one cycle
    static constexpr u32 kAckWaitMs = 200;  // one wait for the acknowledge
    static constexpr u32 kResendWaits = 6;  // expired waits before a write goes again
    static constexpr u32 kErrorLimit = 15;  // consecutive failures that raise the lamp error
    static constexpr u32 kTextSize = 4096;
    static constexpr s32 kLampErrorNumber = 61;

    cQelLedControl();
    ~cQelLedControl() override;
    // The first lamp board constructed (null once it is deleted).
    static cQelLedControl* getInstance() { return sInstance; }

    // Opens the port ("COMn" as it is, a five-character name with the
    // device-namespace prefix) and starts the worker, which runs whether or
    // not the port opened. True when the port is open.
    bool open(const char* name = "COM2");
    // Stops the worker and closes the port.
    void close();
    bool isOpen() const { return mPort.isOpen(); }
    bool isRunning() const { return mRunning.load(); }

    // Requests the pattern (0-66; -1 none) for the seat (masked with 1)
    // and, unless next is -1, the pattern that follows a one-shot. Frame thread.
    void setSeatPattern(u32 seat, s32 pattern, s32 next = -1);
    // The lamp error: raised after 15 failures in a row, cleared by the
    // board's next acknowledge.
    bool isLampError() const { return mErrorLatched.load(); }
    // The seats whose link blocks carry the lamp error (may be null).
    void setSeatData(cQelDataSatellite* seat0, cQelDataSatellite* seat1);
    // Writes the lamp error the worker raised into both seats' link blocks.
    // Frame thread: the link blocks are the frame thread's, which writes the
    // same field every frame, so the worker only tells that it is due.
    void writeLampError();

    // Readers.
    s32 getPlaying(u32 seat) const { return mBuffer[seat & 1].load(); }
    s32 getRequest(u32 seat) const { return mNew[seat & 1].load(); }
    s32 getNext(u32 seat) const { return mNext[seat & 1].load(); }
    s32 getOld(u32 seat) const { return mOld[seat & 1].load(); }
    bool isPlayingOneShot(u32 seat) const { return mOneShot[seat & 1].load() != 0; }
    u32 getColour(u32 channel) const { return channel < kChannels ? mLed[channel].load() : 0; }
    u32 getTxCount() const { return mTxCount.load(); }
    u32 getRxCount() const { return mRxCount.load(); }
    u32 getErrCheck() const { return mErrCheck.load(); }
    u32 getErrReturn() const { return mErrReturn.load(); }
    u32 getErrCount() const { return mErrCount.load(); }
    u32 getErrBreak() const { return mErrBreak.load(); }
    bool isWaitingForAck() const { return mWriteState.load() == 1; }
    u32 getDeltaCmd() const { return mDeltaCmd.load(); }

    void registerProperties(VxPropertyList* list) override;

    // ---- The worker's pieces ----
    // Opens the port without the worker (the open() settings).
    bool openPort(const char* name);
    // Step 1 of a cycle: the sleep (ms) before the cycle and the pattern
    // step, from the time now and the last wake-up.
    static void cycleTiming(u32 elapsedMs, u32* sleepMs, u32* stepMs);
    // The patterns: takes the requests, steps every channel by stepMs, raises
    // the lamp error, ends one-shots.
    void advance(u32 stepMs);
    // Builds the record list of the channels that changed since the last
    // write (and of an unanswered write to send again); returns its length
    // (0: nothing to send). The current colours become the sent ones.
    u32 buildFrame(u8* out);
    // True when the bytes of one read end with the acknowledge.
    bool receiveBytes(const u8* bytes, u32 count);
    // One cycle after its sleep: advance(stepMs), then the write or the wait
    // for the acknowledge (at most kAckWaitMs on the port).
    void step(u32 stepMs);

private:
    static void workerEntry(void* self);
    void workerLoop();
    void setupPattern(u32 seat, s32 pattern);
    void takeRequests(u32 seat);
    void endOneShot(u32 seat);
    void writeOrWait();
    void countFailure();
    void failedWait();
    void acknowledged();
    const char* getPortNameText() const { return mPortName; }
    template <u32 I>
    u32 getLedOf() const {
        return mLed[I].load();
    }
    template <u32 S>
    s32 getNewOf() const {
        return mNew[S].load();
    }
    template <u32 S>
    s32 getNextOf() const {
        return mNext[S].load();
    }
    template <u32 S>
    s32 getOldOf() const {
        return mOld[S].load();
    }
    template <u32 S>
    s32 getBufferOf() const {
        return mBuffer[S].load();
    }
    template <u32 S>
    u32 getOneShotOf() const {
        return mOneShot[S].load();
    }
    f32 getDelta() const { return mDelta.load(); }
    f32 getDeltaD() const { return mDeltaD.load(); }

    static cQelLedControl* sInstance;

    cQelLedChannel mCurrent[kChannels];
    u32 mSent[kChannels] = {};  // colours as last sent
    std::atomic<u32> mLed[kChannels] = {};  // colours for display
    std::atomic<s32> mNew[2] = {-1, -1};
    std::atomic<s32> mNext[2] = {-1, -1};
    std::atomic<s32> mBuffer[2] = {-1, -1};
    std::atomic<s32> mOld[2] = {-1, -1};
    std::atomic<u32> mOneShot[2] = {0, 0};
    platform::SerialPort mPort;
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mStop{false};
    platform::Event mStopEvent{true};
    platform::Thread* mpWorker = nullptr;
    std::atomic<u32> mWriteState{0};  // 0 ready to write, 1 waiting for the acknowledge
    u32 mUnacked = 0;  // channels of the write that waits for its acknowledge
    u32 mResend = 0;  // channels to send again with the next write
    std::atomic<u32> mErrCheck{0};
    std::atomic<u32> mErrReturn{0};
    std::atomic<u32> mErrCount{0};
    std::atomic<bool> mErrorLatched{false};
    std::atomic<bool> mErrorToWrite{false};  // raised, not yet in the link blocks
    std::atomic<bool> mErrorState{false};
    std::atomic<u32> mTxCount{0};
    std::atomic<u32> mRxCount{0};
    std::atomic<u32> mErrBreak{0};
    u32 mTextLength = 0;
    u32 mLastWake = 0;
    std::atomic<f32> mDelta{0.0f};
    std::atomic<f32> mDeltaD{0.0f};
    u32 mWriteTime = 0;
    u32 mAckTime = 0;
    std::atomic<u32> mDeltaCmd{0};
    cQelDataSatellite* mpSeat[2] = {};  // under mSeatLock
    platform::RecursiveMutex mSeatLock;
    char mPortName[32] = "COM2";
    bool mErrorLogged = false;  // the lamp error last logged (frame thread)
    u8 mLastByte = 0;
    u8 mRaw[kTextSize] = {};
    char mText[kTextSize + 1] = {};
};
