/*
 * Opens a Linux terminal device under a COM name as a raw, exclusive, non-blocking serial line and
 * moves bytes through it. No thread runs behind it: a buffered write goes on, and its timeout is
 * noticed, only while pollWrite() is called. Until that write is finished, writeSome() and a
 * second startWrite() are refused, so the bytes of two writes cannot mix. Closing or purging the
 * port ends a pending write as failed.
 */
#include "platform/serial/SerialPort.h"

#include "platform/ini/PlatformSettings.h"
#include "platform/time/Clock.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

// The termios speed constants are codes, not the rates themselves, so a rate outside the table is
// refused.
struct BaudEntry {
    uint32_t rate;
    speed_t speed;
};

constexpr BaudEntry kBaudRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

bool speedOf(uint32_t rate, speed_t* out) {
    for (const BaudEntry& e : kBaudRates) {
        if (e.rate == rate) {
            *out = e.speed;
            return true;
        }
    }
    return false;
}

// Raw mode with the line settings, or false when one is not supported.
bool applyLineSettings(termios* t, const SerialSettings& s) {
    speed_t speed;
    if (!speedOf(s.baudRate, &speed)) return false;

    // Comes first, since it sets 8 data bits and no parity itself and would undo the choices
    // below.
    cfmakeraw(t);
    // No software flow control: the bytes 0x11 and 0x13 pass as data.
    t->c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY | INPCK);
    // The choices below only add bits, so old ones must be cleared here.
    t->c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t->c_cflag |= CLOCAL | CREAD;

    switch (s.byteSize) {
        case 5: t->c_cflag |= CS5; break;
        case 6: t->c_cflag |= CS6; break;
        case 7: t->c_cflag |= CS7; break;
        case 8: t->c_cflag |= CS8; break;
        default: return false;
    }

    switch (s.parity) {
        case Parity::None: break;
        case Parity::Odd: t->c_cflag |= PARENB | PARODD; break;
        case Parity::Even: t->c_cflag |= PARENB; break;
        // CMSPAR makes the parity bit constant: 1 with PARODD, 0 without.
        case Parity::Mark: t->c_cflag |= PARENB | PARODD | CMSPAR; break;
        case Parity::Space: t->c_cflag |= PARENB | CMSPAR; break;
        default: return false;
    }
    if (s.parity != Parity::None) t->c_iflag |= INPCK;

    switch (s.stopBits) {
        case StopBits::One: break;
        case StopBits::Two: t->c_cflag |= CSTOPB; break;
        default: return false;
    }

    // A read returns at once with what is there, and with 0 when there is nothing.
    t->c_cc[VMIN] = 0;
    t->c_cc[VTIME] = 0;
    return cfsetispeed(t, speed) == 0 && cfsetospeed(t, speed) == 0;
}

uint64_t monotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

// poll() for one event, bounded by timeoutMs of real time even when signals
// interrupt it.
bool waitFor(int fd, short events, uint32_t timeoutMs) {
    // poll() skips a negative descriptor and would sit out the whole timeout.
    if (fd < 0) return false;
    const uint64_t end = monotonicMs() + timeoutMs;
    for (;;) {
        const uint64_t now = monotonicMs();
        // Worked out anew after each signal: with 100 ms asked and 30 gone, the next poll gets 70.
        const int left = now >= end ? 0 : int(end - now);
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, left);
        if (r > 0) return (p.revents & events) != 0;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

std::string serialDevicePath(const char* name) {
    if (!name) return std::string();
    if (strncmp(name, "\\\\.\\", 4) == 0) name += 4;
    if (strncasecmp(name, "COM", 3) != 0) return std::string();
    const char* digits = name + 3;
    unsigned n = 0;
    int count = 0;
    for (const char* p = digits; *p; ++p, ++count) {
        // A fourth digit is refused, so n stays below 1000 and cannot overflow.
        if (*p < '0' || *p > '9' || count >= 3) return std::string();
        n = n * 10 + unsigned(*p - '0');
    }
    // A leading zero is refused, so COM01 is no second name for COM1.
    if (count == 0 || n < 1 || n > 255 || digits[0] == '0') return std::string();

    char key[8];
    snprintf(key, sizeof key, "COM%u", n);
    char fallback[32];
    snprintf(fallback, sizeof fallback, "/dev/ttyS%u", n - 1);
    return ini::platformSetting("serial", key, fallback);
}

SerialPort::~SerialPort() { close(); }

bool SerialPort::open(const char* name, const SerialSettings& settings) {
    const std::string path = serialDevicePath(name);
    if (path.empty()) {
        close();
        return false;
    }
    return openDevice(path.c_str(), settings);
}

bool SerialPort::openDevice(const char* path, const SerialSettings& settings) {
    // The old descriptor has to go first: its lock would refuse a second open of the same device.
    close();
    if (!path || !*path) return false;

    // O_NONBLOCK keeps open() from waiting for a carrier and makes the later reads and writes
    // return at once.
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;

    // Exclusive: an advisory lock that every opener here takes (it holds for
    // privileged processes too), and the terminal's own exclusive mode
    // against other programs.
    termios t;
    // The lock comes before the settings, so a line in use by another holder of the lock is not
    // changed.
    bool ok = isatty(fd) && flock(fd, LOCK_EX | LOCK_NB) == 0 && ioctl(fd, TIOCEXCL) == 0 && tcgetattr(fd, &t) == 0 &&
        applyLineSettings(&t, settings) && tcsetattr(fd, TCSANOW, &t) == 0;
    if (ok) ok = tcflush(fd, TCIOFLUSH) == 0;
    if (!ok) {
        ::close(fd);
        return false;
    }

    mFd = fd;
    mPath = path;
    mSettings = settings;
    mWriteState = WriteState::Idle;
    mWriteLength = 0;
    mWriteDone = 0;
    // Line counters where the driver keeps them (a UART does, a pty does not).
    serial_icounter_struct counters{};
    // Breaks counted before the opening form the base and are not reported.
    mHasCounters = ioctl(fd, TIOCGICOUNT, &counters) == 0;
    mBreaksSeen = mHasCounters ? uint32_t(counters.brk) : 0;
    return true;
}

void SerialPort::close() {
    if (mFd >= 0) {
        // Exclusive mode belongs to the terminal, not to the descriptor, so it is lifted while the
        // descriptor is still open.
        ioctl(mFd, TIOCNXCL);
        ::close(mFd);  // also drops the lock
    }
    mFd = -1;
    mPath.clear();
    mHasCounters = false;
    mBreaksSeen = 0;
    // Only a pending write changes to Failed; the result of a finished one stays readable.
    if (mWriteState == WriteState::Pending) mWriteState = WriteState::Failed;
    mWriteLength = 0;
}

int32_t SerialPort::read(void* dst, uint32_t capacity) {
    if (mFd < 0) return -1;
    if (capacity == 0) return 0;
    if (capacity > 0x7FFFFFFFu) capacity = 0x7FFFFFFFu;
    for (;;) {
        const ssize_t n = ::read(mFd, dst, capacity);
        if (n > 0) return int32_t(n);
        if (n == 0) {
            // Nothing to read, or the far side hung up: the terminal answers
            // both with 0, poll tells them apart.
            pollfd p{mFd, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0) return -1;
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

uint32_t SerialPort::bytesQueued() const {
    int n = 0;
    if (mFd < 0 || ioctl(mFd, FIONREAD, &n) != 0 || n < 0) return 0;
    return uint32_t(n);
}

bool SerialPort::waitReadable(uint32_t timeoutMs) const { return waitFor(mFd, POLLIN, timeoutMs); }

// May take fewer bytes than asked, 0 when the device is full; the caller sends the rest.
int32_t SerialPort::writeSome(const void* src, uint32_t length) {
    if (mFd < 0 || mWriteState == WriteState::Pending) return -1;
    if (length == 0) return 0;
    if (length > 0x7FFFFFFFu) length = 0x7FFFFFFFu;
    for (;;) {
        const ssize_t n = ::write(mFd, src, length);
        if (n >= 0) return int32_t(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

bool SerialPort::startWrite(const void* src, uint32_t length) {
    if (mFd < 0 || mWriteState == WriteState::Pending || length == 0 || length > kWriteCapacity || !src) return false;
    // Copied, so the caller may reuse src at once.
    memcpy(mWriteBuffer, src, length);
    mWriteLength = length;
    mWriteDone = 0;
    mWriteStartMs = milliseconds();
    mWriteState = WriteState::Pending;
    // The first try happens here, so a short write may be finished already. True says only that
    // the write was taken on; pollWrite() tells how it ended, even when it failed in this call.
    pollWrite();
    return true;
}

WriteState SerialPort::pollWrite() {
    if (mWriteState != WriteState::Pending) return mWriteState;
    if (mFd < 0) {
        releaseWrite(WriteState::Failed);
        return mWriteState;
    }
    while (mWriteDone < mWriteLength) {
        const ssize_t n = ::write(mFd, mWriteBuffer + mWriteDone, mWriteLength - mWriteDone);
        if (n > 0) {
            mWriteDone += uint32_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            releaseWrite(WriteState::Failed);
            return mWriteState;
        }
        break;  // the device takes nothing more for now
    }
    // Completion is tested first, so a write whose last bytes are taken late is still Done.
    // Progress does not restart the timeout; with a timeout of 0, a write the first try leaves
    // unfinished is TimedOut at once. Done means the driver took the bytes, not that they have
    // gone out on the line.
    if (mWriteDone >= mWriteLength)
        releaseWrite(WriteState::Done);
    else if (uint32_t(milliseconds() - mWriteStartMs) >= mSettings.writeTimeoutMs)
        releaseWrite(WriteState::TimedOut);
    return mWriteState;
}

void SerialPort::releaseWrite(WriteState state) {
    mWriteState = state;
    mWriteLength = 0;
}

uint32_t SerialPort::bytesUnsent() const {
    int n = 0;
    uint32_t queued = 0;
    if (mFd >= 0 && ioctl(mFd, TIOCOUTQ, &n) == 0 && n > 0) queued = uint32_t(n);
    // With 100 bytes to write, 60 taken and 20 of those still in the driver, the result is 20 + 40
    // = 60.
    if (mWriteState == WriteState::Pending) queued += mWriteLength - mWriteDone;
    return queued;
}

bool SerialPort::waitWritable(uint32_t timeoutMs) const { return waitFor(mFd, POLLOUT, timeoutMs); }

bool SerialPort::purge() {
    if (mFd < 0) return false;
    // Ended before the flush, or the next pollWrite() would send the rest.
    if (mWriteState == WriteState::Pending) releaseWrite(WriteState::Failed);
    return tcflush(mFd, TCIOFLUSH) == 0;
}

uint32_t SerialPort::takeBreakCount() {
    if (mFd < 0 || !mHasCounters) return 0;
    serial_icounter_struct counters{};
    // On failure the base stays, so these breaks appear in a later call.
    if (ioctl(mFd, TIOCGICOUNT, &counters) != 0) return 0;
    // The driver's counter is an int that wraps: the difference is taken modulo 2^32.
    const uint32_t now = uint32_t(counters.brk);
    const uint32_t n = now - mBreaksSeen;
    mBreaksSeen = now;
    return n;
}

}  // namespace platform
