#pragma once
// The line protocol between a program under automation (the kit, Kit.h) and
// the harness that drives it (Harness.h), over a Unix-domain stream socket.
//
// Every message is one line of at most kMaxLine bytes, fields separated by
// tabs, ended by '\n'. Names and texts hold no tab or line break (the writer
// turns them into blanks) and at most kMaxName bytes.
//
// Harness to program:
//   EXIT | RUN | GET_ALL_OPTIONS | GET_CURRENT_OPTIONS | SET_OPTIONS |
//   GET_BENCHMARKS | RUN_BENCHMARK <name>                       commands
//   OPTION <name> <type> <value> ... END                        after SET_OPTIONS
//   TOUCH <screen> DOWN|MOVE|UP <x> <y> [<contact>]              a touch (Remote.h)
// Program to harness:
//   READY                                     the program waits for a command
//   OPTION <name> 4 <value name>              one allowed value of a list option
//   OPTION <name> 2|3 <min> <max> <steps>     an integer or real option
//   OPTION <name> 5                           an on/off option
//   VALUE <name> <type> <value>               a current value
//   BENCHMARK <name>
//   BENCHMARK_START | FRAME <time> | RESULT <name> <type> <value> | BENCHMARK_END
//   SIGNAL <number> <text>
//   REFUSED <reason>                          the last line from the harness was not understood
//
// A touch's screen is a station's ("ST1" to "ST6") or one of the program's
// windows ("MAIN", "SUB" the second one); x and y are pixels of that screen
// from its top-left corner (two decimals at most count), the contact 0 to
// kMaxTouchContact (0 when left out).
//
// Value types: 1 text, 2 integer, 3 real, 4 list value (by name), 5 on/off
// (0 or 1). Lines are outside input on both ends: everything is checked and
// bounded, and a bad line is refused, never trusted.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::automation {

constexpr size_t kMaxLine = 1024;
constexpr size_t kMaxName = 255;

enum CommandType : uint32_t {
    CMD_EXIT = 0,
    CMD_RUN = 1,
    CMD_GET_ALL_OPTIONS = 2,
    CMD_GET_CURRENT_OPTIONS = 3,
    CMD_SET_OPTIONS = 4,
    CMD_GET_BENCHMARKS = 5,
    CMD_RUN_BENCHMARK = 6,
};

enum ValueType : uint32_t {
    TYPE_INVALID = 0,
    TYPE_STRING = 1,
    TYPE_INT = 2,
    TYPE_FLOAT = 3,
    TYPE_ENUM = 4,
    TYPE_BOOL = 5,
};

constexpr double kMaxTouchCoordinate = 8192.0;  // the largest window the shell makes
constexpr uint32_t kMaxTouchContact = 65535;

enum TouchAction : uint32_t {
    TOUCH_DOWN = 1,
    TOUCH_MOVE = 2,
    TOUCH_UP = 3,
};

struct TouchCommand {
    std::string mScreen;  // "ST1" ... "ST6", "MAIN", "SUB"
    uint32_t mAction = TOUCH_DOWN;
    int32_t mX100 = 0;  // hundredths of a pixel
    int32_t mY100 = 0;
    uint32_t mContact = 0;
};

struct Command {
    uint32_t mType = CMD_EXIT;
    std::string mBenchmarkName;  // RUN_BENCHMARK
};

// One option or option value: what the program lists and what the harness sets.
struct Option {
    std::string mName;
    uint32_t mType = TYPE_INVALID;
    std::string mText;  // list value name, text value
    int64_t mInt = 0;  // integer, on/off
    double mFloat = 0.0;  // real
    double mMin = 0.0;  // integer and real ranges
    double mMax = 0.0;
    int32_t mSteps = 0;
};

// Collects bytes into lines. A line longer than kMaxLine is dropped whole
// and reported once as overlong.
class LineReader {
public:
    enum Result { NONE, LINE, OVERLONG };

    void push(const char* data, size_t size) { mPending.append(data, size); }
    // The next complete line (without '\n', a trailing '\r' dropped).
    Result next(std::string* line);
    bool hasPartial() const { return !mPending.empty() || mSkipping; }

private:
    std::string mPending;
    bool mSkipping = false;  // inside an overlong line, until its end
};

// Splits a line at tabs; false when it holds a control character other
// than the tab separators or a field longer than kMaxName.
bool splitFields(const std::string& line, std::vector<std::string>* fields);

// Harness lines read by the program. False (with a reason) for anything
// that is not one of the forms above.
bool parseCommand(const std::string& line, Command* out, std::string* reason);
// A TOUCH line. False (with a reason) for anything else, an unknown screen
// or action, a point off the largest screen or a contact out of range.
bool parseTouch(const std::string& line, TouchCommand* out, std::string* reason);
// The station number of a station screen's name (1 to 6), 0 for a window's.
uint32_t touchStation(const std::string& screen);
// An OPTION line of a SET_OPTIONS list; *end is set by END.
bool parseOptionLine(const std::string& line, Option* out, bool* end, std::string* reason);
// A value as text by its type (list values and texts by name).
bool parseValue(uint32_t type, const std::string& text, Option* out);

// The program's lines; each ends with '\n'.
std::string formatField(const std::string& text);
std::string formatCommand(const Command& command);
std::string formatTouch(const TouchCommand& touch);
std::string formatOptionLine(const char* head, const Option& option);  // "OPTION" in SET_OPTIONS lists
std::string formatOption(const Option& option);  // the listing form
std::string formatValue(const Option& option);  // VALUE ...
std::string formatValueText(const Option& option);

}  // namespace platform::automation
