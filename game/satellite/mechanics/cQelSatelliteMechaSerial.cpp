/*
 * Polls a board over a serial port from a worker thread and turns its replies into counts, switch
 * edges, hopper reports and latched errors for the frame thread. Each cycle builds a host frame
 * from the values in mSeat, writes it line by line, gathers the answer in mText and hands it to
 * parseMechaReply, which calls back into onRecord to fill mSeat. The frame thread collects from
 * there with the take calls and with update(), and its setters leave values that the next frame
 * picks up. Port, text buffer and request timing belong to the worker while it runs, so close()
 * joins it before the port is shut. Until update() has run once, the poll gate lets a single frame
 * through, and settings go out only after enableFullFrame().
 */
#include "game/satellite/mechanics/cQelSatelliteMechaSerial.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "game/common/QelLinkCodec.h"
#include "game/satellite/mechanics/cQelSatelliteMechaProtocol.h"
#include "platform/time/Clock.h"

VX_DTI_DEFINE(cQelSatelliteMechaSerial, VxObject, 0);

cQelSatelliteMechaSerial* cQelSatelliteMechaSerial::sInstance = nullptr;

namespace {

using Lock = platform::ScopedLock;

// Appends one printf-formatted line to the frame.
void addLine(cQelSatelliteMechaSerial::HostFrame* f, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A line goes in whole or not at all: mLength moves only after the text is known to fit, so the
// next line overwrites a truncated one. A full frame uses 11 of the 12 line slots, so a new line
// type needs a look at kMaxLines and at the size of mBytes.
void addLine(cQelSatelliteMechaSerial::HostFrame* f, const char* format, ...) {
    const u32 room = static_cast<u32>(sizeof f->mBytes) - f->mLength;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(f->mBytes + f->mLength, room, format, args);
    va_end(args);
    // vsnprintf returns the length it wanted, without the terminator, so n equal to room already
    // means that the last character was cut.
    if (n <= 0 || static_cast<u32>(n) >= room || f->mLines >= cQelSatelliteMechaSerial::HostFrame::kMaxLines) return;
    f->mLength += static_cast<u32>(n);
    f->mLineEnd[f->mLines++] = f->mLength;
}

}  // namespace

cQelSatelliteMechaSerial::cQelSatelliteMechaSerial() {
    if (!sInstance) sInstance = this;
}

// The worker uses this object's members, so it has to be joined before they are destroyed.
cQelSatelliteMechaSerial::~cQelSatelliteMechaSerial() {
    close();
    if (sInstance == this) sInstance = nullptr;
}

// Closing first ends any worker, which is why the plain field mAsking can be reset here without a
// lock.
bool cQelSatelliteMechaSerial::openPort(const char* name) {
    close();
    // A port opened again owes the board no answer yet.
    mAsking = false;
    mAsked.store(false);
    mUnansweredMs.store(0);
    const size_t length = name ? std::strlen(name) : 0;
    char path[40] = {};
    if (length == 4) {
        // The path is zeroed beforehand, so the four copied characters are terminated.
        std::memcpy(path, name, 4);
    } else if (length == 5) {
        // COM10, for example, becomes \\.\COM10, the form Windows needs for port numbers above 9.
        std::snprintf(path, sizeof path, "\\\\.\\%s", name);
    } else {
        return false;
    }
    // Kept before the port is tried, so that reopen() can try the same name again after a failed
    // open.
    std::snprintf(mPortName, sizeof mPortName, "%s", name);
    platform::SerialSettings settings;
    settings.baudRate = 115200;
    settings.byteSize = 8;
    settings.parity = platform::Parity::None;
    settings.stopBits = platform::StopBits::One;
    settings.writeTimeoutMs = kWaitMs;
    if (!mPort.open(path, settings)) return false;
    mPort.takeBreakCount();
    return true;
}

bool cQelSatelliteMechaSerial::open(const char* name) {
    if (!openPort(name)) return false;
    // The last close() leaves both the flag and the event set; a new worker that found either
    // would leave its loop before sending a frame.
    mStop.store(false);
    mStopEvent.reset();
    mpWorker = new platform::Thread();
    if (!mpWorker->create(&workerEntry, this, 0x10000, "QelMecha", true)) {
        // With the pointer back at null, a later close() does not join a thread that was not
        // created.
        delete mpWorker;
        mpWorker = nullptr;
        mPort.close();
        return false;
    }
    mpWorker->setPriority(platform::kPriorityAboveNormal);  // refused without the right: runs at normal
    // Set before the worker is let go: the worker clears it on its way out, and a store made after
    // resume() could overwrite that.
    mRunning.store(true);
    mpWorker->resume();
    return true;
}

// May be called repeatedly, as the null pointer skips the join. It must not run on the worker
// itself, which would then wait for its own end.
void cQelSatelliteMechaSerial::close() {
    if (mpWorker) {
        // The flag goes first, so that a worker woken by the event already finds it set.
        mStop.store(true);
        mStopEvent.set();
        // The worker reads and writes mPort until it ends, so the port is closed only after the
        // join.
        mpWorker->join();
        delete mpWorker;
        mpWorker = nullptr;
    }
    mRunning.store(false);
    mPort.close();
}

bool cQelSatelliteMechaSerial::reopen() {
    // A copy is needed because openPort() prints the name into mPortName, and snprintf must not
    // read from the buffer it writes.
    char name[32];
    std::memcpy(name, mPortName, sizeof name);
    close();
    // The old worker may have shut the gate with its one early frame; opening it lets the new
    // worker poll without waiting for update().
    mCommand.store(1);
    return open(name);
}

// Copies the worker's atomic words into plain fields of the frame thread, then latches errors from
// the copies. A latch keeps its first code until it is cleared; a hopper, coin or communication
// error still present then is latched again by the next step.
void cQelSatelliteMechaSerial::update(f32 seconds) {
    for (u32 s = 0; s < 2; ++s) {
        mHopperErrIo[s] = mSeat[s].mHopperCode.load();
        mMedalErrIo[s] = static_cast<s32>(mSeat[s].mMedalFault.load());
        mCoinErrIo[s] = static_cast<s32>(mSeat[s].mCoinFault.load());
    }
    mErrorTimer += seconds;
    const u32 rx = mRxCount.load();
    // Any change in the count of good frames restarts the timer, after this step's time was added,
    // so a reply seen now leaves exactly zero.
    if (rx != mSeenRxCount) {
        mSeenRxCount = rx;
        mErrorTimer = 0.0f;
    }
    // The board is silent only when it has been: a frame thread that stood
    // still adds its whole stall to the timer at once, while the worker,
    // held back as long, has not yet read the reply waiting in the port.
    // A board nobody has asked since the port was last opened (one that
    // would not open has no worker to ask it) is told by the timer alone.
    const bool proved = !mAsked.load() || mUnansweredMs.load() >= kComErrorMs;
    // After a 3 second stall the timer stands past its limit, but with only 20 ms of proved
    // silence in mUnansweredMs the board is not called silent.
    const bool silent = mErrorTimer >= kComErrorSeconds && proved;
    for (u32 s = 0; s < 2; ++s) {
        mComErrIo[s] = silent;
        const s32 code = mHopperErrIo[s];
        const bool needsEnable = code == qelMecha::kHopperRunaway || code == qelMecha::kHopperSensor;
        // Runaway and sensor codes latch only while the seat's hopper is enabled; other nonzero
        // codes latch regardless.
        if (code != 0 && mHopperErr[s] == 0 && (!needsEnable || mHopperEnable[s])) {
            mHopperErr[s] = code;
            mHopperErrFlg[s] = true;
        }
        // A medal fault is latched only on request, and the request is used up by this one look
        // even when there is no fault.
        if (mMedalCheck[s]) {
            mMedalCheck[s] = false;
            if (mMedalErrIo[s] != 0 && mMedalErr[s] == 0) {
                mMedalErr[s] = mMedalErrIo[s];
                mMedalErrFlg[s] = true;
            }
        }
        if (mCoinErrIo[s] != 0 && mCoinErr[s] == 0) {
            mCoinErr[s] = mCoinErrIo[s];
            mCoinErrFlg[s] = true;
        }
        if (mComErrIo[s] && !mComErr[s]) {
            mComErr[s] = true;
            mComErrFlg[s] = true;
        }
    }
    // mCommandOk goes first, so a frame built after the gate opens no longer shuts it. If
    // buildHostFrame() had already read the old value and shuts the gate late, the next update()
    // opens it again.
    mCommandOk.store(1);
    mCommand.store(1);
}

// The caller becomes the owner of the count, which is gone from here afterwards. Number and count
// belong together only because callers hold mLock against report().
s32 cQelSatelliteMechaSerial::Batches::take(u32* batch) {
    if (batch) *batch = static_cast<u32>(last.load());
    return count.exchange(0);
}

// The last number and the untaken count stay as they are until setBase() or release(); only the
// echo changes at once.
void cQelSatelliteMechaSerial::Batches::hold() {
    gated = true;
    held = true;
    echo = kNoEcho;
}

// Leaves the counter gated, so later batches are echoed through confirm() alone. Whatever was
// counted before the hold and not taken is dropped.
void cQelSatelliteMechaSerial::Batches::setBase(u32 batch) {
    if (!held) return;
    held = false;
    count.store(0);
    if (batch == qelLink::kBatchUnknown) {
        // From 0, the next nonzero report differs from the last number and is counted.
        last.store(0);
        echo = kNoEcho;
    } else {
        // The store holds this batch: the board may repeat it, echoed at once.
        last.store(static_cast<s32>(batch));
        echo = static_cast<s32>(batch);
    }
}

// Clearing gated makes echoed() follow the last number read. A counter whose hold setBase() has
// ended stays gated, because this then returns early.
void cQelSatelliteMechaSerial::Batches::release() {
    if (!held) return;
    gated = false;
    held = false;
}

void cQelSatelliteMechaSerial::Batches::confirm(u32 stored) {
    // Two batches in a row never carry the same number, so the store
    // holding the last number read means it holds that very batch.
    if (!gated || held || stored == qelLink::kBatchUnknown) return;
    // After setBase(7) and a report of 5, the echo stays 7 while the store still says 7, and
    // becomes 5 once the store says 5.
    if (static_cast<s32>(stored) == last.load()) echo = static_cast<s32>(stored);
}

// A report's value serves both as batch number and as amount: from 0, the reports 3, 3, 2 count 5,
// the repeated 3 being skipped. While held, the last number is left alone too, so a batch the
// board still repeats after the hold can be counted then.
void cQelSatelliteMechaSerial::Batches::report(s32 value) {
    if (held || value == last.load()) return;
    last.store(value);
    count.fetch_add(value);
}

s32 cQelSatelliteMechaSerial::takeMedalCount(u32 seat) { return takeMedalCount(seat, nullptr); }

// The lock keeps the worker from reporting between the two reads in take(), which could hand out a
// batch number that does not match its count. As in the other seat calls, only the lowest bit of
// the seat is used, so the array index stays 0 or 1.
s32 cQelSatelliteMechaSerial::takeMedalCount(u32 seat, u32* batch) {
    Lock l(mLock);
    return mSeat[seat & 1].mMedals.take(batch);
}

void cQelSatelliteMechaSerial::holdMedals(u32 seat) {
    Lock l(mLock);
    mSeat[seat & 1].mMedals.hold();
}

void cQelSatelliteMechaSerial::setMedalBase(u32 seat, u32 batch) {
    Lock l(mLock);
    mSeat[seat & 1].mMedals.setBase(batch);
}

void cQelSatelliteMechaSerial::releaseMedals(u32 seat) {
    Lock l(mLock);
    mSeat[seat & 1].mMedals.release();
}

void cQelSatelliteMechaSerial::confirmMedalBatch(u32 seat, u32 stored) {
    Lock l(mLock);
    mSeat[seat & 1].mMedals.confirm(stored);
}

// Also called by the worker through buildHostFrame(); the lock is needed because echo and gated
// are plain fields.
s32 cQelSatelliteMechaSerial::getMedalEcho(u32 seat) const {
    Lock l(mLock);
    return mSeat[seat & 1].mMedals.echoed();
}

s32 cQelSatelliteMechaSerial::takeCoinCount(u32 seat) { return takeCoinCount(seat, nullptr); }

s32 cQelSatelliteMechaSerial::takeCoinCount(u32 seat, u32* batch) {
    Lock l(mLock);
    return mSeat[seat & 1].mCoins.take(batch);
}

void cQelSatelliteMechaSerial::holdCoins(u32 seat) {
    Lock l(mLock);
    mSeat[seat & 1].mCoins.hold();
}

void cQelSatelliteMechaSerial::setCoinBase(u32 seat, u32 batch) {
    Lock l(mLock);
    mSeat[seat & 1].mCoins.setBase(batch);
}

void cQelSatelliteMechaSerial::releaseCoins(u32 seat) {
    Lock l(mLock);
    mSeat[seat & 1].mCoins.release();
}

void cQelSatelliteMechaSerial::confirmCoinBatch(u32 seat, u32 stored) {
    Lock l(mLock);
    mSeat[seat & 1].mCoins.confirm(stored);
}

s32 cQelSatelliteMechaSerial::getCoinEcho(u32 seat) const {
    Lock l(mLock);
    return mSeat[seat & 1].mCoins.echoed();
}
// Edges of several replies pile up here until taken. The exchange reads and clears in one step, so
// an edge the worker adds meanwhile is kept for the next call.
u32 cQelSatelliteMechaSerial::takeSwitchRise(u32 seat) { return mSeat[seat & 1].mRise.exchange(0); }
u32 cQelSatelliteMechaSerial::takeSwitchFall(u32 seat) { return mSeat[seat & 1].mFall.exchange(0); }
u32 cQelSatelliteMechaSerial::getSwitchWord(u32 seat) const { return mSeat[seat & 1].mSwitchWord.load(); }

// The command is not used up by sending: each full frame repeats it until another one replaces it.
// The copy in mLastCommand serves the property page.
void cQelSatelliteMechaSerial::setHopperCommand(u32 seat, s32 code, s32 value) {
    Lock l(mLock);
    mSeat[seat & 1].mCommand = HopperCommand{code, value};
    mLastCommand[seat & 1] = mSeat[seat & 1].mCommand;
}

cQelSatelliteMechaSerial::HopperCommand cQelSatelliteMechaSerial::getHopperCommand(u32 seat) const {
    Lock l(mLock);
    return mSeat[seat & 1].mCommand;
}

// The inline hopper getters read the copy made here, so this has to be called before they show a
// newer state. Only the newest report is kept; one not taken in time is overwritten by the next.
bool cQelSatelliteMechaSerial::takeHopperReport(u32 seat) {
    Lock l(mLock);
    HopperReport& report = mSeat[seat & 1].mReport;
    mLastReport[seat & 1] = report;
    const bool valid = report.mValid;
    report.mValid = false;
    return valid;
}

// The string is built while the lock is held, as the worker may rewrite the buffer at any reply.
std::string cQelSatelliteMechaSerial::getVersionText() const {
    Lock l(mLock);
    return mVersion;
}

std::string cQelSatelliteMechaSerial::getBadFrame() const {
    Lock l(mLock);
    return mBadFrame;
}

void cQelSatelliteMechaSerial::buildHostFrame(HostFrame* f) {
    *f = HostFrame();
    // mCommandOk is 0 only until the first update(), so at most the early frames shut the gate;
    // after that the worker polls freely.
    if (mCommandOk.load() == 0) mCommand.store(0);
    addLine(f, "/S\n");
    // Before full frames are enabled, the host frame is only the start and end marks, which polls
    // the board without sending it any setting.
    if (mFullFrame.load()) {
        Seat& a = mSeat[0];
        Seat& b = mSeat[1];
        addLine(f, "LP:%d,%d\n", a.mLamp.load(), b.mLamp.load());
        addLine(f, "SW:%d,%d\n", a.mSwitchOut, b.mSwitchOut);
        // Packs the two faults the way onRecord() unpacked them: a medal fault of 1 and a coin
        // fault of 0 give 2. The word is stored so that the property page shows what was sent.
        for (Seat& s : mSeat) s.mStatusEcho.store((s.mMedalFault.load() << 1) | s.mCoinFault.load());
        addLine(f, "ST:%d,%u,%u\n", 0, a.mStatusEcho.load(), b.mStatusEcho.load());
        // Lines are numbered by board unit, one above the seat index. The echo is -1 while a seat
        // is held.
        for (u32 u = 0; u < 2; ++u) addLine(f, "C%u:%d,%d\n", u + 1, mSeat[u].mMedalSel.load(), getMedalEcho(u));
        for (u32 u = 0; u < 2; ++u) addLine(f, "Y%u:%d,%d\n", u + 1, mSeat[u].mCoinSel.load(), getCoinEcho(u));
        for (u32 u = 0; u < 2; ++u) {
            const HopperCommand c = getHopperCommand(u);
            addLine(f, "H%u:%d,%d\n", u + 1, c.mCode, c.mValue);
        }
    }
    // The closing byte follows the newline within the same line entry, so it goes out in the same
    // write as the end mark.
    addLine(f, "/E\n%c", qelMecha::kEtx);
    // Counts frames built, whether or not the write succeeds.
    mTxCount.fetch_add(1);
}

void cQelSatelliteMechaSerial::receiveBytes(const u8* bytes, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        if (bytes[i] == 0) continue;
        // When 4096 bytes have come without being cleared, the text starts afresh with the current
        // byte. The length thus stays within kTextSize and the terminator below fits in the extra
        // byte.
        if (mTextLength >= kTextSize) mTextLength = 0;
        mText[mTextLength++] = static_cast<char>(bytes[i]);
        // Dropped NUL bytes do not reach this, so NULs trailing after 0x03 do not hide the end of
        // a frame.
        mLastByte = static_cast<char>(bytes[i]);
    }
    mText[mTextLength] = '\0';
}

s32 cQelSatelliteMechaSerial::processText() {
    // The length is tested as well because dropText() leaves mLastByte alone, and an old 0x03
    // could otherwise pass for the end of an empty text.
    if (mTextLength == 0 || mLastByte != qelMecha::kEtx) return 0;
    // For a good frame, the records have already gone through onRecord() when this returns, so the
    // reply count rises only after the seats hold the new values.
    const s32 result = parseMechaReply(mText, mTextLength, this);
    if (result == 1) {
        mRxCount.fetch_add(1);
        mAsking = false;
        mUnansweredMs.store(0);
        mTextLength = 0;
    } else if (result < 0) {
        {
            Lock l(mLock);
            const char* etx = static_cast<const char*>(std::memchr(mText, qelMecha::kEtx, mTextLength));
            // Keeps the text up to and including the first 0x03. That is at most kTextSize bytes,
            // which leaves room for the terminator in mBadFrame.
            const u32 n = etx ? static_cast<u32>(etx - mText) + 1 : mTextLength;
            std::memcpy(mBadFrame, mText, n);
            mBadFrame[n] = '\0';
        }
        mBadFrames.fetch_add(1);
        mTextLength = 0;
    }
    mText[mTextLength] = '\0';
    return result;
}

void cQelSatelliteMechaSerial::onRecord(const cQelSatelliteMechaRecord& r) {
    using R = cQelSatelliteMechaRecord;
    // Before full frames, only the records up to the DIP switches (switches apart).
    if (!mFullFrame.load() && mDipRead.load() && r.mKind != R::SWITCH) return;
    // Units 1 and 2 give seats 0 and 1. A record without a unit has 0, which wraps round to index
    // 1; this is harmless because those kinds do not use the reference.
    Seat& seat = mSeat[(r.mUnit - 1u) & 1u];
    switch (r.mKind) {
        case R::VERSION:
            // A version record without a second field leaves the earlier text in place.
            if (r.mHasText) {
                Lock l(mLock);
                std::snprintf(mVersion, sizeof mVersion, "%s", r.mText);
            }
            break;
        case R::MEDAL: {
            Lock l(mLock);
            seat.mMedals.report(static_cast<s32>(r.mValue[1]));
            break;
        }
        case R::COIN: {
            Lock l(mLock);
            seat.mCoins.report(static_cast<s32>(r.mValue[1]));
            break;
        }
        case R::HOPPER: {
            Lock l(mLock);
            seat.mReport = HopperReport{static_cast<s32>(r.mValue[0]), static_cast<s32>(r.mValue[1]),
                                        static_cast<s32>(r.mValue[2]), true};
            // The code is also atomic because update() reads it without the lock.
            seat.mHopperCode.store(static_cast<s32>(r.mValue[3]));
            break;
        }
        case R::SWITCH:
            seat.mSwitchWord.store(r.mValue[0]);
            // Edges are or-ed in, not stored, so that those of an earlier reply survive until the
            // frame thread takes them.
            seat.mRise.fetch_or(r.mValue[1]);
            seat.mFall.fetch_or(r.mValue[2]);
            break;
        case R::STATUS:
            for (u32 s = 0; s < 2; ++s) {
                // Values 1 and 2 are the fault words of seats 0 and 1; the first value of the
                // record is not used.
                const u32 v = r.mValue[1 + s];
                mSeat[s].mCoinFault.store(v & qelMecha::kStatusCoinFault);
                mSeat[s].mMedalFault.store((v & qelMecha::kStatusMedalFault) >> 1);
            }
            break;
        case R::DIP:
            // The second value forms the high byte: 0x12 and 0x34 give 0x3412.
            mDip.store(static_cast<u16>(((r.mValue[1] & 0xFFu) << 8) | (r.mValue[0] & 0xFFu)));
            // Stored after the value, so whoever sees isDipRead() true also finds the switches.
            // From here until full frames are enabled, only switch records pass the test at the
            // top, even within this same reply.
            mDipRead.store(true);
            break;
    }
}

void cQelSatelliteMechaSerial::workerEntry(void* self) { static_cast<cQelSatelliteMechaSerial*>(self)->workerLoop(); }

// Sends the lines one after another, each finished before the next starts, and gives up at the
// first that fails. A stop request ends the wait with the write still pending, which also returns
// false.
bool cQelSatelliteMechaSerial::writeFrame(const HostFrame& frame) {
    u32 begin = 0;
    for (u32 i = 0; i < frame.mLines; ++i) {
        const u32 end = frame.mLineEnd[i];
        if (!mPort.startWrite(frame.mBytes + begin, end - begin)) return false;
        platform::WriteState state = mPort.pollWrite();
        while (state == platform::WriteState::Pending && !stopRequested()) {
            mPort.waitWritable(50);
            state = mPort.pollWrite();
        }
        if (state != platform::WriteState::Done) return false;
        begin = end;
    }
    return true;
}

// Later frames do not move the start, so silence adds up over several polls that time out, beyond
// the 500 ms of a single wait.
void cQelSatelliteMechaSerial::noteRequest(u32 sentMs) {
    if (mAsking) return;
    mAsking = true;
    mAsked.store(true);
    mAskedMs = sentMs;
}

void cQelSatelliteMechaSerial::noteUnanswered(u32 lookedMs) {
    if (!mAsking) return;
    // Unsigned subtraction stays right when the millisecond clock wraps: asked at 0xFFFFFFF0 and
    // looked at 0x10 gives 32. A look earlier than the request gives a huge number, which the next
    // test rejects.
    const u32 waited = lookedMs - mAskedMs;
    // A look taken before the frame went out proves nothing.
    if (waited >= 0x80000000u || waited <= mUnansweredMs.load()) return;
    mUnansweredMs.store(waited);
}

bool cQelSatelliteMechaSerial::waitForReply(u32 waitStart, u32* looked) {
    for (;;) {
        const u32 now = platform::milliseconds();
        const u32 waited = now - waitStart;
        // The last look waits for nothing: it only reads what is there.
        const bool last = waited >= kWaitMs || stopRequested();
        // After 100 ms the slice is the full 20 ms; after 490 ms it is the remaining 10 ms.
        const u32 slice = last ? 0 : (kWaitMs - waited < kWaitSliceMs ? kWaitMs - waited : kWaitSliceMs);
        *looked = now;
        if (mPort.waitReadable(slice)) return true;
        // Notes the time the look began and not its end, since bytes may arrive just after the
        // look gives up.
        noteUnanswered(now);
        if (last) return false;
    }
}

void cQelSatelliteMechaSerial::workerLoop() {
    while (!stopRequested()) {
        // Serves as the pause between polls and as the exit: close() sets the event and cuts the
        // pause short.
        if (mStopEvent.wait(kPollPauseMs)) break;
        while (mCommand.load() == 0 && !stopRequested()) mStopEvent.wait(1);
        if (stopRequested()) break;
        // Text that no frame closed within the last wait would spoil this reply.
        dropText();
        HostFrame frame;
        buildHostFrame(&frame);
        // The result is not used: after a failed write the cycle still waits, so a port that takes
        // no frames ends up as an unanswered board.
        writeFrame(frame);
        const u32 sent = platform::milliseconds();
        noteRequest(sent);
        // Goes round again while a reply is incomplete, each time with a fresh wait of up to
        // kWaitMs.
        while (!stopRequested()) {
            // The wait in short slices, so that a close never waits for a silent board.
            u32 looked = 0;
            const bool readable = waitForReply(platform::milliseconds(), &looked);
            if (stopRequested()) break;
            // Measured from the end of the write, not from this wait, and recorded for timeouts
            // too, so a silent board shows up in the maximum.
            const u32 elapsed = platform::milliseconds() - sent;
            mRxTimer.store(elapsed);
            if (elapsed != 0 && elapsed < mRxTimerMin.load())
                mRxTimerMin.store(elapsed);
            else if (elapsed > mRxTimerMax.load())
                mRxTimerMax.store(elapsed);
            mRxError.fetch_add(mPort.takeBreakCount());
            if (!readable) {
                mRxTimeout.fetch_add(1);
                break;
            }
            mRxTimeok.fetch_add(1);
            const s32 n = mPort.read(mRaw, kTextSize);
            if (n < 0) {
                // Hung up: the next cycle tries again after the pause.
                noteUnanswered(looked);
                break;
            }
            if (n == 0) continue;
            receiveBytes(mRaw, static_cast<u32>(n));
            // Everything the look found is read: without a good frame in it,
            // the board had not answered when the look began.
            const s32 result = processText();
            if (result != 1) noteUnanswered(looked);
            // A good frame and a bad one both end the cycle; only an unfinished text waits for
            // more bytes.
            if (result != 0) break;
        }
    }
    mRunning.store(false);
}

// The seat is a template argument because the accessors are member functions chosen at compile
// time. Members are registered by address, so the list refers to the live fields.
template <u32 S>
void cQelSatelliteMechaSerial::registerSeatProperties(VxPropertyList* list, const char* hopperErrFlgName) {
    using T = cQelSatelliteMechaSerial;
    constexpr u32 ro = VxProperty::ATTR_READONLY;
    list->addAccessor<VX_TYPE_U32, &T::getMedalOf<S>>(this, "Medal", ro);
    list->addAccessor<VX_TYPE_U32, &T::getCoinOf<S>>(this, "Coin", ro);
    list->addMember<VX_TYPE_BOOL>(this, hopperErrFlgName, &mHopperErrFlg[S]);
    list->addMember<VX_TYPE_S32>(this, "Hopper Err (I/O)", &mHopperErrIo[S]);
    list->addMember<VX_TYPE_S32>(this, "Hopper Err", &mHopperErr[S]);
    list->addMember<VX_TYPE_BOOL>(this, "Medal Err Flg", &mMedalErrFlg[S]);
    list->addMember<VX_TYPE_BOOL>(this, "Medal Err Flg", &mMedalCheck[S]);
    list->addMember<VX_TYPE_S32>(this, "Medal Err (I/O)", &mMedalErrIo[S]);
    list->addMember<VX_TYPE_S32>(this, "Medal Err", &mMedalErr[S]);
    list->addMember<VX_TYPE_BOOL>(this, "Coin Err Flg", &mCoinErrFlg[S]);
    list->addMember<VX_TYPE_S32>(this, "Coin Err (I/O)", &mCoinErrIo[S]);
    list->addMember<VX_TYPE_S32>(this, "Coin Err", &mCoinErr[S]);
    list->addMember<VX_TYPE_BOOL>(this, "Com Error Flg", &mComErrFlg[S]);
    list->addMember<VX_TYPE_BOOL>(this, "Com Error(I/O)", &mComErrIo[S]);
    list->addMember<VX_TYPE_BOOL>(this, "Com Error", &mComErr[S]);
    // Shows 0 until the host gives its first command, although full frames already carry the
    // acknowledgement that mCommand starts with.
    list->addAccessor<VX_TYPE_U32, &T::getHopSndOf<S>>(this, "Hop Snd Cmd", ro);
    list->addAccessor<VX_TYPE_U32, &T::getHopRevOf<S>>(this, "Hop Rev Cmd", ro);
    list->addAccessor<VX_TYPE_U32, &T::getMedalSelOf<S>>(this, "Sel Medal Cmd", ro);
    list->addAccessor<VX_TYPE_U32, &T::getCoinSelOf<S>>(this, "Sel Coin Cmd", ro);
    // Shows the whole status word last sent for the seat, with the medal fault as well as the coin
    // fault.
    list->addAccessor<VX_TYPE_U32, &T::getStatusEchoOf<S>>(this, "Sel Coin Err Cmd", ro);
    list->addMember<VX_TYPE_BOOL>(this, "Hopper Enable", &mHopperEnable[S]);
}

void cQelSatelliteMechaSerial::registerProperties(VxPropertyList* list) {
    using T = cQelSatelliteMechaSerial;
    constexpr u32 ro = VxProperty::ATTR_READONLY;
    VxObject::registerProperties(list);
    list->addAccessor<VX_TYPE_U32, &T::getTxCount>(this, "Tx Count", ro);
    list->addAccessor<VX_TYPE_U32, &T::getRxCount>(this, "Rx Count", ro);
    list->addAccessor<VX_TYPE_U32, &T::getRxErrorCount>(this, "Rx Error", ro);
    list->addMember<VX_TYPE_F32>(this, "Error Timer", &mErrorTimer);
    list->addAccessor<VX_TYPE_U32, &T::getRxTimeok>(this, "Rx Timeok", ro);
    list->addAccessor<VX_TYPE_U32, &T::getRxTimeoutCount>(this, "Rx Timeout", ro);
    list->addAccessor<VX_TYPE_U32, &T::getRxTimer>(this, "Rx Timer", ro);
    list->addAccessor<VX_TYPE_U32, &T::getRxTimerMin>(this, "Rx Timer Min", ro);
    list->addAccessor<VX_TYPE_U32, &T::getRxTimerMax>(this, "Rx Timer Max", ro);
    list->addAccessor<VX_TYPE_U32, &T::getCommand>(this, "Command", ro);
    list->addAccessor<VX_TYPE_U32, &T::getCommandOk>(this, "Command Ok", ro);
    list->addAccessor<VX_TYPE_CSTRING, &T::getPortNameText>(this, "Com Name ", ro);
    registerSeatProperties<0>(list, "Hopper Err Flg");
    registerSeatProperties<1>(list, "Hopper Err Flg  ");
}
