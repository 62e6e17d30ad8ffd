// QelSatellite's frame against its 33.3 ms frame, on the null graphics
// device and on OpenGL (Mesa's llvmpipe, headless through EGL), side by
// side: the program's own systems over its table, every frame step but the
// pacing. "cpu_fraction" is the process's CPU time per frame against the
// frame time, the GL driver's threads included.
//
// The screens, each on both back ends:
//  - boot: the screens a satellite reaches by itself (boot and waiting for
//    the center), frames back to back;
//  - in a cabinet (the center and two more satellites as programs of their
//    own, every board simulated in this process on pseudo-terminals, this
//    satellite joined to the center with both its stations running and
//    medals in at both seats), at the program's own pace:
//      linked: the cockpits as the center's game shows them, no bets;
//      dice: a station's dice board game in its view;
//      minigame: a ball in play through a station's minigames after a bet
//      on the middle slot.
// The rest of the cabinet draws on the null device; "center_cpu_share" is
// the center's process CPU time over the span of the frames measured,
// against the span: its share of a core at its own 60 frames a second
// while the satellite shows the screen (the center is not held to one
// processor).
// Each reports the frame's time by system (counters "sys:<name>", and a
// breakdown on standard error). Set QEL_BENCH_CORE to a processor number to
// hold the satellite to that one processor (the share of one core); the
// rest of the cabinet keeps the processors the run was given.
// QEL_BENCH_SCREEN_FRAMES sets the frames measured of each linked screen
// (300 by default).
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "bench/ProgramFrame.h"
#include "engine/app/TouchReceiver.h"
#include "game/common/sQelGesture.h"
#include "game/satellite/dice/cQelDiceControl.h"
#include "game/satellite/flow/sQelSystem.h"
#include "game/satellite/state/QelSatelliteNames.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/station/cQelGameControlSatellite.h"
#include "game/satellite/station/cQelMainGameControlSatellite.h"
#include "game/satellite/station/cQelMinigameUnitControl.h"
#include "platform/automation/Protocol.h"
#include "tools/board_sim/BoardConsole.h"
#include "tools/board_sim/BoardSim.h"
#include "tools/board_sim/LampBoard.h"
#include "tools/board_sim/SatelliteBoard.h"

extern char** environ;

namespace satellite_frame_bench {

constexpr uint32_t kSatellites = 3;

// A UDP port nobody holds now, for the cabinet's discovery.
unsigned freePort() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    unsigned port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

// Every board of a three-satellite cabinet, stepped 60 times a second on a
// thread of its own; the benchmark's thread gives commands under the lock.
class Boards {
public:
    ~Boards() { stop(); }

    bool open() {
        mCenter = std::make_unique<tools::BoardSim>(1);
        if (!mCenter->open()) return false;
        for (uint32_t n = 1; n <= kSatellites; ++n) {
            auto board = std::make_unique<tools::SatelliteBoard>(n);
            // The PC number switches: satellite 1 none, 2 bit 1, 3 bit 2.
            board->setDip(n == 1 ? 0u : 1u << (n - 1), 0);
            for (uint32_t unit = 0; unit < tools::SatelliteBoard::kUnits; ++unit)
                board->setSwitches(unit, tools::SatelliteBoard::kSwitchesAtRest);
            auto lamps = std::make_unique<tools::LampBoard>();
            if (!board->open() || !lamps->open()) return false;
            mSatellites.push_back(std::move(board));
            mLamps.push_back(std::move(lamps));
        }
        std::vector<tools::SatelliteBoard*> boards;
        for (auto& b : mSatellites) boards.push_back(b.get());
        mConsole = std::make_unique<tools::BoardConsole>(mCenter.get(), boards);
        mThread = std::thread([this] { run(); });
        return true;
    }
    void stop() {
        mStop = true;
        if (mThread.joinable()) mThread.join();
    }
    std::string command(const std::string& line) {
        std::lock_guard<std::mutex> lock(mLock);
        std::string answer;
        mConsole->command(line, &answer);
        return answer;
    }
    // Whether satellite n's seat takes medals now, and how many it took.
    bool selectorOpen(uint32_t n, uint32_t seat) {
        std::lock_guard<std::mutex> lock(mLock);
        return mSatellites[n - 1]->medalSelectorOpen(seat);
    }
    uint64_t medalsAccepted(uint32_t n, uint32_t seat) {
        std::lock_guard<std::mutex> lock(mLock);
        return mSatellites[n - 1]->medalsAccepted(seat);
    }
    // The thread that steps the boards (it is the cabinet's, not the
    // satellite's: its time is left out of the satellite's).
    pthread_t thread() { return mThread.native_handle(); }
    std::string centerPath(int board) const { return mCenter->devicePath(board); }
    std::string satellitePath(uint32_t n) const { return mSatellites[n - 1]->devicePath(); }
    std::string lampPath(uint32_t n) const { return mLamps[n - 1]->devicePath(); }

private:
    void run() {
        const long period = 1000000000L / long(tools::BoardSim::kFrameHz);
        timespec next;
        clock_gettime(CLOCK_MONOTONIC, &next);
        while (!mStop) {
            {
                std::lock_guard<std::mutex> lock(mLock);
                mCenter->step();
                mCenter->clearLogs();
                for (size_t i = 0; i < mSatellites.size(); ++i) {
                    mSatellites[i]->pump();
                    mLamps[i]->pump();
                    mLamps[i]->takeChanges();
                }
            }
            next.tv_nsec += period;
            if (next.tv_nsec >= 1000000000L) {
                next.tv_nsec -= 1000000000L;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
    }

    std::unique_ptr<tools::BoardSim> mCenter;
    std::vector<std::unique_ptr<tools::SatelliteBoard>> mSatellites;
    std::vector<std::unique_ptr<tools::LampBoard>> mLamps;
    std::unique_ptr<tools::BoardConsole> mConsole;
    std::mutex mLock;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

// The center and satellites 2 and 3 as programs in launch folders of their
// own under the scratch folder; their output goes to <folder>/output.log.
class Programs {
public:
    ~Programs() { stop(); }

    bool start(const std::string& root, const Boards& boards, unsigned port) {
        const std::string headless = "[window]\nbackend=headless\n[input]\nbackend=headless\n[gpu]\nbackend=null\n"
                                     "[audio]\nbackend=null\nrealtime=on\n[net]\nloopback=on\n";
        struct Program {
            std::string folder, config, binary, serial;
        };
        // Each program runs from a link in its launch folder: the folder it
        // starts from is where its link stands.
        std::vector<Program> programs = {{"center", "config/ct", QEL_CENTER_PROGRAM,
                                          "[serial]\nCOM1=" + boards.centerPath(1) + "\nCOM2=" + boards.centerPath(2) +
                                              "\n[backup]\npath=backup.bin\n"}};
        for (uint32_t n = 2; n <= kSatellites; ++n)
            programs.push_back({"st" + std::to_string(n), "config/st", QEL_SATELLITE_PROGRAM,
                                "[serial]\nCOM1=" + boards.satellitePath(n) + "\nCOM2=" + boards.lampPath(n) + "\n"});
        const std::string portText = "QEL_NET_DISCOVERY_PORT=" + std::to_string(port);
        for (const Program& p : programs) {
            const std::string dir = root + "/" + p.folder;
            const std::string config = dir + "/" + p.config;
            if (mkdir(dir.c_str(), 0755) != 0 || mkdir((dir + "/config").c_str(), 0755) != 0 ||
                mkdir(config.c_str(), 0755) != 0 || mkdir((dir + "/resource").c_str(), 0755) != 0 ||
                !writeFile(config + "/platform.ini", headless + p.serial) ||
                symlink(QEL_CONTENT_NATIVE, (dir + "/nativeDX11").c_str()) != 0)
                return false;
            const std::string name = std::filesystem::path(p.binary).filename().string();
            const std::string link = dir + "/" + name;
            if (symlink(p.binary.c_str(), link.c_str()) != 0) return false;
            mFolders.push_back(dir);
            std::vector<std::string> env;
            for (char** e = environ; *e; ++e)
                if (std::strncmp(*e, "QEL_", 4) != 0) env.push_back(*e);
            env.push_back("QEL_SYS_DEBUGGER=off");
            env.push_back(portText);
            std::vector<char*> envp;
            for (std::string& e : env) envp.push_back(e.data());
            envp.push_back(nullptr);
            std::string arg0 = "./" + name;
            char* argv[] = {arg0.data(), nullptr};
            // Each program ends with this process, however it ends (a
            // fatal error of the satellite in it included): none is left
            // running behind it.
            const pid_t parent = getpid();
            const pid_t pid = fork();
            if (pid < 0) return false;
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGTERM);
                if (getppid() != parent || chdir(dir.c_str()) != 0) _exit(127);
                const int in = open("/dev/null", O_RDONLY);
                const int out = open("output.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(127);
                execve(link.c_str(), argv, envp.data());
                _exit(127);
            }
            mPids.push_back(pid);
        }
        return true;
    }

    // SIGTERM (each program's close), each waited for.
    void stop() {
        for (pid_t pid : mPids) kill(pid, SIGTERM);
        for (pid_t pid : mPids) waitpid(pid, nullptr, 0);
        mPids.clear();
    }

    const std::vector<std::string>& folders() const { return mFolders; }
    // The center's process (the first started), or -1.
    pid_t center() const { return mPids.empty() ? -1 : mPids[0]; }

private:
    std::vector<pid_t> mPids;
    std::vector<std::string> mFolders;
};

// CPU time of the whole process so far.
double processSeconds() { return programbench::processSeconds(); }

// CPU time of another process so far (user and system, from /proc at the
// kernel's tick), or -1 when it cannot be read.
double otherProcessSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(in, text);
    // The fields after the command's closing parenthesis: state is the
    // third field, utime and stime the 14th and 15th.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 15) system = std::strtoull(field.c_str(), nullptr, 10);
    }
    return fields ? static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK)) : -1.0;
}

// CPU time of one thread of the process so far.
double boardSeconds(pthread_t thread) {
    clockid_t clock;
    timespec t{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &t) != 0) return 0.0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void onNull(benchmark::State& state) { programbench::frameOn(state, "null"); }
void onGl(benchmark::State& state) { programbench::frameOn(state, "gl"); }

// The screens of the linked cabinet measured.
enum class Screen {
    Cockpit,  // both stations in their main game, medals in, no bets
    Dice,  // a station's dice board game in its view (its board, dice and effects)
    Minigame,  // a ball in play through a station's minigames after a bet
};

const char* screenName(Screen screen) {
    switch (screen) {
        case Screen::Cockpit: return "linked";
        case Screen::Dice: return "dice";
        case Screen::Minigame: return "minigame";
    }
    return "";
}

// The frames measured of each screen: ten seconds, or the count
// QEL_BENCH_SCREEN_FRAMES names (shorter runs where each frame takes long,
// as on llvmpipe held to one core).
constexpr u64 kScreenFrames = 300;

u64 screenFrames() {
    const char* text = getenv("QEL_BENCH_SCREEN_FRAMES");
    char* end = nullptr;
    const unsigned long long n = text ? std::strtoull(text, &end, 10) : 0;
    return text && end != text && *end == '\0' && n > 0 && n <= kScreenFrames * 100 ? n : kScreenFrames;
}

const nQelSatellite::sQelSystem* satelliteSystem() { return nQelSatellite::sQelSystem::getInstance(); }

bool inDiceView() {
    const nQelSatellite::sQelSystem* system = satelliteSystem();
    for (u32 seat = 0; system && seat < 2; ++seat) {
        const cQelGameControlSatellite* station = system->getGameControl(seat);
        const cQelDiceControl* dice = station ? station->getDiceControl() : nullptr;
        if (dice && dice->getViewPhase() == cQelDiceControl::VIEW_DICE) return true;
    }
    return false;
}

// A ball between its launch and the win shown, in a minigame of a unit bet
// on.
bool ballInMinigame() {
    const nQelSatellite::sQelSystem* system = satelliteSystem();
    for (u32 seat = 0; system && seat < 2; ++seat) {
        const cQelGameControlSatellite* station = system->getGameControl(seat);
        const cQelMainGameControlSatellite* game = station ? station->getMainGameControl() : nullptr;
        const cQelDataSatellite* data = station ? station->getSeatData() : nullptr;
        for (u32 i = 0; game && data && i < cQelMainGameControlSatellite::kUnits; ++i) {
            const cQelMinigameUnitControl* unit = game->getUnit(i);
            if (!unit || unit->getState() != static_cast<s32>(cQelMinigameUnitControl::State::MINIGAME)) continue;
            if (data->getUnitBet(i) == 0) continue;
            const s32 step = unit->getSubState();
            if (step >= cQelMinigameUnitControl::PLAY_BALL && step <= cQelMinigameUnitControl::PLAY_SHOW_WIN)
                return true;
        }
    }
    return false;
}

// Whether the seat's station plays its main game (where its slots take
// bets in their bet time).
bool inMainGame(u32 seat) {
    const nQelSatellite::sQelSystem* system = satelliteSystem();
    const cQelGameControlSatellite* station = system ? system->getGameControl(seat) : nullptr;
    return station && station->getState() == cQelGameControlSatellite::STATE_MAIN;
}

// A touch on the seat's screen as the shell hands a window's touch to the
// engine (the satellite runs here without the shell and its windows): to
// the touch listeners, on the display of the seat's touch device (the
// program's device mapping: seat 0 reads device 0, seat 1 device 1,
// swapped when the PC's touch setting says so; device 1 is the second
// window).
bool touchSeat(u32 seat, u32 action, s32 x, s32 y) {
    const sQelGesture* gestures = sQelGesture::getInstance();
    if (!gestures) return false;
    const u32 display = gestures->mDeviceMapping != 0 ? 1u - seat : seat;
    TouchListenerRegistry& touches = TouchListenerRegistry::instance();
    const f32 px = static_cast<f32>(x), py = static_cast<f32>(y);
    if (action == platform::automation::TOUCH_DOWN)
        touches.broadcastDown(0, seat, px, py, display);
    else
        touches.broadcastUp(0, seat, px, py, display);
    return touches.getCount() != 0;
}

// The bet area the cabinet's play tests touch (a slot's normal bet).
constexpr s32 kBetX = 504, kBetY = 625;

// The satellite's frame in the linked cabinet on the back end `gpu`, on
// `screen`: the satellite runs in this process, paced at its frame rate
// until both its stations run, then medals go in at both seats (for the
// cockpits, every medal counted and ten seconds more played first). The
// frames are then measured at the program's own pace, each over its whole
// frame time (so that the render thread's and the driver's work after the
// frame's calls is counted), and only the frames that show the screen; the
// others are played and not counted. For the dice and the minigame each
// seat's bet area is touched every second of its main game.
//
// "cpu_fraction" is the process's CPU time per frame (the boards' thread
// left out) against the frame time; "frame_fraction" the frame's calls'
// wall time against it; "frames" the frames measured.
void linkedOn(benchmark::State& state, const char* gpu, Screen screen) {
    const QelBuild* build = QelBuild::get();
    char folder[] = "/tmp/qel_bench_cabinet_XXXXXX";
    if (!build || !mkdtemp(folder)) {
        state.SkipWithError("no build record or no scratch folder");
        return;
    }
    const unsigned port = freePort();
    Boards boards;
    Programs programs;
    if (!port || !boards.open() || !programs.start(folder, boards, port)) {
        state.SkipWithError("the cabinet around the satellite does not start");
        return;
    }
    // QEL_BENCH_CORE pins the satellite (this thread and every thread it
    // starts from now: render, jobs, the driver's) to one processor; the
    // boards and the other programs keep the processors they were given.
    cpu_set_t given;
    CPU_ZERO(&given);
    const bool pinned = getenv("QEL_BENCH_CORE") && sched_getaffinity(0, sizeof given, &given) == 0;
    if (pinned) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(atoi(getenv("QEL_BENCH_CORE")), &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) {
            state.SkipWithError("QEL_BENCH_CORE names no processor of this run");
            return;
        }
    }
    // The next row's cabinet starts on the processors the run was given.
    struct Unpin {
        bool pinned;
        cpu_set_t given;
        ~Unpin() {
            if (pinned) sched_setaffinity(0, sizeof given, &given);
        }
    } unpin{pinned, given};
    const std::string own = std::string(folder) + "/st1";
    char previous[4096];
    if (mkdir(own.c_str(), 0755) != 0 || !getcwd(previous, sizeof previous) ||
        symlink(QEL_CONTENT_NATIVE, (own + "/nativeDX11").c_str()) != 0 || chdir(own.c_str()) != 0) {
        state.SkipWithError("no launch folder for the satellite");
        return;
    }
    VxRegistry::getInstance().setPath(2, (own + "/config.ini").c_str(), 0);
    setenv("QEL_GPU_BACKEND", gpu, 1);
    setenv("QEL_AUDIO_BACKEND", "null", 1);
    setenv("QEL_AUDIO_REALTIME", "on", 1);
    setenv("QEL_WINDOW_BACKEND", "headless", 1);
    setenv("QEL_INPUT_BACKEND", "headless", 1);
    setenv("QEL_SERIAL_COM1", boards.satellitePath(1).c_str(), 1);
    setenv("QEL_SERIAL_COM2", boards.lampPath(1).c_str(), 1);
    setenv("QEL_NET_DISCOVERY_PORT", std::to_string(port).c_str(), 1);
    setenv("QEL_NET_LOOPBACK", "on", 1);
    setenv("QEL_SYS_DEBUGGER", "off", 1);

    const double budget = 1.0 / static_cast<double>(build->mFps);
    const auto frameTime =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(budget));
    double seconds = 0.0, cpu = 0.0, mainThread = 0.0;
    u64 played = 0, measured = 0;
    const char* failure = nullptr;
    {
        sQelMain main;
        main.setFrameWait(false);
        programbench::SystemTimes times(main);
        auto next = std::chrono::steady_clock::now();
        // One frame at the program's pace: a frame behind its time starts
        // at once and the pace goes on from it.
        const auto paced = [&] {
            times.frame(false);
            next += frameTime;
            const auto now = std::chrono::steady_clock::now();
            if (next < now) next = now;
            std::this_thread::sleep_until(next);
        };
        const auto playFor = [&](u32 frames, const auto& until) {
            for (u32 i = 0; i < frames && !until(); ++i) paced();
            return until();
        };
        // The cabinet links within a minute or so; three are allowed.
        bool ready = playFor(180 * build->mFps, [] {
            const nQelSatellite::sQelSystem* system = satelliteSystem();
            return system && system->isGameRunning();
        });
        // Medals in at both seats once their selectors open (the center's
        // settings open them), all of them counted.
        ready =
            ready && playFor(60 * build->mFps, [&] { return boards.selectorOpen(1, 0) && boards.selectorOpen(1, 1); });
        if (!ready) failure = "the satellite's stations did not start running";
        if (ready) {
            boards.command("medal 1 0 400");
            boards.command("medal 1 1 400");
        }
        // The cockpits are measured with every medal counted and ten
        // seconds more; the other screens may come while medals go in.
        if (ready && screen == Screen::Cockpit) {
            ready = playFor(60 * build->mFps,
                            [&] { return boards.medalsAccepted(1, 0) >= 400 && boards.medalsAccepted(1, 1) >= 400; });
            if (!ready) failure = "the satellite took no medals";
            for (u32 i = 0; ready && i < 10 * build->mFps; ++i) paced();
        }
        // A touch held for a few frames on the middle slot of each seat in
        // its main game, every second (a touch outside the bet time does nothing
        // there; the bet's medals show in the station's log): the minigames play the balls of a bet,
        // and the dice a minigame wins bring the next dice turn.
        u32 betClock = 0, touches = 0;
        const auto bet = [&] {
            if (screen == Screen::Cockpit) return;
            const u32 phase = betClock++ % static_cast<u32>(build->mFps);
            for (u32 seat = 0; seat < 2; ++seat) {
                if (phase == 0 && inMainGame(seat) && touchSeat(seat, platform::automation::TOUCH_DOWN, kBetX, kBetY))
                    ++touches;
                if (phase == 3) touchSeat(seat, platform::automation::TOUCH_UP, kBetX, kBetY);
            }
        };
        const auto onScreen = [&] {
            switch (screen) {
                case Screen::Cockpit: return true;
                case Screen::Dice: return inDiceView();
                case Screen::Minigame: return ballInMinigame();
            }
            return false;
        };
        // Frames of the screen up to screenFrames(), within ten minutes of
        // play for the first and two minutes from it for the rest (a screen
        // that comes seldom is measured over the frames it showed).
        const u64 patience = 600 * static_cast<u64>(build->mFps);
        const u64 spread = 120 * static_cast<u64>(build->mFps);
        const pthread_t boardThread = boards.thread();
        const u64 frames = screenFrames();
        u64 first = 0;
        // The center's CPU time over the same span (from the first frame
        // measured to the last), against the span: its share of one core
        // at its own rate while the satellite shows the screen.
        double centerBegin = -1.0;
        auto spanBegin = std::chrono::steady_clock::now();
        for (auto _ : state) {
            while (ready && measured < frames && (measured == 0 ? played < patience : played < first + spread)) {
                bet();
                ++played;
                if (!onScreen()) {
                    times.frame(false);
                    next += frameTime;
                    if (next < std::chrono::steady_clock::now()) next = std::chrono::steady_clock::now();
                    std::this_thread::sleep_until(next);
                    continue;
                }
                if (measured++ == 0) {
                    first = played;
                    centerBegin = otherProcessSeconds(programs.center());
                    spanBegin = std::chrono::steady_clock::now();
                }
                const auto begin = std::chrono::steady_clock::now();
                const double cpuBegin = processSeconds() - boardSeconds(boardThread);
                const double threadBegin = programbench::threadSeconds();
                times.frame();
                seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
                mainThread += programbench::threadSeconds() - threadBegin;
                // The rest of the frame's time: what the other threads do
                // for the frame is done by its end.
                next += frameTime;
                if (next < std::chrono::steady_clock::now()) next = std::chrono::steady_clock::now();
                std::this_thread::sleep_until(next);
                cpu += processSeconds() - boardSeconds(boardThread) - cpuBegin;
            }
            state.SetIterationTime(static_cast<double>(measured) * budget);
        }
        if (ready && measured == 0) failure = "the screen did not come within ten minutes of play";
        if (!failure)
            programbench::reportParts(state, std::string("satellite ") + screenName(screen) + " on " + gpu, budget,
                                      times, mainThread, cpu);
        state.counters["frames"] = static_cast<double>(measured);
        state.counters["frames_played"] = static_cast<double>(played);
        state.counters["touches"] = static_cast<double>(touches);
        const double centerEnd = otherProcessSeconds(programs.center());
        const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - spanBegin).count();
        if (measured > 0 && centerBegin >= 0.0 && centerEnd >= centerBegin && span > 0.0)
            state.counters["center_cpu_share"] = (centerEnd - centerBegin) / span;
    }
    if (chdir(previous) != 0) state.SkipWithError("lost the folder it started in");
    programs.stop();
    boards.stop();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (failure) {
        state.SkipWithError(failure);
        return;
    }
    // One iteration holds every frame measured.
    const double n = static_cast<double>(measured);
    programbench::reportFrame(state, budget, seconds / n, cpu / n);
}

void linkedNull(benchmark::State& state) { linkedOn(state, "null", Screen::Cockpit); }
void linkedGl(benchmark::State& state) { linkedOn(state, "gl", Screen::Cockpit); }
void diceNull(benchmark::State& state) { linkedOn(state, "null", Screen::Dice); }
void diceGl(benchmark::State& state) { linkedOn(state, "gl", Screen::Dice); }
void minigameNull(benchmark::State& state) { linkedOn(state, "null", Screen::Minigame); }
void minigameGl(benchmark::State& state) { linkedOn(state, "gl", Screen::Minigame); }

}  // namespace satellite_frame_bench

int main(int argc, char** argv) {
    setupMemory();
    benchmark::RegisterBenchmark("SatelliteFrame/boot/null", &satellite_frame_bench::onNull)->UseRealTime();
    benchmark::RegisterBenchmark("SatelliteFrame/boot/gl", &satellite_frame_bench::onGl)->UseRealTime();
    // The linked screens: one pass over the frames of each (screenFrames()),
    // at the program's pace.
    const struct {
        const char* name;
        void (*run)(benchmark::State&);
    } linked[] = {
        {"SatelliteFrame/linked/null", &satellite_frame_bench::linkedNull},
        {"SatelliteFrame/linked/gl", &satellite_frame_bench::linkedGl},
        {"SatelliteFrame/dice/null", &satellite_frame_bench::diceNull},
        {"SatelliteFrame/dice/gl", &satellite_frame_bench::diceGl},
        {"SatelliteFrame/minigame/null", &satellite_frame_bench::minigameNull},
        {"SatelliteFrame/minigame/gl", &satellite_frame_bench::minigameGl},
    };
    for (const auto& row : linked) benchmark::RegisterBenchmark(row.name, row.run)->UseManualTime()->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
