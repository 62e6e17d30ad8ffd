#pragma once
// The simulated mechanics board of a satellite (COM1): two units (the
// seats), each with a medal selector, a coin selector, a hopper and its
// switches, plus the board's DIP switches and version text. It answers each
// complete host frame with one reply frame carrying every record, and moves
// its selectors and hoppers on once a step.
//
// The board's reading of the protocol:
// - inserted medals (coins) pass a selector that is open when the host's
//   "C" ("Y") line says 1, then wait in a short chute and are reported in
//   batches; a batch is repeated in every reply until the host echoes it,
//   and two batches in a row never carry the same number (a zero batch
//   goes between), so the host counts each exactly once;
// - the hopper takes "H" lines: 1 pays the given number (0: until
//   stopped), 0 stops a payout, 2 acknowledges its end; it reports 0 idle,
//   1 paying, 2 ended with the amount it was told to pay, the paid count
//   and an error code, and keeps the amount and the count of its last
//   payout (a host that starts again finds them) until the host, told it
//   is idle, sends 0;
// - switch records carry the raw word and the edges since the last reply.
// Faults can be scripted: hopper jams, runaways, overpays, sensor faults
// and paid counts that fall back for a report; replies that are late,
// lost, split, garbled or missing altogether. A seat's device can be put
// at fault at once as well (the console's hopper and selector commands):
// its hopper reports an error code until it is cleared and pays nothing
// meanwhile; a jammed selector reports its fault bit and returns what is
// put in.
//
// step() is one tick (60 a second in the program). Tests either hand it
// host bytes with receive() and take its answer, or open the
// pseudo-terminal and pump() it.

#include <stdint.h>

#include <deque>
#include <string>

#include "tools/board_sim/BoardPty.h"

namespace tools {

enum class SatelliteReplyFault : uint8_t {
    Lost,  // no reply to a frame
    Late,  // the reply goes out some ticks late (within the host's wait)
    Split,  // the reply goes out in two halves, one tick apart
    Garbled,  // a record of the reply is spoilt (the host must drop the frame)
};

enum class HopperFault : uint8_t {
    None,
    Jam,  // stops paying, error 1 (empty or jam)
    Runaway,  // keeps paying past the amount or a stop, error 2
    Overpay,  // pays a few past the amount, error 3
    Sensor,  // stops, error 4
    FallingCount,  // one report with a paid count below the last one
};

class SatelliteBoard {
public:
    static constexpr uint32_t kUnits = 2;
    static constexpr uint32_t kBatchMax = 9;
    static constexpr uint32_t kChuteTicks = 2;
    // A late reply still comes within the host's 500 ms wait: a reply later
    // than that could pass for the answer to the host's next frame, which the
    // protocol cannot tell apart (it carries no sequence number).
    static constexpr uint32_t kLateTicksMax = 20;
    // The switch word of a seat at rest: the buttons up (their bits read 0
    // when pressed), the door shut, the adjust and selector switches off,
    // the hopper sensor clear.
    static constexpr uint32_t kSwitchesAtRest = 0x23EF;

    explicit SatelliteBoard(uint32_t seed = 1);
    ~SatelliteBoard();
    SatelliteBoard(const SatelliteBoard&) = delete;
    SatelliteBoard& operator=(const SatelliteBoard&) = delete;

    // ---- Without a terminal ----
    // Bytes from the host.
    void receive(const std::string& bytes);
    // One tick: moves the hoppers and chutes on, answers the host frames
    // received since the last tick; returns the bytes that go to the host now.
    std::string step();

    // ---- On a pseudo-terminal ----
    bool open();
    const std::string& devicePath() const { return mPty.path(); }
    // Reads what the host sent, steps, writes the answer. False once the
    // host side has gone (nothing read or written then).
    bool pump();

    // ---- Script ----
    void insertMedals(uint32_t unit, uint32_t n);
    void insertCoins(uint32_t unit, uint32_t n);
    // Raw switch bits (the buttons read 0 when pressed).
    void setSwitches(uint32_t unit, uint32_t raw);
    // A press of the buttons of the mask (raw bits that read 0 when
    // pressed): they go down now and come up again once a reply has carried
    // them down, so the host sees the press and then the release.
    void pressButtons(uint32_t unit, uint32_t mask);
    uint32_t switches(uint32_t unit) const;
    // The selectors' fault bits of the status record; a jammed selector
    // takes nothing in (what is inserted comes back).
    void setSelectorFault(uint32_t unit, bool coin, bool medal);
    bool coinSelectorFault(uint32_t unit) const;
    bool medalSelectorFault(uint32_t unit) const;
    // A fault scripted for the hopper's next payout (see HopperFault).
    void setHopperFault(uint32_t unit, HopperFault fault, uint32_t extra = 3);
    // The hopper's error code as from now (qelMecha::kHopperJam and the
    // others), as its sensors found it: a payout under way ends with it, and
    // until the code is cleared (kHopperOk) the hopper pays no medal, each
    // payout ending at once with the code.
    void setHopperError(uint32_t unit, int32_t code);
    int32_t hopperError(uint32_t unit) const;
    void clearHopperError(uint32_t unit);
    void setHopperRate(uint32_t unit, uint32_t perTick);
    void injectReply(SatelliteReplyFault fault, uint32_t times = 1);
    void setSilent(bool silent) { mSilent = silent; }
    void setVersion(const std::string& name, const std::string& version);
    void setDip(uint32_t low, uint32_t high);

    // ---- What happened ----
    uint64_t framesReceived() const { return mFramesReceived; }
    uint64_t repliesSent() const { return mRepliesSent; }
    uint64_t ticks() const { return mTicks; }
    uint64_t medalsAccepted(uint32_t unit) const;  // passed the selector
    uint64_t medalsRejected(uint32_t unit) const;
    uint64_t coinsAccepted(uint32_t unit) const;
    uint64_t dropped(uint32_t unit) const;  // medals the hopper put out
    bool hopperIdle(uint32_t unit) const;
    // Idle and told so: the hopper holds no payout's amount or count.
    bool hopperClear(uint32_t unit) const;
    // No medal or coin of the unit on its way: the chutes empty, nothing
    // waiting for a batch, and the zero batch reported, so that a host that
    // starts afresh counts nothing a second time.
    bool countersSettled(uint32_t unit) const;
    int32_t hopperCommand(uint32_t unit) const;
    bool medalSelectorOpen(uint32_t unit) const;
    const std::string& lastHostFrame() const { return mLastHostFrame; }

private:
    struct Counter {
        bool open = false;  // the host's selector command
        uint64_t accepted = 0;
        uint64_t rejected = 0;
        std::deque<uint32_t> chute;  // ticks left for each medal on its way
        uint32_t waiting = 0;  // counted, not yet in a batch
        uint32_t batch = 0;  // the batch now reported
        bool acked = true;  // the host has echoed it
        bool sent = false;  // reported at least once
    };
    struct Hopper {
        int32_t command = 0;
        int32_t commandValue = 0;
        int32_t state = 0;  // 0 idle, 1 paying, 2 ended
        uint32_t target = 0;
        uint32_t paid = 0;
        int32_t error = 0;
        uint32_t rate = 2;
        HopperFault fault = HopperFault::None;
        uint32_t extra = 3;
        uint32_t runOn = 0;  // medals a runaway or overpay still puts out
        bool acked = false;
        bool stop = false;  // a stop arrived while paying
        bool dip = false;  // the next report shows a lower count
        bool stuck = false;  // at fault until cleared: pays nothing
        uint64_t dropped = 0;
    };
    struct Unit {
        Counter medals;
        Counter coins;
        Hopper hopper;
        uint32_t raw = 0x3FFF;
        uint32_t rise = 0;
        uint32_t fall = 0;
        uint32_t pressing = 0;  // buttons held down by pressButtons
        uint32_t pressSent = 0;  // of those, the ones a reply has carried
        bool coinFault = false;
        bool medalFault = false;
    };

    void takeFrame(const std::string& frame);
    void takeLine(const std::string& line);
    void answer();
    void ackCounter(Counter& c, uint32_t echo);
    static void insert(Counter& c, uint32_t n, bool jammed);
    static bool settled(const Counter& c) { return c.chute.empty() && c.waiting == 0 && c.batch == 0; }
    void moveCounter(Counter& c);
    void moveHopper(Hopper& h);
    void finishHopper(Hopper& h);
    void commandHopper(Hopper& h, int32_t code, int32_t value);
    std::string reply();
    uint32_t random();

    Unit mUnit[kUnits];
    std::string mIn;
    std::string mLastHostFrame;
    std::deque<std::pair<uint32_t, std::string>> mOut;  // ticks to wait, bytes
    std::deque<SatelliteReplyFault> mFaults;
    bool mSilent = false;
    uint32_t mOwed = 0;  // host frames not answered yet
    std::string mName = "SIMSAT";
    std::string mVersion = "1.23";
    uint32_t mDip[2] = {0, 0};
    uint64_t mFramesReceived = 0;
    uint64_t mRepliesSent = 0;
    uint64_t mTicks = 0;
    uint32_t mRandom;
    BoardPty mPty;
};

}  // namespace tools
