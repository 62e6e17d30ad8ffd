#pragma once
// Serial ports: a named port ("COM1", "COM2", ...) is a terminal device whose
// path comes from the platform settings (section "serial", key "COMn", the
// environment variable QEL_SERIAL_COMn over the file). A port is opened
// exclusively, in raw mode with the given line settings and no flow control;
// reads and writes never block and make what progress the device allows.
//
// One write is in progress at a time: startWrite hands the bytes to the port,
// pollWrite moves them on to the device as it drains, and a write that has
// not finished within the write time-out (measured on platform::milliseconds,
// so a manual clock drives it in tests) is ended and its unsent bytes are
// released.

#include <stdint.h>

#include <string>

namespace platform {

enum class Parity : uint8_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };
enum class StopBits : uint8_t { One = 0, OnePointFive = 1, Two = 2 };

struct SerialSettings {
    uint32_t baudRate = 115200;
    uint8_t byteSize = 8;  // 5 to 8
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;  // one and a half is refused: the terminal layer has none
    uint32_t writeTimeoutMs = 500;
};

// The device path that a port name stands for: "COMn" (n from 1 to 255, any
// letter case, also with the "\\.\" prefix) reads the setting serial/COMn and
// falls back on /dev/ttyS(n-1). Any other name: an empty text.
std::string serialDevicePath(const char* name);

// Outcome of the current or last write.
enum class WriteState : uint8_t {
    Idle,  // no write started yet
    Pending,  // bytes still wait for the device
    Done,  // every byte went to the device
    TimedOut,  // the write time-out passed; the bytes not sent were released
    Failed,  // the device refused the write (hang-up, I/O error); the rest was released
};

class SerialPort {
public:
    // The largest single write that startWrite takes.
    static constexpr uint32_t kWriteCapacity = 4096;

    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the port by name (see serialDevicePath) or by device path. An
    // open port is closed first. Fails when the path is not a terminal, the
    // port is already open elsewhere (in this or another process), or a
    // line setting is not supported; then nothing stays open. On success
    // both directions have been purged.
    bool open(const char* name, const SerialSettings& settings = SerialSettings());
    bool openDevice(const char* path, const SerialSettings& settings = SerialSettings());
    void close();
    bool isOpen() const { return mFd >= 0; }
    const std::string& devicePath() const { return mPath; }
    const SerialSettings& settings() const { return mSettings; }

    // Reads up to capacity bytes that have arrived: the count (0 when none),
    // or -1 when the device failed or hung up.
    int32_t read(void* dst, uint32_t capacity);
    // Bytes received and not yet read.
    uint32_t bytesQueued() const;
    // Waits at most timeoutMs for received bytes; true when some are there.
    bool waitReadable(uint32_t timeoutMs) const;

    // Writes as many of the bytes as the device takes now: the count (0
    // when it takes none), or -1 when it failed. Not while a write started
    // with startWrite is pending.
    int32_t writeSome(const void* src, uint32_t length);

    // Starts a write of up to kWriteCapacity bytes and hands the device what
    // it takes at once. Refused (false) while a write is pending, without an
    // open port, or for a length of 0 or above the capacity.
    bool startWrite(const void* src, uint32_t length);
    // Moves a pending write on and answers its state.
    WriteState pollWrite();
    bool isWritePending() const { return mWriteState == WriteState::Pending; }
    WriteState writeState() const { return mWriteState; }
    // Bytes of the current or last write that reached the device.
    uint32_t bytesWritten() const { return mWriteDone; }
    // Bytes handed over and not yet gone out: the device's output queue
    // plus what a pending write still holds.
    uint32_t bytesUnsent() const;
    // Waits at most timeoutMs until the device takes more bytes.
    bool waitWritable(uint32_t timeoutMs) const;

    // Discards received bytes, the device's output queue and a pending write.
    bool purge();

    // Break conditions the device has seen since the last call (the first
    // call after open counts from the open). Devices that keep no line
    // counters (a pseudo-terminal) always answer 0.
    uint32_t takeBreakCount();
    // Whether the device keeps the line counters that takeBreakCount reads.
    bool hasLineCounters() const { return mHasCounters; }

private:
    void releaseWrite(WriteState state);

    int mFd = -1;
    std::string mPath;
    SerialSettings mSettings;
    WriteState mWriteState = WriteState::Idle;
    uint32_t mWriteLength = 0;
    uint32_t mWriteDone = 0;
    uint32_t mWriteStartMs = 0;
    bool mHasCounters = false;
    uint32_t mBreaksSeen = 0;  // the device's break counter at the last take
    uint8_t mWriteBuffer[kWriteCapacity];
};

}  // namespace platform
