/*
 * Connects to a listening local socket and then trades text lines over it. Incoming bytes pass
 * through mReader to a parser, and a line that does not parse is answered with REFUSED while the
 * loop reads on. Reporting calls format a line and send it without waiting for an answer. init has
 * to succeed first; the public calls that talk to the harness go through check.
 */
#include "platform/automation/Kit.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace platform::automation {

// An earlier connection is dropped first, so it is gone even when the new one fails. A null string
// is treated like an empty one.
bool Kit::init(const char* initString, std::string* error) {
    shutdown();
    std::string reason;
    sockaddr_un address{};
    const size_t length = initString ? std::strlen(initString) : 0;
    if (length == 0) {
        reason = "the initialisation string names no harness socket";
    } else if (length >= sizeof address.sun_path) {
        reason = "the harness socket path is too long";
    } else {
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, initString, length);
        // The connection is made without waiting: a harness that listens
        // and takes no connection (its queue full, the harness stopped)
        // must not hold the program at its start. A local socket connects
        // at once or not at all.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            reason = std::string("no socket: ") + std::strerror(errno);
        } else if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            reason = errno == EAGAIN ? std::string("the harness takes no connection now")
                                     : std::string("cannot reach the harness: ") + std::strerror(errno);
            ::close(fd);
        } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
            reason = std::string("no socket: ") + std::strerror(errno);
            ::close(fd);
        } else {
            mFd = fd;
            mReader = LineReader();
            return true;
        }
    }
    std::fprintf(stderr, "ERROR: %s\n", reason.c_str());
    if (error) *error = reason;
    return false;
}

void Kit::shutdown() {
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
}

bool Kit::check() const {
    if (mFd >= 0) return true;
    std::fprintf(stderr, "ERROR: %s\n", "automation not initialized.");
    return false;
}

void Kit::send(const std::string& line) {
    if (mFd < 0) return;
    size_t done = 0;
    while (done < line.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE, which by
        // default ends the process. A send may take only part of the line, so the loop goes on
        // from done.
        const ssize_t n = ::send(mFd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the harness has gone; the next read tells
        done += static_cast<size_t>(n);
    }
}

bool Kit::readLine(std::string* line) {
    for (;;) {
        // Inside this switch, continue restarts the outer loop and looks for another buffered
        // line, while break leaves only the switch and goes on to recv.
        switch (mReader.next(line)) {
            case LineReader::LINE: return true;
            case LineReader::OVERLONG: send("REFUSED\tline too long\n"); continue;
            case LineReader::NONE: break;
        }
        char buffer[512];
        const ssize_t n = ::recv(mFd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        mReader.push(buffer, static_cast<size_t>(n));
    }
}

// READY goes out once per call. A refused line gets REFUSED and no second READY, which is why
// Harness::readAnswer stops at either.
Command Kit::getNextCommand() {
    Command command;
    if (!check()) return command;
    send("READY\n");
    std::string line;
    while (readLine(&line)) {
        std::string reason;
        if (parseCommand(line, &command, &reason)) return command;
        send("REFUSED\t" + formatField(reason) + "\n");
    }
    // A new Command, not the one the parser was given, so nothing from a refused line can reach
    // the caller.
    return Command();
}

bool Kit::getNextOption(Option* out) {
    if (!check()) return false;
    std::string line;
    while (readLine(&line)) {
        bool end = false;
        std::string reason;
        // An END line parses successfully with end set, so it returns false, as a lost connection
        // does; the caller cannot tell the two apart here.
        if (parseOptionLine(line, out, &end, &reason)) return !end;
        send("REFUSED\t" + formatField(reason) + "\n");
    }
    return false;
}

void Kit::addOption(const Option& option) {
    if (check()) send(formatOption(option));
}

void Kit::addOptionValue(const Option& option) {
    if (check()) send(formatValue(option));
}

void Kit::addBenchmark(const char* name) {
    if (check()) send("BENCHMARK\t" + formatField(name ? name : "") + "\n");
}

void Kit::startBenchmark() {
    if (check()) send("BENCHMARK_START\n");
}

void Kit::addFrameValue(double frameTime) {
    if (!check()) return;
    // The time is wrapped in an Option because formatValueText takes its type and value from one.
    Option value;
    value.mType = TYPE_FLOAT;
    value.mFloat = frameTime;
    send("FRAME\t" + formatValueText(value) + "\n");
}

void Kit::addResultValue(const Option& value) {
    if (check()) send(formatOptionLine("RESULT", value));
}

void Kit::endBenchmark() {
    if (check()) send("BENCHMARK_END\n");
}

void Kit::signal(uint32_t number, const char* text) {
    // Null text is replaced first, since a std::string must not be built from a null pointer.
    if (check()) send("SIGNAL\t" + std::to_string(number) + "\t" + formatField(text ? text : "") + "\n");
}

}  // namespace platform::automation
