#pragma once
// Starts a program for a test so that it never outlives the test process:
// the kernel signals the child when the thread that started it ends, so a
// test killed from outside (a ctest time-out, SIGKILL) leaves nothing
// running. Start children from the test's own thread: a child started from
// a helper thread is signalled when that thread ends.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace testing_proc {

struct ChildSetup {
    // The descriptors the child gets as its standard input, output and
    // error; -1 keeps the test's own.
    int in = -1;
    int out = -1;
    int err = -1;
    // Its working folder; null keeps the test's.
    const char* folder = nullptr;
    // A process group of its own, so that a signal to the group reaches
    // what the child starts in turn.
    bool ownGroup = false;
    // What the child gets when the starting thread ends: SIGKILL, or
    // SIGTERM for a program that tidies up on its close.
    int deathSignal = SIGKILL;
};

// Forks and executes `path` with the arguments and environment (both
// null-terminated); the child's pid, or -1 when the fork failed. A child
// that cannot be set up or executed ends with 127; one whose parent died
// before it asked for the signal ends at once.
inline pid_t startTiedChild(const char* path, char* const argv[], char* const envp[], const ChildSetup& setup) {
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // Only what is safe between fork and exec.
        if (prctl(PR_SET_PDEATHSIG, setup.deathSignal) != 0 || getppid() != parent) _exit(127);
        if (setup.ownGroup) setpgid(0, 0);
        // A test run started as a background job (by a shell without job
        // control, nohup, a scheduler) has SIGINT and SIGQUIT ignored, and
        // an ignored signal stays ignored across exec: a program or script
        // that the test closes with SIGINT would never see it. The child
        // gets them as a terminal would give them.
        struct sigaction byDefault = {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        sigaction(SIGINT, &byDefault, nullptr);
        sigaction(SIGQUIT, &byDefault, nullptr);
        if ((setup.in >= 0 && dup2(setup.in, 0) < 0) || (setup.out >= 0 && dup2(setup.out, 1) < 0) ||
            (setup.err >= 0 && dup2(setup.err, 2) < 0) || (setup.folder && chdir(setup.folder) != 0))
            _exit(127);
        execve(path, argv, envp);
        _exit(127);
    }
    // The parent sets the group as well: the test may signal it before the
    // child ran.
    if (child > 0 && setup.ownGroup) setpgid(child, child);
    return child > 0 ? child : -1;
}

}  // namespace testing_proc
