// QelSatellite's frame against its 33.3 ms frame, on the null graphics
// device and on OpenGL (Mesa's llvmpipe, headless through EGL), side by
// side: the program's own systems over its table, every frame step but the
// pacing. "cpu_fraction" is the process's CPU time per frame against the
// frame time, the GL driver's threads included.
//
// Two screens each:
//  - boot: the screens a satellite reaches by itself (boot and waiting for
//    the center);
//  - linked: the busiest a satellite reaches here, in a cabinet: the
//    center and two more satellites as programs of their own, every board
//    simulated in this process on pseudo-terminals, this satellite joined
//    to the center with both its stations running and medals in at both
//    seats (the cockpits and what the center's game shows on them).
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/ProgramFrame.h"
#include "game/satellite/flow/QelSatelliteNames.h"
#include "game/satellite/flow/sQelSystem.h"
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
                                     "[audio]\nbackend=null\n[net]\nloopback=on\n";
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
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 1, "output.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
            pid_t pid = -1;
            const int r = posix_spawn(&pid, link.c_str(), &actions, nullptr, argv, envp.data());
            posix_spawn_file_actions_destroy(&actions);
            if (r != 0) return false;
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

private:
    std::vector<pid_t> mPids;
    std::vector<std::string> mFolders;
};

void onNull(benchmark::State& state) { programbench::frameOn(state, "null"); }
void onGl(benchmark::State& state) { programbench::frameOn(state, "gl"); }

// CPU time of the whole process so far.
double processSeconds() { return programbench::processSeconds(); }

// The linked cabinet's frame of satellite 1 on the back end `gpu`: the
// satellite runs in this process, paced at its frame rate until both its
// stations run, then medals go in at both seats and a few seconds more are
// played before the frames are measured unpaced.
void linkedOn(benchmark::State& state, const char* gpu) {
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
    setenv("QEL_WINDOW_BACKEND", "headless", 1);
    setenv("QEL_INPUT_BACKEND", "headless", 1);
    setenv("QEL_SERIAL_COM1", boards.satellitePath(1).c_str(), 1);
    setenv("QEL_SERIAL_COM2", boards.lampPath(1).c_str(), 1);
    setenv("QEL_NET_DISCOVERY_PORT", std::to_string(port).c_str(), 1);
    setenv("QEL_NET_LOOPBACK", "on", 1);
    setenv("QEL_SYS_DEBUGGER", "off", 1);

    const double budget = 1.0 / static_cast<double>(build->mFps);
    const auto frameTime = std::chrono::duration<double>(budget);
    double seconds = 0.0, cpu = 0.0;
    bool ready = false;
    {
        sQelMain main;
        main.setFrameWait(false);
        auto frame = [&] {
            for (u32 step = 2; step <= sQelMain::kFrameSteps; ++step) main.runFrameStep(step);
        };
        // Paced as the program paces itself: the center and the boards run
        // in real time.
        auto next = std::chrono::steady_clock::now();
        const auto paced = [&](u32 frames) {
            for (u32 i = 0; i < frames; ++i) {
                frame();
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(frameTime);
                std::this_thread::sleep_until(next);
            }
        };
        // The cabinet links within a minute or so; three are allowed.
        for (u32 i = 0; i < 180 * build->mFps && !ready; ++i) {
            paced(1);
            const sQelSystem* system = sQelSystem::getInstance();
            ready = system && system->isGameRunning();
        }
        // Medals in at both seats once their selectors open (the center's
        // settings open them), all of them counted.
        const auto seatsOpen = [&] { return boards.selectorOpen(1, 0) && boards.selectorOpen(1, 1); };
        for (u32 i = 0; ready && i < 60 * build->mFps && !seatsOpen(); ++i) paced(1);
        ready = ready && seatsOpen();
        if (ready) {
            boards.command("medal 1 0 200");
            boards.command("medal 1 1 200");
            for (u32 i = 0;
                 i < 60 * build->mFps && (boards.medalsAccepted(1, 0) < 200 || boards.medalsAccepted(1, 1) < 200); ++i)
                paced(1);
            paced(10 * build->mFps);
            for (auto _ : state) {
                const auto begin = std::chrono::steady_clock::now();
                const double cpuBegin = processSeconds();
                frame();
                cpu += processSeconds() - cpuBegin;
                seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            }
        }
    }
    if (chdir(previous) != 0) state.SkipWithError("lost the folder it started in");
    programs.stop();
    boards.stop();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (!ready) {
        state.SkipWithError("the satellite's stations did not start running or took no medals");
        return;
    }
    const double perFrame = state.iterations() ? seconds / static_cast<double>(state.iterations()) : 0.0;
    state.counters["frame_fraction"] = perFrame / budget;
    state.counters["cpu_fraction"] = state.iterations() ? cpu / static_cast<double>(state.iterations()) / budget : 0.0;
    state.counters["frame_ms"] = budget * 1000.0;
}

void linkedNull(benchmark::State& state) { linkedOn(state, "null"); }
void linkedGl(benchmark::State& state) { linkedOn(state, "gl"); }

}  // namespace satellite_frame_bench

int main(int argc, char** argv) {
    setupMemory();
    benchmark::RegisterBenchmark("SatelliteFrame/boot/null", &satellite_frame_bench::onNull)->UseRealTime();
    benchmark::RegisterBenchmark("SatelliteFrame/boot/gl", &satellite_frame_bench::onGl)->UseRealTime();
    benchmark::RegisterBenchmark("SatelliteFrame/linked/null", &satellite_frame_bench::linkedNull)
        ->UseRealTime()
        ->Iterations(600);
    benchmark::RegisterBenchmark("SatelliteFrame/linked/gl", &satellite_frame_bench::linkedGl)
        ->UseRealTime()
        ->Iterations(600);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
