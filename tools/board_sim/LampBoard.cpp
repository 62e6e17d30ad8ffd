/*
 * Host bytes are gathered into four-byte records in mList, and no colour changes until the end
 * byte shows that the whole list is good. A good list is then copied to mColour, marks its changed
 * seats and adds one owed answer, while a bad one only adds to the refused count. step() pays out
 * the owed answers, so bytes must go in before the tick that is to answer them, as pump() does.
 */
#include "tools/board_sim/LampBoard.h"

#include <stdio.h>

#include "game/satellite/mechanics/cQelLedProtocol.h"

namespace tools {

static_assert(LampBoard::kChannels == qelLamp::kChannels, "the board has the host's channels");

LampBoard::LampBoard() = default;

LampBoard::~LampBoard() = default;

void LampBoard::receive(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) takeByte(bytes[i]);
}

void LampBoard::takeByte(uint8_t b) {
    if (b == qelLamp::kEnd) {
        finishList();
        return;
    }
    if (mSpoilt) return;
    if (mPart == 0) {
        // Address 1 gives channel 0 and 35 gives 17, while 37 gives 18 and is refused. The record
        // count is checked here too, as mList has no room past kChannels.
        const uint32_t channel = (b - 1u) / 2u;
        if ((b & 1u) == 0 || channel >= kChannels || mRecords >= kChannels) {
            mSpoilt = true;
            return;
        }
        mList[mRecords].channel = static_cast<uint8_t>(channel);
        mPart = 1;
        return;
    }
    if (b & 1u) {
        mSpoilt = true;
        return;
    }
    mList[mRecords].rgb[mPart - 1] = b;
    if (++mPart == 4) {
        mPart = 0;
        ++mRecords;
    }
}

void LampBoard::finishList() {
    const bool good = !mSpoilt && mPart == 0 && mRecords > 0;
    if (good) {
        // Records apply in order, so a channel named twice keeps its last colour.
        for (uint32_t i = 0; i < mRecords; ++i) {
            const Record& r = mList[i];
            const uint32_t rgb = (uint32_t(r.rgb[0]) << 16) | (uint32_t(r.rgb[1]) << 8) | r.rgb[2];
            const uint32_t seat = r.channel / kSeatChannels;
            // A seat's first record is logged even when it keeps the colour
            // (the host's first list paints every lamp black).
            if (mColour[r.channel] != rgb || !mSeen[seat]) mChanged[seat] = true;
            mSeen[seat] = true;
            mColour[r.channel] = rgb;
        }
        ++mTaken;
        ++mAnswers;
    } else {
        ++mRefused;
    }
    mRecords = 0;
    mPart = 0;
    mSpoilt = false;
}

std::string LampBoard::step() {
    ++mTicks;
    std::string out;
    for (; mAnswers > 0; --mAnswers) {
        // The count still runs down, so a board made to speak again does not answer old lists.
        if (mSilent) continue;
        if (mGarbled) {
            out += "\x15\x7E";
        } else {
            out += static_cast<char>(qelLamp::kAck);
            ++mAcks;
        }
    }
    return out;
}

std::vector<std::string> LampBoard::takeChanges() {
    std::vector<std::string> lines;
    for (uint32_t s = 0; s < 2; ++s) {
        if (!mChanged[s]) continue;
        mChanged[s] = false;
        std::string line = "seat " + std::to_string(s);
        for (uint32_t j = 0; j < kSeatChannels; ++j) {
            // A space, six digits and the closing zero fill the eight bytes exactly.
            char buf[8];
            snprintf(buf, sizeof buf, " %06X", mColour[s * kSeatChannels + j] & 0xFFFFFFu);
            line += buf;
        }
        lines.push_back(line);
    }
    return lines;
}

bool LampBoard::open() { return mPty.open(); }

bool LampBoard::pump() {
    if (!mPty.isOpen()) return false;
    mPty.drain([this](const uint8_t* bytes, size_t count) { receive(bytes, count); });
    return mPty.writeAll(step());
}

}  // namespace tools
