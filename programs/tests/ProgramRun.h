#pragma once
// One of the programs (or the cabinet script) started by a test: in a given
// folder, under a given argument 0, with its output on a pipe that the test
// reads with bounded waits, and its input on a pipe the test writes to.

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/Eventually.h"
#include "testing/TiedChild.h"

extern char** environ;

namespace programtest {

// A UDP port that nothing holds now: a cabinet's discovery port of its own
// (QEL_NET_DISCOVERY_PORT), so that cabinets run side by side never meet.
inline unsigned freePort() {
    unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u;
    for (int attempt = 0; attempt < 200; ++attempt) {
        seed = seed * 1103515245u + 12345u;
        const unsigned port = 20000 + (seed >> 8) % 12000;
        const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (probe < 0) return 0;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(static_cast<uint16_t>(port));
        const bool free = bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(probe);
        if (free) return port;
    }
    return 0;
}

// How long the run script may take to bring its cabinet up. It bounds the
// simulator's start by half of QEL_RUN_START_BOUND (seconds: 60 unless set,
// and the sanitizer test presets set more) and each of the four programs'
// starts, one after another, by all of it, and says which one did not come
// up: a wait for "run: cabinet running" waits as long, and a little more.
inline int cabinetStartBoundMs() {
    const char* set = getenv("QEL_RUN_START_BOUND");
    const long asked = set && *set ? strtol(set, nullptr, 10) : 0;
    const long seconds = asked > 0 && asked < 100000 ? asked : 60;
    return static_cast<int>((seconds * 9 / 2 + 30) * 1000);
}

class ProgramRun {
public:
    ProgramRun() = default;
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    // One still running (a test that stopped early) is closed with SIGTERM;
    // when it outlives the bound, its whole process group is killed.
    ~ProgramRun() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            if (wait() < 0) {
                kill(-mGroup, SIGKILL);
                waitpid(mPid, nullptr, 0);
            }
        }
        if (mOut >= 0) close(mOut);
        if (mIn >= 0) close(mIn);
    }

    // Starts `path` in `folder` with argument 0 `arg0`, the extra arguments
    // and the variables ("NAME=value") added to this process's environment,
    // each in the place of this process's variable of that name.
    bool start(const std::string& path, const std::string& folder, const std::string& arg0,
               const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {}) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        int input[2];
        if (pipe2(input, O_CLOEXEC) != 0) {
            close(fds[0]);
            close(fds[1]);
            return false;
        }
        std::vector<std::string> argStore{arg0};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argStore) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The given variables take the place of the test's own of the same
        // names (a program reads the first of a name).
        const auto named = [&](const char* e) {
            const char* eq = std::strchr(e, '=');
            const size_t n = eq ? size_t(eq - e) : std::strlen(e);
            return std::any_of(env.begin(), env.end(), [&](const std::string& v) {
                return v.size() > n && v.compare(0, n, e, n) == 0 && v[n] == '=';
            });
        };
        std::vector<std::string> envStore;
        for (char** e = environ; *e; ++e)
            if (!named(*e)) envStore.push_back(*e);
        envStore.insert(envStore.end(), env.begin(), env.end());
        std::vector<char*> envp;
        for (std::string& e : envStore) envp.push_back(e.data());
        envp.push_back(nullptr);
        // A process group of its own (so that nothing it starts is left
        // behind), and SIGKILL when the test process dies, however it dies
        // (a test killed from outside leaves no program running).
        testing_proc::ChildSetup setup;
        setup.in = input[0];
        setup.out = fds[1];
        setup.err = fds[1];
        setup.folder = folder.c_str();
        setup.ownGroup = true;
        const pid_t child = testing_proc::startTiedChild(path.c_str(), argv.data(), envp.data(), setup);
        const int r = child > 0 ? 0 : -1;
        mPid = child;
        if (r == 0) mGroup = mPid;
        close(fds[1]);
        close(input[0]);
        mOut = fds[0];
        mIn = input[1];
        if (r != 0) mPid = -1;
        return r == 0;
    }

    pid_t pid() const { return mPid; }

    // One line to the program's standard input (which stays open, empty,
    // until the run ends). A program that has ended reads no more: the
    // write fails (false), and the broken pipe's signal, which would end
    // the test process, is taken here.
    bool sendLine(const std::string& line) {
        if (mIn < 0) return false;
        const std::string text = line + "\n";
        sigset_t pipeSignal, before;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
        const bool pendingBefore = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
        const bool written = ::write(mIn, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (!written && !pendingBefore) {
            const timespec now = {0, 0};
            sigtimedwait(&pipeSignal, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return written;
    }

    // Reads the output until it holds the text; false when it does not
    // within the bound (or the output ends first).
    bool waitForText(const std::string& text, int boundMs = testing_wait::kPatienceMs) {
        const testing_wait::Deadline deadline(boundMs);
        while (mText.find(text) == std::string::npos) {
            if (deadline.passed()) return false;
            pollfd p{mOut, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(mOut, buf, sizeof buf);
            if (n <= 0) return mText.find(text) != std::string::npos;
            mText.append(buf, static_cast<size_t>(n));
        }
        return true;
    }
    // Takes what the output holds now, without waiting.
    void takeOutput() {
        for (;;) {
            pollfd p{mOut, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0) return;
            char buf[4096];
            const ssize_t n = read(mOut, buf, sizeof buf);
            if (n <= 0) return;
            mText.append(buf, static_cast<size_t>(n));
        }
    }
    const std::string& text() const { return mText; }

    bool signal(int sig) const { return mPid > 0 && kill(mPid, sig) == 0; }

    // The exit code (128 + signal when killed), -1 when it did not end
    // within the bound.
    int wait(int boundMs = testing_wait::kPatienceMs) {
        if (!testing_wait::eventually([&] { return ended(); }, boundMs)) return -1;
        return mCode;
    }

    // Whether the program has ended, looked at without waiting; once it
    // has, its exit code as wait() gives it in *code, and what it wrote
    // last is in text().
    bool ended(int* code = nullptr) {
        if (mPid > 0) {
            int status = 0;
            if (waitpid(mPid, &status, WNOHANG) != mPid) return false;
            mPid = -1;
            mCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            drain();
        }
        if (mCode < 0) return false;  // never started
        if (code) *code = mCode;
        return true;
    }

private:
    // Takes what is left of the output once the program has ended.
    void drain() {
        for (;;) {
            pollfd p{mOut, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0) return;
            char buf[4096];
            const ssize_t n = read(mOut, buf, sizeof buf);
            if (n <= 0) return;
            mText.append(buf, static_cast<size_t>(n));
        }
    }

    pid_t mPid = -1;
    pid_t mGroup = -1;
    int mCode = -1;  // its exit code once it has ended
    int mOut = -1;
    int mIn = -1;
    std::string mText;
};

// A process whose standard output is a given file, as /proc shows it.
struct LogHolder {
    long pid = -1;
    long parent = -1;
    // When it started, in clock ticks after the machine's boot (a child
    // starts in the tick of its parent's fork or later).
    unsigned long long started = 0;
    std::string exe;  // its executable, as /proc/PID/exe names it
    std::string command;  // its arguments, separated by spaces
};

// The processes whose standard output (fd 1) is the file, in /proc's order
// (by process number); none when the file does not exist.
inline std::vector<LogHolder> processesWritingTo(const std::string& file) {
    std::vector<LogHolder> holders;
    char want[PATH_MAX];
    if (!realpath(file.c_str(), want)) return holders;
    DIR* proc = opendir("/proc");
    if (!proc) return holders;
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (pid <= 0 || *end) continue;
        const std::string dir = "/proc/" + std::string(e->d_name);
        char out[PATH_MAX];
        const ssize_t n = readlink((dir + "/fd/1").c_str(), out, sizeof out - 1);
        if (n <= 0) continue;
        out[n] = '\0';
        if (std::strcmp(out, want) != 0) continue;
        LogHolder h;
        h.pid = pid;
        // The fields after the name's closing parenthesis (the name may hold
        // spaces and parentheses): state, parent, ..., the start time 20th.
        std::string stat;
        if (FILE* in = std::fopen((dir + "/stat").c_str(), "rb")) {
            char buf[1024];
            for (size_t r; (r = std::fread(buf, 1, sizeof buf, in)) > 0;) stat.append(buf, r);
            std::fclose(in);
        }
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;  // it ended meanwhile
        const char* at = stat.c_str() + close + 1;
        for (int field = 0; field < 20 && *at; ++field) {
            while (*at == ' ') ++at;
            if (field == 1) h.parent = std::strtol(at, nullptr, 10);
            if (field == 19) h.started = std::strtoull(at, nullptr, 10);
            while (*at && *at != ' ') ++at;
        }
        const ssize_t x = readlink((dir + "/exe").c_str(), out, sizeof out - 1);
        if (x > 0) h.exe.assign(out, static_cast<size_t>(x));
        if (FILE* in = std::fopen((dir + "/cmdline").c_str(), "rb")) {
            char buf[1024];
            for (size_t r; (r = std::fread(buf, 1, sizeof buf, in)) > 0;) h.command.append(buf, r);
            std::fclose(in);
        }
        std::replace(h.command.begin(), h.command.end(), '\0', ' ');
        while (!h.command.empty() && h.command.back() == ' ') h.command.pop_back();
        holders.push_back(h);
    }
    closedir(proc);
    return holders;
}

// Which of the holders of a program's log is the program: the one that
// started first. Whatever else holds the log as its output got it from the
// program (a child it forked: a helper of a library, a daemon a client
// library starts, a symbolizer of the sanitizer runtime) and started after
// it; process numbers wrap, so such a child may have the lower number. A
// child forked in its parent's clock tick is told apart by its parent.
// -1 when there is none.
inline long eldestHolder(const std::vector<LogHolder>& holders) {
    const LogHolder* eldest = nullptr;
    for (const LogHolder& h : holders) {
        const bool parentHolds =
            std::any_of(holders.begin(), holders.end(), [&](const LogHolder& other) { return other.pid == h.parent; });
        if (parentHolds) continue;
        if (!eldest || h.started < eldest->started) eldest = &h;
    }
    return eldest ? eldest->pid : -1;
}

// What the programs of a windowed cabinet are given of the sanitizer
// runtime's options, beside the test's own: under the thread sanitizer its
// deadlock detector is off, since it fails its own check on the locks of the
// X11 software rasteriser (a library of the system's, not built with the
// sanitizer) and ends the program; data races are still reported. Nothing
// outside the thread sanitizer.
inline std::vector<std::string> windowedSanitizerOptions() {
    const char* options = std::getenv("TSAN_OPTIONS");
    if (!options) return {};
    return {std::string("TSAN_OPTIONS=") + options + " detect_deadlocks=0"};
}

// The process whose standard output is the file (scripts/run gives each
// program of the cabinet its own log), or -1.
inline long processWritingTo(const std::string& file) { return eldestHolder(processesWritingTo(file)); }

// The holders as a failure shows them, a line each.
inline std::string describeHolders(const std::vector<LogHolder>& holders) {
    if (holders.empty()) return "  (no process has it as its standard output)\n";
    std::string text;
    for (const LogHolder& h : holders)
        text += "  pid " + std::to_string(h.pid) + ", parent " + std::to_string(h.parent) + ", started at tick " +
            std::to_string(h.started) + ": " + h.exe + " (" + h.command + ")\n";
    return text;
}

// The line a satellite writes when its mechanics board's communication
// error latches (after a second without a good reply, or a board silent at
// its start). Its stations show that error until the program starts again.
// A board that a test did not silence latches it only when the machine held
// the board (or the satellite) back for that long: a start of the cabinet
// that shows it is the machine's, and a test starts it again, as an
// attendant would.
inline constexpr const char* kBoardComErrorLine = "mechanics board: communication error";
// Starts of a cabinet (or of one satellite) in a row that may each end on
// such an error before the test counts it as its own.
inline constexpr int kAttendedStarts = 3;

// How many times the text holds what.
inline size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The last `lines` lines of a log (all of it when shorter).
inline std::string tailOf(const std::string& log, size_t lines) {
    size_t at = log.size();
    if (at > 0 && log[at - 1] == '\n') --at;
    for (size_t n = 0; n < lines && at > 0; ++n) {
        const size_t eol = log.rfind('\n', at - 1);
        at = eol == std::string::npos ? 0 : eol;
    }
    return log.substr(at > 0 ? at + 1 : 0);
}

// How a program's exit code (128 + signal when a signal ended it, as a shell
// and ProgramRun::wait give it) reads in a failure.
inline std::string describeExit(int code) {
    if (code > 128 && code < 128 + 64) {
        const char* name = strsignal(code - 128);
        return "signal " + std::to_string(code - 128) + " (" + (name ? name : "?") + ")";
    }
    return "exit status " + std::to_string(code);
}

// What has ended a cabinet of scripts/run (its launch folders under
// `cabinet`) before its test closed it: its script, or one of its programs,
// which the script names ("run: QelSatellite (st1) ended by itself") before
// it closes the others and tells how each ended ("run: QelSatellite (st1)
// ended with 134"). Empty while the cabinet runs. The text says which
// program ended, with its exit status or signal, and the last lines of its
// log. Once the script has named the program, its close takes the others'
// close time: the status is waited for that long, and the program is named
// without it when it does not come.
inline std::string cabinetEnd(ProgramRun& script, const std::string& cabinet, size_t lines = 30) {
    script.takeOutput();
    int scriptCode = -1;
    const bool scriptEnded = script.ended(&scriptCode);
    static const std::string kHead = "run: ", kByItself = " ended by itself\n";
    const size_t by = script.text().find(kByItself);
    if (by == std::string::npos) {
        if (!scriptEnded) return "";
        return "the cabinet's script ended (" + describeExit(scriptCode) + "); its last lines:\n" +
            tailOf(script.text(), lines);
    }
    const size_t head = script.text().rfind(kHead, by);
    const std::string name = script.text().substr(head + kHead.size(), by - head - kHead.size());
    const std::string with = kHead + name + " ended with ";
    size_t at = std::string::npos;
    testing_wait::eventually(
        [&] {
            script.takeOutput();
            at = script.text().find(with);
            return (at != std::string::npos && script.text().find('\n', at) != std::string::npos) || script.ended();
        },
        120000);
    std::string text = name + " ended by itself";
    if (at != std::string::npos) text += " (" + describeExit(std::atoi(script.text().c_str() + at + with.size())) + ")";
    // The program's launch folder stands in parentheses after its name.
    const size_t open = name.rfind('('), close = name.rfind(')');
    if (open != std::string::npos && close != std::string::npos && close > open) {
        const std::string folder = name.substr(open + 1, close - open - 1);
        std::string log;
        if (FILE* in = std::fopen((cabinet + "/" + folder + "/output.log").c_str(), "rb")) {
            char buf[4096];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) log.append(buf, n);
            std::fclose(in);
        }
        text += "; the last lines of " + folder + "/output.log:\n" + tailOf(log, lines);
    }
    return text;
}

// Looks at the condition as testing_wait::eventually does, until it holds
// (true), its bound has passed or the cabinet has ended (false: *why then
// says what ended it, as cabinetEnd tells it). A wait on a cabinet whose
// programs are gone ends at once, whatever its bound.
template <class F>
bool eventuallyWhileRuns(ProgramRun& script, const std::string& cabinet, std::string* why, F condition,
                         int boundMs = testing_wait::kPatienceMs,
                         std::chrono::microseconds step = std::chrono::milliseconds(0)) {
    bool over = false;
    const auto look = [&] {
        if (condition()) return true;
        *why = cabinetEnd(script, cabinet);
        over = !why->empty();
        return over;
    };
    const bool held =
        step.count() > 0 ? testing_wait::eventually(look, boundMs, step) : testing_wait::eventually(look, boundMs);
    return held && !over;
}

// A session test's waits on its cabinet. Before the cabinet runs (and once
// the test closes it) a wait is a plain one; while it runs, a wait ends at
// once too when its script or one of its programs has ended (false), and
// the test fails then, once, with which program ended, how, and its log's
// last lines; after that each wait looks at its condition once.
class CabinetWaits {
public:
    // The cabinet's script and its launch folders from now on; null when
    // the test closes it.
    void watch(ProgramRun* script, const std::string& cabinet = "") {
        mpScript = script;
        mCabinet = cabinet;
    }
    // Whether the cabinet has ended by itself (the test has failed then).
    bool ended() const { return !mEnd.empty(); }

    template <class F>
    bool until(F condition, int boundMs = testing_wait::kPatienceMs,
               std::chrono::microseconds step = std::chrono::microseconds(0)) {
        if (!mpScript) {
            return step.count() > 0 ? testing_wait::eventually(condition, boundMs, step)
                                    : testing_wait::eventually(condition, boundMs);
        }
        if (ended()) return condition();
        std::string why;
        if (eventuallyWhileRuns(*mpScript, mCabinet, &why, condition, boundMs, step)) return true;
        // A wait inside another ends first: the end is told once.
        if (!why.empty() && !ended()) {
            mEnd = why;
            ADD_FAILURE() << "the cabinet has ended: " << why;
        }
        return false;
    }

private:
    ProgramRun* mpScript = nullptr;
    std::string mCabinet;
    std::string mEnd;  // what ended the cabinet, once it has
};

// A cabinet's logs after a failure (scripts/run's launch folders under
// `cabinet`): each program's output.log is copied to `keep`/<folder>.log,
// where it outlives the test's temporary folder, and the text returned
// holds the last `lines` lines of each, headed by its folder.
inline std::string keepCabinetLogs(const std::string& cabinet, const std::vector<std::string>& folders,
                                   const std::string& keep, size_t lines = 40) {
    mkdir(keep.c_str(), 0755);
    std::string text;
    for (const std::string& folder : folders) {
        std::string log;
        if (FILE* in = std::fopen((cabinet + "/" + folder + "/output.log").c_str(), "rb")) {
            char buf[4096];
            for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) log.append(buf, n);
            std::fclose(in);
        }
        if (FILE* out = std::fopen((keep + "/" + folder + ".log").c_str(), "wb")) {
            std::fwrite(log.data(), 1, log.size(), out);
            std::fclose(out);
        }
        text += "---- " + folder + " (" + keep + "/" + folder + ".log), its last lines:\n" + tailOf(log, lines);
        if (!text.empty() && text.back() != '\n') text += '\n';
    }
    return text;
}

// The seat's credit as a satellite's log last gave it: the last line of the
// mechanics board for that seat that carries one ("N medals in, credit C",
// or "credit C from the center" at a start); -1 before the first. Where in
// the log it stands, past its end when none, in *where.
inline long seatCredit(const std::string& log, int seat, size_t* where = nullptr) {
    const std::string head = "mechanics board: seat " + std::to_string(seat) + ": ";
    for (size_t end = log.size(); end > 0;) {
        const size_t at = log.rfind(head, end - 1);
        if (at == std::string::npos) break;
        const size_t eol = std::min(log.find('\n', at), log.size());
        const size_t credit = log.find("credit ", at);
        if (credit != std::string::npos && credit < eol) {
            if (where) *where = credit;
            return std::strtol(log.c_str() + credit + 7, nullptr, 10);
        }
        end = at;
    }
    if (where) *where = std::string::npos;
    return -1;
}

// A seat's ledger in its satellite's log (satellite 1 to 3, seat 0 or 1),
// walked line by line over the whole lines: medals counted in add to its
// credit, a bet takes from it, stakes given back and a win add to it, and
// each line that gives the seat's credit gives what the lines before it
// leave. A hopper payout takes its medals as the hopper pays them, so the
// walk goes on from the credit its line gives. False at the first line that
// disagrees (*disagreement names it); the medals counted in and the credit
// the walk ends with in *in and *credit. walkLedgerFrom walks from position
// `from` (a line's start), where the seat held *credit, through the line at
// `to`.
// A stake the station takes from its credit with no line of its own in
// its log (each press of the sea battle's attack button, the lucky
// challenge's bets; the payout log's line of the game gives their sum):
// once the walk is past `from`, the first line whose credit is less than
// the walk's by the medals of the stakes pending there (the first, or the
// first two, ...) takes them.
struct UnloggedStake {
    size_t from;
    long medals;
};

inline bool walkLedgerFrom(const std::string& log, int satellite, int seat, size_t from, size_t to, long* in,
                           long* credit, std::string* disagreement, std::vector<UnloggedStake>* stakes = nullptr) {
    const std::string medals = "mechanics board: seat " + std::to_string(seat) + ": ";
    const std::string station = "station ST" + std::to_string((satellite - 1) * 2 + seat + 1) + ": ";
    *in = 0;
    for (size_t at = from; at < log.size() && at <= to;) {
        const size_t eol = log.find('\n', at);
        if (eol == std::string::npos) break;
        const std::string line = log.substr(at, eol - at);
        at = eol + 1;
        const size_t c = line.find("credit ");
        if (c == std::string::npos) continue;
        const long given = std::strtol(line.c_str() + c + 7, nullptr, 10);
        long n = 0;
        if (line.compare(0, medals.size(), medals) == 0) {
            if (line.find(" medals in, credit ") == std::string::npos) continue;
            n = std::strtol(line.c_str() + medals.size(), nullptr, 10);
            *in += n;
            *credit += n;
        } else if (line.compare(0, station.size(), station) != 0) {
            continue;
        } else if (std::sscanf(line.c_str() + station.size(), "bet %ld on slot", &n) == 1) {
            *credit -= n;
        } else if (std::sscanf(line.c_str() + station.size(), "stakes back %ld,", &n) == 1) {
            *credit += n;
        } else if (std::sscanf(line.c_str() + station.size(), "win %ld,", &n) == 1) {
            *credit += n;
        } else if (line.find(" medals finished") != std::string::npos) {
            *credit = given;
        }
        if (given != *credit && stakes) {
            long pending = 0;
            for (size_t k = 0; k < stakes->size() && (*stakes)[k].from <= at - line.size() - 1; ++k) {
                pending += (*stakes)[k].medals;
                if (given == *credit - pending) {
                    *credit = given;
                    stakes->erase(stakes->begin(), stakes->begin() + long(k) + 1);
                    break;
                }
            }
        }
        if (given != *credit) {
            *disagreement = "the ledger holds " + std::to_string(*credit) + " where the log says: " + line;
            return false;
        }
    }
    return true;
}
inline bool walkLedger(const std::string& log, int satellite, int seat, long* in, long* credit,
                       std::string* disagreement, std::vector<UnloggedStake>* stakes = nullptr) {
    *credit = 0;
    return walkLedgerFrom(log, satellite, seat, 0, std::string::npos, in, credit, disagreement, stakes);
}

// The medals a station staked in a game by its payout log (the CSV file a
// satellite writes per game, a line per game played: its station from 0
// at the third column, its bet at the eighth).
inline long stakedInPayoutLog(const std::string& csv, int station) {
    long staked = 0;
    for (size_t at = csv.find('\n'); at != std::string::npos && at + 1 < csv.size();) {
        const size_t eol = csv.find('\n', at + 1);
        const std::string line = csv.substr(at + 1, (eol == std::string::npos ? csv.size() : eol) - at - 1);
        at = eol;
        std::vector<std::string> columns;
        for (size_t c = 0;;) {
            const size_t comma = line.find(',', c);
            columns.push_back(line.substr(c, comma == std::string::npos ? std::string::npos : comma - c));
            if (comma == std::string::npos) break;
            c = comma + 1;
        }
        if (columns.size() > 7 && std::atoi(columns[2].c_str()) == station) staked += std::atol(columns[7].c_str());
    }
    return staked;
}

// Puts medals in at a satellite's seat through the board simulator that `run`
// is (its console: "medal SAT SEAT N"); medals inserted before the seat's
// selector opens come back (the answer says so) and are put in again. True
// once the simulator answers that the medals went in.
inline bool insertMedals(ProgramRun& run, int satellite, int seat, int medals) {
    const std::string command =
        "medal " + std::to_string(satellite) + " " + std::to_string(seat) + " " + std::to_string(medals);
    const std::string taken = "ok: satellite " + std::to_string(satellite) + " seat " + std::to_string(seat) + ": " +
        std::to_string(medals) + " medals in";
    // A simulator that has ended (its cabinet closed) answers no more: the
    // wait ends then.
    bool answered = false;
    testing_wait::eventually(
        [&] {
            if (run.ended()) return true;
            const size_t before = count(run.text(), taken);
            if (!run.sendLine(command)) return false;
            std::string answer;
            if (!testing_wait::eventually([&] {
                    run.takeOutput();
                    const size_t at = run.text().rfind(taken);
                    if (count(run.text(), taken) == before || run.text().find('\n', at) == std::string::npos)
                        return false;
                    answer = run.text().substr(at, run.text().find('\n', at) - at);
                    return true;
                }))
                return false;
            return answered = answer == taken;
        },
        testing_wait::kPatienceMs, std::chrono::milliseconds(250));
    return answered;
}

}  // namespace programtest
