#pragma once
// The center's two board objects against the board simulator through real
// pseudo-terminals, stepped one frame at a time. Each frame waits (bounded)
// until the center's frame has reached the simulator and the simulator's
// answer has reached the center's terminal, so no step races the kernel.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "game/center/mechanics/cQelCenterRs232cApp.h"
#include "platform/time/Clock.h"
#include "testing/Eventually.h"
#include "tools/board_sim/BoardSim.h"

namespace centertest {

constexpr uint32_t kWaitMs = testing_wait::kPatienceMs;
constexpr char kEtx = '\x03';

inline std::string frameOf(const std::string& body) { return "/S\r\n" + body + "/E\r\n" + kEtx; }

inline std::string versionFrame(const char* name) {
    return frameOf(std::string("V:") + name + "\r\n1.00\r\n20170116\r\n");
}

// The center's two ports on the given devices, and closed again.
inline void openBoardPorts(const std::string& com1Path, const std::string& com2Path, cQelCenterRs232cApp& com1,
                           cQelCenterRs232cApp& com2) {
    setenv("QEL_SERIAL_COM1", com1Path.c_str(), 1);
    setenv("QEL_SERIAL_COM2", com2Path.c_str(), 1);
    ASSERT_TRUE(com1.openPort(1));
    ASSERT_TRUE(com2.openPort(2));
}

inline void closeBoardPorts() {
    cQelCenterRs232cBase::close(1);
    cQelCenterRs232cBase::close(2);
    unsetenv("QEL_SERIAL_COM1");
    unsetenv("QEL_SERIAL_COM2");
}

class BoardLink : public testing::Test {
protected:
    void SetUp() override {
        platform::installClock(&clock);
        ASSERT_TRUE(sim.open());
        openBoardPorts(sim.devicePath(1), sim.devicePath(2), com1, com2);
    }

    void TearDown() override {
        closeBoardPorts();
        platform::installClock(nullptr);
    }

    // One frame of the center (read phase, write phase) and one of the
    // simulator in between the two directions.
    void frame() {
        com1.update();
        com2.update();
        com1.send();
        com2.send();
        for (int port = 1; port <= 2; ++port) {
            // A write in flight right after the write phase was started by it.
            if (cQelCenterRs232cBase::isOpen(port) && !cQelCenterRs232cBase::isWritable(port))
                sent[port] += cQelCenterRs232cBase::getWrittenCount(port);
            ASSERT_TRUE(sim.receivedCount(port) >= sent[port] || sim.waitReceived(port, sent[port], kWaitMs));
        }
        sim.step();
        ASSERT_TRUE(sim.waitDelivered(kWaitMs));
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    // What the center sent to the board since the last call.
    std::string takeSent(int board) {
        std::string s = sim.receivedLog(board);
        sim.clearLogs();
        return s;
    }

    // Both boards identified (the simulator answers by itself).
    void identifyBoth() {
        com1.startLink();
        com2.startLink();
        frames(2);
        ASSERT_TRUE(com1.isIdentified());
        ASSERT_TRUE(com2.isIdentified());
        sim.clearLogs();
    }

    platform::ManualClock clock;
    tools::BoardSim sim;
    cQelCenterRs232cAppCOM1 com1;
    cQelCenterRs232cAppCOM2 com2;
    uint64_t sent[3] = {};
};

}  // namespace centertest
