// The port slot table and the frame buffer, against a device played by the
// test on the far side of a pseudo-terminal pair.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "engine/core/VxPropertyList.h"
#include "game/center/mechanics/cQelCenterRs232cApp.h"
#include "platform/serial/SerialPort.h"
#include "platform/time/Clock.h"
#include "testing/Eventually.h"
#include "testing/PseudoTerminal.h"

namespace {

constexpr char kPortEtx = '\x03';

class FarEnd : public testing_pty::PseudoTerminal {
public:
    // Sends bytes and waits (bounded) until they wait in the center's input.
    ::testing::AssertionResult send(const std::string& bytes) {
        int before = 0;
        ioctl(terminalFd(), FIONREAD, &before);
        if (::write(deviceFd(), bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            return ::testing::AssertionFailure() << "short write";
        const bool arrived = testing_wait::eventually(
            [&] {
                int now = 0;
                ioctl(terminalFd(), FIONREAD, &now);
                return now >= before + int(bytes.size());
            },
            testing_wait::kPatienceMs, std::chrono::microseconds(100));
        if (arrived) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "bytes did not arrive";
    }
    // The device holds its flow: from now on the terminal takes no byte,
    // whatever room its buffers have meanwhile.
    void stopOutput() const { ASSERT_EQ(tcflow(terminalFd(), TCOOFF), 0); }

    // What the center wrote, waiting (bounded) for `expected` bytes.
    std::string receive(size_t expected) {
        std::string out;
        char buf[2048];
        while (out.size() < expected) {
            pollfd p{deviceFd(), POLLIN, 0};
            if (::poll(&p, 1, testing_wait::kPatienceMs) <= 0) break;
            const ssize_t n = ::read(deviceFd(), buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, size_t(n));
        }
        return out;
    }
};

class PortTable : public testing::Test {
protected:
    void SetUp() override {
        platform::installClock(&clock);
        ASSERT_TRUE(a.ok() && b.ok());
        setenv("QEL_SERIAL_COM3", a.path().c_str(), 1);
        setenv("QEL_SERIAL_COM4", b.path().c_str(), 1);
    }
    void TearDown() override {
        for (s32 port = 1; port < cQelCenterRs232cBase::kPortCount; ++port) cQelCenterRs232cBase::close(port);
        unsetenv("QEL_SERIAL_COM3");
        unsetenv("QEL_SERIAL_COM4");
        unsetenv("QEL_SERIAL_COM5");
        platform::installClock(nullptr);
    }

    static bool open(s32 port) { return cQelCenterRs232cBase::open(port, 115200, 8, 0, 0, 4096); }

    platform::ManualClock clock;
    FarEnd a;
    FarEnd b;
};

using Base = cQelCenterRs232cBase;

}  // namespace

TEST(CenterBoardClasses, RegisterUnderTheirParents) {
    struct Case {
        const char* name;
        const char* parent;
    };
    const Case cases[] = {
        {"cQelCenterRs232cBase", "VxObject"},
        {"cQelCenterRs232cAppBase", "cQelCenterRs232cBase"},
        {"cQelCenterRs232cApp", "cQelCenterRs232cAppBase"},
        {"cQelCenterRs232cAppCOM1", "cQelCenterRs232cApp"},
        {"cQelCenterRs232cAppCOM2", "cQelCenterRs232cApp"},
    };
    for (const Case& c : cases) {
        const VxDTI* dti = VxDTI::findByName(c.name);
        ASSERT_NE(dti, nullptr) << c.name;
        ASSERT_NE(dti->getParent(), nullptr);
        EXPECT_STREQ(dti->getParent()->getName(), c.parent);
    }
    VxObject* o = VxDTI::findByName("cQelCenterRs232cAppCOM2")->newInstance();
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->isKindOf(&cQelCenterRs232cApp::DTI));
    delete o;
}

TEST(CenterBoardClasses, FrameBufferFieldsArePublishedAsProperties) {
    cQelCenterRs232cAppCOM1 board;
    VxPropertyList list;
    board.registerProperties(&list);
    struct Case {
        const char* name;
        u32 type;
        bool readOnly;
    };
    const Case cases[] = {
        {"m_nRxData", VX_TYPE_U32, true}, {"m_bRx", VX_TYPE_BOOL, false}, {"m_nRxIndex", VX_TYPE_S32, true}};
    for (const Case& c : cases) {
        const VxProperty* p = list.findByName(c.name);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->getType(), c.type) << c.name;
        EXPECT_EQ(p->hasAttr(VxProperty::ATTR_READONLY), c.readOnly) << c.name;
    }
    EXPECT_EQ(list.getCount(), 3u);
}

TEST_F(PortTable, OpenRefusesIndexesOutsideOneToSeven) {
    ASSERT_TRUE(open(3));
    EXPECT_FALSE(open(0));
    EXPECT_FALSE(open(8));
    EXPECT_FALSE(open(-1));
    EXPECT_TRUE(Base::isOpen(3));  // untouched
    EXPECT_FALSE(Base::queueWrite(0, "x", 1));
    EXPECT_FALSE(Base::isWritable(8));
    EXPECT_EQ(Base::readRing(9, nullptr, 4), 0u);
}

TEST_F(PortTable, ASecondOpenOfTheSamePortFails) {
    ASSERT_TRUE(open(3));
    setenv("QEL_SERIAL_COM5", a.path().c_str(), 1);
    EXPECT_FALSE(open(5));
    EXPECT_FALSE(Base::isOpen(5));
    platform::SerialPort other;
    EXPECT_FALSE(other.openDevice(a.path().c_str()));
    EXPECT_TRUE(Base::isOpen(3));
    // A port that cannot be opened leaves every operation on it inert.
    setenv("QEL_SERIAL_COM5", "/dev/nonexistent-board", 1);
    EXPECT_FALSE(open(5));
    EXPECT_FALSE(Base::queueWrite(5, "x", 1));
    EXPECT_FALSE(Base::isWritable(5));
    EXPECT_FALSE(Base::close(5));
}

TEST_F(PortTable, QueueIsRefusedWholeAtTheBufferSizeAndWhileAWriteIsInFlight) {
    ASSERT_TRUE(open(3));
    const std::string block(1000, 'q');
    ASSERT_TRUE(Base::queueWrite(3, block.data(), 1000));
    EXPECT_FALSE(Base::queueWrite(3, block.data(), 24));  // would make exactly 1,024
    EXPECT_EQ(Base::getQueuedCount(3), 1000u);
    EXPECT_TRUE(Base::queueWrite(3, block.data(), 23));
    EXPECT_FALSE(Base::queueWrite(3, block.data(), 1));
    EXPECT_FALSE(Base::queueWrite(4, "x", 1));  // not open

    Base::flushPorts();
    EXPECT_FALSE(Base::isWritable(3));
    EXPECT_FALSE(Base::queueWrite(3, "x", 1));
    EXPECT_EQ(a.receive(1023), std::string(1023, 'q'));
    EXPECT_EQ(Base::getWrittenCount(3), 1023u);

    // The next flush releases the buffer.
    Base::flushPorts();
    EXPECT_TRUE(Base::isWritable(3));
    EXPECT_EQ(Base::getQueuedCount(3), 0u);
    EXPECT_TRUE(Base::queueWrite(3, "ok", 2));
}

TEST_F(PortTable, AWriteTheDeviceDoesNotTakeIsReleasedAfterTheWriteTimeOut) {
    ASSERT_TRUE(open(3));
    // Fill the line (the far end never reads) until a write stays in flight.
    const std::string block(1000, 'w');
    bool stuck = false;
    for (int i = 0; i < 1000 && !stuck; ++i) {
        ASSERT_TRUE(Base::queueWrite(3, block.data(), 1000));
        Base::flushPorts();  // issued
        Base::flushPorts();  // released if it finished
        // The terminal moves bytes on asynchronously: stuck only when no
        // room shows up for a while.
        for (int k = 0; k < 50 && !Base::isWritable(3); ++k) {
            timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
            Base::flushPorts();
        }
        stuck = !Base::isWritable(3);
    }
    ASSERT_TRUE(stuck);
    // Room that shows up late must not let it go on: the device holds its
    // flow from here.
    a.stopOutput();
    EXPECT_FALSE(Base::queueWrite(3, "x", 1));
    clock.advanceMs(499);
    Base::flushPorts();
    EXPECT_FALSE(Base::isWritable(3));
    clock.advanceMs(1);
    Base::flushPorts();
    EXPECT_TRUE(Base::isWritable(3));
    EXPECT_LT(Base::getWrittenCount(3), 1000u);
    EXPECT_EQ(Base::getQueuedCount(3), 0u);
}

TEST_F(PortTable, PollDropsNulBytesAndCountsRingOverruns) {
    ASSERT_TRUE(open(3));
    ASSERT_TRUE(a.send(std::string("a\0b\0\0c", 6)));
    Base::pollPorts();
    char buf[16];
    ASSERT_EQ(Base::available(3), 3u);
    ASSERT_EQ(Base::readRing(3, buf, sizeof buf), 3u);
    EXPECT_EQ(std::string(buf, 3), "abc");

    // 1,091 bytes per poll; the ring keeps 1,023 unread and drops the rest
    // of what arrives, keeping what it holds intact.
    ASSERT_TRUE(a.send(std::string(1000, 'x') + std::string(100, 'y')));
    Base::pollPorts();
    EXPECT_EQ(Base::available(3), 1023u);
    EXPECT_EQ(Base::getOverrunCount(3), 1091u - 1023u);
    std::string ring(1100, '\0');
    ASSERT_EQ(Base::readRing(3, ring.data(), 1100), 1023u);
    ring.resize(1023);
    EXPECT_EQ(ring, std::string(1000, 'x') + std::string(23, 'y'));
    // What stayed in the device's queue comes with the next poll.
    Base::pollPorts();
    EXPECT_EQ(Base::available(3), 9u);
}

TEST_F(PortTable, ClosingOnePortLeavesTheOtherOpen) {
    ASSERT_TRUE(open(3));
    ASSERT_TRUE(open(4));
    EXPECT_TRUE(Base::close(3));
    EXPECT_FALSE(Base::close(3));
    EXPECT_FALSE(Base::isOpen(3));
    EXPECT_TRUE(Base::isOpen(4));

    // Destroying a board object closes only its own port.
    {
        cQelCenterRs232cApp board;
        ASSERT_TRUE(board.openPort(3));
        EXPECT_EQ(board.getPort(), 3);
    }
    EXPECT_FALSE(Base::isOpen(3));
    EXPECT_TRUE(Base::isOpen(4));
}

namespace {

// The frame buffer of a plain board object on port 3.
class FrameBuffer : public PortTable {
protected:
    void SetUp() override {
        PortTable::SetUp();
        ASSERT_TRUE(board.openPort(3));
    }
    void read(const std::string& bytes) {
        ASSERT_TRUE(a.send(bytes));
        board.readFrame();
    }
    cQelCenterRs232cApp board;
};

}  // namespace

TEST_F(FrameBuffer, OutlineDecidesWhetherAFrameIsWellFormed) {
    struct Case {
        const char* name;
        std::string bytes;
        bool complete;
        s32 end;  // offset of the frame end when well formed, else -1
    };
    const std::string good = std::string("/S\r\nKR:1,2\r\n/E\r\n") + kPortEtx;
    const Case cases[] = {
        {"well formed", good, true, 16},
        {"noise before the frame", "zz" + good, true, 18},
        {"frame end without a frame start", std::string("KR:1,2\r\n") + kPortEtx, true, -1},
        {"start without an end marker", std::string("/S\r\nKR:1\r\n") + kPortEtx, true, -1},
        {"markers the other way round", std::string("/E\r\n/S\r\n") + kPortEtx, true, -1},
        {"a bare ETX", std::string(1, kPortEtx), true, -1},
        {"no ETX yet", "/S\r\n/E\r\n", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cQelCenterRs232cApp fresh;
        fresh.receiveText(c.bytes.data(), u32(c.bytes.size()));
        EXPECT_EQ(fresh.hasFrame(), c.complete);
        EXPECT_EQ(fresh.isFrameValid(), c.end > 0);
        if (c.complete) {
            EXPECT_EQ(fresh.getFrameEnd(), c.end);
        }
        EXPECT_EQ(fresh.frameText() != nullptr, c.complete);
    }
}

TEST_F(FrameBuffer, SplitFrameCompletesWhenItsEndArrives) {
    read("/S\r\nKR:1,");
    EXPECT_FALSE(board.hasFrame());
    EXPECT_EQ(board.frameText(), nullptr);
    read(std::string("2\r\n/E\r\n") + kPortEtx);
    ASSERT_TRUE(board.isFrameValid());
    EXPECT_STREQ(board.frameText(), "/S\r\nKR:1,2\r\n/E\r\n\x03");
    // The frame is seen in one frame only; the buffer then starts again.
    board.readFrame();
    EXPECT_FALSE(board.hasFrame());
    read(std::string("/S\r\n/E\r\n") + kPortEtx);
    EXPECT_STREQ(board.frameText(), "/S\r\n/E\r\n\x03");
}

TEST_F(FrameBuffer, OfTwoFramesInOneReadTheLastEndDecides) {
    const std::string first = std::string("/S\r\nKR:1,1\r\n/E\r\n") + kPortEtx;
    const std::string second = std::string("/S\r\nKR:2,2\r\n/E\r\n") + kPortEtx;
    read(first + second + "tail");
    ASSERT_TRUE(board.isFrameValid());
    EXPECT_EQ(board.getFrameEnd(), s32(first.size() + second.size() - 1));
    // The tail after the last ETX is dropped when the buffer restarts.
    read(std::string("/S\r\n/E\r\n") + kPortEtx);
    EXPECT_STREQ(board.frameText(), "/S\r\n/E\r\n\x03");
}

TEST_F(FrameBuffer, NulBytesNeverReachTheFrameBuffer) {
    read(std::string("/S\0\r\n\0/E\r\n\0", 11) + kPortEtx);
    ASSERT_TRUE(board.isFrameValid());
    EXPECT_STREQ(board.frameText(), "/S\r\n/E\r\n\x03");
}

TEST_F(FrameBuffer, ATextThatNeverEndsIsDiscardedAndTheReaderRestarts) {
    read(std::string(1023, 'x'));
    EXPECT_FALSE(board.hasFrame());
    EXPECT_EQ(board.getDiscardCount(), 1u);
    read(std::string("/S\r\n/E\r\n") + kPortEtx);
    ASSERT_TRUE(board.isFrameValid());
    EXPECT_STREQ(board.frameText(), "/S\r\n/E\r\n\x03");

    // Collected over several reads: the limit holds the same way.
    for (int i = 0; i < 3; ++i) read(std::string(400, 'y'));
    EXPECT_EQ(board.getDiscardCount(), 2u);
    read(std::string("/S\r\n/E\r\n") + kPortEtx);
    // The 177 characters after the discard stay in front of the frame.
    ASSERT_TRUE(board.isFrameValid());
    EXPECT_EQ(board.getFrameEnd(), 177 + 8);
}
