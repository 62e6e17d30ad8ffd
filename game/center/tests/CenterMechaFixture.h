#pragma once
// The mechanics state and the facade over two board objects without ports:
// the boards' reports are fed to them as report lines, and what the
// mechanics asked of a board is read from its command records.

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "game/center/mechanics/cQelCenterRs232cApp.h"
#include "game/center/mechanics/sQelCenterMecha.h"
#include "game/center/mechanics/sQelCenterSerialInterface.h"

namespace centertest {

using App = cQelCenterRs232cApp;
using Mecha = sQelCenterMecha;
using Io = sQelCenterSerialInterface;

// Board 2 word 5 of a good board with the lifters and the cover lowered.
constexpr u32 kGoodWord5 = (1u << 31) | (1u << 21) | (1u << 24) | (1u << 27) | (1u << 29);
// Board 1 word 4 with the turntable at its full level and its motor on.
constexpr u32 kFullLevelMotor = (12u << 3) | (1u << 2);

class MechaFixture : public testing::Test {
protected:
    void SetUp() override {
        mecha = new Mecha();
        mecha->setBoards(&b1, &b2);
    }
    void TearDown() override {
        delete io;
        delete mecha;
    }

    void withFacade() { io = new Io(); }

    static void report(App& board, const std::string& text) { board.parseLines(text.data(), u32(text.size())); }

    static std::string hex(const char* format, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0) {
        char buf[160];
        snprintf(buf, sizeof buf, format, a, b, c, d, e);
        return buf;
    }

    void identify(const char* name1 = "QELA", const char* name2 = "QELB") {
        report(b1, std::string("V:") + name1 + "\n1.00\n1\n");
        report(b2, std::string("V:") + name2 + "\n1.00\n1\n");
    }

    // The switch reports: board 1's levels (as the center keeps them) and
    // outputs, board 2's word 5.
    void switches(u32 levels = 0, u32 outputs = kFullLevelMotor, u32 word5 = kGoodWord5) {
        report(b1, hex("SW:%x,0,0,%x,0,0\n", levels ^ App::kSwitchInvertMask, outputs));
        report(b2, hex("SX:%x,0,0\n", word5));
    }

    // A KR report: state code, echoed argument, balls launched, error code.
    void kr(u32 state, u32 arg = 0, u32 launched = 0, u32 error = 0) {
        report(b1, hex("KR:0,%x,%x,%x,%x,0\n", arg, state, launched, error));
    }

    // One frame of the owner: read phase, system update, write phase.
    void frame() {
        Mecha::updateBoards();
        if (io) io->readUpdate();
        if (io) io->update();
        mecha->apply();
        Mecha::step();
    }
    void frames(u32 n) {
        for (u32 i = 0; i < n; ++i) frame();
    }

    // Both boards named and reporting, and the settle time over.
    void settle() {
        identify();
        switches();
        report(b2, "KX:1,100,100\n");  // the lucky device as the first step asks
        frames(Mecha::kSettleDone + 2);
        ASSERT_FALSE(Mecha::isSettling());
    }

    const App::cCommand& cmd(const App& board, u32 index) const { return *board.getCommand(index); }
    // The values of the board's latest request of the command.
    std::string requested(const App& board, u32 index) const {
        const App::cCommand& c = cmd(board, index);
        return std::to_string(c.mRequest[0]) + "," + std::to_string(c.mRequest[1]) +
            (index == App::CMD_LX ? "," + std::to_string(c.mRequest[2]) : "");
    }

    cQelCenterRs232cAppCOM1 b1;
    cQelCenterRs232cAppCOM2 b2;
    Mecha* mecha = nullptr;
    Io* io = nullptr;
};

}  // namespace centertest
