#pragma once
// The center cabinet's two I/O boards, simulated: board 1 ("QELA", the
// turntable, ball lifter, stirring device and meter) and board 2 ("QELB",
// the pockets, lucky lifters, pocket cover and lamps). Each board sits on
// the far side of a pseudo-terminal pair; the center opens the terminal
// side as its COM1 or COM2 device.
//
// The boards answer the center's frames the way this project reads the
// protocol: a version request gets the version record, a command frame gets
// one report frame with an answer to every command line and the board's own
// reports (switch words, data, pocket events). A small playfield model
// stands behind the answers. Each board can be scripted to misbehave.
//
// step() is one frame at 60 Hz: read what the center sent, answer each
// complete frame, move the playfield on. Tests call it frame by frame and
// use the bounded waits to know that bytes have crossed the terminals.

#include <stdint.h>

#include <deque>
#include <functional>
#include <string>

namespace tools {

// Ways a board can misbehave; each applies to the board's next answers.
enum class BoardFault : uint8_t {
    Silence,  // no answer at all
    Garbage,  // line noise (no '/', no ETX) in front of the answer
    MalformedLines,  // the answer carries broken lines among its good ones
    NulBytes,  // NUL bytes between the answer's bytes
    SplitFrame,  // the answer goes out in two halves, one frame apart
    TwoFrames,  // the previous answer and this one in a single write
    EndWithoutStart,  // a frame end without the "/S" ... "/E" outline instead of the answer
    OverlongLine,  // 1,200 characters without a line or frame end instead of the answer
    WrongSequence,  // the next pocket event goes out with a wrong sequence number
};

// The playfield behind the two boards.
struct BoardPlayfield {
    // Board 1
    uint32_t turntableOp = 0;  // last operation received (KR)
    uint32_t turntableArg = 0;  // its argument
    uint32_t turntableState = 0;
    uint32_t stateTimer = 0;
    uint32_t launched = 0;  // balls launched this game
    // A launch of no balls (KR 9 with 0) ended the count: the next launch
    // counts from none again (a new game, or the same ball once more).
    bool countEnded = false;
    uint32_t launchTimer = 0;
    uint32_t angle = 0;  // degrees
    uint32_t level = 0;  // KS
    uint32_t stirDirection = 0;
    uint32_t stirTimer = 0;
    uint32_t meterMode = 2;
    uint32_t meterBatch = 0;
    uint32_t meterRemaining = 0;
    uint32_t meterTimer = 0;
    uint64_t meterCount = 0;  // pulses driven in all
    uint32_t levels = 0;  // board 1 sensor levels (logical)
    uint32_t rise = 0;  // edges since the last report
    uint32_t fall = 0;
    // Board 2
    uint32_t luckyMode = 0;
    uint32_t luckyValue = 0x100;  // wanted: bits 0-2 lifters raised, bit 3 cover raised
    uint32_t luckyReached = 0x100;
    uint32_t luckyTimer = 0;
    uint32_t lampPattern = 0;
    uint32_t lampParameters = 0;
    uint32_t pocketPulse[21] = {};  // frames a pocket sensor stays on
    // A ball that enters a lucky pocket stays on its lifter (the pocket's
    // sensor on) until the lifter is raised, which gives it back to the
    // field to end in a main pocket; while a lucky pocket holds a ball, or
    // its lifter or the cover is raised, a ball that would have entered it
    // ends in a main pocket instead.
    bool luckyHeld[3] = {};
    // Balls on their way down: frames left, the pocket they end in, and
    // whether the turntable launched it (not: a raised lifter gave it back).
    struct Ball {
        uint32_t frames;
        uint8_t pocket;
        bool launched = true;
    };
    std::deque<Ball> falling;
    // Pockets the next launched balls fall into, in order (the "balls"
    // command); once they are used up the pockets are drawn again.
    std::deque<uint8_t> scripted;
    // Errors reported through E1 and E2.
    uint32_t errorCode[3] = {};
};

class BoardSim {
public:
    static constexpr int kBoards = 2;
    static constexpr uint32_t kFrameHz = 60;
    static constexpr size_t kMaxScripted = 256;

    explicit BoardSim(uint32_t seed = 1);
    ~BoardSim();
    BoardSim(const BoardSim&) = delete;
    BoardSim& operator=(const BoardSim&) = delete;

    // Creates both pseudo-terminal pairs. False when that fails.
    bool open();
    // The terminal path the center opens for board 1 (COM1) or 2 (COM2).
    const std::string& devicePath(int board) const;

    // One frame: reads, answers, moves the playfield on, writes.
    void step();
    uint64_t frameCount() const { return mFrame; }

    // Bounded waits for tests. waitReceived: until the board has received
    // total bytes from the center in all. waitDelivered: until everything
    // the boards wrote in the last step has reached the terminals' input.
    bool waitReceived(int board, uint64_t total, uint32_t timeoutMs);
    bool waitDelivered(uint32_t timeoutMs);
    uint64_t receivedCount(int board) const;

    // What crossed the line, for transcripts: bytes from the center and
    // bytes to the center.
    const std::string& receivedLog(int board) const;
    const std::string& sentLog(int board) const;
    void clearLogs();
    // Requests answered, version requests among them, error notices seen.
    uint32_t requestCount(int board) const;
    uint32_t versionRequestCount(int board) const;
    uint32_t badNoticeCount(int board) const;

    // Script.
    void inject(int board, BoardFault fault, uint32_t times = 1);
    void setBoardName(int board, const char* name);
    void setSilent(int board, bool silent);
    void setErrorCode(int board, uint32_t code);
    // A ball drops into a pocket (0-17 main, 18-20 lucky) now.
    void dropBall(uint8_t pocket);
    // Where a falling ball ends, chosen as it reaches the pockets: given the
    // main pocket it would end in, the main pocket (0-17) it ends in
    // instead. None (the default): where it was drawn or scripted.
    void setPocketChoice(std::function<uint8_t(uint8_t)> choose) { mChoosePocket = std::move(choose); }
    // Told of every falling ball as it lands: the pocket it ended in (0-17
    // main, 18-20 lucky; after the choice above) and whether the turntable
    // launched it, or a raised lifter gave it back to the field.
    void setBallLanded(std::function<void(uint8_t pocket, bool launched)> landed) { mLanded = std::move(landed); }
    // Bytes that go out as they are in the next step, ahead of any answer.
    void sendRaw(int board, const std::string& bytes);
    // Closes the board's side of the line: the center sees a hang-up.
    void hangUp(int board);

    // One command line of the program's standard input (words separated by
    // blanks; a line of blanks does nothing):
    //   error BOARD CODE   board 1 or 2 reports the error code CODE (decimal,
    //                      at most 2147483647) in its E1 or E2 line from the
    //                      next answer on, until the center resets it; 0
    //                      clears it.
    //   balls P...         the next balls launched fall into the pockets
    //                      P, in order (0-17 main, 18-20 lucky; at most
    //                      kMaxScripted waiting), after those already
    //                      given; a closed lucky pocket passes its ball to a
    //                      main pocket as always. Then they are drawn again.
    // False for anything else, with nothing changed; `reply` gets the line
    // to show (what was done, or what was wrong).
    bool command(const std::string& line, std::string* reply);

    const BoardPlayfield& playfield() const { return mField; }
    // Pocket events waiting to be taken by the center.
    size_t pendingEvents() const { return mEvents.size(); }

private:
    struct Board;

    Board* board(int index) const;
    void readBoard(Board& b);
    void processLines(int index, Board& b);
    void answer(int index, Board& b);
    std::string versionFrame(const Board& b) const;
    std::string reportFrame(int index, Board& b);
    void applyCommand(int index, Board& b, const std::string& name, const uint32_t* v, int count, std::string& out);
    std::string pocketEventLine(uint32_t ack, Board& b);
    std::string board1Switches();
    std::string board2Switches() const;
    uint32_t board2Word5() const;
    void sendAnswer(Board& b, const std::string& frame);
    void writePending(Board& b);
    void advance();
    void applyTurntable(uint32_t op, uint32_t arg);
    uint32_t random();

    Board* mBoards[kBoards] = {};
    BoardPlayfield mField;
    struct Event {
        uint8_t pocket;
        uint32_t t1;
        uint32_t t2;
    };
    std::deque<Event> mEvents;
    bool mHeadSent = false;
    uint32_t mHeadSequence = 0;  // the number the head event last went out with
    uint32_t mNextSequence = 0;  // the number of the next event
    bool mNumbered = false;  // an event has been numbered
    uint64_t mFrame = 0;
    uint32_t mRandom;
    std::function<uint8_t(uint8_t)> mChoosePocket;
    std::function<void(uint8_t, bool)> mLanded;
};

}  // namespace tools
