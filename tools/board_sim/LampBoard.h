#pragma once
// The simulated lamp board of a satellite (COM2): 18 colour lamp channels,
// nine per seat. The board takes the host's record lists as this project
// reads the protocol: records of four bytes (an odd channel address 1 to
// 35, then even red, green and blue bytes), at most one per channel, closed
// by the end byte; a complete list is shown and acknowledged with one byte.
// Anything else (an even byte where an address belongs, an odd colour byte,
// an address past the last channel, more records than channels, an end
// byte inside a record or with no record before it) spoils the list: it is
// refused without an answer and the board waits for the next end byte.
//
// step() is one tick (60 a second in the program). Tests either hand it
// host bytes with receive() and take its answer, or open the
// pseudo-terminal and pump() it.

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/board_sim/BoardPty.h"

namespace tools {

class LampBoard {
public:
    static constexpr uint32_t kChannels = 18;
    static constexpr uint32_t kSeatChannels = 9;

    LampBoard();
    ~LampBoard();
    LampBoard(const LampBoard&) = delete;
    LampBoard& operator=(const LampBoard&) = delete;

    // ---- Without a terminal ----
    // Bytes from the host.
    void receive(const uint8_t* bytes, size_t count);
    void receive(const std::string& bytes) { receive(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()); }
    // One tick: answers the lists taken since the last tick; returns the
    // bytes that go to the host now.
    std::string step();

    // ---- On a pseudo-terminal ----
    bool open();
    const std::string& devicePath() const { return mPty.path(); }
    // Reads what the host sent, steps, writes the answer. False once the
    // host side has gone.
    bool pump();

    // ---- Script ----
    // A silent board takes the lists but never answers; a garbled one
    // answers line noise in place of each acknowledge.
    void setSilent(bool on) { mSilent = on; }
    void setGarbled(bool on) { mGarbled = on; }

    // ---- What happened ----
    // The channel's colour as 0x00RRGGBB (all start black).
    uint32_t colour(uint32_t channel) const { return channel < kChannels ? mColour[channel] : 0; }
    uint64_t listsTaken() const { return mTaken; }
    uint64_t listsRefused() const { return mRefused; }
    uint64_t acksSent() const { return mAcks; }
    uint64_t ticks() const { return mTicks; }
    // The seats whose lamps changed since the last call, one line each:
    // "seat S RRGGBB RRGGBB ..." with the seat's nine colours. The first
    // list that holds a record of a seat counts as a change of that seat.
    std::vector<std::string> takeChanges();

private:
    void takeByte(uint8_t b);
    void finishList();

    uint32_t mColour[kChannels] = {};
    // The list being read.
    struct Record {
        uint8_t channel;
        uint8_t rgb[3];
    };
    Record mList[kChannels] = {};
    uint32_t mRecords = 0;
    uint32_t mPart = 0;  // byte of the current record (0: its address)
    bool mSpoilt = false;
    uint32_t mAnswers = 0;  // lists to answer at the next tick
    bool mChanged[2] = {};
    bool mSeen[2] = {};  // a list with a record of the seat was taken
    bool mSilent = false;
    bool mGarbled = false;
    uint64_t mTaken = 0;
    uint64_t mRefused = 0;
    uint64_t mAcks = 0;
    uint64_t mTicks = 0;
    BoardPty mPty;
};

}  // namespace tools
