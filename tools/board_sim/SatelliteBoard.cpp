/*
 * Host bytes are cut into frames, whose lines change the selectors and hoppers as soon as they
 * arrive, and each frame leaves one reply owed unless the board is silent. step() first releases
 * shown buttons, then moves the chutes and hoppers, and only then builds the owed replies, so a
 * reply carries the state after the tick's movement. Replies pass through mOut, where scripted
 * faults can hold them back for some ticks. Building a reply also changes state: it clears the
 * switch edges and marks the batches as sent, which the echo check and the button release rely on.
 */
#include "tools/board_sim/SatelliteBoard.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "game/satellite/mechanics/cQelSatelliteMechaProtocol.h"

namespace tools {

namespace {

// "name:a,b,..." read as decimal numbers; false when it is not that shape.
bool readNumbers(const std::string& line, size_t from, int32_t* out, int count) {
    // Reads count numbers parted by single commas, starting at from. What follows the last number
    // is not looked at, so "1,5" and "1,5,7" both give 1 and 5 when two are asked for.
    const char* p = line.c_str() + from;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (*p != ',') return false;
            ++p;
        }
        char* end = nullptr;
        // strtol sets errno on overflow but never clears it, so an old value would make a good
        // number fail.
        errno = 0;
        const long v = strtol(p, &end, 10);
        if (end == p || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
        out[i] = int32_t(v);
        p = end;
    }
    return true;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char buf[256];
    va_list args;
    va_start(args, fmt);
    const int n = vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    // vsnprintf returns the length the full text needs, which can exceed the buffer, or a negative
    // value on error. The clamp keeps the length between 0 and 255.
    return std::string(buf, size_t(std::clamp(n, 0, int(sizeof buf) - 1)));
}

}  // namespace

// A zero state would stay zero through every shift and xor in random(), so seed 0 becomes 1.
SatelliteBoard::SatelliteBoard(uint32_t seed) : mRandom(seed ? seed : 1) {}

SatelliteBoard::~SatelliteBoard() = default;

// A xorshift generator: the same seed gives the same run of faults and delays. From state 1 the
// three steps give 8193, 8193 and 270369.
uint32_t SatelliteBoard::random() {
    mRandom ^= mRandom << 13;
    mRandom ^= mRandom >> 17;
    mRandom ^= mRandom << 5;
    return mRandom;
}

// ---- Host frames ----

void SatelliteBoard::receive(const std::string& bytes) {
    for (const char c : bytes) {
        if (c == '\0') continue;
        mIn += c;
        if (c == qelMecha::kEtx) {
            // Searching from the back drops the remains of a broken frame that lie before the
            // newest start mark. Text with no start mark at all is thrown away without an answer.
            const size_t start = mIn.rfind("/S");
            if (start != std::string::npos) takeFrame(mIn.substr(start));
            mIn.clear();
        }
    }
    if (mIn.size() > qelMecha::kTextSize) mIn.clear();  // no host frame is that long
}

void SatelliteBoard::takeFrame(const std::string& frame) {
    ++mFramesReceived;
    mLastHostFrame = frame;
    size_t begin = 0;
    while (begin < frame.size()) {
        size_t end = frame.find('\n', begin);
        if (end == std::string::npos) end = frame.size();
        takeLine(frame.substr(begin, end - begin));
        begin = end + 1;
    }
    // A silent board has still obeyed the frame's lines. It owes nothing for them, so it sends no
    // late answers when it is made to speak again.
    if (!mSilent) ++mOwed;
}

// The reply owed for one host frame, with the next scripted fault.
void SatelliteBoard::answer() {
    SatelliteReplyFault fault{};
    const bool faulty = !mFaults.empty();
    if (faulty) {
        fault = mFaults.front();
        mFaults.pop_front();
    }
    // The reply is built whatever the fault, so even a lost one clears the switch edges and marks
    // the batches as sent.
    std::string r = reply();
    if (!faulty) {
        mOut.push_back({0, r});
        return;
    }
    switch (fault) {
        case SatelliteReplyFault::Lost: break;
        // The wait is 2 to 20 ticks, at most a third of a second at 60 ticks a second.
        case SatelliteReplyFault::Late: mOut.push_back({2 + random() % (kLateTicksMax - 1), r}); break;
        case SatelliteReplyFault::Split: {
            const size_t half = r.size() / 2;
            mOut.push_back({0, r.substr(0, half)});
            mOut.push_back({1, r.substr(half)});
            break;
        }
        case SatelliteReplyFault::Garbled:
            // Position 3 is just behind the opening "/S\n", so the extra record, with its negative
            // number, stands before all the real ones.
            r.insert(3, "C1:0,-" + std::to_string(random() % 10) + "\n");
            mOut.push_back({0, r});
            break;
    }
}

void SatelliteBoard::takeLine(const std::string& line) {
    if (line.size() < 4 || line[2] != ':') return;
    // A character below '1' wraps to a huge unsigned value, so the one range check below refuses
    // it as well.
    const uint32_t unit = uint32_t(line[1] - '1');
    int32_t v[2];
    if (unit >= kUnits || !readNumbers(line, 3, v, 2)) return;
    Unit& u = mUnit[unit];
    switch (line[0]) {
        case 'C':
            u.medals.open = v[0] == 1;
            ackCounter(u.medals, uint32_t(v[1]));
            break;
        case 'Y':
            u.coins.open = v[0] == 1;
            ackCounter(u.coins, uint32_t(v[1]));
            break;
        case 'H': commandHopper(u.hopper, v[0], v[1]); break;
        default: break;
    }
}

void SatelliteBoard::ackCounter(Counter& c, uint32_t echo) {
    // The echo must match a batch that a reply has already carried. Without the sent test, a
    // leftover echo of an earlier batch with the same number could close one the host has not
    // seen.
    if (!c.acked && c.sent && echo == c.batch) c.acked = true;
}

void SatelliteBoard::commandHopper(Hopper& h, int32_t code, int32_t value) {
    h.command = code;
    h.commandValue = value;
    switch (code) {
        case qelMecha::kHopperPay:
            // Only an idle hopper starts a payout, so a pay line repeated while it is paying does
            // not start the count again. After the end, the host must acknowledge before the next
            // pay line works.
            if (h.state == qelMecha::kReportIdle) {
                h.state = qelMecha::kReportPaying;
                h.target = value > 0 ? uint32_t(value) : 0;
                h.paid = 0;
                h.acked = false;
                h.stop = false;
                h.runOn = 0;
            }
            break;
        case qelMecha::kHopperIdle:
            if (h.state == qelMecha::kReportPaying) h.stop = true;
            // Idle and told so: the host has closed the payout, whose
            // amount and count the reports no longer carry.
            if (h.state == qelMecha::kReportIdle) h.target = h.paid = 0;
            break;
        case qelMecha::kHopperAck:
            if (h.state == qelMecha::kReportEnded)
                h.state = qelMecha::kReportIdle;
            else if (h.state == qelMecha::kReportPaying)
                h.acked = true;  // stands still as soon as it can
            break;
        default: break;
    }
}

// ---- Ticks ----

void SatelliteBoard::moveCounter(Counter& c) {
    // A medal enters with 2 ticks: the first step lowers it to 1 and the second moves it to
    // waiting.
    for (auto it = c.chute.begin(); it != c.chute.end();) {
        if (*it <= 1) {
            ++c.waiting;
            it = c.chute.erase(it);
        } else {
            --*it;
            ++it;
        }
    }
    if (!c.acked) return;
    if (c.waiting == 0) {
        // Idle: an echoed batch gives way to a zero batch, so that the last
        // number the board repeats is one no host counts; a host that starts
        // afresh (its last number 0) then never counts a batch twice.
        if (c.batch != 0) {
            c.batch = 0;
            c.acked = false;
            c.sent = false;
        }
        return;
    }
    // With 20 waiting and each batch echoed, the reports run 9, 0, 9, 2 and then 0. The first zero
    // parts two equal batches and takes nothing from waiting, while 2 may follow 9 directly.
    const uint32_t n = std::min(c.waiting, kBatchMax);
    // The host counts a batch when its number differs from the last one.
    if (n == c.batch) {
        c.batch = 0;
    } else {
        c.batch = n;
        c.waiting -= n;
    }
    c.acked = false;
    c.sent = false;
}

void SatelliteBoard::finishHopper(Hopper& h) {
    // An acknowledge that came during the payout has already closed it, so the hopper goes
    // straight to idle. Otherwise it reports the end until the host acknowledges.
    h.state = h.acked ? qelMecha::kReportIdle : qelMecha::kReportEnded;
    h.stop = false;
}

void SatelliteBoard::moveHopper(Hopper& h) {
    if (h.state != qelMecha::kReportPaying) return;
    // The payout ends before any medal drops, and the error code set from outside stays as it is.
    if (h.stuck) {
        finishHopper(h);
        return;
    }
    // Each pass puts out at most one medal, and the end is checked before the drop, so a normal
    // payout never passes its amount even when the rate does not divide it.
    for (uint32_t i = 0; i < h.rate; ++i) {
        if (h.runOn > 0) {
            ++h.paid;
            ++h.dropped;
            if (--h.runOn == 0) {
                finishHopper(h);
                return;
            }
            continue;
        }
        const bool done = h.target != 0 && h.paid >= h.target;
        if (h.stop || h.acked || done) {
            // A runaway starts at a stop, an acknowledge or the full amount, an overpay only at
            // the full amount. With target 10, extra 3 and rate 2, the count is 10 after five
            // ticks. The sixth tick spends one pass setting runOn to 3 and pays the 11th, and the
            // seventh pays two more and ends at 13. The fault is cleared first, so it strikes
            // once.
            if (h.fault == HopperFault::Runaway || (done && h.fault == HopperFault::Overpay)) {
                h.error = h.fault == HopperFault::Runaway ? qelMecha::kHopperRunaway : qelMecha::kHopperOverpaid;
                h.fault = HopperFault::None;
                h.runOn = h.extra;
                h.stop = false;
                if (h.runOn > 0) continue;
            }
            finishHopper(h);
            return;
        }
        // For these two faults extra is the number of medals paid before the hopper fails. The
        // check comes after the one for the end, so a payout of no more than extra medals ends
        // normally and leaves the fault for a later one.
        if ((h.fault == HopperFault::Jam || h.fault == HopperFault::Sensor) && h.paid >= h.extra) {
            h.error = h.fault == HopperFault::Jam ? qelMecha::kHopperJam : qelMecha::kHopperSensor;
            h.fault = HopperFault::None;
            finishHopper(h);
            return;
        }
        ++h.paid;
        ++h.dropped;
    }
}

std::string SatelliteBoard::reply() {
    std::string r = "/S\n";
    r += ":V," + mName + "," + mVersion + "\n";
    r += format("DP:%X,%X\n", mDip[0], mDip[1]);
    for (uint32_t u = 0; u < kUnits; ++u) {
        Unit& x = mUnit[u];
        r += format("S%u:%X,%X,%X\n", u + 1, x.raw & 0x3FFFu, x.rise, x.fall);
        // The edges cover the time since the last reply, so they start afresh here. Held buttons
        // are noted as shown, which lets the next step release them.
        x.rise = x.fall = 0;
        x.pressSent |= x.pressing;
    }
    auto faults = [](const Unit& x) { return (x.medalFault ? 2u : 0u) | (x.coinFault ? 1u : 0u); };
    r += format("ST:0,%X,%X\n", faults(mUnit[0]), faults(mUnit[1]));
    for (uint32_t u = 0; u < kUnits; ++u) {
        Counter& c = mUnit[u].medals;
        r += format("C%u:%d,%u\n", u + 1, c.open ? 1 : 0, c.batch);
        c.sent = true;
    }
    for (uint32_t u = 0; u < kUnits; ++u) {
        Counter& c = mUnit[u].coins;
        r += format("Y%u:%d,%u\n", u + 1, c.open ? 1 : 0, c.batch);
        c.sent = true;
    }
    for (uint32_t u = 0; u < kUnits; ++u) {
        Hopper& h = mUnit[u].hopper;
        uint32_t paid = h.paid;
        // Only the reported number falls, by 1 to 5 but never below 0; h.paid keeps the true
        // count, so the next report is right again. The fault waits until something has been paid.
        if (h.fault == HopperFault::FallingCount && paid > 0) {
            paid -= std::min(paid, 1 + random() % 5u);
            h.fault = HopperFault::None;
        }
        r += format("H%u:%d,%u,%u,%d\n", u + 1, h.state, h.target, paid, h.error);
    }
    r += "/E\n";
    r += qelMecha::kEtx;
    return r;
}

std::string SatelliteBoard::step() {
    ++mTicks;
    for (uint32_t i = 0; i < kUnits; ++i) {
        Unit& u = mUnit[i];
        // Pressed buttons come up once a reply has shown them down.
        if (const uint32_t up = u.pressing & u.pressSent) {
            u.pressing &= ~up;
            u.pressSent &= ~up;
            setSwitches(i, u.raw | up);
        }
    }
    for (Unit& u : mUnit) {
        moveCounter(u.medals);
        moveCounter(u.coins);
        moveHopper(u.hopper);
    }
    for (; mOwed > 0; --mOwed) answer();
    std::string out;
    for (auto it = mOut.begin(); it != mOut.end();) {
        if (it->first == 0) {
            out += it->second;
            ++mRepliesSent;
            it = mOut.erase(it);
        } else {
            // An entry queued in this tick is counted down in it too, so a wait of 1 means the
            // next tick. Entries do not hold each other up: a prompt reply overtakes a late one.
            --it->first;
            ++it;
        }
    }
    return out;
}

// ---- Pseudo-terminal ----

bool SatelliteBoard::open() { return mPty.open(); }

bool SatelliteBoard::pump() {
    if (!mPty.isOpen()) return false;
    mPty.drain([this](const uint8_t* bytes, size_t count) {
        receive(std::string(reinterpret_cast<const char*>(bytes), count));
    });
    return mPty.writeAll(step());
}

// ---- Script ----

void SatelliteBoard::insert(Counter& c, uint32_t n, bool jammed) {
    // The selector is judged when the medal goes in, so closing it later does not stop those
    // already in the chute.
    for (uint32_t i = 0; i < n; ++i) {
        if (c.open && !jammed) {
            ++c.accepted;
            c.chute.push_back(kChuteTicks);
        } else {
            ++c.rejected;
        }
    }
}

void SatelliteBoard::insertMedals(uint32_t unit, uint32_t n) {
    if (unit < kUnits) insert(mUnit[unit].medals, n, mUnit[unit].medalFault);
}

void SatelliteBoard::insertCoins(uint32_t unit, uint32_t n) {
    if (unit < kUnits) insert(mUnit[unit].coins, n, mUnit[unit].coinFault);
}

void SatelliteBoard::setSwitches(uint32_t unit, uint32_t raw) {
    if (unit >= kUnits) return;
    Unit& u = mUnit[unit];
    raw &= 0x3FFFu;
    // Edges add up until a reply carries them. A bit that falls and rises again between two
    // replies leaves the raw word unchanged but shows in both fall and rise.
    u.rise |= ~u.raw & raw;
    u.fall |= u.raw & ~raw;
    u.raw = raw;
}

void SatelliteBoard::pressButtons(uint32_t unit, uint32_t mask) {
    if (unit >= kUnits) return;
    Unit& u = mUnit[unit];
    mask &= 0x3FFFu;
    u.pressing |= mask;
    // Pressing a button again before its release restarts the wait, so a reply must show it down
    // once more.
    u.pressSent &= ~mask;
    setSwitches(unit, u.raw & ~mask);
}

uint32_t SatelliteBoard::switches(uint32_t unit) const { return unit < kUnits ? mUnit[unit].raw : 0; }

void SatelliteBoard::setSelectorFault(uint32_t unit, bool coin, bool medal) {
    if (unit >= kUnits) return;
    mUnit[unit].coinFault = coin;
    mUnit[unit].medalFault = medal;
}

void SatelliteBoard::setHopperFault(uint32_t unit, HopperFault fault, uint32_t extra) {
    if (unit >= kUnits) return;
    // A new fault replaces one still pending. extra counts the medals before a jam or sensor
    // fault, but the medals past the end for a runaway or overpay.
    mUnit[unit].hopper.fault = fault;
    mUnit[unit].hopper.extra = extra;
}

bool SatelliteBoard::coinSelectorFault(uint32_t unit) const { return unit < kUnits && mUnit[unit].coinFault; }
bool SatelliteBoard::medalSelectorFault(uint32_t unit) const { return unit < kUnits && mUnit[unit].medalFault; }

void SatelliteBoard::setHopperError(uint32_t unit, int32_t code) {
    if (unit >= kUnits) return;
    Hopper& h = mUnit[unit].hopper;
    h.error = code;
    // Clearing the code lets the hopper pay again but does not revive the payout the fault ended.
    h.stuck = code != qelMecha::kHopperOk;
    if (h.stuck) {
        // A fault ends what the hopper was doing: no medal runs on.
        h.runOn = 0;
        h.fault = HopperFault::None;
        if (h.state == qelMecha::kReportPaying) finishHopper(h);
    }
}

int32_t SatelliteBoard::hopperError(uint32_t unit) const { return unit < kUnits ? mUnit[unit].hopper.error : 0; }

void SatelliteBoard::clearHopperError(uint32_t unit) { setHopperError(unit, qelMecha::kHopperOk); }

void SatelliteBoard::setHopperRate(uint32_t unit, uint32_t perTick) {
    // A rate of 0 would leave moveHopper() with no pass to run, and a payout would never end.
    if (unit < kUnits) mUnit[unit].hopper.rate = std::max(1u, perTick);
}

void SatelliteBoard::injectReply(SatelliteReplyFault fault, uint32_t times) {
    // One entry is used up by each reply built, in the order queued, so several faults can be
    // lined up for successive frames.
    for (uint32_t i = 0; i < times; ++i) mFaults.push_back(fault);
}

void SatelliteBoard::setVersion(const std::string& name, const std::string& version) {
    mName = name;
    mVersion = version;
}

void SatelliteBoard::setDip(uint32_t low, uint32_t high) {
    mDip[0] = low & 0xFF;
    mDip[1] = high & 0xFF;
}

uint64_t SatelliteBoard::medalsAccepted(uint32_t unit) const { return unit < kUnits ? mUnit[unit].medals.accepted : 0; }
uint64_t SatelliteBoard::medalsRejected(uint32_t unit) const { return unit < kUnits ? mUnit[unit].medals.rejected : 0; }
uint64_t SatelliteBoard::coinsAccepted(uint32_t unit) const { return unit < kUnits ? mUnit[unit].coins.accepted : 0; }
uint64_t SatelliteBoard::dropped(uint32_t unit) const { return unit < kUnits ? mUnit[unit].hopper.dropped : 0; }
bool SatelliteBoard::hopperClear(uint32_t unit) const {
    // hopperIdle() comes first because it also checks the unit's range before the array is read.
    return hopperIdle(unit) && mUnit[unit].hopper.target == 0 && mUnit[unit].hopper.paid == 0;
}
bool SatelliteBoard::hopperIdle(uint32_t unit) const {
    return unit < kUnits && mUnit[unit].hopper.state == qelMecha::kReportIdle;
}
bool SatelliteBoard::countersSettled(uint32_t unit) const {
    // An echoed batch still counts as unsettled until the next step replaces it with the zero
    // batch.
    return unit < kUnits && settled(mUnit[unit].medals) && settled(mUnit[unit].coins);
}
// This is the last code received, even one the hopper ignored in its state at the time.
int32_t SatelliteBoard::hopperCommand(uint32_t unit) const { return unit < kUnits ? mUnit[unit].hopper.command : 0; }
bool SatelliteBoard::medalSelectorOpen(uint32_t unit) const { return unit < kUnits && mUnit[unit].medals.open; }

}  // namespace tools
