#pragma once
// The program's side of the harness for a program that runs no benchmarks:
// the harness touches the program's screens and can ask it to close. Started
// with the initialisation string that names the harness's Unix-domain
// socket (as Kit.h's); a thread of its own reads the harness's lines, and
// the program answers them, in the order they came, when it calls serve()
// from the thread that owns its windows' input (once a frame):
//   TOUCH <screen> DOWN|MOVE|UP <x> <y> [<contact>]   the handler delivers it
//   EXIT                                               the handler closes the program
// Each is answered with READY once done, or with REFUSED <reason> when the
// line was bad or the handler refused it (as the kit refuses, the program
// then waits for the next line); the first serve() says READY before
// anything else (the program runs and takes commands). A harness
// that goes away leaves the program running; so does one that does not
// read its answers: the answers are sent without waiting, and a harness
// whose connection takes no more is let go (nothing more it sent is
// carried out). Nothing the harness does, or fails to do, holds the
// program's frames.
//
// start and stop: one thread; serve: one thread at a time, any.

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/automation/Protocol.h"

namespace platform::automation {

class Remote {
public:
    struct Request {
        enum Kind { TOUCH, EXIT };
        Kind mKind = TOUCH;
        TouchCommand mTouch;
    };
    // Carries out a request; false, with the reason, refuses it.
    using Handler = std::function<bool(const Request& request, std::string* reason)>;

    Remote() = default;
    ~Remote() { stop(); }
    Remote(const Remote&) = delete;
    Remote& operator=(const Remote&) = delete;

    // Connects to the harness and starts reading. False, with the reason
    // (also printed as "ERROR: <reason>"), when the string names no socket
    // that takes the connection.
    bool start(const char* initString, std::string* error = nullptr);
    bool isStarted() const { return mFd >= 0; }
    // Started, and the harness neither gone nor let go.
    bool isConnected() const {
        return mFd >= 0 && !mEnded.load(std::memory_order_acquire) && !mLetGo.load(std::memory_order_acquire);
    }
    // Answers every line that has come, in order; the number of lines
    // answered (the rest are dropped once the harness is let go).
    uint32_t serve(const Handler& handler);
    // Closes the connection and ends the reading thread; a second call does
    // nothing.
    void stop();

private:
    void readLoop();
    void send(const std::string& line);

    int mFd = -1;
    std::thread mReader;
    std::mutex mLock;
    std::deque<std::string> mLines;  // lines not yet answered; "\n" alone marks an overlong one
    bool mGreeted = false;
    std::atomic<bool> mEnded{false};  // the reader saw the connection end
    std::atomic<bool> mLetGo{false};  // the harness read no answers: nothing more is sent or carried out
};

}  // namespace platform::automation
