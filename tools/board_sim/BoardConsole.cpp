#include "tools/board_sim/BoardConsole.h"

#include <string.h>

#include "game/satellite/mechanics/cQelSatelliteMechaProtocol.h"
#include "tools/board_sim/BoardSim.h"
#include "tools/board_sim/LampBoard.h"
#include "tools/board_sim/SatelliteBoard.h"

namespace tools {

namespace {

constexpr const char* kCommands =
    "medal SAT SEAT N, coin SAT SEAT N, button SAT SEAT NAME, count SAT SEAT, hopper SAT SEAT FAULT, "
    "selector SAT SEAT KIND STATE, error BOARD CODE, balls P..., lamps SAT STATE";

std::vector<std::string> consoleWords(const std::string& line) {
    std::vector<std::string> words;
    for (size_t i = 0; i < line.size();) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Decimal digits only, at most max.
bool consoleNumber(const std::string& text, uint32_t max, uint32_t* out) {
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > max) return false;
    *out = uint32_t(v);
    return true;
}

struct Button {
    const char* name;
    uint32_t mask;  // the raw switch bit, which reads 0 while pressed
};
constexpr Button kButtons[] = {
    {"payout", 1u << 1}, {"test", 1u << 6}, {"down", 1u << 7}, {"up", 1u << 8}, {"cancel", 1u << 9},
};

// The hopper's faults by name, with the error code its record reports.
struct HopperFaultName {
    const char* name;
    int32_t code;
    const char* what;
};
constexpr HopperFaultName kHopperFaults[] = {
    {"empty", qelMecha::kHopperJam, "empty (error 1, empty or jam)"},
    {"jam", qelMecha::kHopperJam, "jammed (error 1, empty or jam)"},
    {"runaway", qelMecha::kHopperRunaway, "running away (error 2)"},
    {"overpaid", qelMecha::kHopperOverpaid, "overpaid (error 3)"},
    {"sensor", qelMecha::kHopperSensor, "sensor at fault (error 4)"},
    {"clear", qelMecha::kHopperOk, "clear"},
};

}  // namespace

BoardConsole::BoardConsole(BoardSim* center, std::vector<SatelliteBoard*> satellites, std::vector<LampBoard*> lamps)
    : mpCenter(center), mSatellites(std::move(satellites)), mLamps(std::move(lamps)) {}

bool BoardConsole::buttonMask(const std::string& name, uint32_t* mask) {
    for (const Button& b : kButtons)
        if (name == b.name) {
            *mask = b.mask;
            return true;
        }
    return false;
}

const std::vector<BoardConsole::KeyBinding>& BoardConsole::keyMap() {
    static const std::vector<KeyBinding> map = {
        {"m", "medal 1", "one medal"},
        {"shift+m", "medal 10", "ten medals"},
        {"c", "coin 1", "one coin"},
        {"p", "button payout", "the payout button"},
        {"up", "button up", "the up button"},
        {"down", "button down", "the down button"},
        {"backspace", "button cancel", "the cancel button"},
        {"t", "button test", "the test button"},
    };
    return map;
}

bool BoardConsole::command(const std::string& line, std::string* answer) {
    answer->clear();
    const std::vector<std::string> words = consoleWords(line);
    if (words.empty()) return true;
    const std::string& verb = words[0];
    if (verb == "medal" || verb == "coin") return insert(words, verb == "coin", answer);
    if (verb == "button") return press(words, answer);
    if (verb == "lamps") return lamps(words, answer);
    if (verb == "count") return counts(words, answer);
    if (verb == "hopper") return hopper(words, answer);
    if (verb == "selector") return selector(words, answer);
    if (verb == "error" || verb == "balls") {
        std::string reply;
        const bool ok = mpCenter && mpCenter->command(line, &reply);
        if (!mpCenter) reply = "the center's boards are not simulated";
        *answer = (ok ? "ok: " : "error: ") + reply;
        return ok;
    }
    *answer = "error: unknown command \"" + verb.substr(0, 32) + "\" (" + kCommands + ")";
    return false;
}

bool BoardConsole::insert(const std::vector<std::string>& words, bool coins, std::string* answer) {
    const char* verb = coins ? "coin" : "medal";
    const uint32_t count = uint32_t(mSatellites.size());
    uint32_t sat = 0, seat = 0, n = 0;
    if (count == 0) {
        *answer = "error: no satellite boards are simulated (board_sim --satellites N)";
        return false;
    }
    if (words.size() != 4 || !consoleNumber(words[1], count, &sat) || sat < 1 || !consoleNumber(words[2], 1, &seat) ||
        !consoleNumber(words[3], kMaxCount, &n) || n < 1) {
        *answer = std::string("error: usage: ") + verb + " SAT SEAT N (SAT 1 to " + std::to_string(count) +
            ", SEAT 0 or 1, N 1 to " + std::to_string(kMaxCount) + ")";
        return false;
    }
    SatelliteBoard& board = *mSatellites[sat - 1];
    const uint64_t before = coins ? board.coinsAccepted(seat) : board.medalsAccepted(seat);
    if (coins)
        board.insertCoins(seat, n);
    else
        board.insertMedals(seat, n);
    const uint64_t taken = (coins ? board.coinsAccepted(seat) : board.medalsAccepted(seat)) - before;
    *answer = "ok: satellite " + std::to_string(sat) + " seat " + std::to_string(seat) + ": " + std::to_string(n) +
        " " + verb + (n == 1 ? "" : "s") + " in";
    const bool jammed = coins ? board.coinSelectorFault(seat) : board.medalSelectorFault(seat);
    if (taken < n)
        *answer +=
            ", " + std::to_string(n - taken) + " returned (the selector is " + (jammed ? "jammed" : "closed") + ")";
    return true;
}

bool BoardConsole::press(const std::vector<std::string>& words, std::string* answer) {
    const uint32_t count = uint32_t(mSatellites.size());
    uint32_t sat = 0, seat = 0, mask = 0;
    if (count == 0) {
        *answer = "error: no satellite boards are simulated (board_sim --satellites N)";
        return false;
    }
    if (words.size() != 4 || !consoleNumber(words[1], count, &sat) || sat < 1 || !consoleNumber(words[2], 1, &seat)) {
        *answer = "error: usage: button SAT SEAT NAME (SAT 1 to " + std::to_string(count) + ", SEAT 0 or 1)";
        return false;
    }
    if (!buttonMask(words[3], &mask)) {
        std::string names;
        for (const Button& b : kButtons) names += std::string(names.empty() ? "" : ", ") + b.name;
        *answer = "error: unknown button \"" + words[3].substr(0, 32) + "\" (" + names + ")";
        return false;
    }
    mSatellites[sat - 1]->pressButtons(seat, mask);
    *answer = "ok: satellite " + std::to_string(sat) + " seat " + std::to_string(seat) + ": " + words[3] + " pressed";
    return true;
}

bool BoardConsole::counts(const std::vector<std::string>& words, std::string* answer) {
    const uint32_t count = uint32_t(mSatellites.size());
    uint32_t sat = 0, seat = 0;
    if (count == 0) {
        *answer = "error: no satellite boards are simulated (board_sim --satellites N)";
        return false;
    }
    if (words.size() != 3 || !consoleNumber(words[1], count, &sat) || sat < 1 || !consoleNumber(words[2], 1, &seat)) {
        *answer = "error: usage: count SAT SEAT (SAT 1 to " + std::to_string(count) + ", SEAT 0 or 1)";
        return false;
    }
    const SatelliteBoard& board = *mSatellites[sat - 1];
    *answer = "ok: satellite " + std::to_string(sat) + " seat " + std::to_string(seat) + ": medals in " +
        std::to_string(board.medalsAccepted(seat)) + ", paid out " + std::to_string(board.dropped(seat)) + ", coins " +
        std::to_string(board.coinsAccepted(seat));
    return true;
}

bool BoardConsole::hopper(const std::vector<std::string>& words, std::string* answer) {
    const uint32_t count = uint32_t(mSatellites.size());
    uint32_t sat = 0, seat = 0;
    if (count == 0) {
        *answer = "error: no satellite boards are simulated (board_sim --satellites N)";
        return false;
    }
    const HopperFaultName* fault = nullptr;
    for (const HopperFaultName& f : kHopperFaults)
        if (words.size() == 4 && words[3] == f.name) fault = &f;
    if (!fault || !consoleNumber(words[1], count, &sat) || sat < 1 || !consoleNumber(words[2], 1, &seat)) {
        std::string names;
        for (const HopperFaultName& f : kHopperFaults) names += std::string(names.empty() ? "" : ", ") + f.name;
        *answer = "error: usage: hopper SAT SEAT FAULT (SAT 1 to " + std::to_string(count) + ", SEAT 0 or 1, FAULT " +
            names + ")";
        return false;
    }
    mSatellites[sat - 1]->setHopperError(seat, fault->code);
    *answer = "ok: satellite " + std::to_string(sat) + " seat " + std::to_string(seat) + ": hopper " + fault->what;
    return true;
}

bool BoardConsole::selector(const std::vector<std::string>& words, std::string* answer) {
    const uint32_t count = uint32_t(mSatellites.size());
    uint32_t sat = 0, seat = 0;
    if (count == 0) {
        *answer = "error: no satellite boards are simulated (board_sim --satellites N)";
        return false;
    }
    const bool known =
        words.size() == 5 && (words[3] == "medal" || words[3] == "coin") && (words[4] == "jam" || words[4] == "clear");
    if (!known || !consoleNumber(words[1], count, &sat) || sat < 1 || !consoleNumber(words[2], 1, &seat)) {
        *answer = "error: usage: selector SAT SEAT KIND STATE (SAT 1 to " + std::to_string(count) +
            ", SEAT 0 or 1, KIND medal or coin, STATE jam or clear)";
        return false;
    }
    SatelliteBoard& board = *mSatellites[sat - 1];
    const bool jam = words[4] == "jam";
    if (words[3] == "coin")
        board.setSelectorFault(seat, jam, board.medalSelectorFault(seat));
    else
        board.setSelectorFault(seat, board.coinSelectorFault(seat), jam);
    *answer = "ok: satellite " + std::to_string(sat) + " seat " + std::to_string(seat) + ": " + words[3] +
        " selector " + (jam ? "jammed" : "clear");
    return true;
}

bool BoardConsole::lamps(const std::vector<std::string>& words, std::string* answer) {
    const uint32_t count = uint32_t(mLamps.size());
    uint32_t sat = 0;
    if (count == 0) {
        *answer = "error: no lamp boards are simulated (board_sim --satellites N)";
        return false;
    }
    const bool known = words.size() == 3 && (words[2] == "silent" || words[2] == "garbled" || words[2] == "answer");
    if (!known || !consoleNumber(words[1], count, &sat) || sat < 1) {
        *answer =
            "error: usage: lamps SAT STATE (SAT 1 to " + std::to_string(count) + ", STATE silent, garbled or answer)";
        return false;
    }
    LampBoard& board = *mLamps[sat - 1];
    board.setSilent(words[2] == "silent");
    board.setGarbled(words[2] == "garbled");
    *answer = "ok: satellite " + std::to_string(sat) + " lamps: " + words[2];
    return true;
}

bool BoardConsole::key(uint32_t satellite, const std::string& line, std::string* answer) {
    answer->clear();
    const std::vector<std::string> words = consoleWords(line);
    uint32_t display = 0;
    if (words.size() != 3 || words[0] != "key" || !consoleNumber(words[1], 1, &display)) {
        *answer = "error: a window's key line is \"key DISPLAY NAME\" (DISPLAY 0 or 1)";
        return false;
    }
    for (const KeyBinding& k : keyMap()) {
        if (words[2] != k.key) continue;
        // The main window shows the right seat, the sub display the left.
        const uint32_t seat = display == 0 ? 1 : 0;
        const std::vector<std::string> command = consoleWords(k.command);
        std::string text = command[0] + " " + std::to_string(satellite) + " " + std::to_string(seat);
        for (size_t i = 1; i < command.size(); ++i) text += " " + command[i];
        return this->command(text, answer);
    }
    return true;
}

}  // namespace tools
