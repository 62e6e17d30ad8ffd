#include "platform/automation/Remote.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/automation/Kit.h"

namespace platform::automation {

namespace {

// An overlong line in the queue: no line the reader keeps holds a line break.
const char* const kOverlong = "\n";

}  // namespace

bool Remote::start(const char* initString, std::string* error) {
    stop();
    // The kit's connection, taken over: the same string, the same checks.
    Kit kit;
    if (!kit.init(initString, error)) return false;
    mFd = kit.releaseConnection();
    mGreeted = false;
    mEnded.store(false, std::memory_order_release);
    mLetGo.store(false, std::memory_order_release);
    // The reader takes no signal of the process: a program that leaves
    // SIGTERM or SIGINT to a watcher of its own must not have them land
    // here, where they would end it at once.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    mReader = std::thread([this] { readLoop(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return true;
}

void Remote::stop() {
    if (mFd < 0) return;
    // Wakes the reader out of its receive.
    ::shutdown(mFd, SHUT_RDWR);
    if (mReader.joinable()) mReader.join();
    ::close(mFd);
    mFd = -1;
    std::lock_guard<std::mutex> lock(mLock);
    mLines.clear();
}

void Remote::readLoop() {
    LineReader reader;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::recv(mFd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The lines already read are still carried out (their answers
            // go into the void): a harness may say EXIT and close.
            mEnded.store(true, std::memory_order_release);
            return;
        }
        reader.push(buffer, static_cast<size_t>(n));
        std::string line;
        for (LineReader::Result r; (r = reader.next(&line)) != LineReader::NONE;) {
            std::lock_guard<std::mutex> lock(mLock);
            mLines.push_back(r == LineReader::LINE ? line : std::string(kOverlong));
        }
    }
}

void Remote::send(const std::string& line) {
    if (mLetGo.load(std::memory_order_acquire)) return;
    size_t done = 0;
    while (done < line.size()) {
        // The frame thread never waits on the harness: one that does not
        // read its answers (its connection full) is let go.
        const ssize_t n = ::send(mFd, line.data() + done, line.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            mLetGo.store(true, std::memory_order_release);
            ::shutdown(mFd, SHUT_RDWR);  // the reader ends
            return;
        }
        if (n <= 0) return;  // the harness has gone
        done += static_cast<size_t>(n);
    }
}

uint32_t Remote::serve(const Handler& handler) {
    if (mFd < 0) return 0;
    if (mLetGo.load(std::memory_order_acquire)) {
        // A harness let go is not listened to any more.
        std::lock_guard<std::mutex> lock(mLock);
        mLines.clear();
        return 0;
    }
    if (!mGreeted) {
        mGreeted = true;
        send("READY\n");
    }
    std::deque<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(mLock);
        lines.swap(mLines);
    }
    uint32_t answered = 0;
    for (const std::string& line : lines) {
        if (mLetGo.load(std::memory_order_acquire)) break;
        ++answered;
        Request request;
        std::string reason;
        bool ok = false;
        if (line == kOverlong) {
            reason = "line too long";
        } else if (line == "EXIT") {
            request.mKind = Request::EXIT;
            ok = true;
        } else if (line.compare(0, 6, "TOUCH\t") == 0 || line == "TOUCH") {
            ok = parseTouch(line, &request.mTouch, &reason);
        } else {
            Command command;
            reason = parseCommand(line, &command, &reason) ? "this program runs no benchmarks" : "unknown command";
        }
        if (ok && !handler) {
            ok = false;
            reason = "the program takes no commands";
        } else if (ok) {
            ok = handler(request, &reason);
        }
        send(ok ? std::string("READY\n") : "REFUSED\t" + formatField(reason) + "\n");
    }
    return answered;
}

}  // namespace platform::automation
