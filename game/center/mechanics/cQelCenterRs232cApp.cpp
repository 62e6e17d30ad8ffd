/*
 * Speaks a turn-based text protocol with a board over a serial port, and turns its reports into
 * command replies, switch words, meter counts and ball-pocket events. The turn flag mSendTurn
 * passes control: send() puts out a frame only while it is set and then clears it, and update()
 * sets it again once a frame or a time-out has come. A request waits in its command's slot, is
 * copied to mInFlight when its line is composed, and is settled when a matching reply arrives.
 * Pocket reports carry sequence numbers and feed both the history of the current game and a queue
 * that the caller empties.
 */
#include "game/center/mechanics/cQelCenterRs232cApp.h"

#include <stdio.h>
#include <string.h>

VX_DTI_DEFINE(cQelCenterRs232cApp, cQelCenterRs232cAppBase, 0);
VX_DTI_DEFINE(cQelCenterRs232cAppCOM1, cQelCenterRs232cApp, 0);
VX_DTI_DEFINE(cQelCenterRs232cAppCOM2, cQelCenterRs232cApp, 0);

namespace {

// Indexed by command number, so the order must match the CMD_ values. The extra last entry names
// an index out of range, and findCommand() never compares against it.
const char* const kCommandNames[cQelCenterRs232cApp::CMD_COUNT + 1] = {
    "KR", "KS", "ME", "SW", "DB", "E1", "KM", "KX", "LX", "SX", "DX", "E2", "BX", "--",
};

constexpr char kBadFrameNotice[] = ":Data form is BAD.\r\n";
constexpr char kVersionRequest[] = "/V\r\n/E\r\n";
constexpr char kFrameStart[] = "/S\r\n";
constexpr char kFrameEnd[] = "/E\r\n";

// The line feed is left out on purpose of the set, so a field search cannot run on into the next
// line.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One hexadecimal field in [p, end): blanks, an optional sign and "0x", then
// digits. A value above 32 bits saturates. False (p unchanged) when no digit
// follows.
bool readHex(const char*& p, const char* end, u32* out) {
    const char* q = p;
    while (q < end && isBlank(*q)) ++q;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
    }
    // The prefix is taken only if a digit follows it: "0x1F" reads as 1F, while "0x," reads as 0
    // and stops at the x.
    if (end - q >= 3 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X') && hexDigit(q[2]) >= 0) q += 2;
    if (q >= end || hexDigit(*q) < 0) return false;
    u32 value = 0;
    // Once saturated the value stays so: 1FFFFFFF is already above 0FFFFFFF, so one more digit
    // gives FFFFFFFF, and so does each digit after it.
    for (int d; q < end && (d = hexDigit(*q)) >= 0; ++q)
        value = value > (0xFFFFFFFFu >> 4) ? 0xFFFFFFFFu : (value << 4) | u32(d);
    *out = negative ? 0u - value : value;
    p = q;
    return true;
}

// "%x,%x,...": up to count values separated by single commas; stops at the
// first field that is missing. The values not read keep what they had.
void readHexList(const char* p, const char* end, u32* values, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        if (i > 0) {
            // The comma must follow the digits directly; a blank before it ends the list, while
            // blanks after it are skipped by readHex().
            if (p >= end || *p != ',') return;
            ++p;
        }
        if (!readHex(p, end, &values[i])) return;
    }
}

u32 bitCount(u32 v) { return u32(__builtin_popcount(v)); }

}  // namespace

cQelCenterRs232cApp::cQelCenterRs232cApp() {
    memset(mCommands, 0, sizeof mCommands);
    // These four are sent only while a request is pending. The others are polled in each command
    // frame, with zeros when nothing is asked.
    mCommands[CMD_KS].mOnRequest = true;
    mCommands[CMD_E1].mOnRequest = true;
    mCommands[CMD_LX].mOnRequest = true;
    mCommands[CMD_E2].mOnRequest = true;
    mBoardName[0] = '\0';
    strcpy(mBoardVersion, "--");
    memset(mSwitch, 0, sizeof mSwitch);
    memset(&mPocket, 0, sizeof mPocket);
    mPocket.mLastSequence = kNoSequence;
    // Must come after the clearing of mSwitch and mPocket: resetGame() reads the lifter sensors
    // from mSwitch[4] and leaves the event queue and the last sequence number alone.
    resetGame(0);
}

// The base class sends and accepts no command; a port class opens up its own set. Skipping
// concerns only requests and composed lines, since parseReport() does not ask it.
bool cQelCenterRs232cApp::skipCommand(u32) const { return true; }

// Leaves KR, KS, ME, E1 and KM to be sent on this port.
bool cQelCenterRs232cAppCOM1::skipCommand(u32 index) const {
    return index == CMD_SW || index == CMD_DB || index >= CMD_KX;
}

// Leaves KX, LX, E2 and BX to be sent on this port.
bool cQelCenterRs232cAppCOM2::skipCommand(u32 index) const {
    return index <= CMD_KM || index == CMD_SX || index == CMD_DX || index >= CMD_COUNT;
}

const char* cQelCenterRs232cApp::getCommandName(u32 index) {
    return kCommandNames[index < CMD_COUNT ? index : CMD_COUNT];
}

u32 cQelCenterRs232cApp::findCommand(char c0, char c1) {
    for (u32 i = 0; i < CMD_COUNT; ++i) {
        if (kCommandNames[i][0] == c0 && kCommandNames[i][1] == c1) return i;
    }
    return CMD_COUNT;
}

// mPort changes only on success, so a failed open keeps the former port number.
bool cQelCenterRs232cApp::openPort(s32 port) {
    if (!open(port, 115200, 8, 0, 0, 4096)) return false;
    mPort = port;
    return true;
}

// Gives this side the first turn. Until it has run, parseFrame() does not count silence as a
// time-out.
void cQelCenterRs232cApp::startLink() {
    mSendTurn = true;
    mReplyAwaited = true;
    mNoLink = false;
}

// There is one slot for each command, so a new request replaces one not yet settled. Clearing
// mSent keeps a late answer to the previous line from settling the new request.
void cQelCenterRs232cApp::request(u32 index, s32 v1, s32 v2, s32 v3, s32 v4, s32 v5) {
    if (index >= CMD_COUNT || skipCommand(index)) return;
    cCommand& c = mCommands[index];
    c.mRequest[0] = v1;
    c.mRequest[1] = v2;
    c.mRequest[2] = v3;
    c.mRequest[3] = v4;
    c.mRequest[4] = v5;
    c.mPending = true;
    c.mSent = false;
    c.mStopped = false;
}

// Returns the fourth reply slot, and fills whichever of the first, second and fifth the caller
// wants; all are 0 when there is no such command. acceptReply() decides what lands in the slots.
s32 cQelCenterRs232cApp::getReply(u32 index, s32* v1, s32* v2, s32* v5) const {
    const cCommand* c = getCommand(index);
    if (v1) *v1 = c ? c->mReply[0] : 0;
    if (v2) *v2 = c ? c->mReply[1] : 0;
    if (v5) *v5 = c ? c->mReply[4] : 0;
    return c ? c->mReply[3] : 0;
}

s32 cQelCenterRs232cApp::getReplyErrorCode(u32 index) const {
    const cCommand* c = getCommand(index);
    return c ? c->mReply[2] : 0;
}

// Numbers run from 1 to 7, one above the array index: word 5 is mSwitch[4], which holds the lifter
// sensors.
u32 cQelCenterRs232cApp::getSwitchWord(u32 number) const {
    return number >= 1 && number <= 7 ? mSwitch[number - 1] : 0;
}

// The name is cut to fit and terminated, and is copied even while the result is false, before the
// board is identified.
bool cQelCenterRs232cApp::getBoardName(char* dst, u32 capacity) const {
    if (dst && capacity > 0) {
        const size_t n = strnlen(mBoardName, capacity - 1);
        memcpy(dst, mBoardName, n);
        dst[n] = '\0';
    }
    return mIdentified;
}

void cQelCenterRs232cApp::setLinkLost(bool lost) {
    mLinkLost = lost;
    // Clearing the loss restores the link only if a switch report has ever come in.
    if (!lost && mSwitchSeen) mLinkUp = true;
}

void cQelCenterRs232cApp::resetGame(s32) {
    mPocket.mBallsInPockets = 0;
    // A ball that already lies on a lucky lifter (its sensor on: left there
    // by the program before a restart, say) counts as entered: the lifter
    // gives it back to the field in this game, where it is one more ball in
    // the main pockets, not one that nobody launched.
    u8 held = 0;
    // Lifter n has its sensor on bit 19 + 3n, so n = 1 tests bit 22.
    for (u32 n = 0; n < kLuckyPockets; ++n)
        if (mSwitch[4] & (1u << (19 + 3 * n))) held |= u8(1u << n);
    mPocket.mLuckyEntered = held;
    mPocket.mLaunched = 0;
    mPocket.mUnexpected = false;
    mPocket.mUnexpectedPocket = 0;
    memset(mPocket.mHistory, kNoPocket, sizeof mPocket.mHistory);
}

// Oldest event first, kNoPocket when empty. Taking a lucky pocket leaves its mLuckyQueued bit set,
// so that pocket is not queued again before clearPocketQueue().
u8 cQelCenterRs232cApp::takePocketEvent() {
    if (mPocket.mQueueCount == 0) return kNoPocket;
    const u8 pocket = mPocket.mQueue[mPocket.mQueueRead];
    mPocket.mQueueRead = (mPocket.mQueueRead + 1) % kPocketQueueSize;
    --mPocket.mQueueCount;
    return pocket;
}

void cQelCenterRs232cApp::clearPocketQueue() {
    mPocket.mQueueRead = 0;
    mPocket.mQueueWrite = 0;
    mPocket.mQueueCount = 0;
    mPocket.mLuckyQueued = 0;
}

void cQelCenterRs232cApp::addMeterPulses(u32 count) {
    // Saturates instead of wrapping, so a huge count cannot turn into a small one.
    mMeterWaiting = count > 0xFFFFFFFFu - mMeterWaiting ? 0xFFFFFFFFu : mMeterWaiting + count;
}

// Pulses not yet handed to the board plus those left of the current batch; a negative remainder
// counts as 0.
u32 cQelCenterRs232cApp::getMeterBacklog() const {
    const u32 remaining = mMeterRemaining > 0 ? u32(mMeterRemaining) : 0;
    return remaining > 0xFFFFFFFFu - mMeterWaiting ? 0xFFFFFFFFu : mMeterWaiting + remaining;
}

void cQelCenterRs232cApp::setMeterMode(bool on) {
    mMeterMode = on ? 2 : 1;
    // Sends the current batch along with the mode, because meterStep() ignores reports whose batch
    // is not mMeterBatch.
    request(CMD_ME, s32(mMeterMode), s32(mMeterBatch));
}

// ---- Frames ----

void cQelCenterRs232cApp::update() {
    // The order matters: old edges go before parsing can set new ones, and endFrame() uses the
    // mReceived marks that parsing has just made.
    flushAll();
    mSwitch[1] = 0;  // edges show for one frame only
    mSwitch[2] = 0;
    readFrame();
    parseFrame();
    endFrame();
}

void cQelCenterRs232cApp::send() {
    composeFrame();
    flushPorts();
}

// Any frame, even a malformed one, proves the board alive and ends the wait. Silence for
// kReplyWaitUpdates updates gives the turn back, so the frame is composed again.
void cQelCenterRs232cApp::parseFrame() {
    if (mSendTurn) return;
    if (m_bRx) {
        mTimeouts = 0;
        mLinkUp = true;
        mNoLink = false;  // a board that never answered has answered now
        if (!isFrameValid()) {
            mBadFrame = true;
        } else {
            const char* end = mRxBuffer + m_nRxIndex;
            // Bytes ahead of the first slash are skipped; a frame without one carries no lines.
            const char* first = static_cast<const char*>(memchr(mRxBuffer, '/', size_t(m_nRxIndex)));
            if (first) parseLines(first, u32(end - first));
        }
        mSendTurn = true;
        return;
    }
    if (!mReplyAwaited) return;
    if (mWaited < 0xFFFFFFFFu) ++mWaited;
    if (mWaited < kReplyWaitUpdates) return;
    if (mTimeouts < 0xFFFFFFFFu) ++mTimeouts;
    // Which flag is raised depends on the past: a link that was up is lost, one that was not is
    // reported as no link.
    if (mTimeouts > kTimeoutLimit) {
        if (mLinkUp)
            mLinkLost = true;
        else
            mNoLink = true;
        mLinkUp = false;
    }
    mSendTurn = true;
}

void cQelCenterRs232cApp::endFrame() {
    if (mCommands[CMD_ME].mReceived) meterStep();
    // KX is polled only until it is answered; from then on composeLine() leaves it out until
    // request() clears mStopped.
    if (mCommands[CMD_KX].mReceived && !mCommands[CMD_KX].mPending) mCommands[CMD_KX].mStopped = true;
    static constexpr u32 kCleared[] = {CMD_KR, CMD_KS, CMD_ME, CMD_E1, CMD_KM, CMD_KX, CMD_LX, CMD_E2, CMD_BX};
    for (u32 i : kCleared) mCommands[i].mReceived = false;
}

// Batches alternate with an empty one, so two batches of equal size cannot be confused. With 5
// pulses waiting, an answer for batch 0 starts batch 5; a report of 3 left counts 2, a report of 0
// left counts the other 3 and asks for batch 0, and its answer lets the next batch start.
void cQelCenterRs232cApp::meterStep() {
    const cCommand& me = mCommands[CMD_ME];
    // A report on another batch says nothing about this one, such as an answer sent before the new
    // batch arrived.
    if (u32(me.mReply[1]) != mMeterBatch) return;
    mMeterRemaining = me.mReply[4];
    // The pulses of the batch driven since its last report; a board that
    // starts the batch again (a new mode) drives and reports it again.
    const s32 left = mMeterRemaining > 0 ? mMeterRemaining : 0;
    if (left < mMeterLeft) mMeterCounted += u32(mMeterLeft - left);
    mMeterLeft = left;
    if (mMeterRemaining != 0) return;
    u32 next = 0;
    if (mMeterBatch == 0) {
        next = mMeterWaiting;
        mMeterWaiting = 0;
    }
    mMeterBatch = next;
    mMeterLeft = next > 0x7FFFFFFFu ? 0x7FFFFFFF : s32(next);
    request(CMD_ME, s32(mMeterMode), s32(next));
}

void cQelCenterRs232cApp::queueText(const char* text) {
    // A line the port table refuses is lost; the board's answer (or its
    // time-out) tells.
    queueWrite(mPort, text, u32(strlen(text)));
}

void cQelCenterRs232cApp::composeFrame() {
    if (!mSendTurn) return;
    if (!isOpen(mPort)) {
        // No port: the frame goes nowhere, and the time-outs that follow
        // report that the link never came up (or went down).
        mSendTurn = false;
        mWaited = 0;
        return;
    }
    if (!isWritable(mPort)) return;  // keeps the turn; tried again next frame

    if (mBadFrame) {
        mBadFrame = false;
        queueText(kBadFrameNotice);
    }
    if (!mIdentified) {
        // Until the board is identified only its version is asked for. Pending requests are kept,
        // since mSent is set only in composeLine().
        queueText(kVersionRequest);
    } else {
        queueText(kFrameStart);
        for (u32 i = 0; i < CMD_COUNT; ++i) {
            if (!skipCommand(i)) composeLine(i);
        }
        queueText(kFrameEnd);
        const u8 etx = kEtx;
        queueWrite(mPort, &etx, 1);
    }
    mSendTurn = false;
    mWaited = 0;
}

void cQelCenterRs232cApp::composeLine(u32 index) {
    cCommand& c = mCommands[index];
    if (c.mPending) {
        // The request stays pending, so its line is repeated in each command frame until
        // acceptReply() settles it.
        c.mSent = true;
        memcpy(c.mInFlight, c.mRequest, sizeof c.mInFlight);
    } else if (c.mOnRequest || c.mStopped) {
        return;
    }
    char line[80];
    const char* name = kCommandNames[index];
    // The BX line returns the last sequence number taken, which tells the board how far its events
    // have been accepted. Negative values go out as 32-bit hex: -1 is ffffffff, which readHex()
    // and the cast turn back into -1 for the echo test.
    if (index == CMD_BX)
        snprintf(line, sizeof line, "%s:%x\r\n", name, unsigned(mPocket.mLastSequence));
    else if (index == CMD_LX)
        snprintf(line, sizeof line, "%s:%x,%x,%x\r\n", name, unsigned(c.mInFlight[0]), unsigned(c.mInFlight[1]),
                 unsigned(c.mInFlight[2]));
    else
        snprintf(line, sizeof line, "%s:%x,%x\r\n", name, unsigned(c.mInFlight[0]), unsigned(c.mInFlight[1]));
    queueText(line);
}

// ---- Report lines ----

void cQelCenterRs232cApp::parseLines(const char* text, u32 length) {
    if (!text) return;
    const char* p = text;
    const char* end = text + length;
    while (p < end) {
        const char* nl = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
        const char* lineEnd = nl ? nl : end;
        const size_t len = size_t(lineEnd - p);
        if (len >= 1 && p[0] == '/') {
            // frame markers
        } else if (len >= 2 && (p[0] == 'V' || p[0] == 'v') && p[1] == ':') {
            // Gets the end of the whole text, not of the line, because name, version and number
            // may stand on separate lines.
            parseVersion(p + 2, end);
            return;  // the version record ends the frame
        } else if (len >= 3 && p[2] == ':') {
            const u32 index = findCommand(p[0], p[1]);
            if (index < CMD_COUNT) parseReport(index, p + 3, lineEnd);
        }
        if (!nl) break;
        p = nl + 1;
    }
}

// Fields are runs of characters from 0x20 up, parted by control characters: "ABC", line end,
// "1.0", line end, "5" gives name ABC and version 1.0. The number must be there but is not kept.
// If a field is missing the board stays unidentified and composeFrame() asks again.
void cQelCenterRs232cApp::parseVersion(const char* p, const char* end) {
    u32 n = 0;
    while (p < end && u8(*p) >= 0x20 && n < kBoardNameSize - 1) mBoardName[n++] = *p++;
    mBoardName[n] = '\0';
    while (p < end && u8(*p) < 0x20) ++p;
    u32 v = 0;
    while (p < end && u8(*p) >= 0x20 && v < kBoardVersionSize - 1) mBoardVersion[v++] = *p++;
    mBoardVersion[v] = '\0';
    while (p < end && u8(*p) < 0x20) ++p;
    u32 number = 0;
    const bool haveNumber = readHex(p, end, &number);
    mIdentified = n > 0 && v > 0 && haveNumber;
    if (v == 0) strcpy(mBoardVersion, "--");
}

void cQelCenterRs232cApp::parseReport(u32 index, const char* p, const char* end) {
    // Starts at zero, so fields missing from a short line read as 0.
    u32 values[7] = {0, 0, 0, 0, 0, 0, 0};
    switch (index) {
        case CMD_KR:
            readHexList(p, end, values, 6);
            acceptReply(index, values);
            break;
        case CMD_KS:
        case CMD_ME:
        case CMD_E1:
        case CMD_KX:
        case CMD_E2:
            readHexList(p, end, values, 3);
            acceptReply(index, values);
            break;
        case CMD_KM:
        case CMD_LX:
            readHexList(p, end, values, 2);
            acceptReply(index, values);
            break;
        case CMD_SW:
            readHexList(p, end, values, 6);
            parseSwitchReport(values);
            break;
        case CMD_SX:
            readHexList(p, end, values, 3);
            parseBoard2Switches(values);
            break;
        case CMD_DX: {
            readHexList(p, end, values, 7);
            cCommand& dx = mCommands[CMD_DX];
            // The first two fields of DX are passed over; the remaining five fill the reply slots
            // directly, without the echo test.
            for (u32 i = 0; i < 5; ++i) dx.mReply[i] = s32(values[i + 2]);
            break;
        }
        case CMD_BX: parsePocketEvent(p, end); break;
        default:  // DB
            break;
    }
}

// Only the first two fields are compared with what was sent. After (2, 5) went out, an answer of
// (2, 4) is dropped and the request is sent again.
void cQelCenterRs232cApp::acceptReply(u32 index, const u32* values) {
    cCommand& c = mCommands[index];
    const s32 r1 = s32(values[0]);
    const s32 r2 = s32(values[1]);
    bool echoed = false;
    if (c.mInFlight[0] == 0 && c.mInFlight[1] == 0) {
        // a plain poll: every answer counts
    } else if (r1 == c.mInFlight[0] && r2 == c.mInFlight[1]) {
        echoed = true;
    } else if ((index == CMD_E1 || index == CMD_E2) && r1 == 0 && r2 == 0) {
        // an error exchange acknowledged with (0, 0)
    } else {
        return;
    }
    // mSent is false if a newer request came after the line went out; that request then stays
    // pending. After an echo the in-flight values become zero, so a polled command goes back to
    // plain polls.
    if (c.mSent) {
        c.mPending = false;
        if (echoed) memset(c.mInFlight, 0, sizeof c.mInFlight);
    }

    s32* r = c.mReply;
    r[0] = r1;
    r[1] = r2;
    switch (index) {
        case CMD_KR:
            // KR has its own field order: the fifth field goes to the error slot, the third and
            // fourth to the last two slots.
            r[2] = s32(values[4]);
            r[3] = s32(values[2]);
            r[4] = s32(values[3]);
            break;
        case CMD_E1:
        case CMD_E2:
            r[2] = s32(values[2]);
            r[3] = r1;
            r[4] = r2;
            break;
        case CMD_KM:
        case CMD_LX:
            r[2] = 0;
            r[3] = r1;
            r[4] = r2;
            break;
        default:  // KS, ME, KX
            r[2] = 0;
            r[3] = r1;
            r[4] = s32(values[2]);
            break;
    }
    c.mReceived = true;
}

void cQelCenterRs232cApp::parseSwitchReport(const u32* w) {
    // The sensors of these bits are active low: their levels are inverted
    // and their rising and falling edges exchanged.
    const u32 m = kSwitchInvertMask;
    // Edges in the first report are dropped, as there is no earlier state here for them to refer
    // to.
    const u32 rise = mSwitchSeen ? w[1] : 0;
    const u32 fall = mSwitchSeen ? w[2] : 0;
    mSwitch[0] = w[0] ^ m;
    // For a masked sensor a raw 0 reads as on, so its raw falling edge is reported as rising.
    mSwitch[1] = (rise & ~m) | (fall & m);
    mSwitch[2] = (fall & ~m) | (rise & m);
    mSwitch[3] = w[3];
    mSwitch[4] = w[4];
    mSwitch[6] = w[5];
    mSwitchSeen = true;
}

void cQelCenterRs232cApp::parseBoard2Switches(const u32* x) {
    mSwitch[4] = x[0];
    mSwitch[5] = x[1] << 16;
    mSwitch[6] = x[2];
    mSwitchSeen = true;
}

// Takes each event once, by sequence number, then judges whether the ball was to be expected,
// records it in the history and queues it.
void cQelCenterRs232cApp::parsePocketEvent(const char* p, const char* end) {
    // "%c,%x,%x,%x,%x": pocket letter, two timing values, sequence number,
    // a fifth value.
    u32 values[5] = {0, 0, 0, 0, 0};
    if (p < end) {
        values[0] = u8(*p++);
        if (p < end && *p == ',') readHexList(p + 1, end, values + 1, 4);
    }
    const u32 letter = values[0];
    const u32 sequence = values[3];
    cPocketData& d = mPocket;

    // The board has no numbered event; forgetting the last number lets the next event in whatever
    // its number.
    if (sequence == kNoSequence) {
        d.mLastSequence = kNoSequence;
        return;
    }
    if (letter < 'A') return;
    const u32 pocket = letter - 'A';
    if (pocket >= kMainPockets + kLuckyPockets) return;
    if (sequence >= kNoSequence) return;  // no sequence number of the board's
    // Numbers run from 0 to kNoSequence - 1 and then start again at 0. A repeat or a gap is
    // refused and mLastSequence stays, so the next BX line names the same number again.
    if (d.mLastSequence != kNoSequence && sequence != (d.mLastSequence + 1) % kNoSequence) return;
    d.mLastSequence = sequence;

    bool record = true;
    if (pocket >= kMainPockets) {
        const u8 bit = u8(1u << (pocket - kMainPockets));
        if (d.mLuckyEntered & bit)
            record = false;  // a repeat
        else
            d.mLuckyEntered |= bit;
    } else {
        // Balls that entered a lucky pocket and have left the lifter are back in the field and may
        // enter once more. With 3 launched, 2 lucky entries and 1 still on its sensor, 3 + 1 = 4
        // entries are expected, and a fifth is one too many.
        s32 diff = s32(bitCount(d.mLuckyEntered)) - s32(bitCount(mSwitch[4] & kLuckySensorMask));
        // A sensor can be on before its entry event has been read, which would make the difference
        // negative.
        if (diff < 0) diff = 0;
        const u64 expected = u64(d.mLaunched) + d.mExtraBalls + u64(diff);
        if (d.mBallsInPockets >= expected) {
            if (d.mExtraBallMode) {
                ++d.mExtraBalls;
            } else if (!d.mUnexpected) {
                const u32 n = d.mBallsInPockets < kHistorySize ? d.mBallsInPockets : kHistorySize;
                if (n > 0 && d.mHistory[n - 1] == pocket) {
                    record = false;  // a repeat
                } else {
                    d.mUnexpected = true;
                    d.mUnexpectedPocket = u8(pocket);
                }
            }
        }
    }
    // The count stops at kHistorySize, which keeps the index inside the history.
    if (record && d.mBallsInPockets < kHistorySize) {
        d.mHistory[d.mBallsInPockets] = u8(pocket);
        ++d.mBallsInPockets;
    }

    u8 luckyBit = 0;
    if (pocket >= kMainPockets) {
        luckyBit = u8(1u << (pocket - kMainPockets));
        // Queueing does not depend on record: a lucky pocket is held back by its own bit, and a
        // main pocket is queued even if the history took it for a repeat.
        if (d.mLuckyQueued & luckyBit) return;
    }
    if (d.mQueueCount >= kPocketQueueSize) {
        ++d.mQueueDropped;
        return;
    }
    d.mQueue[d.mQueueWrite] = u8(pocket);
    d.mQueueWrite = (d.mQueueWrite + 1) % kPocketQueueSize;
    ++d.mQueueCount;
    // Set only once the event is in the queue, so a lucky event dropped for lack of room does not
    // block a later one.
    d.mLuckyQueued |= luckyBit;
}
