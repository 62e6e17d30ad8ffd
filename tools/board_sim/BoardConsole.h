#pragma once
// The command lines of the board simulator: what a person or a script types
// on its standard input, and the keys a satellite's windows pass on to it.
// One line at a time, words separated by blanks:
//
//   medal SAT SEAT N      N medals (1 to 1000) into the medal slot of the
//                         seat (0 or 1) of satellite SAT (1 to the number
//                         of satellites simulated)
//   coin SAT SEAT N       the same with coins
//   button SAT SEAT NAME  one press of the seat's button NAME (payout,
//                         test, up, down or cancel): down now, up again
//                         once the board has reported it down
//   count SAT SEAT        the seat's counts as the board keeps them: the
//                         medals and coins its selectors took in, and the
//                         medals its hopper put out
//   hopper SAT SEAT FAULT the seat's hopper at fault from now on: empty or
//                         jam (both its error 1, empty or jam), runaway
//                         (2), overpaid (3) or sensor (4); its record
//                         reports the code, a payout under way ends, and
//                         it pays no medal until "clear" (the attendant
//                         has refilled or mended it) clears the code
//   selector SAT SEAT KIND STATE
//                         the seat's medal or coin selector (KIND medal
//                         or coin) jammed (STATE jam: its fault bit in the
//                         status record, and what is inserted comes back)
//                         or clear again
//   error BOARD CODE      the center's board 1 or 2 reports error CODE
//   balls P...            the next balls the center launches fall into
//                         the pockets P (0-17 main, 18-20 lucky), in order
//   lamps SAT STATE       the lamp board of satellite SAT: silent (takes
//                         the host's lists and never acknowledges them),
//                         garbled (answers line noise in place of each
//                         acknowledge) or answer (acknowledges again)
//
// Every line but a blank one gets one answer: "ok: " and what was done, or
// "error: " and what was wrong (nothing is changed then).
//
// A satellite's windows send their keys as "key DISPLAY NAME": DISPLAY 0 is
// the main window (the right seat's screen), 1 the sub display (the left
// seat's); NAME is the key's name in lower case, "shift+" in front while a
// shift key is held. keyMap() lists the keys that do something; the others
// are ignored.
//
// One thread (the simulator's loop).

#include <stdint.h>

#include <string>
#include <vector>

namespace tools {

class BoardSim;
class LampBoard;
class SatelliteBoard;

class BoardConsole {
public:
    static constexpr uint32_t kMaxCount = 1000;

    // The boards stay owned by the caller; center may be null. lamps holds
    // the satellites' lamp boards in the order of satellites (none: the
    // lamp command is refused).
    BoardConsole(BoardSim* center, std::vector<SatelliteBoard*> satellites, std::vector<LampBoard*> lamps = {});

    // One command line; false when it is refused. A blank line is no
    // command: true with an empty answer.
    bool command(const std::string& line, std::string* answer);
    // One key line from the windows of satellite `satellite` (1 to the
    // number simulated): the command of its key, run as by command(). A key
    // without a command is no command (true, empty answer).
    bool key(uint32_t satellite, const std::string& line, std::string* answer);

    // The raw switch bit of a button name; false for a name the board does
    // not know.
    static bool buttonMask(const std::string& name, uint32_t* mask);

    struct KeyBinding {
        const char* key;
        const char* command;  // with SAT and SEAT left out
        const char* what;
    };
    static const std::vector<KeyBinding>& keyMap();

private:
    bool insert(const std::vector<std::string>& words, bool coins, std::string* answer);
    bool press(const std::vector<std::string>& words, std::string* answer);
    bool lamps(const std::vector<std::string>& words, std::string* answer);
    bool counts(const std::vector<std::string>& words, std::string* answer);
    bool hopper(const std::vector<std::string>& words, std::string* answer);
    bool selector(const std::vector<std::string>& words, std::string* answer);

    BoardSim* mpCenter;
    std::vector<SatelliteBoard*> mSatellites;
    std::vector<LampBoard*> mLamps;
};

}  // namespace tools
