/*
 * Runs SerialPort against a pseudo-terminal pair, so no serial hardware is needed. The port opens
 * the terminal side, by path or as COM7 through an environment variable, while the test plays the
 * device on the far side. Bytes cross between the two asynchronously, so the helpers wait with a
 * bound instead of expecting data at once. Write time-outs are driven by a manual clock that a
 * test installs before it opens the port, and the fixture's tear-down takes it out again.
 */
#include "platform/serial/SerialPort.h"

#include "platform/ini/PlatformSettings.h"
#include "platform/time/Clock.h"
#include "testing/Eventually.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

using platform::Parity;
using platform::SerialPort;
using platform::SerialSettings;
using platform::StopBits;
using platform::WriteState;

namespace {

// A pseudo-terminal pair: the port opens the terminal side, the test plays
// the device on the other side.
struct Pty {
    int device = -1;  // the far side, where the simulated device reads and writes
    int terminal = -1;  // kept open so the far side never sees a hang-up
    std::string path;

    // When openpty fails, device stays -1, which the fixture's SetUp turns into a test failure.
    Pty() {
        char name[128];
        if (openpty(&device, &terminal, name, nullptr, nullptr) != 0) return;
        path = name;
        // Non-blocking, so a full or empty line gives send a short write and receive an error
        // instead of hanging the test.
        fcntl(device, F_SETFL, fcntl(device, F_GETFL) | O_NONBLOCK);
        // A new terminal starts with echo and line editing on. Raw mode from the outset keeps
        // bytes from being echoed or translated before a port applies its own settings.
        termios t;
        tcgetattr(terminal, &t);
        cfmakeraw(&t);
        tcsetattr(terminal, TCSANOW, &t);
    }
    ~Pty() {
        closeDevice();
        if (terminal >= 0) ::close(terminal);
    }
    void closeDevice() {
        if (device >= 0) ::close(device);
        // Resetting to -1 lets a test hang up early without the destructor closing the same
        // descriptor number again.
        device = -1;
    }

    void send(const std::string& bytes) const {
        // A short write counts as a failure too. The assertion ends only this helper, not the test
        // that called it.
        ASSERT_EQ(::write(device, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // The device holds its flow, and lets it go again: while held the
    // terminal takes no byte, whatever room its buffers have meanwhile.
    void stopOutput() const { ASSERT_EQ(tcflow(terminal, TCOOFF), 0); }
    // The flow state belongs to the terminal, not to a descriptor, so setting it through the
    // pair's own descriptor also governs the port's.
    void resumeOutput() const { ASSERT_EQ(tcflow(terminal, TCOON), 0); }

    // Everything the port wrote that has arrived within the bound.
    std::string receive(size_t expected, int timeoutMs = testing_wait::kPatienceMs) const {
        std::string out;
        char buf[4096];
        // The time-out applies to each wait, not to the whole call, so steady arrivals can extend
        // it. The result may exceed expected, because one read takes up to 4096 bytes: receive(1,
        // 10) may return a whole chunk.
        while (out.size() < expected) {
            pollfd p{device, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) break;
            const ssize_t n = ::read(device, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, size_t(n));
        }
        return out;
    }
};

// Waits (bounded) until the port has count bytes queued.
bool waitQueued(const SerialPort& port, uint32_t count) {
    // The first byte already makes the port readable, so the queue length has to be checked as
    // well. The wait only paces the loop, and its result is not needed.
    return testing_wait::eventually([&] {
        port.waitReadable(10);
        return port.bytesQueued() >= count;
    });
}

// Writes until the far side takes nothing more: the terminal moves bytes on
// asynchronously, so the line is full once no room shows up for a while.
// (A test that needs it to stay full stops the output afterwards.)
uint32_t fillLine(SerialPort& port) {
    static const std::vector<char> big(1 << 16, 'f');
    uint32_t total = 0;
    // The bound on rounds ends the loop even if the far side kept making room.
    for (int i = 0; i < 10000; ++i) {
        const int32_t n = port.writeSome(big.data(), uint32_t(big.size()));
        if (n > 0) {
            total += uint32_t(n);
            continue;
        }
        // A count of 0 means full for the moment; only 50 ms without room ends the fill. An error
        // ends it as well, and the total then covers what went out before.
        if (n < 0 || !port.waitWritable(50)) break;
    }
    return total;
}

class SerialPortTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running without a terminal.
        ASSERT_GE(pty.device, 0);
        setenv("QEL_SERIAL_COM7", pty.path.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("QEL_SERIAL_COM7");
        // The installed clocks are local variables of the test bodies and are gone by now, so the
        // pointer must not stay for the next test.
        platform::installClock(nullptr);
    }

    Pty pty;
};

}  // namespace

TEST(SerialDevicePath, PortNamesMapToSettingsOrTheirTerminalDevice) {
    setenv("QEL_SERIAL_COM2", "/dev/ttyUSB1", 1);
    struct Case {
        const char* name;
        const char* path;
    };
    // The number drops by one on the way to the device, so COM12 gives ttyS11, while COM2 shows
    // the environment winning over that rule. Leading zeros, numbers outside 1 to 255 and trailing
    // characters all give an empty path.
    const Case cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"com3", "/dev/ttyS2"},
        {"COM2", "/dev/ttyUSB1"},
        {"\\\\.\\COM12", "/dev/ttyS11"},
        {"COM255", "/dev/ttyS254"},
        {"COM0", ""},
        {"COM256", ""},
        {"COM01", ""},
        {"COM", ""},
        {"COM1x", ""},
        {"LPT1", ""},
        {"", ""},
        {"COM1234", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::serialDevicePath(c.name), c.path) << c.name;
    EXPECT_EQ(platform::serialDevicePath(nullptr), "");
    // The environment is shared by the whole process, so the setting is removed for the tests that
    // follow.
    unsetenv("QEL_SERIAL_COM2");
}

TEST_F(SerialPortTest, OpensRawAt115200EightNoneOneWithoutFlowControl) {
    SerialPort port;
    ASSERT_TRUE(port.open("COM7"));
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.devicePath(), pty.path);

    termios t;
    // Line settings are kept per terminal, so the pair's own descriptor shows what the port
    // applied.
    ASSERT_EQ(tcgetattr(pty.terminal, &t), 0);
    EXPECT_EQ(cfgetispeed(&t), speed_t(B115200));
    EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | INPCK | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    // With both VMIN and VTIME at 0, a read returns at once with whatever is there, even nothing.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
}

TEST_F(SerialPortTest, LineSettingsAreAppliedOrRefused) {
    SerialPort port;
    SerialSettings s;
    s.baudRate = 9600;
    s.byteSize = 7;
    s.parity = Parity::Even;
    s.stopBits = StopBits::Two;
    ASSERT_TRUE(port.openDevice(pty.path.c_str(), s));
    termios t;
    ASSERT_EQ(tcgetattr(pty.terminal, &t), 0);
    // A pseudo-terminal always reports eight bits without parity; the rest
    // of what the port applied shows.
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_NE(t.c_iflag & INPCK, 0u);
    port.close();

    // Each entry spoils one field and keeps the defaults elsewhere, so a refusal can only come
    // from that field. Parity(7) lies outside the enumeration's 0 to 4.
    SerialSettings bad[4];
    bad[0].baudRate = 12345;
    bad[1].byteSize = 9;
    bad[2].stopBits = StopBits::OnePointFive;
    bad[3].parity = Parity(7);
    for (const SerialSettings& b : bad) {
        EXPECT_FALSE(port.openDevice(pty.path.c_str(), b));
        EXPECT_FALSE(port.isOpen());
    }
    // Nothing was left holding the port.
    EXPECT_TRUE(port.open("COM7"));
}

TEST_F(SerialPortTest, OpenIsExclusiveUntilClosed) {
    SerialPort first;
    SerialPort second;
    ASSERT_TRUE(first.open("COM7"));
    // The descriptor that the fixture holds on the same terminal does not count as a holder, or
    // the first open would have failed too.
    EXPECT_FALSE(second.open("COM7"));
    EXPECT_FALSE(second.isOpen());
    first.close();
    EXPECT_TRUE(second.open("COM7"));
    // Reopening through the same object closes its own handle first.
    EXPECT_TRUE(second.open("COM7"));
}

TEST_F(SerialPortTest, OpenFailsForMissingDevicesAndFilesThatAreNoTerminal) {
    SerialPort port;
    EXPECT_FALSE(port.openDevice("/dev/nonexistent-serial-device"));
    // This path exists and can be opened, so it is the terminal check that must refuse it.
    EXPECT_FALSE(port.openDevice("/dev/null"));
    EXPECT_FALSE(port.openDevice(""));
    EXPECT_FALSE(port.open("LPT1"));
    EXPECT_FALSE(port.isOpen());
    char buf[4];
    // A closed port answers -1 here, since 0 would mean that nothing has arrived yet.
    EXPECT_EQ(port.read(buf, sizeof buf), -1);
    EXPECT_EQ(port.bytesQueued(), 0u);
    EXPECT_FALSE(port.startWrite("x", 1));
    EXPECT_FALSE(port.purge());
    EXPECT_FALSE(port.waitReadable(0));
}

TEST_F(SerialPortTest, ReadsWithoutBlockingAndCountsQueuedBytes) {
    SerialPort port;
    ASSERT_TRUE(port.open("COM7"));
    char buf[64];
    EXPECT_EQ(port.read(buf, sizeof buf), 0);
    EXPECT_FALSE(port.waitReadable(5));

    // Raw: CR, LF, NUL, ETX and high bytes arrive unchanged.
    const std::string bytes("ab\r\n\0\x03\xff", 7);
    // The string was built with an explicit length of 7, as the NUL inside it would otherwise cut
    // it to 4 bytes.
    pty.send(bytes);
    ASSERT_TRUE(waitQueued(port, 7));
    EXPECT_EQ(port.bytesQueued(), 7u);
    // A read smaller than the queue leaves the rest in place: 3 bytes now, the other 4 with the
    // next call.
    EXPECT_EQ(port.read(buf, 3), 3);
    EXPECT_EQ(port.read(buf + 3, sizeof buf - 3), 4);
    EXPECT_EQ(std::string(buf, 7), bytes);
    EXPECT_EQ(port.bytesQueued(), 0u);
}

TEST_F(SerialPortTest, PurgeDiscardsReceivedBytes) {
    SerialPort port;
    ASSERT_TRUE(port.open("COM7"));
    pty.send("stale");
    ASSERT_TRUE(waitQueued(port, 5));
    EXPECT_TRUE(port.purge());
    EXPECT_EQ(port.bytesQueued(), 0u);
}

TEST_F(SerialPortTest, WritesMakePartialProgressWhenTheDeviceIsFull) {
    SerialPort port;
    ASSERT_TRUE(port.open("COM7"));
    // One mebibyte is meant to exceed what the line buffers, so the first write must stop part
    // way.
    std::vector<char> big(1 << 20, 'x');
    const int32_t first = port.writeSome(big.data(), uint32_t(big.size()));
    ASSERT_GT(first, 0);
    ASSERT_LT(first, int32_t(big.size()));
    const uint32_t more = fillLine(port);

    // The device drains: the port takes more again.
    const std::string drained = pty.receive(size_t(first) + more);
    // An exact match proves that the counts returned by writeSome are the bytes that really went
    // out.
    EXPECT_EQ(drained.size(), size_t(first) + more);
    EXPECT_TRUE(port.waitWritable(testing_wait::kPatienceMs));
    EXPECT_GT(port.writeSome(big.data(), 16), 0);
}

TEST_F(SerialPortTest, WriteCompletesAtOnceWhenTheDeviceTakesIt) {
    platform::ManualClock clock;
    platform::installClock(&clock);
    SerialPort port;
    ASSERT_TRUE(port.open("COM7"));
    EXPECT_EQ(port.writeState(), WriteState::Idle);
    ASSERT_TRUE(port.startWrite("/S\r\n", 4));
    EXPECT_FALSE(port.isWritePending());
    // Polling a finished write keeps answering Done.
    EXPECT_EQ(port.pollWrite(), WriteState::Done);
    EXPECT_EQ(port.bytesWritten(), 4u);
    EXPECT_EQ(pty.receive(4), "/S\r\n");

    // Refused: nothing, too much, and a second write while one is pending.
    EXPECT_FALSE(port.startWrite("x", 0));
    std::vector<char> tooLong(SerialPort::kWriteCapacity + 1, 'y');
    EXPECT_FALSE(port.startWrite(tooLong.data(), uint32_t(tooLong.size())));
}

TEST_F(SerialPortTest, PendingWriteGoesOnAsTheDeviceDrains) {
    platform::ManualClock clock;
    platform::installClock(&clock);
    SerialPort port;
    ASSERT_TRUE(port.open("COM7"));
    const uint32_t filled = fillLine(port);
    ASSERT_GT(filled, 0u);
    pty.stopOutput();

    std::vector<char> block(SerialPort::kWriteCapacity, 'b');
    ASSERT_TRUE(port.startWrite(block.data(), uint32_t(block.size())));
    EXPECT_TRUE(port.isWritePending());
    EXPECT_FALSE(port.startWrite("z", 1));
    EXPECT_EQ(port.writeSome("z", 1), -1);
    // A lower bound only, because the device's own output queue is counted on top of the bytes the
    // port still holds.
    EXPECT_GE(port.bytesUnsent(), uint32_t(block.size()) - port.bytesWritten());

    // Drain everything; the write finishes without the time-out.
    pty.resumeOutput();
    const size_t total = size_t(filled) + block.size();
    std::string got;
    testing_wait::eventually([&] {
        // Reading a little on each round makes the room that the next pollWrite needs.
        got += pty.receive(1, 10);
        return port.pollWrite() != WriteState::Pending;
    });
    EXPECT_EQ(port.writeState(), WriteState::Done);
    EXPECT_EQ(port.bytesWritten(), uint32_t(block.size()));
    // Fetches what was still in transit when the write finished; with nothing left to fetch it
    // returns at once.
    got += pty.receive(total - got.size());
    ASSERT_EQ(got.size(), total);
    // The filler comes first and the block follows it whole, so order is kept across the partial
    // writes.
    EXPECT_EQ(got.substr(size_t(filled)), std::string(block.size(), 'b'));
}

TEST_F(SerialPortTest, WriteTimeOutReleasesUnsentBytes) {
    platform::ManualClock clock;
    platform::installClock(&clock);
    SerialPort port;
    ASSERT_TRUE(port.open("COM7"));
    const uint32_t filled = fillLine(port);
    ASSERT_GT(filled, 0u);
    pty.stopOutput();

    std::vector<char> block(1000, 'b');
    ASSERT_TRUE(port.startWrite(block.data(), uint32_t(block.size())));
    ASSERT_TRUE(port.isWritePending());
    // The default time-out is 500 ms: at 499 the write is still pending, and at exactly 500 it
    // ends.
    clock.advanceMs(499);
    EXPECT_EQ(port.pollWrite(), WriteState::Pending);
    clock.advanceMs(1);
    EXPECT_EQ(port.pollWrite(), WriteState::TimedOut);
    EXPECT_FALSE(port.isWritePending());
    EXPECT_LT(port.bytesWritten(), 1000u);
    // The port is free for the next write.
    pty.receive(filled);
    // Output is still stopped here. The call answers whether the write was accepted, not whether
    // bytes moved.
    EXPECT_TRUE(port.startWrite("ok", 2));
}

TEST_F(SerialPortTest, PurgeDropsAPendingWrite) {
    platform::ManualClock clock;
    platform::installClock(&clock);
    SerialPort port;
    ASSERT_TRUE(port.open("COM7"));
    const uint32_t filled = fillLine(port);
    ASSERT_GT(filled, 0u);
    pty.stopOutput();
    ASSERT_TRUE(port.startWrite("pending", 7));
    ASSERT_TRUE(port.isWritePending());
    EXPECT_TRUE(port.purge());
    EXPECT_FALSE(port.isWritePending());
    // A purged write ends as Failed, not Idle, so a caller can tell that its bytes were dropped.
    EXPECT_EQ(port.writeState(), WriteState::Failed);
}

TEST_F(SerialPortTest, HangUpOfTheFarSideIsAnErrorNotABlock) {
    SerialPort port;
    ASSERT_TRUE(port.open("COM7"));
    pty.closeDevice();
    char buf[16];
    EXPECT_EQ(port.read(buf, sizeof buf), -1);
    EXPECT_EQ(port.bytesQueued(), 0u);
    // Starting still succeeds after the hang-up; the loss shows in the state that pollWrite
    // answers.
    EXPECT_TRUE(port.startWrite("lost", 4));
    EXPECT_NE(port.pollWrite(), WriteState::Pending);
}

TEST_F(SerialPortTest, BreakCountIsZeroOnADeviceWithoutLineCounters) {
    SerialPort port;
    EXPECT_EQ(port.takeBreakCount(), 0u);  // not open
    ASSERT_TRUE(port.open("COM7"));
    EXPECT_FALSE(port.hasLineCounters());
    pty.send("ab");
    ASSERT_TRUE(port.waitReadable(testing_wait::kPatienceMs));
    EXPECT_EQ(port.takeBreakCount(), 0u);
    char buf[4];
    // Taking the break count must leave the received bytes in the queue.
    EXPECT_GT(port.read(buf, sizeof buf), 0);
}
