#pragma once
// Test helpers for several hosts on one machine: child processes (each a
// program of its own, with its own process id), optionally inside a network
// namespace, and named namespaces joined by veth links. Namespaces need
// root and a working `ip netns`; tests skip without them. Everything made
// here is removed again when its owner goes, also when a test fails.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

namespace testing_net {

inline bool sh(const std::string& command) {
    const std::string quiet = command + " >/dev/null 2>&1";
    return system(quiet.c_str()) == 0;
}

inline bool netnsAvailable() {
    static const int available = geteuid() == 0 && sh("ip netns list") ? 1 : 0;
    return available != 0;
}

// A network namespace named qel<tag><pid>, with its loopback up.
class Netns {
public:
    explicit Netns(const std::string& tag) : mName("qel" + tag + std::to_string(getpid())) {
        sh("ip netns del " + mName);
        mOk = sh("ip netns add " + mName) && sh("ip -n " + mName + " link set lo up");
    }
    ~Netns() { sh("ip netns del " + mName); }
    Netns(const Netns&) = delete;
    Netns& operator=(const Netns&) = delete;

    const std::string& name() const { return mName; }
    bool ok() const { return mOk; }
    // Runs `ip -n <name> <arguments>`.
    bool ip(const std::string& arguments) const { return sh("ip -n " + mName + " " + arguments); }

private:
    std::string mName;
    bool mOk = false;
};

// A veth pair between two namespaces, each end with an address (a.b.c.d/24)
// and up.
inline bool linkNamespaces(const Netns& a, const std::string& aDevice, const std::string& aAddress, const Netns& b,
                           const std::string& bDevice, const std::string& bAddress) {
    return sh("ip link add " + aDevice + " netns " + a.name() + " type veth peer name " + bDevice + " netns " +
              b.name()) &&
        a.ip("addr add " + aAddress + "/24 brd + dev " + aDevice) &&
        b.ip("addr add " + bAddress + "/24 brd + dev " + bDevice) && a.ip("link set " + aDevice + " up") &&
        b.ip("link set " + bDevice + " up");
}

// Memory that forked children share with the test (zeroed).
template <class T>
class Shared {
public:
    Shared() {
        void* p = mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        mBlock = p == MAP_FAILED ? nullptr : new (p) T();
    }
    ~Shared() {
        if (mBlock) {
            mBlock->~T();
            munmap(mBlock, sizeof(T));
        }
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    T* operator->() { return mBlock; }
    T* get() { return mBlock; }

private:
    T* mBlock = nullptr;
};

// Child processes that each run a function and exit with its result.
class Children {
public:
    Children() = default;
    ~Children() { killAll(); }
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;

    // Starts fn in a child; inside the named namespace when one is given,
    // with /sys of that namespace. A child that cannot enter it exits 98.
    void start(std::function<int()> fn, const std::string& netns = "") {
        const pid_t pid = fork();
        if (pid == 0) {
            if (!netns.empty() && !enter(netns)) _exit(98);
            _exit(fn());
        }
        mPids.push_back(pid);
        mCodes.push_back(pid < 0 ? -1 : -2);
    }

    // Waits for every child; those still running after timeoutMs are
    // killed. The exit codes in start order (-1: killed, crashed or not
    // started).
    std::vector<int> wait(int timeoutMs) {
        const long long deadline = nowMs() + timeoutMs;
        for (;;) {
            bool running = false;
            for (size_t i = 0; i < mPids.size(); ++i) {
                if (mCodes[i] != -2) continue;
                int status = 0;
                const pid_t r = waitpid(mPids[i], &status, WNOHANG);
                if (r == mPids[i])
                    mCodes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                else
                    running = true;
            }
            if (!running || nowMs() > deadline) break;
            usleep(5000);
        }
        killAll();
        return mCodes;
    }

private:
    static long long nowMs() {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
    }

    static bool enter(const std::string& netns) {
        const std::string path = "/run/netns/" + netns;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool joined = setns(fd, CLONE_NEWNET) == 0;
        close(fd);
        if (!joined) return false;
        // sysfs shows the namespace it was mounted in: mount a fresh one in
        // a private mount namespace.
        return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) == 0 &&
            umount2("/sys", MNT_DETACH) == 0 && mount("sysfs", "/sys", "sysfs", 0, nullptr) == 0;
    }

    void killAll() {
        for (size_t i = 0; i < mPids.size(); ++i) {
            if (mCodes[i] != -2 || mPids[i] <= 0) continue;
            kill(mPids[i], SIGKILL);
            waitpid(mPids[i], nullptr, 0);
            mCodes[i] = -1;
        }
    }

    std::vector<pid_t> mPids;
    std::vector<int> mCodes;
};

}  // namespace testing_net
