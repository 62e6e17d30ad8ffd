/*
 * Drives the lamp board from a worker thread. Each cycle takes pattern requests, moves the
 * channels on, then either sends the changed colours or goes on waiting for the answer to the last
 * write; no new frame is built until that one is answered or given up. Requests and results cross
 * threads in atomics, while the seat pointers are guarded by mSeatLock. The worker only flags a
 * lamp error: writeLampError(), which the worker does not call, logs it and passes it to the
 * seats.
 */
#include "game/satellite/mechanics/cQelLedControl.h"

#include <cstdio>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "platform/time/Clock.h"

VX_DTI_DEFINE(cQelLedControl, VxObject, 0);

cQelLedControl* cQelLedControl::sInstance = nullptr;

cQelLedControl::cQelLedControl() {
    // At start the lamps are black and the board is taken to show white.
    // The first write sends every channel whatever the colours then: a
    // first pattern in white would otherwise never reach a board that
    // starts dark.
    for (u32& c : mSent) c = 0xFFFFFFu;
    // One bit per channel, so the masks hold as long as kChannels stays below 32.
    mResend = (1u << kChannels) - 1u;
    // The first object becomes the instance; a later one leaves it alone, and the destructor
    // clears the pointer only for its owner.
    if (!sInstance) sInstance = this;
}

cQelLedControl::~cQelLedControl() {
    close();
    if (sInstance == this) sInstance = nullptr;
}

bool cQelLedControl::openPort(const char* name) {
    mPort.close();
    const size_t length = name ? std::strlen(name) : 0;
    char path[40] = {};
    // Windows opens COM1 to COM9 by plain name, but COM10 and up need the device prefix. A null
    // name or any other length is refused, with the port already closed and mPortName unchanged.
    if (length == 4) {
        std::memcpy(path, name, 4);
    } else if (length == 5) {
        std::snprintf(path, sizeof path, "\\\\.\\%s", name);
    } else {
        return false;
    }
    std::snprintf(mPortName, sizeof mPortName, "%s", name);
    platform::SerialSettings settings;
    settings.baudRate = 115200;
    settings.byteSize = 8;
    settings.parity = platform::Parity::None;
    settings.stopBits = platform::StopBits::One;
    settings.writeTimeoutMs = 500;
    if (!mPort.open(path, settings)) return false;
    mPort.takeBreakCount();
    return true;
}

// The result tells only whether the port opened. The worker runs either way, so patterns keep time
// and a port that failed to open counts as a board that does not answer, which leads to the lamp
// error.
bool cQelLedControl::open(const char* name) {
    close();
    const bool opened = openPort(name);
    // close() leaves both stop signals set after ending a worker; uncleared, they would end the
    // new one at once.
    mStop.store(false);
    mStopEvent.reset();
    mpWorker = new platform::Thread();
    if (!mpWorker->create(&workerEntry, this, 0x10000, "QelLamp", true)) {
        delete mpWorker;
        mpWorker = nullptr;
        return opened;
    }
    // Set before resume(), because the worker stores false here when it ends and measures its
    // first cycle from mLastWake.
    mRunning.store(true);
    mLastWake = platform::milliseconds();
    mpWorker->resume();
    return opened;
}

void cQelLedControl::close() {
    if (mpWorker) {
        // The flag goes up before the event, so a worker woken from its sleep finds it set. The
        // join has to come before the port closes, since the worker reads and writes through it.
        mStop.store(true);
        mStopEvent.set();
        mpWorker->join();
        delete mpWorker;
        mpWorker = nullptr;
    }
    mRunning.store(false);
    mPort.close();
}

void cQelLedControl::setSeatPattern(u32 seat, s32 pattern, s32 next) {
    const u32 s = seat & 1u;
    // The following pattern first, so that a worker that takes the request
    // also finds it.
    if (next != -1) mNext[s].exchange(next);
    mNew[s].exchange(pattern);
}

void cQelLedControl::setSeatData(cQelDataSatellite* seat0, cQelDataSatellite* seat1) {
    // Shares the lock with writeLampError(), so the pointers cannot change while an error is being
    // written through them.
    platform::ScopedLock lock(mSeatLock);
    mpSeat[0] = seat0;
    mpSeat[1] = seat1;
}

void cQelLedControl::writeLampError() {
    // Each change of the lamp error leaves a line in the program's log.
    const bool latched = mErrorLatched.load();
    if (latched != mErrorLogged) {
        mErrorLogged = latched;
        if (latched)
            std::printf("lamp board: %s does not answer: error 5101 (SATELLITE SERIAL I/O PORT (COM2) ERROR)\n",
                        mPortName);
        else
            std::printf("lamp board: %s answers again\n", mPortName);
        std::fflush(stdout);
    }
    // The exchange takes the flag, so one latched error is written to the seats once however often
    // this is called.
    if (!mErrorToWrite.exchange(false)) return;
    platform::ScopedLock lock(mSeatLock);
    for (cQelDataSatellite* data : mpSeat)
        if (data) data->setSeatShortValue(kLampErrorNumber);
}

// The time since the last wake decides both values. At 10 ms short of a cycle the worker sleeps 10
// ms and steps by kCycleMs; when late it does not sleep and steps by the real time, capped at
// kMaxStepMs so that a long stall does not make the patterns leap.
void cQelLedControl::cycleTiming(u32 elapsedMs, u32* sleepMs, u32* stepMs) {
    if (elapsedMs < kCycleMs) {
        *stepMs = kCycleMs;
        *sleepMs = kCycleMs - elapsedMs;
    } else {
        *stepMs = elapsedMs < kMaxStepMs ? elapsedMs : kMaxStepMs;
        *sleepMs = 0;
    }
}

void cQelLedControl::setupPattern(u32 seat, s32 pattern) {
    const cQelLedPatterns::Pattern* p = cQelLedPatterns::get(pattern);
    if (!p) return;
    // Seat 1's channels follow seat 0's in mCurrent. The colours stay as they are until the next
    // step().
    for (u32 j = 0; j < kSeatChannels; ++j) mCurrent[seat * kSeatChannels + j].setup(p->mChannel[j]);
}

void cQelLedControl::takeRequests(u32 seat) {
    s32 request = mNew[seat].load();
    if (request == -1) return;
    // A number outside the catalogue, or the pattern already playing,
    // changes nothing; the request is taken unless a newer one replaced it.
    if (request < 0 || request >= cQelLedPatterns::kCount || request == mBuffer[seat].load()) {
        mNew[seat].compare_exchange_strong(request, -1);
        return;
    }
    setupPattern(seat, request);
    // The loop byte of the seat's first channel decides for the whole pattern.
    const bool newOneShot = mCurrent[seat * kSeatChannels].mLoop == cQelLedPatterns::kLoopOnce;
    const bool playingOneShot = mOneShot[seat].load() != 0;
    if (!playingOneShot || !newOneShot) {
        // Say 4 loops and one-shots 7 and 9 follow: 7 stores 4 in mOld, 9 leaves it there, and 4
        // comes back after 9.
        mOld[seat].store(mBuffer[seat].load());
        mOneShot[seat].store(newOneShot ? 1u : 0u);
    }
    // Both one-shots: the pattern to return to stays, and so does the flag,
    // so that any number of one-shots in a row end in the looping pattern.
    mBuffer[seat].store(request);
    mNew[seat].compare_exchange_strong(request, -1);
}

void cQelLedControl::endOneShot(u32 seat) {
    if (mBuffer[seat].load() == -1) return;
    // The pattern has ended only when all of the seat's channels are idle; one that still loops
    // keeps it playing.
    for (u32 j = 0; j < kSeatChannels; ++j)
        if (!mCurrent[seat * kSeatChannels + j].isIdle()) return;
    // A following pattern set by setSeatPattern() goes before the remembered one and is used up
    // here, even if a newer request wins. If both are -1 nothing is posted and the lamps go black.
    s32 next = mNext[seat].load();
    const s32 follow = next != -1 ? next : mOld[seat].load();
    // A request that came in meanwhile wins over the pattern to return to.
    s32 none = -1;
    mNew[seat].compare_exchange_strong(none, follow);
    if (next != -1) mNext[seat].compare_exchange_strong(next, -1);
    // With no pattern marked as playing, takeRequests() accepts any catalogue number, even the one
    // that just ended. It runs before the channels step in the next cycle, so the last colour
    // passes to the new pattern without a black frame.
    mBuffer[seat].store(-1);
}

void cQelLedControl::advance(u32 stepMs) {
    for (u32 s = 0; s < 2; ++s) takeRequests(s);
    for (u32 j = 0; j < kChannels; ++j) {
        mCurrent[j].step(stepMs);
        // A copy for readers on other threads; the frame is built from mCurrent.
        mLed[j].store(mCurrent[j].getColour());
    }
    if (mErrCount.load() >= kErrorLimit) {
        mErrorState.store(true);
        // The latch lets one outage raise one error: it holds until acknowledged() clears it, and
        // later failures set only mErrorState.
        if (!mErrorLatched.load()) {
            mErrorLatched.store(true);
            mErrCount.store(0);
            mErrorToWrite.store(true);
        }
    } else {
        mErrorState.store(false);
    }
    for (u32 s = 0; s < 2; ++s) endOneShot(s);
}

u32 cQelLedControl::buildFrame(u8* out) {
    // Channels 0 and 3 changed give the mask 1001 in binary and a frame of 9 bytes: address and
    // three colour bytes for each, then the end byte. With no change the result is 0 and nothing
    // is sent or awaited.
    u32 changed = mResend;
    for (u32 j = 0; j < kChannels; ++j)
        if (mCurrent[j].getColour() != mSent[j]) changed |= 1u << j;
    if (changed == 0) return 0;
    u32 n = 0;
    for (u32 j = 0; j < kChannels; ++j) {
        if (!(changed & (1u << j))) continue;
        out[n++] = qelLamp::address(j);
        for (u32 c = 0; c < 3; ++c) out[n++] = static_cast<u8>(mCurrent[j].mColour[c] & qelLamp::kColourMask);
    }
    out[n++] = qelLamp::kEnd;
    // Colours count as sent before the board confirms them; mUnacked remembers which channels to
    // repeat if no answer comes.
    for (u32 j = 0; j < kChannels; ++j) mSent[j] = mCurrent[j].getColour();
    mUnacked = changed;
    mResend = 0;
    return n;
}

bool cQelLedControl::receiveBytes(const u8* bytes, u32 count) {
    bool any = false;
    u8 last = 0;
    for (u32 i = 0; i < count; ++i) {
        // Zero bytes are skipped, so an acknowledge followed by zeros still counts, but one
        // followed by any other byte does not. The text starts over when full, and its terminator
        // can land at index kTextSize.
        if (bytes[i] == 0) continue;
        if (mTextLength >= kTextSize) mTextLength = 0;
        mText[mTextLength++] = static_cast<char>(bytes[i]);
        last = bytes[i];
        any = true;
    }
    mText[mTextLength] = '\0';
    if (any) mLastByte = last;
    // Only the bytes of this read count: an old acknowledge answers nothing.
    return any && last == qelLamp::kAck;
}

void cQelLedControl::countFailure() {
    // Three spans: mErrReturn runs on through answers and resends, mErrCheck counts the waits of
    // the current write, and mErrCount counts failures towards kErrorLimit until an answer or the
    // latch resets it.
    mErrReturn.fetch_add(1);
    mErrCheck.fetch_add(1);
    mErrCount.fetch_add(1);
}

void cQelLedControl::failedWait() {
    countFailure();
    // Until then mWriteState stays 1, so the next cycle waits again without writing.
    if (mErrCheck.load() < kResendWaits) return;
    // The write stays unanswered: its channels go again with the next write,
    // so a board that missed it (line noise, a reset) catches up, and a
    // silent board keeps counting failures while the lamps stand still.
    mErrCheck.store(0);
    mErrBreak.fetch_add(mPort.isOpen() ? mPort.takeBreakCount() : 0);
    mResend |= mUnacked;
    mUnacked = 0;
    mWriteState.store(0);
}

void cQelLedControl::acknowledged() {
    mRxCount.fetch_add(1);
    mTextLength = 0;
    mText[0] = '\0';
    mWriteState.store(0);
    mAckTime = platform::milliseconds();
    // Measured from the latest write, so after a resend the earlier attempts are not included.
    mDeltaCmd.store(mAckTime - mWriteTime);
    mErrCheck.store(0);
    mErrCount.store(0);
    mUnacked = 0;
    // The board answers again.
    mErrorLatched.store(false);
    mErrorState.store(false);
}

void cQelLedControl::writeOrWait() {
    if (mWriteState.load() == 0) {
        u8 frame[qelLamp::kFrameMax];
        const u32 n = buildFrame(frame);
        if (n == 0) return;
        mTxCount.fetch_add(1);
        mWriteTime = platform::milliseconds();
        if (mPort.isOpen() && mPort.startWrite(frame, n)) {
            platform::WriteState state = mPort.pollWrite();
            // Watching mStop here lets close() join the worker even if the write never completes.
            while (state == platform::WriteState::Pending && !mStop.load()) {
                mPort.waitWritable(50);
                state = mPort.pollWrite();
            }
        }
        // Set even when the port is closed or the write did not start, so that case runs through
        // the same failure count and resend as a silent board.
        mWriteState.store(1);
    }
    if (!mPort.isOpen()) {
        failedWait();
        return;
    }
    bool ready = mPort.bytesQueued() > 0 || mPort.waitReadable(kAckWaitMs);
    bool acked = false;
    // Reads until nothing is queued; the verdict is that of the last read.
    while (ready) {
        const s32 n = mPort.read(mRaw, kTextSize);
        if (n <= 0) break;
        acked = receiveBytes(mRaw, static_cast<u32>(n));
        ready = mPort.bytesQueued() > 0;
    }
    if (acked)
        acknowledged();
    else
        failedWait();
}

void cQelLedControl::step(u32 stepMs) {
    mDeltaD.store(static_cast<f32>(stepMs));
    // Colours move on first, so a frame built in this cycle carries them.
    advance(stepMs);
    writeOrWait();
}

void cQelLedControl::workerEntry(void* self) { static_cast<cQelLedControl*>(self)->workerLoop(); }

void cQelLedControl::workerLoop() {
    while (!mStop.load()) {
        u32 sleepMs = 0;
        u32 stepMs = 0;
        cycleTiming(platform::milliseconds() - mLastWake, &sleepMs, &stepMs);
        mDelta.store(static_cast<f32>(sleepMs));
        // A wait that returns true was ended by close(), so the worker leaves without another
        // step.
        if (sleepMs > 0 && mStopEvent.wait(sleepMs)) break;
        if (mStop.load()) break;
        // Taken before the step, so time spent writing and waiting for the board counts towards
        // the next cycle.
        mLastWake = platform::milliseconds();
        step(stepMs);
    }
    mRunning.store(false);
}

void cQelLedControl::registerProperties(VxPropertyList* list) {
    using T = cQelLedControl;
    constexpr u32 ro = VxProperty::ATTR_READONLY;
    VxObject::registerProperties(list);
    // All entries are read-only views for watching the worker. Where a label repeats, the order
    // tells the entries apart: seat 0 before seat 1, and the lamps by channel number.
    list->addAccessor<VX_TYPE_CSTRING, &T::getPortNameText>(this, "Com Name ", ro);
    list->addAccessor<VX_TYPE_S32, &T::getNewOf<0>>(this, "New", ro);
    list->addAccessor<VX_TYPE_S32, &T::getNewOf<1>>(this, "New", ro);
    list->addAccessor<VX_TYPE_S32, &T::getNextOf<0>>(this, "Next", ro);
    list->addAccessor<VX_TYPE_S32, &T::getNextOf<1>>(this, "Next", ro);
    list->addAccessor<VX_TYPE_S32, &T::getOldOf<0>>(this, "Old", ro);
    list->addAccessor<VX_TYPE_S32, &T::getOldOf<1>>(this, "Old", ro);
    list->addAccessor<VX_TYPE_S32, &T::getBufferOf<0>>(this, "Buffer", ro);
    list->addAccessor<VX_TYPE_S32, &T::getBufferOf<1>>(this, "Buffer", ro);
    list->addAccessor<VX_TYPE_U32, &T::getOneShotOf<0>>(this, "Buffer", ro);
    list->addAccessor<VX_TYPE_U32, &T::getOneShotOf<1>>(this, "Buffer", ro);
    list->addAccessor<VX_TYPE_U32, &T::getTxCount>(this, "Tx Count  ", ro);
    list->addAccessor<VX_TYPE_U32, &T::getRxCount>(this, "Rx Count  ", ro);
    list->addAccessor<VX_TYPE_U32, &T::getErrCheck>(this, "Err Check ", ro);
    list->addAccessor<VX_TYPE_U32, &T::getErrReturn>(this, "Err Return", ro);
    list->addAccessor<VX_TYPE_U32, &T::getErrCount>(this, "Err Count", ro);
    list->addAccessor<VX_TYPE_U32, &T::getErrBreak>(this, "Err Break ", ro);
    list->addAccessor<VX_TYPE_F32, &T::getDelta>(this, "Delta     ", ro);
    list->addAccessor<VX_TYPE_F32, &T::getDeltaD>(this, "Delta D   ", ro);
    list->addAccessor<VX_TYPE_U32, &T::getDeltaCmd>(this, "Delta Cmd ", ro);
    list->addAccessor<VX_TYPE_U32, &T::getLedOf<0>>(this, "Led", ro);
    list->addAccessor<VX_TYPE_U32, &T::getLedOf<1>>(this, "Led", ro);
    list->addAccessor<VX_TYPE_U32, &T::getLedOf<2>>(this, "Led", ro);
    list->addAccessor<VX_TYPE_U32, &T::getLedOf<3>>(this, "Led", ro);
    list->addAccessor<VX_TYPE_U32, &T::getLedOf<4>>(this, "Led", ro);
    list->addAccessor<VX_TYPE_U32, &T::getLedOf<5>>(this, "Led", ro);
    list->addAccessor<VX_TYPE_U32, &T::getLedOf<6>>(this, "Led", ro);
    list->addAccessor<VX_TYPE_U32, &T::getLedOf<7>>(this, "Led", ro);
    list->addAccessor<VX_TYPE_U32, &T::getLedOf<8>>(this, "Led", ro);
    list->addAccessor<VX_TYPE_U32, &T::getLedOf<9>>(this, "Led", ro);
    list->addAccessor<VX_TYPE_U32, &T::getLedOf<10>>(this, "Led", ro);
    list->addAccessor<VX_TYPE_U32, &T::getLedOf<11>>(this, "Led", ro);
    list->addAccessor<VX_TYPE_U32, &T::getLedOf<12>>(this, "Led", ro);
    list->addAccessor<VX_TYPE_U32, &T::getLedOf<13>>(this, "Led", ro);
    list->addAccessor<VX_TYPE_U32, &T::getLedOf<14>>(this, "Led", ro);
    list->addAccessor<VX_TYPE_U32, &T::getLedOf<15>>(this, "Led", ro);
    list->addAccessor<VX_TYPE_U32, &T::getLedOf<16>>(this, "Led", ro);
    list->addAccessor<VX_TYPE_U32, &T::getLedOf<17>>(this, "Led", ro);
}
