#pragma once
// A whole cabinet for soak runs: the center's two boards and each
// satellite's mechanics and lamp boards simulated in this process on a thread of
// their own (so that the run reads their counts and scripts their faults),
// QelCenter and the satellites as processes in launch folders of their own,
// and the means to kill a program and start it again. Each program's
// datagrams pass the platform's loss layer with a seed of the run's. Each
// start of a program connects to an automation harness of its own, through
// which the driver touches the stations' screens.
//
// The driver's thread calls everything; the boards' thread only steps the
// boards, under the lock that every call on them takes.

#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/automation/Harness.h"
#include "programs/tests/ProgramRun.h"
#include "testing/Eventually.h"
#include "testing/TempTree.h"
#include "tools/board_sim/BoardConsole.h"
#include "tools/board_sim/BoardSim.h"
#include "tools/board_sim/LampBoard.h"
#include "tools/board_sim/SatelliteBoard.h"

namespace soak {

using programtest::ProgramRun;

// The share of one processor that a program waited on has had before its
// wait's bound counts as passed: a satellite or the center on its way up
// takes about three times that (8 to 11 per cent, its frame loop drawing by
// the null device), so only a program starved by the machine waits longer.
// A sanitized program needs as many times the processor time for its way
// up as it runs slower: under the address sanitizer on a loaded machine the
// center had had the plain build's share and had not yet left its title.
constexpr double kProgramShare = 0.03 * testing_wait::kSlowdown;

struct SoakCabinetOptions {
    uint32_t seed = 1;
    uint32_t satellites = 3;
    // The loss layer's rates in 1000 (all 0: off).
    uint32_t drop = 0;
    uint32_t duplicate = 0;
    uint32_t reorder = 0;
    // Datagrams delayed, in 1000, each by a time drawn up to the longest.
    uint32_t delay = 0;
    uint32_t delayMaxMs = 200;
    // The center's backup store, from its launch folder.
    std::string backupPath = "backup.bin";
    // The center's board (1 or 2; 0 none) whose port is not there at the
    // start: the center's COM names a path in the cabinet's folder that
    // plugInLateBoard links to the board's terminal.
    int lateCenterBoard = 0;
    // The center's board (1 or 2; 0 none) that answers nothing from the
    // start until SoakBoards::setCenterSilent lets it.
    int silentCenterBoard = 0;
    // Each program's job threads (its settings' [CPU] JobThread; 0: the
    // program's own count, one fewer than the processors it may run on).
    uint32_t jobThreads = 0;
};

// The boards, stepped 60 times a second like the simulator program's.
class SoakBoards {
public:
    struct SeatCounts {
        uint64_t medalsAccepted;
        uint64_t medalsRejected;
        uint64_t coinsAccepted;
        uint64_t paidOut;
        bool hopperIdle;
        bool countersSettled;  // no medal or coin batch on its way (SatelliteBoard::countersSettled)
        bool medalSelectorOpen;  // what the satellite last told the board
    };

    ~SoakBoards() { stop(); }

    bool open(uint32_t seed, uint32_t satellites, int silentCenterBoard = 0) {
        mSeed = seed;
        mCenter = std::make_unique<tools::BoardSim>(seed);
        if (!mCenter->open()) return false;
        mCenter->setBallLanded([this](uint8_t pocket, bool launched) { mLanded.push_back({pocket, launched}); });
        if (silentCenterBoard != 0) mCenter->setSilent(silentCenterBoard, true);
        for (uint32_t n = 1; n <= satellites; ++n) {
            std::unique_ptr<tools::SatelliteBoard> board = makeSatelliteBoard(n, 0);
            auto lamps = std::make_unique<tools::LampBoard>();
            if (!board || !lamps->open()) return false;
            mSatellites.push_back(std::move(board));
            mLamps.push_back(std::move(lamps));
        }
        mBase.assign(satellites * tools::SatelliteBoard::kUnits, SeatCounts{});
        mStarts.assign(satellites, 0);
        mConsole = makeConsole();
        mSilentUntil.assign(satellites, 0);
        mUnpowered.assign(satellites, 0);
        mThread = std::thread([this] { run(); });
        return true;
    }

    // The boards of satellite n lose their power: from now on they take
    // nothing from their terminals and move nothing on (a hopper drops no
    // medal more), until powerCut brings new ones.
    void powerOff(uint32_t n) {
        std::lock_guard<std::mutex> lock(mLock);
        mUnpowered[n - 1] = 1;
    }

    // The same, only while the hopper of the seat stands between two
    // medals of a payout (it holds none: told to forget the last, not yet
    // asked for the next) once it has paid `paid` in all, and the other
    // seat's hopper holds none either (a medal dropped and not yet let go
    // when the power goes is one no count can tell from one never dropped);
    // false otherwise. Checked and cut in one, so that no medal is asked for
    // in between.
    bool powerOffBetweenMedals(uint32_t n, uint32_t seat, uint64_t paid) {
        std::lock_guard<std::mutex> lock(mLock);
        if (countsLocked(n, seat).paidOut < paid) return false;
        for (uint32_t unit = 0; unit < tools::SatelliteBoard::kUnits; ++unit)
            if (!mSatellites[n - 1]->hopperClear(unit)) return false;
        mUnpowered[n - 1] = 1;
        return true;
    }

    // The boards of satellite n lose their power and come back: new boards
    // on new terminals (satellitePath and lampPath give them). What the old one counted
    // stays in the counts.
    bool powerCut(uint32_t n) {
        std::unique_ptr<tools::SatelliteBoard> board = makeSatelliteBoard(n, ++mStarts[n - 1]);
        auto lamps = std::make_unique<tools::LampBoard>();
        if (!board || !lamps->open()) return false;
        std::lock_guard<std::mutex> lock(mLock);
        for (uint32_t seat = 0; seat < tools::SatelliteBoard::kUnits; ++seat) {
            SeatCounts& base = mBase[(n - 1) * tools::SatelliteBoard::kUnits + seat];
            const SeatCounts old = countsLocked(n, seat);
            base =
                SeatCounts{old.medalsAccepted, old.medalsRejected, old.coinsAccepted, old.paidOut, true, true, false};
        }
        mSatellites[n - 1] = std::move(board);
        mLamps[n - 1] = std::move(lamps);
        mSilentUntil[n - 1] = 0;
        mUnpowered[n - 1] = 0;
        mConsole = makeConsole();
        return true;
    }

    void stop() {
        mStop = true;
        if (mThread.joinable()) mThread.join();
    }

    std::string centerPath(int board) const { return mCenter->devicePath(board); }
    std::string satellitePath(uint32_t n) const { return mSatellites[n - 1]->devicePath(); }
    std::string lampPath(uint32_t n) const { return mLamps[n - 1]->devicePath(); }

    // One line of the simulator's commands (tools/board_sim/BoardConsole.h).
    std::string command(const std::string& line) {
        std::lock_guard<std::mutex> lock(mLock);
        std::string answer;
        mConsole->command(line, &answer);
        return answer;
    }

    void silence(uint32_t n, uint32_t frames) {
        std::lock_guard<std::mutex> lock(mLock);
        mSilentUntil[n - 1] = mFrames + frames;
        mSatellites[n - 1]->setSilent(true);
    }
    // Medals a tick the hopper of satellite n's seat pays (2 at first).
    void setHopperRate(uint32_t n, uint32_t seat, uint32_t perTick) {
        std::lock_guard<std::mutex> lock(mLock);
        mSatellites[n - 1]->setHopperRate(seat, perTick);
    }
    void garble(uint32_t n, uint32_t times) {
        std::lock_guard<std::mutex> lock(mLock);
        mSatellites[n - 1]->injectReply(tools::SatelliteReplyFault::Garbled, times);
    }
    // A ball drops into a pocket of the playfield now (0-17 main), launched or not.
    void dropCenterBall(uint8_t pocket) {
        std::lock_guard<std::mutex> lock(mLock);
        mCenter->dropBall(pocket);
    }
    // The main pockets the center's falling balls end in, the first one
    // given (none: as the simulator draws them).
    void preferPockets(std::vector<uint8_t> pockets) {
        std::lock_guard<std::mutex> lock(mLock);
        mPreferred = std::move(pockets);
        if (!mChoiceSet) {
            mChoiceSet = true;
            mCenter->setPocketChoice([this](uint8_t drawn) {
                if (mPreferred.empty()) return drawn;
                ++mChosenBalls;
                mChosen.push_back(mPreferred.front());
                return mPreferred.front();
            });
        }
    }
    // The balls that ended in a preferred pocket so far.
    uint32_t chosenBalls() {
        std::lock_guard<std::mutex> lock(mLock);
        return mChosenBalls;
    }
    // The pocket of chosen ball `ball` (from 0, in the order of
    // chosenBalls), or -1 for one not yet chosen.
    int chosenPocket(uint32_t ball) {
        std::lock_guard<std::mutex> lock(mLock);
        return ball < mChosen.size() ? int(mChosen[ball]) : -1;
    }
    // Every ball that landed on the playfield so far, in order: its pocket
    // (0-17 main, 18-20 lucky) and whether the turntable launched it (not:
    // a raised lifter gave it back, after the launch that put it there).
    struct Landing {
        uint8_t pocket;
        bool launched;
    };
    // The center board's pocket events the center has not acknowledged yet.
    size_t centerEventsPending() {
        std::lock_guard<std::mutex> lock(mLock);
        return mCenter->pendingEvents();
    }
    uint32_t landedBalls() {
        std::lock_guard<std::mutex> lock(mLock);
        return uint32_t(mLanded.size());
    }
    // Landing `ball` (from 0, in the order of landedBalls); false for one
    // not yet landed.
    bool landedBall(uint32_t ball, Landing* out) {
        std::lock_guard<std::mutex> lock(mLock);
        if (ball >= mLanded.size()) return false;
        *out = mLanded[ball];
        return true;
    }
    void setCenterSilent(int board, bool silent) {
        std::lock_guard<std::mutex> lock(mLock);
        mCenter->setSilent(board, silent);
    }
    void centerGarbage(int board, uint32_t times) {
        std::lock_guard<std::mutex> lock(mLock);
        mCenter->inject(board, tools::BoardFault::Garbage, times);
    }

    SeatCounts counts(uint32_t n, uint32_t seat) {
        std::lock_guard<std::mutex> lock(mLock);
        return countsLocked(n, seat);
    }

    uint64_t frames() const { return mFrames.load(); }
    // The longest time between two board frames so far, in milliseconds: a
    // loaded machine that holds the boards' thread back shows here.
    uint64_t longestGapMs() const { return mLongestGapNs.load() / 1000000u; }
    // Until `n` more board frames have passed: woken by each frame, so
    // that a wait of a board minute costs no processor time.
    bool waitFrames(uint64_t n) {
        const uint64_t until = mFrames.load() + n;
        std::unique_lock<std::mutex> lock(mFrameLock);
        return mFrameSignal.wait_for(lock, std::chrono::milliseconds(testing_wait::kPatienceMs + int64_t(n) * 20),
                                     [&] { return mFrames.load() >= until; });
    }

private:
    std::unique_ptr<tools::SatelliteBoard> makeSatelliteBoard(uint32_t n, uint32_t start) {
        auto board = std::make_unique<tools::SatelliteBoard>(mSeed + n + 16 * start);
        // The PC number switches: satellite 1 none, 2 bit 1, 3 bit 2.
        board->setDip(n == 1 ? 0u : 1u << (n - 1), 0);
        for (uint32_t unit = 0; unit < tools::SatelliteBoard::kUnits; ++unit)
            board->setSwitches(unit, tools::SatelliteBoard::kSwitchesAtRest);
        if (!board->open()) return nullptr;
        return board;
    }
    std::unique_ptr<tools::BoardConsole> makeConsole() {
        std::vector<tools::SatelliteBoard*> boards;
        for (auto& board : mSatellites) boards.push_back(board.get());
        return std::make_unique<tools::BoardConsole>(mCenter.get(), boards);
    }
    SeatCounts countsLocked(uint32_t n, uint32_t seat) const {
        const tools::SatelliteBoard& b = *mSatellites[n - 1];
        const SeatCounts& base = mBase[(n - 1) * tools::SatelliteBoard::kUnits + seat];
        return SeatCounts{base.medalsAccepted + b.medalsAccepted(seat),
                          base.medalsRejected + b.medalsRejected(seat),
                          base.coinsAccepted + b.coinsAccepted(seat),
                          base.paidOut + b.dropped(seat),
                          b.hopperIdle(seat),
                          b.countersSettled(seat),
                          b.medalSelectorOpen(seat)};
    }

    void run() {
        // The boards answer ahead of the programs where the machine lets
        // them: a board held back by a loaded machine answers late, the
        // satellite then latches its board's communication error, and that
        // is the machine's fault, not the cabinet's. Without the right to
        // raise it the thread keeps its priority.
        setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), -10);
        const long kPeriodNs = 1000000000L / long(tools::BoardSim::kFrameHz);
        timespec next;
        clock_gettime(CLOCK_MONOTONIC, &next);
        timespec last = next;
        while (!mStop) {
            timespec began;
            clock_gettime(CLOCK_MONOTONIC, &began);
            const uint64_t gap = uint64_t((began.tv_sec - last.tv_sec) * 1000000000L + (began.tv_nsec - last.tv_nsec));
            if (gap > mLongestGapNs.load()) mLongestGapNs = gap;
            last = began;
            {
                std::lock_guard<std::mutex> lock(mLock);
                mCenter->step();
                mCenter->clearLogs();
                for (size_t i = 0; i < mSatellites.size(); ++i) {
                    if (mUnpowered[i]) continue;
                    if (mSilentUntil[i] != 0 && mFrames >= mSilentUntil[i]) {
                        mSilentUntil[i] = 0;
                        mSatellites[i]->setSilent(false);
                    }
                    mSatellites[i]->pump();
                    mLamps[i]->pump();
                    mLamps[i]->takeChanges();
                }
                ++mFrames;
            }
            // A waiter that found the count short is asleep on the signal
            // by the time the lock is free.
            { std::lock_guard<std::mutex> frame(mFrameLock); }
            mFrameSignal.notify_all();
            // The boards' own pace, as the simulator program keeps it. A
            // thread that has fallen behind (a loaded machine) goes on from
            // now rather than catching up: frames run back to back would
            // hold the lock that the driver's calls wait on, and hand the
            // programs bursts of answers no board sends.
            next.tv_nsec += kPeriodNs;
            if (next.tv_nsec >= 1000000000L) {
                next.tv_nsec -= 1000000000L;
                ++next.tv_sec;
            }
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            if ((now.tv_sec - next.tv_sec) * 1000000000L + (now.tv_nsec - next.tv_nsec) > kPeriodNs) next = now;
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
    }

    std::unique_ptr<tools::BoardSim> mCenter;
    std::vector<std::unique_ptr<tools::SatelliteBoard>> mSatellites;
    std::vector<std::unique_ptr<tools::LampBoard>> mLamps;
    std::unique_ptr<tools::BoardConsole> mConsole;
    std::vector<uint64_t> mSilentUntil;
    std::vector<uint8_t> mUnpowered;  // boards without power (powerOff)
    std::vector<SeatCounts> mBase;  // what the boards before a power cut counted
    std::vector<uint32_t> mStarts;
    std::vector<uint8_t> mPreferred;  // see preferPockets
    bool mChoiceSet = false;
    uint32_t mChosenBalls = 0;
    std::vector<uint8_t> mChosen;  // the pockets the chosen balls ended in
    std::vector<Landing> mLanded;  // see landedBalls
    uint32_t mSeed = 1;
    std::mutex mLock;
    std::atomic<uint64_t> mFrames{0};
    std::mutex mFrameLock;  // only for the wait on mFrameSignal
    std::condition_variable mFrameSignal;  // a board frame has passed
    std::atomic<uint64_t> mLongestGapNs{0};
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

// The programs of the cabinet; each start of a program keeps its output.
class SoakCabinet {
public:
    static constexpr uint32_t kCenter = 0;  // program index of the center; satellites are 1 to N

    explicit SoakCabinet(const SoakCabinetOptions& options) : mOptions(options) {}

    SoakBoards& boards() { return mBoards; }
    const SoakBoards& boards() const { return mBoards; }
    const testing_fs::TempTree& dir() const { return mDir; }

    // Boards, launch folders, then the center and the satellites.
    bool start(std::string* why) {
        mPort = programtest::freePort();
        if (mPort == 0 || !mBoards.open(mOptions.seed, mOptions.satellites, mOptions.silentCenterBoard))
            return fail(why, "no boards or no port");
        mRuns.resize(mOptions.satellites + 1);
        for (uint32_t p = 0; p <= mOptions.satellites; ++p) mLinks.push_back(std::make_unique<Link>());
        const auto com = [&](int board) {
            return board == mOptions.lateCenterBoard ? lateBoardPath() : mBoards.centerPath(board);
        };
        std::string serial =
            "[serial]\nCOM1=" + com(1) + "\nCOM2=" + com(2) + "\n[backup]\npath=" + mOptions.backupPath + "\n";
        if (!layOut("center", "QelCenter", "config/ct", serial)) return fail(why, "no launch folder");
        for (uint32_t n = 1; n <= mOptions.satellites; ++n)
            if (!layOut("st" + std::to_string(n), "QelSatellite", "config/st", satelliteSerial(n)))
                return fail(why, "no launch folder");
        for (uint32_t p = 0; p <= mOptions.satellites; ++p)
            if (!launch(p)) return fail(why, "cannot start " + name(p));
        return true;
    }

    // The late board's port comes: its path links to the board's terminal.
    bool plugInLateBoard() {
        return mOptions.lateCenterBoard != 0 &&
            symlink(mBoards.centerPath(mOptions.lateCenterBoard).c_str(), lateBoardPath().c_str()) == 0;
    }

    // SIGKILL, the end waited for, and a new start.
    bool restart(uint32_t program) { return kill(program) && launch(program); }
    // SIGKILL and the end waited for; startAgain starts it again.
    bool kill(uint32_t program) {
        ProgramRun& run = *mRuns[program].back();
        if (run.pid() > 0) {
            run.signal(SIGKILL);
            if (run.wait() < 0) return false;
        }
        return true;
    }
    bool startAgain(uint32_t program) { return launch(program); }
    // The program's current start stopped (SIGSTOP) or continued (SIGCONT),
    // as a PC that the machine holds back and lets go again.
    bool pause(uint32_t program, bool stopped) {
        ProgramRun& run = *mRuns[program].back();
        if (run.pid() <= 0) return false;
        run.signal(stopped ? SIGSTOP : SIGCONT);
        return true;
    }

    // Satellite n and its boards lose their power: the boards stop at once
    // (what the hopper dropped is all it drops), the program is killed, the
    // boards come back new, the program starts again on them.
    // With `boardsOff`, the boards have lost their power already
    // (SoakBoards::powerOffBetweenMedals).
    bool powerCutSatellite(uint32_t n, bool boardsOff = false) {
        if (!boardsOff) mBoards.powerOff(n);
        ProgramRun& run = *mRuns[n].back();
        if (run.pid() > 0) {
            run.signal(SIGKILL);
            if (run.wait() < 0) return false;
        }
        if (!mBoards.powerCut(n) || !mDir.write(satelliteIni(n), headlessIni() + satelliteSerial(n))) return false;
        return launch(n);
    }

    // A touch on a screen of the program (platform/automation/Protocol.h),
    // answered by the program once delivered; false, with the program's
    // refusal or why it did not answer, otherwise. The program answers from
    // its frame loop: each wait on it is bounded as within() bounds it, so
    // that a machine that holds the program back for minutes (seen: a
    // satellite that did not answer within half a minute while the boards'
    // thread had gone six minutes without a frame) fails no touch.
    bool touch(uint32_t program, const platform::automation::TouchCommand& touch, std::string* why) {
        Link& link = *mLinks[program];
        const auto answered = [&](auto read) {
            bool done = false;
            within(
                [&] {
                    done = read();
                    // A program that has gone answers no more.
                    return done || cpuSeconds(program) < 0;
                },
                testing_wait::kPatienceMs, std::chrono::milliseconds(0), int(program));
            return done;
        };
        if (!link.harness.isConnected()) {
            if (!answered([&] { return link.harness.accept(kReadMs); }))
                return fail(why, name(program) + " did not connect");
            link.greeted = false;
        }
        // The first READY: the program runs its frames and takes commands.
        if (!link.greeted && !answered([&] { return link.harness.readUntilReady(nullptr, kReadMs); }))
            return fail(why, name(program) + " did not greet its harness");
        link.greeted = true;
        std::vector<std::string> lines;
        if (!link.harness.sendTouch(touch) || !answered([&] { return link.harness.readAnswer(&lines, kReadMs); }))
            return fail(why, name(program) + " did not answer a touch");
        for (const std::string& line : lines)
            if (line.rfind("REFUSED\t", 0) == 0) return fail(why, name(program) + ": " + line.substr(8));
        return true;
    }

    // Until the condition holds, bounded in time and in board frames (60 a
    // second) alike: a machine that holds every process back for many
    // seconds (seen under heavy memory pressure, the boards' thread 14 to 30
    // seconds without a frame) holds the boards back as well, and such a
    // stall is no program's fault. A wait on one program (`program`, or -1)
    // is bounded in that program's own CPU time as well: the boards' thread
    // runs ahead of the programs, so a machine whose other jobs take the
    // processors for minutes starves the program while the boards' frames
    // run on (seen: a center that had its frame loop held back for more than
    // five seconds again and again, its start not through within the bound).
    // Ten times the bound at most.
    template <class F>
    bool within(F condition, int boundMs, std::chrono::milliseconds step, int program = -1) {
        const uint64_t until = mBoards.frames() + uint64_t(boundMs) * 60u / 1000u;
        const double cpuFrom = program < 0 ? -1 : cpuSeconds(uint32_t(program));
        const double cpuBound = double(boundMs) / 1000.0 * kProgramShare;
        const testing_wait::Deadline deadline(boundMs);
        const testing_wait::Deadline last(boundMs * 10);
        while (!condition()) {
            const double cpu = cpuFrom < 0 ? -1 : cpuSeconds(uint32_t(program));
            const bool programHadItsTime = cpu < 0 || cpu - cpuFrom >= cpuBound;
            if ((deadline.passed() && mBoards.frames() >= until && programHadItsTime) || last.passed())
                return condition();
            std::this_thread::sleep_for(step);
        }
        return true;
    }

    // The CPU time the program's current start has had so far, in seconds;
    // -1 once it has ended (or cannot be read).
    double cpuSeconds(uint32_t program) const {
        const pid_t pid = mRuns[program].empty() ? -1 : mRuns[program].back()->pid();
        if (pid <= 0) return -1;
        FILE* f = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
        if (!f) return -1;
        char buf[1024];
        const size_t n = fread(buf, 1, sizeof buf - 1, f);
        fclose(f);
        buf[n] = 0;
        // The name in parentheses may hold spaces: the fields after it,
        // from the state on, are the stat's third onwards. A program that
        // has ended and is not yet waited for (its state Z) has ended all
        // the same.
        const char* at = strrchr(buf, ')');
        char state = 0;
        unsigned long long user = 0, system = 0;
        if (!at ||
            sscanf(at + 1, " %c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &state, &user, &system) != 3 ||
            state == 'Z' || state == 'X')
            return -1;
        return double(user + system) / double(sysconf(_SC_CLK_TCK));
    }

    // The program's starts so far, oldest first.
    const std::vector<std::unique_ptr<ProgramRun>>& runs(uint32_t program) const { return mRuns[program]; }
    ProgramRun& current(uint32_t program) { return *mRuns[program].back(); }

    // Until satellite n's current start writes the line (within boundMs).
    // A start that stops on an error first (its board's latched
    // communication error: the machine held the board back; or the link's
    // error at its start, a PC started again before the center has let go
    // of its last start) starts again, as an attendant would, a few times at
    // most. *why holds the start's output when the line never came.
    bool untilSatelliteLine(uint32_t n, const std::string& line, int boundMs, std::string* why) {
        const auto log = [&] {
            current(n).takeOutput();
            return current(n).text();
        };
        for (int starts = 1;; ++starts) {
            bool shown = false, stopped = false;
            testing_wait::eventually(
                [&] {
                    const std::string text = log();
                    shown = text.find(line) != std::string::npos;
                    stopped = text.find(programtest::kBoardComErrorLine) != std::string::npos ||
                        text.find("sQelSystem: board error: stations") != std::string::npos;
                    return shown || stopped;
                },
                boundMs);
            if (shown) return true;
            *why = log();
            if (!stopped || starts == programtest::kAttendedStarts) return false;
            std::printf("satellite %u stopped on an error; it starts again. Its last lines:\n%s", n,
                        programtest::tailOf(*why, 8).c_str());
            std::fflush(stdout);
            if (!restart(n)) return false;
        }
    }
    // Reads what every program has written, so that no pipe fills up.
    void takeOutput() {
        for (auto& runs : mRuns)
            if (!runs.empty()) runs.back()->takeOutput();
    }
    // A failed test's record: every start's output of each program (the
    // center, then the satellites, named by names) in folder/<name>.log,
    // and the last lines of each on the test's output.
    void keepOutput(const std::string& folder, const char* const (&names)[4]) {
        takeOutput();
        for (uint32_t p = 0; p < mRuns.size() && p < 4; ++p) {
            std::string text;
            for (const auto& run : mRuns[p]) text += run->text() + "---- (started again)\n";
            const std::string file = folder + "/" + names[p] + ".log";
            if (FILE* out = std::fopen(file.c_str(), "wb")) {
                std::fwrite(text.data(), 1, text.size(), out);
                std::fclose(out);
            }
            std::printf("---- %s (%s), its last lines:\n%s\n", names[p], file.c_str(),
                        programtest::tailOf(text, 40).c_str());
        }
    }
    // A program that ended by itself (the index, its exit code in *code),
    // or -1.
    int ended(int* code) {
        for (uint32_t p = 0; p < mRuns.size(); ++p) {
            if (mRuns[p].empty() || mRuns[p].back()->pid() <= 0) continue;
            const int c = mRuns[p].back()->wait(0);
            if (c >= 0) {
                *code = c;
                return int(p);
            }
        }
        return -1;
    }
    static std::string name(uint32_t program) {
        return program == kCenter ? std::string("the center") : "satellite " + std::to_string(program);
    }

    // Every program closed by SIGTERM; the exit codes in order (-1: it had
    // to be killed).
    std::vector<int> close() {
        std::vector<int> codes;
        for (auto& runs : mRuns)
            if (!runs.empty() && runs.back()->pid() > 0) runs.back()->signal(SIGTERM);
        for (auto& runs : mRuns) {
            if (runs.empty() || runs.back()->pid() <= 0) continue;
            const int code = runs.back()->wait(60000);
            if (code < 0) runs.back()->signal(SIGKILL);
            codes.push_back(code);
        }
        mBoards.stop();
        return codes;
    }

private:
    static bool fail(std::string* why, const std::string& text) {
        if (why) *why = text;
        return false;
    }

    // As the run script's cabinet: the null audio output plays by the
    // clock, so the center's bet time ends and rounds start.
    static std::string headlessIni() {
        return "[window]\nbackend=headless\n[input]\nbackend=headless\n[gpu]\nbackend=null\n[audio]\nbackend=null\n"
               "realtime=on\n[net]\nloopback=on\n";
    }
    std::string lateBoardPath() const { return mDir.path("late-com" + std::to_string(mOptions.lateCenterBoard)); }
    static std::string satelliteIni(uint32_t n) { return "st" + std::to_string(n) + "/config/st/platform.ini"; }
    std::string satelliteSerial(uint32_t n) const {
        return "[serial]\nCOM1=" + mBoards.satellitePath(n) + "\nCOM2=" + mBoards.lampPath(n) + "\n";
    }

    bool layOut(const std::string& folder, const char* program, const std::string& config, const std::string& extra) {
        if (!mDir.write(folder + "/" + config + "/platform.ini", headlessIni() + extra) ||
            !mDir.mkdirs(folder + "/resource"))
            return false;
        if (mOptions.jobThreads &&
            !mDir.write(folder + "/" + config + "/config.ini",
                        "[CPU]\nJobThread=" + std::to_string(mOptions.jobThreads) + "\n"))
            return false;
        const std::string binary = (std::string(QEL_BUILD_DIR) + "/programs/") + program;
        const std::string content = std::string(QEL_BUILD_DIR) + "/content/nativeDX11";
        return symlink(binary.c_str(), mDir.path(folder + "/" + program).c_str()) == 0 &&
            symlink(content.c_str(), mDir.path(folder + "/nativeDX11").c_str()) == 0;
    }

    bool launch(uint32_t program) {
        const bool center = program == kCenter;
        const std::string folder = center ? std::string("center") : "st" + std::to_string(program);
        const std::string binary = center ? QEL_CENTER_PROGRAM : QEL_SATELLITE_PROGRAM;
        const uint32_t start = uint32_t(mRuns[program].size());
        std::vector<std::string> env = {"QEL_SYS_DEBUGGER=off", "QEL_NET_DISCOVERY_PORT=" + std::to_string(mPort)};
        if (mOptions.drop + mOptions.duplicate + mOptions.reorder + mOptions.delay > 0) {
            env.push_back("QEL_NET_FAULT_DROP=" + std::to_string(mOptions.drop));
            env.push_back("QEL_NET_FAULT_DUPLICATE=" + std::to_string(mOptions.duplicate));
            env.push_back("QEL_NET_FAULT_REORDER=" + std::to_string(mOptions.reorder));
            env.push_back("QEL_NET_FAULT_DELAY=" + std::to_string(mOptions.delay));
            env.push_back("QEL_NET_FAULT_DELAY_MS=" + std::to_string(mOptions.delayMaxMs));
            // A stream of draws of its own for each program and each start.
            env.push_back("QEL_NET_FAULT_SEED=" + std::to_string(mOptions.seed * 131u + program * 17u + start));
        }
        // A new harness for each start (the old connection ends with the
        // program). The harness's socket is the command line's last word.
        Link& link = *mLinks[program];
        const std::string socket = mDir.path(folder + ".sock");
        if (!link.harness.listen(socket)) return false;
        link.greeted = false;
        auto run = std::make_unique<ProgramRun>();
        const bool ok = run->start(binary, mDir.path(folder), center ? "./QelCenter" : "./QelSatellite",
                                   {"-openautomate", socket}, env);
        mRuns[program].push_back(std::move(run));
        return ok;
    }

    // How long one read of a program's harness waits before within()
    // weighs its bound again.
    static constexpr int kReadMs = 250;

    struct Link {
        platform::automation::Harness harness;
        bool greeted = false;  // its first READY read
    };

    SoakCabinetOptions mOptions;
    testing_fs::TempTree mDir;
    SoakBoards mBoards;
    unsigned mPort = 0;
    std::vector<std::vector<std::unique_ptr<ProgramRun>>> mRuns;
    std::vector<std::unique_ptr<Link>> mLinks;  // one harness a program
};

}  // namespace soak
