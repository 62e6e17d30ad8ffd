#pragma once
// The harness's side of benchmark automation: a listening Unix-domain
// socket that one program connects to (its initialisation string names the
// socket's path), and the line protocol of Protocol.h over the connection.
// The command-line harness (tools/automate) and the tests use it.
//
// One thread uses a harness at a time.

#include <string>
#include <vector>

#include "platform/automation/Protocol.h"

namespace platform::automation {

class Harness {
public:
    Harness() = default;
    ~Harness() { close(); }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Listens at the path (a stale socket file there is replaced). False,
    // with the reason, when the path is too long or cannot be bound.
    bool listen(const std::string& path, std::string* error = nullptr);
    const std::string& getPath() const { return mPath; }
    // Takes the program's connection; false when none came within the time.
    bool accept(int timeoutMs);
    bool isConnected() const { return mFd >= 0; }

    // Sends a raw line (with its '\n'); false when the program has gone.
    bool send(const std::string& line);
    bool sendCommand(const Command& command) { return send(formatCommand(command)); }
    // One record of a SET_OPTIONS list, and the list's end.
    bool sendOption(const Option& option) { return send(formatOptionLine("OPTION", option)); }
    bool sendEnd() { return send("END\n"); }
    bool sendTouch(const TouchCommand& touch) { return send(formatTouch(touch)); }

    // The next line from the program: false on time-out, or when the
    // program has closed the connection and every line has been read.
    // Overlong lines are skipped.
    bool readLine(std::string* line, int timeoutMs);
    // Lines up to and including the next READY (which is not returned);
    // false when it did not come.
    bool readUntilReady(std::vector<std::string>* lines, int timeoutMs);
    // The answer to a line the program either carries out (READY, not
    // returned) or refuses (REFUSED, the last line returned); false when
    // neither came.
    bool readAnswer(std::vector<std::string>* lines, int timeoutMs);

    // Closes the connection and the listening socket and removes the socket file.
    void close();

private:
    int mListenFd = -1;
    int mFd = -1;
    std::string mPath;
    LineReader mReader;
};

}  // namespace platform::automation
