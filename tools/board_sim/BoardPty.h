#pragma once
// The pseudo-terminal a simulated board speaks through: the host opens the
// terminal side's path as its serial device, the board reads and writes the
// master side. Raw mode, the master non-blocking, both sides closed on exec.
//
// Threads: the board's own; one board owns one pair.

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace tools {

class BoardPty {
public:
    BoardPty() = default;
    ~BoardPty();
    BoardPty(const BoardPty&) = delete;
    BoardPty& operator=(const BoardPty&) = delete;

    // Opens a new pair; false (nothing open) when the system has none.
    bool open();
    bool isOpen() const { return mMaster >= 0; }
    const std::string& path() const { return mPath; }

    // Hands every byte the host has written so far to take(bytes, count).
    template <class Take>
    void drain(Take&& take) {
        uint8_t buf[1024];
        for (;;) {
            const long n = readSome(buf, sizeof buf);
            if (n <= 0) return;
            take(buf, size_t(n));
        }
    }

    // Writes all of out, waiting a little while the host's side is full;
    // false when it stays full or is gone (the rest is lost, as on a line).
    bool writeAll(const std::string& out);

private:
    // Bytes read (> 0), or 0 when there are none now or the host is gone.
    long readSome(uint8_t* buf, size_t size);

    int mMaster = -1;
    int mTerminal = -1;
    std::string mPath;
};

}  // namespace tools
