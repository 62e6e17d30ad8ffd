// automate: drives a program through its benchmark automation from the
// command line. It listens on a Unix-domain socket, starts the program with
// "-openautomate <socket>" appended to its arguments, and carries out the
// actions in the order given:
//
//   automate [--socket PATH] [--timeout SECONDS] ACTIONS -- PROGRAM [ARGS...]
//     --list-options      the options the program offers, one allowed value a line
//     --options           their current values
//     --set NAME=VALUE    sets an option (its type is taken from the program's list)
//     --list-benchmarks   the benchmarks
//     --run NAME          runs one benchmark and prints "NAME AvgFPS <value>"
//     --run-all           runs every benchmark in turn
//     --touch SCREEN,DOWN|MOVE|UP,X,Y[,CONTACT]
//                         a touch at a point of a screen: a station's (ST1 to
//                         ST6) or the program's window (MAIN, SUB the second)
//
// Then it tells the program to exit and waits for it. The exit code is 0
// when every action went through, 1 otherwise.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/automation/Harness.h"

// posix_spawnp takes the environment as an argument; with this one the program sees the same
// variables as automate itself.
extern char** environ;

namespace automation = platform::automation;

namespace {

// mWhat holds the option as typed, dashes included, and main compares against that text. mArgument
// is empty for options that take no value.
struct Action {
    std::string mWhat;
    std::string mArgument;
};

const char* typeName(uint32_t type) {
    switch (type) {
        case automation::TYPE_STRING: return "text";
        case automation::TYPE_INT: return "int";
        case automation::TYPE_FLOAT: return "float";
        case automation::TYPE_ENUM: return "enum";
        case automation::TYPE_BOOL: return "bool";
        default: return "unknown";
    }
}

void usage() {
    std::fprintf(stderr,
                 "usage: automate [--socket PATH] [--timeout SECONDS] [--list-options] [--options]\n"
                 "                [--set NAME=VALUE]... [--list-benchmarks] [--run NAME]... [--run-all]\n"
                 "                [--touch SCREEN,DOWN|MOVE|UP,X,Y[,CONTACT]]...\n"
                 "                -- PROGRAM [ARGS...]\n");
}

// Turns an action into commands and reads the replies. A reply must be read to its end before the
// next command goes out, or its rest would be taken for the next answer. The harness is borrowed
// and must outlive the driver.
class Driver {
public:
    Driver(automation::Harness& harness, int timeoutMs) : mHarness(harness), mTimeoutMs(timeoutMs) {}

    // The lines the program sends for a command, up to its next READY.
    bool exchange(const automation::Command& command, std::vector<std::vector<std::string>>* records) {
        if (!mHarness.sendCommand(command)) return fail("the program has gone");
        return collect(records);
    }
    // A touch is answered at once: carried out (READY) or refused.
    bool collect(std::vector<std::vector<std::string>>* records, bool answer = false) {
        std::vector<std::string> lines;
        if (!(answer ? mHarness.readAnswer(&lines, mTimeoutMs) : mHarness.readUntilReady(&lines, mTimeoutMs)))
            return fail("the program did not answer");
        // A refusal does not end the loop: the remaining lines are still gone through, so each
        // complaint is printed and other records are kept, though the result is false.
        bool ok = true;
        for (const std::string& line : lines) {
            std::vector<std::string> fields;
            if (!automation::splitFields(line, &fields)) continue;
            if (fields[0] == "REFUSED" || fields[0] == "SIGNAL") {
                std::fprintf(stderr, "automate: the program says: %s\n", line.c_str());
                ok = false;
                continue;
            }
            if (records) records->push_back(fields);
        }
        return ok;
    }

    bool listOptions() {
        std::vector<std::vector<std::string>> records;
        if (!exchange({automation::CMD_GET_ALL_OPTIONS, ""}, &records)) return false;
        for (const auto& r : records) {
            // A record needs at least a name and a type; other lines are skipped. The fields from
            // index 3 on are appended as they came, however many there are.
            if (r[0] != "OPTION" || r.size() < 3) continue;
            const uint32_t type = static_cast<uint32_t>(std::strtoul(r[2].c_str(), nullptr, 10));
            std::string line = "option " + r[1] + " " + typeName(type);
            for (size_t i = 3; i < r.size(); ++i) line += " " + r[i];
            std::printf("%s\n", line.c_str());
        }
        return true;
    }

    bool printValues() {
        std::vector<std::vector<std::string>> records;
        if (!exchange({automation::CMD_GET_CURRENT_OPTIONS, ""}, &records)) return false;
        for (const auto& r : records) {
            if (r[0] != "VALUE" || r.size() != 4) continue;
            const uint32_t type = static_cast<uint32_t>(std::strtoul(r[2].c_str(), nullptr, 10));
            std::printf("value %s %s %s\n", r[1].c_str(), typeName(type), r[3].c_str());
        }
        return true;
    }

    bool setOption(const std::string& assignment) {
        const size_t eq = assignment.find('=');
        // The first equals sign splits, so a value may hold more of them: "Path=a=b" sets Path to
        // "a=b". An empty name is refused here; an empty value is left to parseValue.
        if (eq == std::string::npos || eq == 0) return fail("--set wants NAME=VALUE");
        automation::Option option;
        option.mName = assignment.substr(0, eq);
        const std::string value = assignment.substr(eq + 1);
        // The option's type, from the program's own list.
        std::vector<std::vector<std::string>> records;
        if (!exchange({automation::CMD_GET_ALL_OPTIONS, ""}, &records)) return false;
        for (const auto& r : records)
            if (r[0] == "OPTION" && r.size() >= 3 && r[1] == option.mName)
                option.mType = static_cast<uint32_t>(std::strtoul(r[2].c_str(), nullptr, 10));
        // Relies on a new Option starting with TYPE_INVALID, which stays when no line matched the
        // name.
        if (option.mType == automation::TYPE_INVALID) return fail("the program has no option " + option.mName);
        std::string text = value;
        // Only a bool option gets this translation: "on" becomes "1" here but stays "on" for a
        // text option. Other words go to parseValue unchanged.
        if (option.mType == automation::TYPE_BOOL) {
            if (value == "on" || value == "true") text = "1";
            if (value == "off" || value == "false") text = "0";
        }
        if (!automation::parseValue(option.mType, text, &option))
            return fail("\"" + value + "\" is no " + typeName(option.mType) + " value");
        // The command, the option and the end mark form one message, so a single answer is read
        // after all three.
        if (!mHarness.sendCommand({automation::CMD_SET_OPTIONS, ""}) || !mHarness.sendOption(option) ||
            !mHarness.sendEnd())
            return fail("the program has gone");
        return collect(nullptr);
    }

    bool listBenchmarks(std::vector<std::string>* names, bool print) {
        std::vector<std::vector<std::string>> records;
        if (!exchange({automation::CMD_GET_BENCHMARKS, ""}, &records)) return false;
        for (const auto& r : records) {
            if (r[0] != "BENCHMARK" || r.size() != 2) continue;
            if (names) names->push_back(r[1]);
            if (print) std::printf("benchmark %s\n", r[1].c_str());
        }
        return true;
    }

    bool run(const std::string& name) {
        std::vector<std::vector<std::string>> records;
        if (!exchange({automation::CMD_RUN_BENCHMARK, name}, &records)) return false;
        bool reported = false;
        for (const auto& r : records) {
            // For City, the fields RESULT, AvgFPS, a type and 59.9 print "City AvgFPS 59.9". A
            // reply without such a record is a failure even if the program refused nothing.
            if (r[0] == "RESULT" && r.size() == 4) {
                std::printf("%s %s %s\n", name.c_str(), r[1].c_str(), r[3].c_str());
                reported = true;
            }
        }
        return reported || fail("no result for " + name);
    }

    bool touch(const std::string& argument) {
        // "ST1,DOWN,100,200" becomes the tab-separated fields TOUCH, ST1, DOWN, 100 and 200. What
        // parseTouch rejects is never sent to the program.
        std::string line = "TOUCH\t" + argument;
        for (char& ch : line)
            if (ch == ',') ch = '\t';
        automation::TouchCommand command;
        std::string reason;
        if (!automation::parseTouch(line, &command, &reason)) return fail("--touch " + argument + ": " + reason);
        if (!mHarness.sendTouch(command)) return fail("the program has gone");
        return collect(nullptr, true);
    }

    bool runAll() {
        std::vector<std::string> names;
        if (!listBenchmarks(&names, false)) return false;
        bool ok = true;
        // run() stands first in the expression: with the operands swapped, one failure would skip
        // every later benchmark.
        for (const std::string& name : names) ok = run(name) && ok;
        return ok;
    }

private:
    bool fail(const std::string& why) {
        std::fprintf(stderr, "automate: %s\n", why.c_str());
        return false;
    }

    automation::Harness& mHarness;
    int mTimeoutMs;
};

// Polls, because waitpid has no time limit of its own. True means that the child is reaped and
// status is set; false means that the time ran out or waitpid failed.
bool waitForExit(pid_t pid, int timeoutMs, int* status) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid) return true;
        if (r < 0) return false;
        if (std::chrono::steady_clock::now() > end) return false;
        usleep(10000);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string socketPath;
    int timeoutMs = 60000;
    std::vector<Action> actions;
    int programAt = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves i past it, so the loop does not see it again. With
        // none left it returns false, and the option ends in the usage message.
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--") {
            programAt = i + 1;
            break;
        } else if (a == "--socket" && value(&socketPath)) {
        } else if (a == "--timeout" && value(&v) && std::atoi(v.c_str()) > 0) {
            // "--timeout 5" gives 5000 ms. Zero, a negative number or text that is no number fails
            // the condition and ends in the usage message.
            timeoutMs = std::atoi(v.c_str()) * 1000;
        } else if (a == "--list-options" || a == "--options" || a == "--list-benchmarks" || a == "--run-all") {
            actions.push_back({a, ""});
        } else if ((a == "--set" || a == "--run" || a == "--touch") && value(&v)) {
            actions.push_back({a, v});
        } else {
            usage();
            return 2;
        }
    }
    // Without "--" programAt is still -1; with "--" as the last argument it equals argc. Either
    // way there is no program to start.
    if (programAt < 0 || programAt >= argc) {
        usage();
        return 2;
    }
    // The process id keeps runs at the same time apart: with TMPDIR unset or empty and process
    // 4321, the path is /tmp/automate-4321.sock.
    if (socketPath.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        socketPath = std::string(tmp && *tmp ? tmp : "/tmp") + "/automate-" + std::to_string(getpid()) + ".sock";
    }

    automation::Harness harness;
    std::string error;
    // Listening must come before the program starts, since it may connect as soon as it runs.
    if (!harness.listen(socketPath, &error)) {
        std::fprintf(stderr, "automate: cannot listen at %s: %s\n", socketPath.c_str(), error.c_str());
        return 1;
    }

    // The pointers lead into argv, flag and socketPath, so neither string may change before the
    // program is started. The null pointer at the end marks the end of the list.
    std::vector<char*> childArgs;
    for (int i = programAt; i < argc; ++i) childArgs.push_back(argv[i]);
    std::string flag = "-openautomate";
    childArgs.push_back(flag.data());
    childArgs.push_back(socketPath.data());
    childArgs.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, childArgs[0], nullptr, nullptr, childArgs.data(), environ) != 0) {
        std::fprintf(stderr, "automate: cannot start %s\n", childArgs[0]);
        return 1;
    }

    bool ok = false;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!harness.accept(100)) {
        // This call also reaps the child, so nothing is left to wait for and main can return at
        // once.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "automate: the program ended before it connected\n");
            return 1;
        }
        // The program may still be running then. It gets the same time again below to end by
        // itself, so by default about 120 seconds can pass before it is stopped.
        if (std::chrono::steady_clock::now() > end) break;
    }
    if (harness.isConnected()) {
        Driver driver(harness, timeoutMs);
        // Reads up to the program's first READY before any command is sent, so that it is not
        // taken for the answer to one.
        ok = driver.collect(nullptr);
        for (const Action& action : actions) {
            // After a failed action the rest are skipped, but the exit command below is still
            // sent.
            if (!ok) break;
            if (action.mWhat == "--list-options") ok = driver.listOptions();
            if (action.mWhat == "--options") ok = driver.printValues();
            if (action.mWhat == "--set") ok = driver.setOption(action.mArgument);
            if (action.mWhat == "--list-benchmarks") ok = driver.listBenchmarks(nullptr, true);
            if (action.mWhat == "--run") ok = driver.run(action.mArgument);
            if (action.mWhat == "--run-all") ok = driver.runAll();
            if (action.mWhat == "--touch") ok = driver.touch(action.mArgument);
        }
        harness.sendCommand({automation::CMD_EXIT, ""});
    } else {
        std::fprintf(stderr, "automate: the program did not connect\n");
    }
    if (!waitForExit(pid, timeoutMs, &status)) {
        std::fprintf(stderr, "automate: the program did not end; stopping it\n");
        // SIGKILL cannot be caught, so the blocking wait after it can count on the child ending,
        // and reaps it.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ok = false;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // An end by a signal counts as a failure like a nonzero exit code does, even when every
        // action went through.
        std::fprintf(stderr, "automate: the program ended with status %d\n", status);
        ok = false;
    }
    std::fflush(stdout);
    return ok ? 0 : 1;
}
