// board_sim: the center's two I/O boards on pseudo-terminals, at 60 frames a
// second, until SIGINT or SIGTERM (or a given number of frames). Prints the
// terminal paths to give the center as COM1 and COM2.
//
//   board_sim [--seed N] [--frames N] [--verbose] [--satellites N] [--lamp-log FILE]
//
// --satellites N adds the mechanics boards of N satellites (0 to 3), each on
// a pseudo-terminal of its own, printed as "SATn COM1 path"; satellite n's
// DIP switches give it PC number n. Each satellite gets a lamp board too,
// printed as "SATn COM2 path".
//
// --lamp-log FILE writes each change of a seat's lamps to the file, one line
// each: "FRAME SATn seat S" and the seat's nine colours as RRGGBB.
//
// Commands on the standard input, one a line, taken between frames (see
// BoardConsole.h): medal SAT SEAT N, coin SAT SEAT N, button SAT SEAT NAME,
// count SAT SEAT, hopper SAT SEAT FAULT, selector SAT SEAT KIND STATE,
// error BOARD CODE, balls P..., lamps SAT STATE. Each gets one answer on
// the standard output, "ok: ..." or "error: ..." (a refused line changes
// nothing). The end of the input
// ends the commands, not the program.
//
// Each satellite's windows pass their keys to it on a local datagram socket
// of its own, printed as "SATn KEYS path": one "key DISPLAY NAME" line a
// datagram (BoardConsole.h). The sockets live in a folder only this user may
// enter, and datagrams from other users are dropped; the answer to a key
// that does something goes to the standard output as well.

#include <errno.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/board_sim/BoardConsole.h"
#include "tools/board_sim/BoardSim.h"
#include "tools/board_sim/LampBoard.h"
#include "tools/board_sim/SatelliteBoard.h"

namespace {

volatile sig_atomic_t sStop = 0;

void onSignal(int) { sStop = 1; }

bool parseNumber(const char* text, unsigned long long* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || text[0] == '-') return false;
    *out = v;
    return true;
}

int usage() {
    fprintf(stderr,
            "usage: board_sim [--seed N] [--frames N] [--verbose] [--satellites N] [--lamp-log FILE]\n"
            "commands on the standard input: medal SAT SEAT N, coin SAT SEAT N, button SAT SEAT NAME,\n"
            "count SAT SEAT, hopper SAT SEAT FAULT, selector SAT SEAT KIND STATE, error BOARD CODE,\n"
            "balls P..., lamps SAT STATE\n");
    return 2;
}

// The command lines of the standard input, read without waiting.
class CommandInput {
public:
    // Runs every complete line that has arrived.
    void take(tools::BoardConsole& sim) {
        while (mOpen) {
            pollfd p{0, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) return;
            if (p.revents & POLLNVAL) {
                mOpen = false;
                return;
            }
            char buf[512];
            const ssize_t n = ::read(0, buf, sizeof buf);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
            if (n <= 0) {
                // The end of the input: a last line without its line break still counts.
                if (!mOverlong && !mLine.empty()) run(sim);
                if (mOverlong) tooLong();
                mOpen = false;
                return;
            }
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] == '\n') {
                    if (mOverlong)
                        tooLong();
                    else
                        run(sim);
                    mLine.clear();
                    mOverlong = false;
                } else if (mLine.size() < kMaxLine) {
                    mLine += buf[i];
                } else {
                    mOverlong = true;
                }
            }
        }
    }

private:
    static constexpr size_t kMaxLine = 256;

    void run(tools::BoardConsole& console) {
        std::string answer;
        console.command(mLine, &answer);
        if (!answer.empty()) printf("%s\n", answer.c_str());
        fflush(stdout);
    }
    static void tooLong() {
        printf("error: command line longer than %zu characters; ignored\n", kMaxLine);
        fflush(stdout);
    }

    std::string mLine;
    bool mOverlong = false;
    bool mOpen = true;
};

// The key datagrams of one satellite's windows, on a socket in a folder of
// this user's own.
class KeyChannel {
public:
    ~KeyChannel() {
        if (mFd >= 0) ::close(mFd);
        if (!mPath.empty()) ::unlink(mPath.c_str());
    }

    bool open(const std::string& path) {
        sockaddr_un address{};
        if (path.size() >= sizeof address.sun_path) return false;
        mFd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (mFd < 0) return false;
        const int on = 1;
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (setsockopt(mFd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
            ::bind(mFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return false;
        mPath = path;
        return true;
    }
    const std::string& path() const { return mPath; }

    // Runs every key that has arrived from a process of this user.
    void take(tools::BoardConsole& console, uint32_t satellite) {
        for (;;) {
            char buf[256];
            iovec iov{buf, sizeof buf};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
            msghdr msg{};
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(mFd, &msg, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return;
            bool fromUser = false;
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
                    c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
                    ucred cred;
                    memcpy(&cred, CMSG_DATA(c), sizeof cred);
                    fromUser = cred.uid == getuid();
                }
            }
            if (!fromUser || (msg.msg_flags & MSG_TRUNC)) continue;
            std::string line(buf, size_t(n));
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            std::string answer;
            console.key(satellite, line, &answer);
            if (!answer.empty()) {
                printf("%s\n", answer.c_str());
                fflush(stdout);
            }
        }
    }

private:
    int mFd = -1;
    std::string mPath;
};

// A folder only this user may enter, removed with what it holds at the end.
class PrivateFolder {
public:
    ~PrivateFolder() {
        if (!mPath.empty()) ::rmdir(mPath.c_str());
    }
    bool make() {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/board_sim.XXXXXX";
        if (!mkdtemp(pattern.data())) return false;
        mPath = pattern;
        return true;
    }
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

// The lamp log, written by a thread of its own: a write that the machine
// holds back (a disk cache full of a build's output) holds back only the
// log, never the boards' answers.
class LampLogWriter {
public:
    ~LampLogWriter() {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mDone = true;
        }
        mWake.notify_one();
        if (mThread.joinable()) mThread.join();
        if (mFile) fclose(mFile);
    }

    bool open(const char* path) {
        mFile = fopen(path, "w");
        if (!mFile) return false;
        mThread = std::thread([this] { run(); });
        return true;
    }
    bool isOpen() const { return mFile != nullptr; }

    void add(std::string line) {
        if (!mFile) return;
        {
            std::lock_guard<std::mutex> lock(mLock);
            mLines.push_back(std::move(line));
        }
        mWake.notify_one();
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mLock);
        for (;;) {
            mWake.wait(lock, [this] { return mDone || !mLines.empty(); });
            std::deque<std::string> lines;
            lines.swap(mLines);
            const bool done = mDone;
            lock.unlock();
            for (const std::string& line : lines) fputs(line.c_str(), mFile);
            fflush(mFile);
            lock.lock();
            if (done && mLines.empty()) return;
        }
    }

    FILE* mFile = nullptr;
    std::mutex mLock;
    std::condition_variable mWake;
    std::deque<std::string> mLines;
    bool mDone = false;
    std::thread mThread;
};

// Control bytes shown as escapes, so a transcript stays on one line.
std::string printable(const std::string& bytes) {
    std::string out;
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else
            out += char(c);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long long seed = 1;
    unsigned long long frames = 0;
    bool verbose = false;
    unsigned long long satellites = 0;
    const char* lampLogPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (strcmp(a, "--seed") == 0 && i + 1 < argc) {
            if (!parseNumber(argv[++i], &seed) || seed > 0xFFFFFFFFull) return usage();
        } else if (strcmp(a, "--frames") == 0 && i + 1 < argc) {
            if (!parseNumber(argv[++i], &frames)) return usage();
        } else if (strcmp(a, "--satellites") == 0 && i + 1 < argc) {
            if (!parseNumber(argv[++i], &satellites) || satellites > 3) return usage();
        } else if (strcmp(a, "--lamp-log") == 0 && i + 1 < argc) {
            lampLogPath = argv[++i];
            if (!*lampLogPath) return usage();
        } else if (strcmp(a, "--verbose") == 0) {
            verbose = true;
        } else {
            return usage();
        }
    }

    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    tools::BoardSim sim{uint32_t(seed)};
    if (!sim.open()) {
        fprintf(stderr, "board_sim: cannot create the pseudo-terminals: %s\n", strerror(errno));
        return 1;
    }
    printf("COM1 %s\nCOM2 %s\n", sim.devicePath(1).c_str(), sim.devicePath(2).c_str());
    printf("export QEL_SERIAL_COM1=%s QEL_SERIAL_COM2=%s\n", sim.devicePath(1).c_str(), sim.devicePath(2).c_str());
    std::vector<std::unique_ptr<tools::SatelliteBoard>> satelliteBoards;
    std::vector<std::unique_ptr<tools::LampBoard>> lampBoards;
    // The lamp log: each change of a seat's lamps as "FRAME SATn seat S" and
    // the seat's nine colours.
    LampLogWriter lampLog;
    if (lampLogPath) {
        if (!lampLog.open(lampLogPath)) {
            fprintf(stderr, "board_sim: cannot write the lamp log %s: %s\n", lampLogPath, strerror(errno));
            return 1;
        }
    }
    // Declared before the channels: the folder goes after its sockets.
    PrivateFolder keyFolder;
    std::vector<std::unique_ptr<KeyChannel>> keyChannels;
    if (satellites > 0 && !keyFolder.make()) {
        fprintf(stderr, "board_sim: cannot make a folder for the key sockets: %s\n", strerror(errno));
        return 1;
    }
    for (unsigned long long n = 1; n <= satellites; ++n) {
        auto board = std::make_unique<tools::SatelliteBoard>(uint32_t(seed + n));
        // The PC number switches: satellite 1 none, 2 bit 1, 3 bit 2.
        board->setDip(n == 1 ? 0u : 1u << (n - 1), 0);
        // A cabinet at rest: door shut, nothing pressed.
        for (uint32_t unit = 0; unit < tools::SatelliteBoard::kUnits; ++unit)
            board->setSwitches(unit, tools::SatelliteBoard::kSwitchesAtRest);
        if (!board->open()) {
            fprintf(stderr, "board_sim: cannot create the pseudo-terminals: %s\n", strerror(errno));
            return 1;
        }
        printf("SAT%llu COM1 %s\n", n, board->devicePath().c_str());
        satelliteBoards.push_back(std::move(board));
        auto lamps = std::make_unique<tools::LampBoard>();
        if (!lamps->open()) {
            fprintf(stderr, "board_sim: cannot create the pseudo-terminals: %s\n", strerror(errno));
            return 1;
        }
        printf("SAT%llu COM2 %s\n", n, lamps->devicePath().c_str());
        lampBoards.push_back(std::move(lamps));
        auto keys = std::make_unique<KeyChannel>();
        if (!keys->open(keyFolder.path() + "/sat" + std::to_string(n) + ".keys")) {
            fprintf(stderr, "board_sim: cannot open a key socket in %s: %s\n", keyFolder.path().c_str(),
                    strerror(errno));
            return 1;
        }
        printf("SAT%llu KEYS %s\n", n, keys->path().c_str());
        keyChannels.push_back(std::move(keys));
    }
    std::vector<tools::SatelliteBoard*> boards;
    for (auto& board : satelliteBoards) boards.push_back(board.get());
    std::vector<tools::LampBoard*> lamps;
    for (auto& board : lampBoards) lamps.push_back(board.get());
    tools::BoardConsole console(&sim, boards, lamps);
    fflush(stdout);

    // The boards answer ahead of the programs where the machine lets them:
    // a satellite whose board answers nothing for a second latches its
    // board's communication error until it starts again, so a board held
    // back by a loaded machine would stop a cabinet that has no fault. A
    // real board is never held back: the answering thread takes a real-time
    // priority where it may (it sleeps all but a moment of each frame), else
    // the highest nice it may, and keeps what it has mapped in memory, so
    // that no page the machine pushed out stops it on the disk. Without the
    // rights the program runs as it is.
    sched_param realtime{};
    realtime.sched_priority = 1;
    if (sched_setscheduler(0, SCHED_RR, &realtime) != 0) setpriority(PRIO_PROCESS, 0, -10);
    mlockall(MCL_CURRENT);
    const long kPeriodNs = 1000000000L / long(tools::BoardSim::kFrameHz);
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    CommandInput commands;
    while (!sStop && (frames == 0 || sim.frameCount() < frames)) {
        commands.take(console);
        for (size_t i = 0; i < keyChannels.size(); ++i) keyChannels[i]->take(console, uint32_t(i + 1));
        sim.step();
        for (auto& board : satelliteBoards) board->pump();
        for (size_t i = 0; i < lampBoards.size(); ++i) {
            lampBoards[i]->pump();
            for (const std::string& change : lampBoards[i]->takeChanges()) {
                if (!lampLog.isOpen()) continue;
                char head[64];
                snprintf(head, sizeof head, "%llu SAT%zu ", (unsigned long long)sim.frameCount(), i + 1);
                lampLog.add(head + change + "\n");
            }
        }
        if (verbose) {
            for (int b = 1; b <= tools::BoardSim::kBoards; ++b) {
                if (!sim.receivedLog(b).empty())
                    printf("%llu COM%d < %s\n", (unsigned long long)sim.frameCount(), b,
                           printable(sim.receivedLog(b)).c_str());
                if (!sim.sentLog(b).empty())
                    printf("%llu COM%d > %s\n", (unsigned long long)sim.frameCount(), b,
                           printable(sim.sentLog(b)).c_str());
            }
            fflush(stdout);
        }
        sim.clearLogs();

        next.tv_nsec += kPeriodNs;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        // A signal ends the sleep early; the loop then sees the stop flag.
        while (!sStop && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {}
    }
    printf("board_sim: stopped after %llu frames\n", (unsigned long long)sim.frameCount());
    return 0;
}
