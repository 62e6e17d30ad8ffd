#pragma once
// The program's side of benchmark automation: the calls a benchmark system
// makes to take its commands from an outside harness and report to it.
// Started with an initialisation string that names the harness's
// Unix-domain socket (a path, at most 107 bytes); the harness speaks the
// line protocol of Protocol.h.
//
// One thread uses a kit at a time. getNextCommand and getNextOption block
// until the harness sends a line. A harness that goes away ends the
// conversation: the next command reads as EXIT. Calls on a kit that was
// not started print "ERROR: automation not initialized." to the error
// output and do nothing else (a command reads as EXIT).

#include <string>

#include "platform/automation/Protocol.h"

namespace platform::automation {

class Kit {
public:
    Kit() = default;
    ~Kit() { shutdown(); }
    Kit(const Kit&) = delete;
    Kit& operator=(const Kit&) = delete;

    // Connects to the harness, without waiting. False, with the reason, when
    // the string names no socket that takes the connection now; the reason is
    // also printed as "ERROR: <reason>".
    bool init(const char* initString, std::string* error = nullptr);
    bool isInitialized() const { return mFd >= 0; }
    // Closes the connection; a second call does nothing.
    void shutdown();
    // Hands the connection over to the caller, who closes it; -1 when there
    // is none. The kit is then not started.
    int releaseConnection() {
        const int fd = mFd;
        mFd = -1;
        return fd;
    }

    // Tells the harness the program waits (READY) and reads its next
    // command. Lines that are no command are refused (REFUSED) and skipped.
    Command getNextCommand();
    // The next option record of a SET_OPTIONS list; false at its END.
    // Malformed lines are refused and skipped.
    bool getNextOption(Option* out);

    void addOption(const Option& option);
    void addOptionValue(const Option& option);
    void addBenchmark(const char* name);
    void startBenchmark();
    void addFrameValue(double frameTime);
    void addResultValue(const Option& value);
    void endBenchmark();
    void signal(uint32_t number, const char* text);

private:
    bool check() const;
    void send(const std::string& line);
    // The next line from the harness; false when it has gone.
    bool readLine(std::string* line);

    int mFd = -1;
    LineReader mReader;
};

}  // namespace platform::automation
