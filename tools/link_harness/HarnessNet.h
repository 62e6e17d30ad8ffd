#pragma once
// What both link harness programs share: the command line (discovery port,
// application key, frame time), the network system on loopback, a frame
// loop that reads commands from standard input between frames, and line
// output that is flushed at once.

#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "engine/network/Session.h"
#include "engine/network/VxNetInterface.h"
#include "engine/network/sNetwork.h"
#include "game/common/cQelNetwork2.h"
#include "platform/sys/Thread.h"

namespace linkharness {

struct Options {
    unsigned port = 0;
    unsigned appKey = 0;
    unsigned pc = 1;
    unsigned frameMs = 16;  // 60 Hz: the links' time-outs count frames
    unsigned spinReady = 0;  // no frame wait once the link is ready
    unsigned unresponsiveMs = 3000;
    unsigned timeoutFrames = 0;  // 0: the link's own
};

// --port N --key N --pc N --frame-ms N --unresponsive-ms N --timeout N --spin-ready 0|1
inline bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        char* end = nullptr;
        const unsigned long v = strtoul(argv[i + 1], &end, 10);
        if (!end || *end != '\0' || v > 0xFFFFFFFFul) return false;
        const unsigned n = static_cast<unsigned>(v);
        if (!strcmp(argv[i], "--port"))
            o.port = n;
        else if (!strcmp(argv[i], "--key"))
            o.appKey = n;
        else if (!strcmp(argv[i], "--pc"))
            o.pc = n;
        else if (!strcmp(argv[i], "--frame-ms"))
            o.frameMs = n;
        else if (!strcmp(argv[i], "--unresponsive-ms"))
            o.unresponsiveMs = n;
        else if (!strcmp(argv[i], "--timeout"))
            o.timeoutFrames = n;
        else if (!strcmp(argv[i], "--spin-ready"))
            o.spinReady = n;
        else
            return false;
    }
    return o.port > 0 && o.port < 65536;
}

inline void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(stdout, format, args);
    va_end(args);
    fputc('\n', stdout);
    fflush(stdout);
}

inline std::string hex(const u8* data, u32 size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (u32 i = 0; i < size; ++i) {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
    }
    return out;
}

// The network system on loopback with the test's key and discovery port.
inline sNetwork* startNetwork(const Options& o) {
    setenv("QEL_NET_LOOPBACK", "on", 1);
    VxNetStartInfo info = {};
    info.mApplicationKey[0] = 'Q';
    info.mApplicationKey[1] = 'E';
    info.mApplicationKey[2] = 'L';
    memcpy(info.mApplicationKey + 3, &o.appKey, 4);
    auto* net = new sNetwork(&info);
    if (net->mpCore && net->mpCore->mpInterface) net->mpCore->mpInterface->mPort[0] = static_cast<u16>(o.port);
    net->mUnresponsiveLimit = o.unresponsiveMs;
    return net;
}

// One line from standard input when one is waiting (without blocking);
// false otherwise. "quit" also comes when standard input closes.
inline bool readCommand(std::string& line) {
    static std::string pending;
    for (;;) {
        const size_t nl = pending.find('\n');
        if (nl != std::string::npos) {
            line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            return true;
        }
        pollfd p = {0, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return false;
        char buf[256];
        const ssize_t n = read(0, buf, sizeof buf);
        if (n <= 0) {
            line = "quit";
            return true;
        }
        pending.append(buf, static_cast<size_t>(n));
    }
}

// Tells the session's members as they come and go ("JOINED <member>",
// "LEFT <member>"), why the session ended or a join failed ("ENDED <code in
// hex> <cause>", "JOIN FAILED <code in hex> <cause>"): the link itself only
// raises its row.
class SessionTeller : public nNetwork::SessionListener {
public:
    void onMemberJoin(s32 index, const VxNetMemberInfo*) override { say("JOINED %d", index); }
    void onMemberLeave(s32 index, const VxNetMemberInfo*) override { say("LEFT %d", index); }
    void onSessionEnd(const VxNetFatal* f) override { say("ENDED %08x %d", code(f), f ? f->mCause : 0); }
    void onJoin(bool success, const VxNetFatal* f) override {
        if (!success) say("JOIN FAILED %08x %d", code(f), f ? f->mCause : 0);
    }

private:
    static unsigned code(const VxNetFatal* f) { return f ? static_cast<unsigned>(f->mNo) : 0u; }
};

// The frame loop: the network system and the link each frame; "READY" and
// "FAILED" once each, every error row new in rows(); each line of standard
// input to command() until "quit", which stops the link and returns 0.
template <class Rows, class Command>
int runLink(sNetwork* net, cQelNetwork2& link, const Options& o, Rows rows, Command command) {
    SessionTeller teller;
    nNetwork::Session* session = net->mpSession[0];
    if (session) session->addListener(&teller);
    size_t seen = 0;
    bool ready = false;
    bool failed = false;
    for (;;) {
        net->update();
        link.update();
        if (link.mReady && !ready) {
            ready = true;
            say("READY");
        }
        if (link.hasFailed() && !failed) {
            failed = true;
            say("FAILED");
        }
        for (; seen < rows().size(); ++seen) say("ERROR %u", rows()[seen]);
        std::string line;
        while (readCommand(line)) {
            if (line == "quit") {
                if (session && net->mpSession[0] == session) session->removeListener(&teller);
                link.stop();
                delete net;
                return 0;
            }
            command(line);
        }
        if (!(ready && o.spinReady)) platform::sleepMs(o.frameMs);
    }
}

}  // namespace linkharness
