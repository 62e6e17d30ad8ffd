/*
 * Plays both boards against the center, one step() per frame. Bytes from the center gather in a
 * board's rx, processLines() cuts them into frames, and answer() builds a reply that sendAnswer()
 * may spoil with injected faults and writePending() puts on the line. Both boards work on the
 * shared mField: commands change it through applyCommand(), advance() moves it on, and the report
 * lines read it back. Answers are made before advance(), so a report shows the playfield as the
 * previous frame left it. Pocket events queue in mEvents until the center acknowledges them
 * through board 2. open() has to succeed before step() exchanges any bytes.
 */
#include "tools/board_sim/BoardSim.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <vector>

namespace tools {

namespace {

constexpr char kEtx = 0x03;
// Bits of the board 1 sensor word that go out inverted. advance() drives bits 0, 3, 7, 9 and 10,
// none of them in this mask, so the masked bits stay at 1 in the reported level word.
constexpr uint32_t kInvertMask = 0x36360000u;
constexpr size_t kMaxPendingText = 4096;
// Must equal the number of BoardFault enumerators: inject() and take() use the enum value as an
// index into faults, so a new kind needs this raised with it.
constexpr int kFaultKinds = 9;
constexpr uint32_t kNoSequence = 16;  // a pocket event's "no sequence" number

uint64_t monotonicMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 255 characters, and an encoding error gives an empty string. vsnprintf
// returns the length it wanted, not the length written, hence the clamp.
std::string format(const char* fmt, ...) {
    char buf[256];
    va_list args;
    va_start(args, fmt);
    const int n = vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return std::string(buf, n < 0 ? 0 : (size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1));
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A decimal number of at most `max`, digits only.
bool parseDecimal(const std::string& text, uint32_t max, uint32_t* out) {
    // Ten digits hold any 32-bit value and cannot overflow the 64-bit sum, so comparing with max
    // once at the end is enough. Leading zeros count towards the ten. On failure *out keeps its
    // old value.
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > max) return false;
    *out = uint32_t(v);
    return true;
}

// "NN:hex,hex,..." as the center sends it; false when the line is no
// command line.
bool parseCommandLine(const std::string& line, std::string* name, uint32_t* values, int* count) {
    // values needs room for eight numbers; further fields are ignored. "KR:9,a" gives the name KR,
    // the values 9 and 10 and a count of 2, while "KR:" is a valid line with a count of 0.
    if (line.size() < 3 || line[2] != ':') return false;
    *name = line.substr(0, 2);
    *count = 0;
    size_t i = 3;
    while (i < line.size() && *count < 8) {
        uint32_t v = 0;
        bool any = false;
        for (int d; i < line.size() && (d = hexDigit(line[i])) >= 0; ++i) {
            // Saturates instead of dropping high digits: once a ninth significant digit arrives
            // the value becomes 0xFFFFFFFF, and it stays there for the digits after it.
            v = v > 0x0FFFFFFFu ? 0xFFFFFFFFu : (v << 4) | uint32_t(d);
            any = true;
        }
        // An empty or non-hex field ends the list but not the line: "KX:1,,3" keeps just the 1,
        // and the line still counts as a command.
        if (!any) break;
        values[(*count)++] = v;
        if (i >= line.size() || line[i] != ',') break;
        ++i;
    }
    return true;
}

}  // namespace

// One board's end of the line. Received text waits in rx until a newline completes it, and the
// lines of an open frame collect in commands. Outgoing bytes pass through out, with carry ahead of
// it; whatever the terminal does not accept returns to carry.
struct BoardSim::Board {
    int master = -1;  // the board's side
    int terminal = -1;  // kept open: the center's side never hangs up on the board
    std::string path;
    std::string name;
    std::string version = "1.00";
    uint32_t number = 0x20170116;

    std::string rx;  // text of the line being received
    bool inFrame = false;
    bool versionRequest = false;
    std::vector<std::string> commands;

    std::string out;  // bytes waiting for the line
    std::string deferred;  // second half of a split answer made in this frame
    std::string carry;  // ... and of the one made in the frame before, sent first
    std::string raw;  // scripted bytes for the next step
    // The last answer as it was before any fault was applied, for TwoFrames to repeat.
    std::string lastAnswer;
    // Bytes that must be in the terminal's input queue before waitDelivered() accepts the last
    // write; meaningful while deliverWait is set.
    uint32_t deliverTarget = 0;
    bool deliverWait = false;

    // Running total that waitReceived() compares with; clearLogs() leaves it alone, so totals stay
    // valid after the logs are emptied.
    uint64_t received = 0;
    std::string receivedLog;
    std::string sentLog;
    uint32_t requests = 0;
    uint32_t versionRequests = 0;
    uint32_t badNotices = 0;

    bool silent = false;
    uint32_t faults[kFaultKinds] = {};

    // Uses up one injected fault of this kind if there is one. Calling it has a side effect, so
    // the order of the tests in sendAnswer() decides which counts are spent.
    bool take(BoardFault f) {
        uint32_t& n = faults[int(f)];
        if (n == 0) return false;
        --n;
        return true;
    }
};

// A seed of 0 is replaced because xorshift would stay at 0 forever.
BoardSim::BoardSim(uint32_t seed) : mRandom(seed ? seed : 1) {
    for (int i = 0; i < kBoards; ++i) {
        mBoards[i] = new Board();
        mBoards[i]->name = i == 0 ? "QELA" : "QELB";
    }
}

BoardSim::~BoardSim() {
    for (Board* b : mBoards) {
        if (b->master >= 0) ::close(b->master);
        if (b->terminal >= 0) ::close(b->terminal);
        delete b;
    }
}

bool BoardSim::open() {
    for (Board* b : mBoards) {
        char name[128];
        // If the second pair fails, the first stays open until the destructor closes it.
        if (openpty(&b->master, &b->terminal, name, nullptr, nullptr) != 0) return false;
        b->path = name;
        // readBoard() reads until the call returns nothing; on a blocking descriptor that last
        // read would stall step().
        fcntl(b->master, F_SETFL, fcntl(b->master, F_GETFL) | O_NONBLOCK);
        fcntl(b->master, F_SETFD, FD_CLOEXEC);
        fcntl(b->terminal, F_SETFD, FD_CLOEXEC);
        // Raw from the start, so nothing is echoed before the center opens
        // its side and sets it up.
        termios t;
        if (tcgetattr(b->terminal, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(b->terminal, TCSANOW, &t);
        }
    }
    return true;
}

// Callers number the boards 1 and 2 while mBoards counts from 0. Any other number gives nullptr,
// which the public methods turn into an empty result or no action.
BoardSim::Board* BoardSim::board(int index) const {
    return index >= 1 && index <= kBoards ? mBoards[index - 1] : nullptr;
}

const std::string& BoardSim::devicePath(int index) const {
    static const std::string kNone;
    const Board* b = board(index);
    return b ? b->path : kNone;
}

uint64_t BoardSim::receivedCount(int index) const {
    const Board* b = board(index);
    return b ? b->received : 0;
}

const std::string& BoardSim::receivedLog(int index) const {
    static const std::string kNone;
    const Board* b = board(index);
    return b ? b->receivedLog : kNone;
}

const std::string& BoardSim::sentLog(int index) const {
    static const std::string kNone;
    const Board* b = board(index);
    return b ? b->sentLog : kNone;
}

void BoardSim::clearLogs() {
    for (Board* b : mBoards) {
        b->receivedLog.clear();
        b->sentLog.clear();
    }
}

uint32_t BoardSim::requestCount(int index) const {
    const Board* b = board(index);
    return b ? b->requests : 0;
}

uint32_t BoardSim::versionRequestCount(int index) const {
    const Board* b = board(index);
    return b ? b->versionRequests : 0;
}

uint32_t BoardSim::badNoticeCount(int index) const {
    const Board* b = board(index);
    return b ? b->badNotices : 0;
}

void BoardSim::inject(int index, BoardFault fault, uint32_t times) {
    if (Board* b = board(index)) b->faults[int(fault)] += times;
}

void BoardSim::setBoardName(int index, const char* name) {
    if (Board* b = board(index)) b->name = name ? name : "";
}

void BoardSim::setSilent(int index, bool silent) {
    if (Board* b = board(index)) b->silent = silent;
}

void BoardSim::setErrorCode(int index, uint32_t code) {
    // errorCode is indexed by the board number itself, unlike mBoards.
    if (index >= 1 && index <= kBoards) mField.errorCode[index] = code;
}

void BoardSim::dropBall(uint8_t pocket) {
    if (pocket > 20) return;
    // advance() counts pulses down before it lands balls, so a new pulse shows in the switch word
    // for six frames. A pocket that is hit again starts its six frames anew.
    mField.pocketPulse[pocket] = 6;
    // The ball stays on the lifter unless that lifter is already up; the event is queued either
    // way.
    if (pocket >= 18 && !(mField.luckyReached & (1u << (pocket - 18)))) mField.luckyHeld[pocket - 18] = true;
    mEvents.push_back({pocket, uint32_t(mFrame & 0xFFFF), 0});
}

void BoardSim::sendRaw(int index, const std::string& bytes) {
    if (Board* b = board(index)) b->raw += bytes;
}

void BoardSim::hangUp(int index) {
    Board* b = board(index);
    if (!b) return;
    // The terminal descriptor stays open until the destructor. With master at -1, step() neither
    // reads nor writes for this board, but the playfield goes on moving.
    if (b->master >= 0) ::close(b->master);
    b->master = -1;
}

// reply must not be null; it is cleared first, so a blank line returns true with an empty reply.
bool BoardSim::command(const std::string& line, std::string* reply) {
    std::vector<std::string> words;
    for (size_t i = 0; i < line.size();) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    reply->clear();
    if (words.empty()) return true;
    uint32_t index = 0;
    uint32_t code = 0;
    if (words[0] == "balls") {
        // Pockets are collected aside and added after the whole line has passed, so one bad word
        // leaves the waiting list as it was. With 250 waiting, a line of 7 is refused as a whole,
        // since 257 exceeds 256.
        std::deque<uint8_t> pockets;
        for (size_t i = 1; i < words.size(); ++i) {
            if (!parseDecimal(words[i], 20, &code)) {
                pockets.clear();
                break;
            }
            pockets.push_back(uint8_t(code));
        }
        if (pockets.empty() || mField.scripted.size() + pockets.size() > kMaxScripted) {
            *reply = format("usage: balls P... (P 0 to 20, at most %zu waiting; %zu are)", kMaxScripted,
                            mField.scripted.size());
            return false;
        }
        mField.scripted.insert(mField.scripted.end(), pockets.begin(), pockets.end());
        *reply = format("%zu ball%s into given pockets, %zu waiting", pockets.size(), pockets.size() == 1 ? "" : "s",
                        mField.scripted.size());
        return true;
    }
    if (words[0] != "error") {
        *reply = "unknown command \"" + words[0] + "\" (error BOARD CODE, balls P...)";
        return false;
    }
    if (words.size() != 3 || !parseDecimal(words[1], 2, &index) || index < 1 ||
        !parseDecimal(words[2], 0x7FFFFFFFu, &code)) {
        *reply = "usage: error BOARD CODE (BOARD 1 or 2, CODE 0 to 2147483647)";
        return false;
    }
    setErrorCode(int(index), code);
    *reply = code ? format("board %u reports error %u", index, code) : format("board %u error cleared", index);
    return true;
}

uint32_t BoardSim::random() {
    // xorshift32
    uint32_t x = mRandom;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    mRandom = x;
    return x;
}

// ---- Frames ----

void BoardSim::step() {
    for (int i = 0; i < kBoards; ++i) {
        Board& b = *mBoards[i];
        // Cleared here so that waitDelivered() looks at this step's writes alone.
        b.deliverWait = false;
        // Fixes the order on the line: bytes the terminal refused last time, then the second half
        // of a split answer, then scripted bytes, and after them this frame's answers from out.
        b.carry += b.deferred;
        b.carry += b.raw;
        b.deferred.clear();
        b.raw.clear();
        if (b.master < 0) continue;
        readBoard(b);
        processLines(i + 1, b);
    }
    // Runs after both boards have taken their commands, so a command acts on this frame's
    // movement, and events from balls landing here wait for an answer in a later step.
    advance();
    for (Board* b : mBoards) {
        if (b->master >= 0) writePending(*b);
    }
    ++mFrame;
}

void BoardSim::readBoard(Board& b) {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(b.master, buf, sizeof buf);
        // Stops on "nothing now" as well as on an error or a closed line; all of them simply end
        // this frame's input.
        if (n <= 0) break;
        b.received += uint64_t(n);
        b.receivedLog.append(buf, size_t(n));
        b.rx.append(buf, size_t(n));
    }
}

// Bytes read here go into rx and are counted, but no line is handled until the next step(). total
// is counted from the start, not from this call.
bool BoardSim::waitReceived(int index, uint64_t total, uint32_t timeoutMs) {
    Board* b = board(index);
    if (!b || b->master < 0) return false;
    const uint64_t end = monotonicMs() + timeoutMs;
    while (b->received < total) {
        const uint64_t now = monotonicMs();
        if (now >= end) return false;
        pollfd p{b->master, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline test, which alone decides on
        // failure.
        if (::poll(&p, 1, int(end - now)) <= 0) continue;
        readBoard(*b);
    }
    return true;
}

// The center must not read between step() and this call: bytes it takes leave the input queue, the
// target is then not reached and the wait runs to its timeout. One deadline covers both boards.
bool BoardSim::waitDelivered(uint32_t timeoutMs) {
    const uint64_t end = monotonicMs() + timeoutMs;
    for (Board* b : mBoards) {
        while (b->deliverWait) {
            int queued = 0;
            if (ioctl(b->terminal, FIONREAD, &queued) == 0 && uint32_t(queued) >= b->deliverTarget) break;
            if (monotonicMs() >= end) return false;
            // The terminal's input is filled asynchronously; look again shortly.
            timespec pause{0, 100000};
            nanosleep(&pause, nullptr);
        }
    }
    return true;
}

void BoardSim::processLines(int index, Board& b) {
    size_t start = 0;
    for (;;) {
        const size_t nl = b.rx.find('\n', start);
        if (nl == std::string::npos) break;
        std::string line;
        for (size_t i = start; i < nl; ++i) {
            const char c = b.rx[i];
            // An ETX sent after "/E" and its newline arrives at the head of the following line;
            // without this filter the next "/S" would not be recognized.
            if (c != '\r' && c != '\0' && c != kEtx) line += c;
        }
        start = nl + 1;

        if (line == "/S" || line == "/V") {
            // A start line inside an open frame drops the commands collected so far and begins
            // again. An "/E" without a start gets no answer.
            b.inFrame = true;
            b.versionRequest = line == "/V";
            b.commands.clear();
        } else if (line == "/E") {
            if (b.inFrame) answer(index, b);
            b.inFrame = false;
        } else if (line == ":Data form is BAD.") {
            ++b.badNotices;
        } else if (b.inFrame) {
            b.commands.push_back(line);
        }
    }
    // An unfinished last line stays in rx and is completed by later reads.
    b.rx.erase(0, start);
    if (b.rx.size() > kMaxPendingText) b.rx.clear();  // a line that never ends
}

void BoardSim::answer(int index, Board& b) {
    // A silenced request is not counted and its commands are not applied. This differs from the
    // faults in sendAnswer(), which spoil the reply after the commands have taken effect. While
    // silent is set, injected Silence counts are not used up.
    if (b.silent || b.take(BoardFault::Silence)) return;  // the request was never heard
    ++b.requests;
    std::string frame;
    if (b.versionRequest) {
        ++b.versionRequests;
        frame = versionFrame(b);
    } else {
        frame = reportFrame(index, b);
    }
    sendAnswer(b, frame);
}

std::string BoardSim::versionFrame(const Board& b) const {
    return "/S\r\nV:" + b.name + "\r\n" + b.version + "\r\n" + format("%x", b.number) + "\r\n/E\r\n" + kEtx;
}

std::string BoardSim::reportFrame(int index, Board& b) {
    std::string out = "/S\r\n";
    if (b.take(BoardFault::MalformedLines)) {
        // Lines a parser must pass over: no colon, a colon in the wrong
        // place, unknown names, ignored reports, high bytes, a bare V and a
        // pocket event without its letter.
        out += "KR\r\nK:1,2\r\nZZ:1,2\r\nDB:garbage,,\r\n\x7f\x80\xff:\r\n:\r\nV\r\n--:1\r\nBX:\r\n";
    }
    bool sawError = false;
    for (const std::string& line : b.commands) {
        std::string name;
        uint32_t v[8] = {};
        int count = 0;
        if (!parseCommandLine(line, &name, v, &count)) continue;
        // A center that sent the error line already got its answer with the code, so the unasked
        // error line below is left out.
        if (name == (index == 1 ? "E1" : "E2")) sawError = true;
        applyCommand(index, b, name, v, count, out);
    }
    // Read after the commands have run, so an error reset in this very frame is no longer
    // reported.
    const uint32_t code = mField.errorCode[index];
    if (code != 0 && !sawError) out += format("E%d:0,0,%x\r\n", index, code);
    if (index == 1) {
        out += board1Switches();
    } else {
        out += board2Switches();
        out += format("DX:%x,0,0,0,0,0,0\r\n", unsigned(mFrame & 0xFFFF));
    }
    out += "/E\r\n";
    out += kEtx;
    return out;
}

void BoardSim::applyCommand(int index, Board&, const std::string& name, const uint32_t* v, int, std::string& out) {
    BoardPlayfield& f = mField;
    // Missing arguments arrive as 0, so "KR:" and "KR:0,0" both just ask for the state and change
    // nothing.
    const bool poll = v[0] == 0 && v[1] == 0;
    if (index == 1) {
        if (name == "KR") {
            // Repeating the command in force must not restart it: applying KR 9 again every frame
            // would reset launchTimer each time and no ball would ever leave. Repeating a launch
            // with the same count therefore needs another command, such as KR 9 with 0, in
            // between.
            if (!poll && (v[0] != f.turntableOp || v[1] != f.turntableArg)) applyTurntable(v[0], v[1]);
            out += format("KR:%x,%x,%x,%x,0,0\r\n", f.turntableOp, f.turntableArg, f.turntableState, f.launched);
        } else if (name == "KS") {
            if (v[0] == 1) f.level = v[1] & 15;
            out += format("KS:%x,%x,0\r\n", v[0], v[1]);
        } else if (name == "ME") {
            if (!poll && (v[0] != f.meterMode || v[1] != f.meterBatch)) {
                f.meterMode = v[0];
                f.meterBatch = v[1];
                f.meterRemaining = v[1];
            }
            out += format("ME:%x,%x,%x\r\n", f.meterMode, f.meterBatch, f.meterRemaining);
        } else if (name == "E1") {
            if (v[0] == 0 && v[1] != 0 && v[1] == f.errorCode[1]) f.errorCode[1] = 0;  // the center resets the error
            out += format("E1:%x,%x,%x\r\n", v[0], v[1], f.errorCode[1]);
        } else if (name == "KM") {
            if (v[0] == 1 && v[1] <= 2) f.stirDirection = v[1];
            out += format("KM:%x,%x\r\n", v[0], f.stirDirection);
        }
    } else {
        if (name == "KX") {
            if (!poll) {
                f.luckyMode = v[0];
                if (v[1] != f.luckyValue) {
                    f.luckyValue = v[1];
                    // The new position counts as reached 30 frames later; a different value on the
                    // way restarts the wait. Until then luckyReached, and with it the reply and
                    // the switch word, shows the old position.
                    f.luckyTimer = 30;
                }
            }
            out += format("KX:%x,%x,%x\r\n", f.luckyMode, f.luckyValue, f.luckyReached);
        } else if (name == "LX") {
            if (v[0] == 1) {
                f.lampPattern = v[1];
                f.lampParameters = v[2];
            }
            out += format("LX:%x,%x\r\n", v[0], v[1]);
        } else if (name == "E2") {
            if (v[0] == 0 && v[1] != 0 && v[1] == f.errorCode[2]) f.errorCode[2] = 0;
            out += format("E2:%x,%x,%x\r\n", v[0], v[1], f.errorCode[2]);
        } else if (name == "BX") {
            out += pocketEventLine(v[0], *mBoards[1]);
        }
    }
}

std::string BoardSim::pocketEventLine(uint32_t ack, Board& b) {
    // Events are numbered 0 to 15 and round again, one number per event the
    // center accepts. The center acknowledges the last number it accepted:
    // the head event leaves the queue once the number it went out with comes
    // back, and the next event gets the number after it. A center without a
    // sequence (16, as after its start) takes any number, and the board goes
    // on with its own count. Only a board that has numbered no event yet
    // reports "no sequence" (16); after that the count never starts over.
    if (ack < kNoSequence) {
        // An acknowledgement repeated from an earlier event does not match the head's number, so
        // the head stays queued and goes out again. After 15 is acknowledged the next number is 0.
        if (mHeadSent && ack == mHeadSequence && !mEvents.empty()) mEvents.pop_front();
        mNextSequence = (ack + 1) % kNoSequence;
    }
    // Without this, a center repeating its last number while the queue was empty would remove the
    // next event before it had been sent.
    mHeadSent = false;
    if (mEvents.empty()) {
        // Nothing to report: the letter '@' names no pocket.
        const uint32_t last = mNumbered ? (mNextSequence + kNoSequence - 1) % kNoSequence : kNoSequence;
        return format("BX:@,0,0,%x,0\r\n", last);
    }
    uint32_t sequence = mNextSequence;
    mNumbered = true;
    // mNextSequence is left alone, so the fault lasts for one sending: with 12 due, 3 goes out; if
    // the center answers 11 again, the event stays and is sent with 12.
    if (b.take(BoardFault::WrongSequence)) sequence = (sequence + 7) % kNoSequence;
    mHeadSent = true;
    mHeadSequence = sequence;
    const Event& e = mEvents.front();
    // Pocket 0 is 'A' and pocket 20 is 'U'.
    return format("BX:%c,%x,%x,%x,0\r\n", char('A' + e.pocket), e.t1, e.t2, sequence);
}

std::string BoardSim::board1Switches() {
    // Active-low sensors report inverted levels, so their raw rising and
    // falling edges are the other way round.
    const BoardPlayfield& f = mField;
    const uint32_t m = kInvertMask;
    const uint32_t rawRise = (f.rise & ~m) | (f.fall & m);
    const uint32_t rawFall = (f.fall & ~m) | (f.rise & m);
    // The level fills output bits 3 to 6; the motor and stirring bits below and above stay clear
    // of it.
    uint32_t outputs = (f.level & 15) << 3;
    if (f.turntableState == 9 && f.launched < f.turntableArg) outputs |= 1u;  // ball lifter motor
    if (f.stirDirection == 1) outputs |= 1u << 1;
    if (f.stirDirection == 2) outputs |= 1u << 7;
    if (f.turntableState >= 5 && f.turntableState <= 10) outputs |= 1u << 2;  // turntable motor
    const std::string line = format("SW:%x,%x,%x,%x,0,0\r\n", f.levels ^ m, rawRise, rawFall, outputs);
    // Edges are handed over once: advance() gathers them until a report takes them, so a short
    // pulse between two reports still shows as a rise and a fall.
    mField.rise = 0;
    mField.fall = 0;
    return line;
}

uint32_t BoardSim::board2Word5() const {
    const BoardPlayfield& f = mField;
    uint32_t w = 1u << 31;  // status good
    for (uint32_t p = 0; p < 18; ++p) {
        // Pockets 0 to 14 use bits 0 to 14, and pockets 15 to 17 use bits 16 to 18; bit 15 is
        // skipped.
        if (f.pocketPulse[p]) w |= 1u << (p < 15 ? p : p + 1);
    }
    for (uint32_t n = 0; n < 3; ++n) {
        // Three bits per lucky pocket from bit 19 on: ball present, lifter raised, lifter lowered.
        // For n = 2 these are bits 25, 26 and 27. The cover follows with 28 for raised and 29 for
        // lowered.
        if (f.pocketPulse[18 + n] || f.luckyHeld[n]) w |= 1u << (19 + 3 * n);
        w |= (f.luckyReached & (1u << n)) ? 1u << (20 + 3 * n) : 1u << (21 + 3 * n);
    }
    w |= (f.luckyReached & 8u) ? 1u << 28 : 1u << 29;
    return w;
}

std::string BoardSim::board2Switches() const { return format("SX:%x,0,0\r\n", board2Word5()); }

// Faults stack in this order: replace the answer, put the previous one in front, add noise, spread
// NUL bytes over all of it, and split last so that the halves cut the finished bytes. If both
// replacements are pending, EndWithoutStart goes first and OverlongLine waits for a later answer.
void BoardSim::sendAnswer(Board& b, const std::string& clean) {
    std::string frame = clean;
    if (b.take(BoardFault::EndWithoutStart))
        frame = std::string("KR:0,0\r\n") + kEtx;
    else if (b.take(BoardFault::OverlongLine))
        frame = std::string(1200, 'x');
    if (b.take(BoardFault::TwoFrames)) frame = b.lastAnswer + frame;
    if (b.take(BoardFault::Garbage)) frame = "\x01#~noise~\xfe\xfd \t*&%" + frame;
    if (b.take(BoardFault::NulBytes)) {
        std::string spaced;
        for (size_t i = 0; i < frame.size(); ++i) {
            spaced += frame[i];
            if (i % 3 == 0) spaced += '\0';
        }
        frame = spaced;
    }
    b.lastAnswer = clean;
    if (b.take(BoardFault::SplitFrame)) {
        // An answer of 101 bytes sends 50 now; the other 51 move to carry at the next step.
        const size_t half = frame.size() / 2;
        b.deferred += frame.substr(half);
        frame.resize(half);
    }
    b.out += frame;
}

void BoardSim::writePending(Board& b) {
    // The second half of last frame's split answer goes out now, ahead of
    // anything new.
    std::string pending = b.carry + b.out;
    b.carry.clear();
    b.out.clear();
    if (pending.empty()) return;
    // Bytes the center has not read yet count towards the target: 10 still queued plus 50 written
    // make 60.
    int queued = 0;
    ioctl(b.terminal, FIONREAD, &queued);
    size_t done = 0;
    while (done < pending.size()) {
        const ssize_t n = ::write(b.master, pending.data() + done, pending.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // the line is full: the rest goes first in the next frame
    }
    b.sentLog.append(pending, 0, done);
    b.carry = pending.substr(done);
    b.deliverTarget = uint32_t(queued) + uint32_t(done);
    b.deliverWait = done > 0;
}

// ---- Playfield ----

void BoardSim::applyTurntable(uint32_t op, uint32_t arg) {
    BoardPlayfield& f = mField;
    f.turntableOp = op;
    f.turntableArg = arg;
    switch (op) {
        case 0: f.turntableState = 1; break;
        case 5:
            f.turntableState = 5;
            f.stateTimer = 60;
            f.launched = 0;
            f.countEnded = false;
            break;
        case 8: f.turntableState = 8; break;
        case 9:
            // The argument is the total for the game, not an addition: KR 9 with 3 and later with
            // 5 launches two more balls. An argument of 0 ends the count, and the next launch then
            // starts from none.
            f.turntableState = arg == 0 ? 10 : 9;
            f.launchTimer = 0;
            if (arg == 0) {
                f.countEnded = true;
            } else if (f.countEnded) {
                f.launched = 0;
                f.countEnded = false;
            }
            break;
        case 11:
            f.turntableState = 11;
            f.stateTimer = 120;
            f.launched = 0;
            f.countEnded = false;
            break;
        default:
            // Operations 12 to 17 show up directly as the state. Other unknown ones are recorded
            // as the last operation, but the state stays.
            if (op >= 12 && op <= 17) f.turntableState = op;
            break;
    }
}

void BoardSim::advance() {
    BoardPlayfield& f = mField;

    // Turntable.
    if (f.stateTimer > 0 && --f.stateTimer == 0) {
        if (f.turntableState == 11)
            f.turntableState = 0;
        else if (f.turntableState == 5) {
            f.turntableState = 6;
            f.stateTimer = 30;
        } else if (f.turntableState == 6)
            f.turntableState = 7;
    }
    // One ball every 30 frames, half a second, until launched reaches the commanded total.
    if (f.turntableState == 9 && f.launched < f.turntableArg && ++f.launchTimer >= 30) {
        f.launchTimer = 0;
        ++f.launched;
        const uint32_t r = random();
        // One draw in ten goes to a lucky pocket, with higher bits choosing which. For r = 2570, r
        // % 10 is 0 and r >> 8 is 10, so the pocket is 18 + 1 = 19. The draw is made even when a
        // scripted pocket replaces it, so scripts do not shift the random sequence.
        uint8_t pocket = (r % 10 == 0) ? uint8_t(18 + (r >> 8) % 3) : uint8_t((r >> 8) % 18);
        if (!f.scripted.empty()) {
            pocket = f.scripted.front();
            f.scripted.pop_front();
        }
        if (pocket >= 18) {
            const uint32_t n = pocket - 18u;
            // Bit 3, the cover, closes all three lucky pockets at once.
            if (f.luckyHeld[n] || (f.luckyReached & ((1u << n) | 8u)))
                pocket = uint8_t((r >> 16) % 18);  // the lucky pocket is closed: a main pocket takes the ball
            else
                f.luckyHeld[n] = true;  // on its way, the pocket counts as taken
        }
        f.falling.push_back({90, pocket});
    }
    const bool turning = f.turntableState >= 5 && f.turntableState <= 10;
    // Three degrees per frame make a turn in 120 frames. The angle is a multiple of 3, so each
    // six-degree position window is seen for two frames while turning, and for as long as the
    // table stands in it.
    if (turning) f.angle = (f.angle + 3) % 360;

    // Sensor levels of board 1.
    uint32_t levels = 0;
    if (f.turntableState == 9 && f.launched < f.turntableArg && (f.launchTimer / 8) % 2 == 0)
        levels |= 1u;  // lifter rotation
    if (f.stirDirection != 0) {
        ++f.stirTimer;
        if ((f.stirTimer / 45) % 2 == 1) levels |= 1u << 3;
    }
    if (f.angle < 6) levels |= 1u << 7;  // position A
    if (f.angle >= 120 && f.angle < 126) levels |= 1u << 9;  // position B
    if (f.angle >= 240 && f.angle < 246) levels |= 1u << 10;  // position C
    // Added to what is already there, not assigned, because several frames may pass before board 1
    // reports.
    f.rise |= levels & ~f.levels;
    f.fall |= f.levels & ~levels;
    f.levels = levels;

    // Meter.
    if (f.meterRemaining > 0 && ++f.meterTimer >= 4) {
        f.meterTimer = 0;
        --f.meterRemaining;
        ++f.meterCount;
    }

    // Lucky lifters and cover.
    if (f.luckyTimer > 0 && --f.luckyTimer == 0) f.luckyReached = f.luckyValue;
    for (uint32_t n = 0; n < 3; ++n) {
        // A raised lifter gives its ball back to the field, where it rolls
        // into a main pocket (the lucky one is closed now).
        if ((f.luckyReached & (1u << n)) && f.luckyHeld[n]) {
            f.luckyHeld[n] = false;
            f.falling.push_back({90, uint8_t((random() >> 8) % 18), false});
        }
    }

    // Balls.
    for (uint32_t& p : f.pocketPulse) {
        if (p > 0) --p;
    }
    // Balls are all queued with 90 frames, so the front one is the first due and the loop can stop
    // at the first that is not.
    while (!f.falling.empty() && f.falling.front().frames <= 1) {
        uint8_t pocket = f.falling.front().pocket;
        const bool launched = f.falling.front().launched;
        if (pocket < 18 && mChoosePocket) {
            const uint8_t chosen = mChoosePocket(pocket);
            // The choice can move a ball among the main pockets; an answer of 18 or more is
            // ignored.
            if (chosen < 18) pocket = chosen;
        }
        dropBall(pocket);
        f.falling.pop_front();
        // Called after the event is queued and the ball is off the list, so the callback sees the
        // playfield with this landing complete.
        if (mLanded) mLanded(pocket, launched);
    }
    for (BoardPlayfield::Ball& ball : f.falling) --ball.frames;
}

}  // namespace tools
