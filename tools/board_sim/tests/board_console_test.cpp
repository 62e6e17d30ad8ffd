// The simulator's command lines and window keys, on boards stepped by hand,
// and the same through the program's standard input and key sockets.

#include "tools/board_sim/BoardConsole.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "testing/SimProgram.h"
#include "tools/board_sim/BoardSim.h"
#include "tools/board_sim/LampBoard.h"
#include "tools/board_sim/SatelliteBoard.h"

using tools::BoardConsole;
using tools::SatelliteBoard;

namespace {

// A host frame that opens both seats' medal and coin selectors.
const std::string kOpen("/S\nC1:1,0\nC2:1,0\nY1:1,0\nY2:1,0\n/E\n\x03");
const std::string kPoll("/S\n/E\n\x03");

std::string switchRecord(const std::string& reply, uint32_t seat) {
    const std::string key = "\nS" + std::to_string(seat + 1) + ":";
    const size_t at = reply.find(key);
    if (at == std::string::npos) return {};
    const size_t begin = at + key.size();
    return reply.substr(begin, reply.find('\n', begin) - begin);
}

struct Cabinet {
    tools::BoardSim center;
    SatelliteBoard sat1{2};
    SatelliteBoard sat2{3};
    BoardConsole console{&center, {&sat1, &sat2}};
    Cabinet() {
        for (SatelliteBoard* b : {&sat1, &sat2}) {
            b->receive(kOpen);
            b->step();
        }
    }
};

}  // namespace

TEST(BoardConsole, TakesGoodLinesAndRefusesBadOnesWithNothingChanged) {
    Cabinet cab;
    struct Case {
        const char* line;
        bool ok;
        const char* answer;  // null: only its "ok: " or "error: " start is looked at
        uint64_t sat1Seat0, sat1Seat1, sat2Seat1;  // medals accepted afterwards
        uint64_t sat2Seat0Coins;
    };
    const Case cases[] = {
        {"medal 1 0 10", true, "ok: satellite 1 seat 0: 10 medals in", 10, 0, 0, 0},
        {"  medal\t2 1 1 \r", true, "ok: satellite 2 seat 1: 1 medal in", 10, 0, 1, 0},
        {"coin 2 0 3", true, "ok: satellite 2 seat 0: 3 coins in", 10, 0, 1, 3},
        {"medal 1 1 1000", true, nullptr, 10, 1000, 1, 3},
        {"", true, "", 10, 1000, 1, 3},
        {" \t", true, "", 10, 1000, 1, 3},
        {"medal 1 0 1001", false, nullptr, 10, 1000, 1, 3},
        {"medal 1 0 0", false, nullptr, 10, 1000, 1, 3},
        {"medal 1 0 -1", false, nullptr, 10, 1000, 1, 3},
        {"medal 1 0 0x10", false, nullptr, 10, 1000, 1, 3},
        {"medal 1 0 99999999999999999999", false, nullptr, 10, 1000, 1, 3},
        {"medal 3 0 1", false, "error: usage: medal SAT SEAT N (SAT 1 to 2, SEAT 0 or 1, N 1 to 1000)", 10, 1000, 1, 3},
        {"medal 0 0 1", false, nullptr, 10, 1000, 1, 3},
        {"medal 1 2 1", false, nullptr, 10, 1000, 1, 3},
        {"medal 1 0", false, nullptr, 10, 1000, 1, 3},
        {"medal 1 0 1 1", false, nullptr, 10, 1000, 1, 3},
        {"coin 1 x 1", false, nullptr, 10, 1000, 1, 3},
        {"button 1 0 start", false, "error: unknown button \"start\" (payout, test, down, up, cancel)", 10, 1000, 1, 3},
        {"button 1 0", false, nullptr, 10, 1000, 1, 3},
        {"button 9 0 test", false, nullptr, 10, 1000, 1, 3},
        {"MEDAL 1 0 1", false, nullptr, 10, 1000, 1, 3},
        {"insert 1 0 1", false, nullptr, 10, 1000, 1, 3},
        {"error 1 2000", true, "ok: board 1 reports error 2000", 10, 1000, 1, 3},
        {"error 3 1", false, nullptr, 10, 1000, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string answer = "stale";
        EXPECT_EQ(cab.console.command(c.line, &answer), c.ok);
        if (c.answer)
            EXPECT_EQ(answer, c.answer);
        else
            EXPECT_EQ(answer.rfind(c.ok ? "ok: " : "error: ", 0), 0u) << answer;
        EXPECT_EQ(cab.sat1.medalsAccepted(0), c.sat1Seat0);
        EXPECT_EQ(cab.sat1.medalsAccepted(1), c.sat1Seat1);
        EXPECT_EQ(cab.sat2.medalsAccepted(1), c.sat2Seat1);
        EXPECT_EQ(cab.sat2.coinsAccepted(0), c.sat2Seat0Coins);
        // No line presses a button but the button lines.
        EXPECT_EQ(cab.sat1.switches(0), 0x3FFFu);
    }
    EXPECT_EQ(cab.center.playfield().errorCode[1], 2000u);

    // Medals at a closed selector come back, and the answer says so.
    SatelliteBoard closed;
    BoardConsole lone(nullptr, {&closed});
    std::string answer;
    EXPECT_TRUE(lone.command("medal 1 0 2", &answer));
    EXPECT_EQ(answer, "ok: satellite 1 seat 0: 2 medals in, 2 returned (the selector is closed)");
    EXPECT_FALSE(lone.command("error 1 1", &answer));
    EXPECT_EQ(answer, "error: the center's boards are not simulated");
    BoardConsole none(nullptr, {});
    EXPECT_FALSE(none.command("coin 1 0 1", &answer));
    EXPECT_EQ(answer.rfind("error: no satellite boards", 0), 0u) << answer;
}

// The board's own counts of a seat: what its selectors took in and what its
// hopper put out, each medal the hopper drops counted once.
TEST(BoardConsole, TheCountCommandAnswersTheBoardsOwnCounts) {
    Cabinet cab;
    std::string answer;
    ASSERT_TRUE(cab.console.command("medal 2 1 30", &answer));
    ASSERT_TRUE(cab.console.command("coin 2 1 2", &answer));
    ASSERT_TRUE(cab.console.command("medal 2 0 4", &answer));
    // The host pays 7 medals out of seat 1, and the hopper drops them a few
    // a tick until it has paid them all.
    cab.sat2.receive("/S\nH2:1,7\n/E\n\x03");
    for (int i = 0; i < 20; ++i) cab.sat2.step();
    EXPECT_EQ(cab.sat2.dropped(1), 7u);
    struct Case {
        const char* line;
        bool ok;
        const char* answer;  // null: only its "error: usage" start is looked at
    };
    const Case cases[] = {
        {"count 2 1", true, "ok: satellite 2 seat 1: medals in 30, paid out 7, coins 2"},
        {"count 2 0", true, "ok: satellite 2 seat 0: medals in 4, paid out 0, coins 0"},
        {" count\t1 0 ", true, "ok: satellite 1 seat 0: medals in 0, paid out 0, coins 0"},
        {"count 3 0", false, "error: usage: count SAT SEAT (SAT 1 to 2, SEAT 0 or 1)"},
        {"count 0 0", false, nullptr},
        {"count 1 2", false, nullptr},
        {"count 1", false, nullptr},
        {"count 1 0 5", false, nullptr},
        {"count x 0", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(cab.console.command(c.line, &answer), c.ok);
        if (c.answer)
            EXPECT_EQ(answer, c.answer);
        else
            EXPECT_EQ(answer.rfind("error: usage: count SAT SEAT", 0), 0u) << answer;
    }
    // Counting changes nothing.
    EXPECT_EQ(cab.sat2.medalsAccepted(1), 30u);
    EXPECT_EQ(cab.sat2.dropped(1), 7u);
    BoardConsole none(nullptr, {});
    EXPECT_FALSE(none.command("count 1 0", &answer));
    EXPECT_EQ(answer.rfind("error: no satellite boards", 0), 0u) << answer;
}

// A press goes down at once and comes up once a reply has carried it down:
// the host sees the falling edge in one reply and the rising in the next.
TEST(BoardConsole, AButtonPressIsSeenDownThenUp) {
    struct Case {
        const char* name;
        const char* down;  // the seat's switch record while down
    };
    const Case cases[] = {{"payout", "3FFD,0,2"},
                          {"test", "3FBF,0,40"},
                          {"down", "3F7F,0,80"},
                          {"up", "3EFF,0,100"},
                          {"cancel", "3DFF,0,200"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SatelliteBoard b;
        BoardConsole console(nullptr, {&b});
        std::string answer;
        ASSERT_TRUE(console.command(std::string("button 1 1 ") + c.name, &answer));
        EXPECT_EQ(answer, std::string("ok: satellite 1 seat 1: ") + c.name + " pressed");
        // Ticks without a host frame keep it down.
        EXPECT_EQ(b.step(), "");
        EXPECT_EQ(b.step(), "");
        b.receive(kPoll);
        std::string r = b.step();
        EXPECT_EQ(switchRecord(r, 1), c.down);
        EXPECT_EQ(switchRecord(r, 0), "3FFF,0,0");
        b.receive(kPoll);
        r = b.step();
        const std::string up =
            std::string("3FFF,") + std::string(c.down).substr(std::string(c.down).rfind(',') + 1) + ",0";
        EXPECT_EQ(switchRecord(r, 1), up);
        b.receive(kPoll);
        EXPECT_EQ(switchRecord(b.step(), 1), "3FFF,0,0");
    }
}

TEST(BoardConsole, WindowKeysActOnTheSeatOfTheirDisplay) {
    struct Case {
        const char* line;
        bool ok;
        uint64_t medals0, medals1, coins1;  // seat 0 and 1 of satellite 2 afterwards
        uint32_t switches0;
    };
    const Case cases[] = {
        {"key 1 m", true, 1, 0, 0, 0x3FFF},  // the sub display: the left seat
        {"key 0 m", true, 1, 1, 0, 0x3FFF},  // the main window: the right seat
        {"key 0 shift+m", true, 1, 11, 0, 0x3FFF},
        {"key 0 c", true, 1, 11, 1, 0x3FFF},
        {"key 1 backspace", true, 1, 11, 1, 0x3FFF & ~0x200u},
        {"key 0 f", true, 1, 11, 1, 0x3FFF & ~0x200u},  // no command: ignored
        {"key 0 shift+c", true, 1, 11, 1, 0x3FFF & ~0x200u},
        {"key 2 m", false, 1, 11, 1, 0x3FFF & ~0x200u},
        {"key 0", false, 1, 11, 1, 0x3FFF & ~0x200u},
        {"medal 2 0 1", false, 1, 11, 1, 0x3FFF & ~0x200u},  // windows send keys only
        {"key 0 m extra", false, 1, 11, 1, 0x3FFF & ~0x200u},
    };
    Cabinet cab;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string answer;
        EXPECT_EQ(cab.console.key(2, c.line, &answer), c.ok) << answer;
        EXPECT_EQ(cab.sat2.medalsAccepted(0), c.medals0);
        EXPECT_EQ(cab.sat2.medalsAccepted(1), c.medals1);
        EXPECT_EQ(cab.sat2.coinsAccepted(1), c.coins1);
        EXPECT_EQ(cab.sat2.switches(0), c.switches0);
        EXPECT_EQ(cab.sat1.medalsAccepted(0) + cab.sat1.medalsAccepted(1), 0u);
    }
    // Every key of the map names a command the console takes.
    for (const BoardConsole::KeyBinding& k : BoardConsole::keyMap()) {
        SCOPED_TRACE(k.key);
        std::string answer;
        EXPECT_TRUE(cab.console.key(1, std::string("key 0 ") + k.key, &answer));
        EXPECT_EQ(answer.rfind("ok: satellite 1 seat 1: ", 0), 0u) << answer;
    }
}

// A lamp board told to fall silent still takes the host's lists but
// answers none; told to answer it acknowledges again; garbled, it answers
// noise. Bad lines change nothing.
TEST(BoardConsole, TheLampCommandSilencesGarblesAndRestoresALampBoard) {
    SatelliteBoard sat1, sat2;
    tools::LampBoard lamps1, lamps2;
    BoardConsole console(nullptr, {&sat1, &sat2}, {&lamps1, &lamps2});
    // One record (channel 0 red) and the end byte.
    const std::string list("\x01\xFE\x00\x00\xFF", 5);
    struct Case {
        const char* line;
        const char* answer;
        const char* board2;  // what lamp board 2 answers one list with
    };
    const Case cases[] = {
        {"lamps 2 silent", "ok: satellite 2 lamps: silent", ""},
        {"lamps 2 garbled", "ok: satellite 2 lamps: garbled", "\x15\x7E"},
        {"lamps 2 answer", "ok: satellite 2 lamps: answer", "\x06"},
        {"lamps 2 silent", "ok: satellite 2 lamps: silent", ""},
        {"lamps 3 answer", nullptr, ""},
        {"lamps 0 answer", nullptr, ""},
        {"lamps 2 quiet", nullptr, ""},
        {"lamps 2", nullptr, ""},
        {"lamps 2 answer now", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string answer;
        EXPECT_EQ(console.command(c.line, &answer), c.answer != nullptr);
        if (c.answer)
            EXPECT_EQ(answer, c.answer);
        else
            EXPECT_EQ(answer.rfind("error: usage: lamps SAT STATE", 0), 0u) << answer;
        lamps1.receive(list);
        lamps2.receive(list);
        EXPECT_EQ(lamps1.step(), "\x06") << "the other board is untouched";
        EXPECT_EQ(lamps2.step(), c.board2);
        EXPECT_EQ(lamps2.colour(0), 0xFE0000u) << "a silent board still shows the list";
    }
    std::string answer;
    BoardConsole none(nullptr, {&sat1});
    EXPECT_FALSE(none.command("lamps 1 silent", &answer));
    EXPECT_EQ(answer.rfind("error: no lamp boards", 0), 0u) << answer;
}

namespace {

// The record of a reply that starts with `key` ("H1:", "ST:"), without it.
std::string recordOf(const std::string& reply, const std::string& key) {
    const size_t at = ("\n" + reply).find("\n" + key);
    if (at == std::string::npos) return {};
    return reply.substr(at + key.size(), reply.find('\n', at) - at - key.size());
}

}  // namespace

// The hopper faults a seat's board can report, set from the console: the
// code in the hopper's record from the next reply on, a payout under way
// ended by it, no medal paid while it lasts, and the hopper paying again
// once cleared. The other seat's hopper is untouched.
TEST(BoardConsole, TheHopperCommandPutsTheSeatsHopperAtFaultUntilCleared) {
    struct Case {
        const char* line;
        const char* answer;  // null: refused with the command's usage
        int32_t code;  // seat 0's hopper code afterwards (each line on new boards)
    };
    const Case cases[] = {
        {"hopper 1 0 empty", "ok: satellite 1 seat 0: hopper empty (error 1, empty or jam)", 1},
        {"hopper 1 0 jam", "ok: satellite 1 seat 0: hopper jammed (error 1, empty or jam)", 1},
        {"hopper 1 0 runaway", "ok: satellite 1 seat 0: hopper running away (error 2)", 2},
        {"hopper 1 0 overpaid", "ok: satellite 1 seat 0: hopper overpaid (error 3)", 3},
        {"hopper 1 0 sensor", "ok: satellite 1 seat 0: hopper sensor at fault (error 4)", 4},
        {"hopper 1 0 clear", "ok: satellite 1 seat 0: hopper clear", 0},
        {"hopper 1 0 broken", nullptr, 0},
        {"hopper 1 0", nullptr, 0},
        {"hopper 1 0 jam now", nullptr, 0},
        {"hopper 3 0 jam", nullptr, 0},
        {"hopper 0 0 jam", nullptr, 0},
        {"hopper 1 2 jam", nullptr, 0},
        {"hopper 1 0 JAM", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        SatelliteBoard b;
        SatelliteBoard other;
        BoardConsole console(nullptr, {&b, &other});
        // Seat 0 pays 20 medals and has dropped some when the line comes;
        // seat 1 pays 20 as well.
        b.receive("/S\nH1:1,20\nH2:1,20\n/E\n\x03");
        b.step();
        const uint64_t before = b.dropped(0);
        ASSERT_GT(before, 0u);
        std::string answer;
        EXPECT_EQ(console.command(c.line, &answer), c.answer != nullptr);
        if (c.answer)
            EXPECT_EQ(answer, c.answer);
        else
            EXPECT_EQ(answer,
                      "error: usage: hopper SAT SEAT FAULT (SAT 1 to 2, SEAT 0 or 1, FAULT empty, jam, runaway, "
                      "overpaid, sensor, clear)");
        const bool faulty = c.code != 0;
        for (int i = 0; i < 20; ++i) {
            b.receive(kPoll);
            b.step();
        }
        b.receive(kPoll);
        const std::string reply = b.step();
        EXPECT_EQ(b.hopperError(0), c.code);
        // Ended at once by a fault, the amount and what was paid reported
        // with the code; paid in full without one.
        const uint64_t paid = faulty ? before : 20;
        EXPECT_EQ(b.dropped(0), paid);
        EXPECT_EQ(recordOf(reply, "H1:"), "2,20," + std::to_string(paid) + "," + std::to_string(c.code));
        EXPECT_EQ(recordOf(reply, "H2:"), "2,20,20,0");
        EXPECT_EQ(other.hopperError(0), 0);
        // The ended payout acknowledged and closed, a new one: nothing paid
        // while the fault lasts, all of it once cleared.
        b.receive("/S\nH1:2,0\n/E\n\x03");
        b.step();
        b.receive("/S\nH1:0,0\n/E\n\x03");
        b.step();
        b.receive("/S\nH1:1,5\n/E\n\x03");
        for (int i = 0; i < 10; ++i) b.step();
        EXPECT_EQ(b.dropped(0), paid + (faulty ? 0 : 5));
        if (!faulty) continue;
        b.receive("/S\nH1:2,0\n/E\n\x03");
        b.step();
        b.receive("/S\nH1:0,0\n/E\n\x03");
        b.step();
        ASSERT_TRUE(console.command("hopper 1 0 clear", &answer));
        b.receive("/S\nH1:1,5\n/E\n\x03");
        for (int i = 0; i < 10; ++i) b.step();
        b.receive(kPoll);
        EXPECT_EQ(recordOf(b.step(), "H1:"), "2,5,5,0");
        EXPECT_EQ(b.dropped(0), paid + 5);
    }
    std::string answer;
    BoardConsole none(nullptr, {});
    EXPECT_FALSE(none.command("hopper 1 0 jam", &answer));
    EXPECT_EQ(answer.rfind("error: no satellite boards", 0), 0u) << answer;
}

// A selector jammed from the console: its fault bit in the status record
// (bit 0 the coin selector, bit 1 the medal selector, per seat), what is
// inserted comes back, and cleared it takes in again; the other selector
// and the other seat are untouched.
TEST(BoardConsole, TheSelectorCommandJamsAndClearsASeatsSelector) {
    Cabinet cab;
    struct Case {
        const char* line;
        const char* answer;  // null: refused with the command's usage
        const char* status;  // the status record afterwards
    };
    const Case cases[] = {
        {"selector 1 1 medal jam", "ok: satellite 1 seat 1: medal selector jammed", "0,0,2"},
        {"selector 1 1 coin jam", "ok: satellite 1 seat 1: coin selector jammed", "0,0,3"},
        {"selector 1 1 medal clear", "ok: satellite 1 seat 1: medal selector clear", "0,0,1"},
        {"selector 1 0 medal jam", "ok: satellite 1 seat 0: medal selector jammed", "0,2,1"},
        {"selector 1 1 coin clear", "ok: satellite 1 seat 1: coin selector clear", "0,2,0"},
        {"selector 1 0 hopper jam", nullptr, "0,2,0"},
        {"selector 1 0 medal stuck", nullptr, "0,2,0"},
        {"selector 1 0 medal", nullptr, "0,2,0"},
        {"selector 1 0 medal clear now", nullptr, "0,2,0"},
        {"selector 3 0 medal clear", nullptr, "0,2,0"},
        {"selector 1 2 medal clear", nullptr, "0,2,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string answer;
        EXPECT_EQ(cab.console.command(c.line, &answer), c.answer != nullptr);
        if (c.answer)
            EXPECT_EQ(answer, c.answer);
        else
            EXPECT_EQ(answer,
                      "error: usage: selector SAT SEAT KIND STATE (SAT 1 to 2, SEAT 0 or 1, KIND medal or coin, STATE "
                      "jam or clear)");
        cab.sat1.receive(kPoll);
        EXPECT_EQ(recordOf(cab.sat1.step(), "ST:"), c.status);
        cab.sat2.receive(kPoll);
        EXPECT_EQ(recordOf(cab.sat2.step(), "ST:"), "0,0,0");
    }
    // Seat 0's medal selector is jammed: its medals come back, its coins
    // and the other seat's medals go in.
    std::string answer;
    ASSERT_TRUE(cab.console.command("medal 1 0 4", &answer));
    EXPECT_EQ(answer, "ok: satellite 1 seat 0: 4 medals in, 4 returned (the selector is jammed)");
    ASSERT_TRUE(cab.console.command("coin 1 0 2", &answer));
    EXPECT_EQ(answer, "ok: satellite 1 seat 0: 2 coins in");
    ASSERT_TRUE(cab.console.command("medal 1 1 3", &answer));
    EXPECT_EQ(answer, "ok: satellite 1 seat 1: 3 medals in");
    ASSERT_TRUE(cab.console.command("selector 1 0 medal clear", &answer));
    ASSERT_TRUE(cab.console.command("medal 1 0 4", &answer));
    EXPECT_EQ(answer, "ok: satellite 1 seat 0: 4 medals in");
    EXPECT_EQ(cab.sat1.medalsAccepted(0), 4u);
    EXPECT_EQ(cab.sat1.medalsRejected(0), 4u);
    BoardConsole none(nullptr, {});
    EXPECT_FALSE(none.command("selector 1 0 coin jam", &answer));
    EXPECT_EQ(answer.rfind("error: no satellite boards", 0), 0u) << answer;
}

namespace {

// Sends one datagram to the socket.
bool sendKey(const std::string& path, const std::string& line) {
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const ssize_t n =
        ::sendto(fd, line.data(), line.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
    return n == ssize_t(line.size());
}

std::string field(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    if (at == std::string::npos) return {};
    const size_t begin = at + key.size();
    return text.substr(begin, text.find('\n', begin) - begin);
}

}  // namespace

TEST(BoardConsoleProgram, AnswersItsInputAndTheKeysOfTheWindows) {
    boardsimtest::SimProgram p;
    ASSERT_TRUE(p.start({"--satellites", "1"}, true));
    const std::string head = p.readLines(6);
    const std::string keys = field(head, "SAT1 KEYS ");
    ASSERT_FALSE(keys.empty()) << head;
    // The sockets' folder is this user's alone.
    struct stat folder;
    ASSERT_EQ(::stat(keys.substr(0, keys.rfind('/')).c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.st_uid, getuid());

    // Each line one answer, in order; an overlong line is refused whole.
    ASSERT_TRUE(p.write("button 1 0 test\nbutton 1 0 start\n" + std::string(300, 'x') + "\nmedal 1 1 "));
    ASSERT_TRUE(p.write("5\n"));
    EXPECT_EQ(p.readLines(4),
              "ok: satellite 1 seat 0: test pressed\n"
              "error: unknown button \"start\" (payout, test, down, up, cancel)\n"
              "error: command line longer than 256 characters; ignored\n"
              "ok: satellite 1 seat 1: 5 medals in, 5 returned (the selector is closed)\n");
    ASSERT_TRUE(sendKey(keys, "key 1 p"));
    EXPECT_EQ(p.readLines(1), "ok: satellite 1 seat 0: payout pressed\n");
    ASSERT_EQ(kill(p.pid, SIGTERM), 0);
    EXPECT_EQ(p.wait(), 0);
    // The socket and its folder go with the program.
    EXPECT_NE(::access(keys.c_str(), F_OK), 0);
    EXPECT_NE(::access(keys.substr(0, keys.rfind('/')).c_str(), F_OK), 0);
}
