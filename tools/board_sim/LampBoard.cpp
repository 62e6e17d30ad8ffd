#include "tools/board_sim/LampBoard.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

#include "game/satellite/mechanics/cQelLedProtocol.h"

namespace tools {

static_assert(LampBoard::kChannels == qelLamp::kChannels, "the board has the host's channels");

LampBoard::LampBoard() = default;

LampBoard::~LampBoard() {
    if (mMaster >= 0) ::close(mMaster);
    if (mTerminal >= 0) ::close(mTerminal);
}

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
            char buf[8];
            snprintf(buf, sizeof buf, " %06X", mColour[s * kSeatChannels + j] & 0xFFFFFFu);
            line += buf;
        }
        lines.push_back(line);
    }
    return lines;
}

bool LampBoard::open() {
    char name[128];
    if (openpty(&mMaster, &mTerminal, name, nullptr, nullptr) != 0) return false;
    mPath = name;
    fcntl(mMaster, F_SETFL, fcntl(mMaster, F_GETFL) | O_NONBLOCK);
    fcntl(mMaster, F_SETFD, FD_CLOEXEC);
    fcntl(mTerminal, F_SETFD, FD_CLOEXEC);
    termios t;
    if (tcgetattr(mTerminal, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(mTerminal, TCSANOW, &t);
    }
    return true;
}

bool LampBoard::pump() {
    if (mMaster < 0) return false;
    uint8_t buf[1024];
    for (;;) {
        const ssize_t n = ::read(mMaster, buf, sizeof buf);
        if (n > 0) {
            receive(buf, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    const std::string out = step();
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(mMaster, out.data() + done, out.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{mMaster, POLLOUT, 0};
            if (::poll(&p, 1, 100) > 0) continue;
        }
        return false;
    }
    return true;
}

}  // namespace tools
