/*
 * Turns bytes into lines, lines into checked records, and records back into lines. LineReader cuts
 * the stream at line breaks, splitFields cuts a line at tabs, and the parse functions test the
 * fields, giving a reason when they refuse a line. The format functions go the other way and pass
 * names and texts through formatField, so that a tab inside a name cannot shift the fields.
 * LineReader alone keeps state between calls: the bytes not yet returned.
 */
#include "platform/automation/Protocol.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::automation {

namespace {

struct CommandName {
    const char* mpText;
    uint32_t mType;
};
// Serves both directions: parseCommand looks up the text, formatCommand the type. A new command
// needs its row here, and parseCommand allows it one field only.
constexpr CommandName kCommands[] = {
    {"EXIT", CMD_EXIT},
    {"RUN", CMD_RUN},
    {"GET_ALL_OPTIONS", CMD_GET_ALL_OPTIONS},
    {"GET_CURRENT_OPTIONS", CMD_GET_CURRENT_OPTIONS},
    {"SET_OPTIONS", CMD_SET_OPTIONS},
    {"GET_BENCHMARKS", CMD_GET_BENCHMARKS},
    {"RUN_BENCHMARK", CMD_RUN_BENCHMARK},
};

// Takes the whole text or nothing. The empty text needs its own test, because strtoll would stop
// at its end and yield 0 as if a number had been read.
bool readInt(const std::string& text, int64_t* out) {
    if (text.empty()) return false;
    // strtoll reports overflow through errno and never clears it, so an old error would otherwise
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size()) return false;
    *out = v;
    return true;
}

bool readFloat(const std::string& text, double* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod also reads "nan" and "inf" and turns 1e999 into infinity; isfinite stops all three.
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// The order follows TouchAction, whose values start at 1: parseTouch adds 1 to the index and
// formatTouch takes it off.
constexpr const char* kTouchActions[] = {"DOWN", "MOVE", "UP"};

// A coordinate of a touch in hundredths of a pixel, on the screen.
bool readCoordinate(const std::string& text, int32_t* out) {
    double v = 0.0;
    if (!readFloat(text, &v) || v < 0.0 || v >= kMaxTouchCoordinate) return false;
    *out = static_cast<int32_t>(std::lround(v * 100.0));
    // Rounding can reach the limit: 8191.996 is below 8192 but becomes 819200, which is refused
    // here.
    return *out < static_cast<int32_t>(kMaxTouchCoordinate * 100.0);
}

std::string formatHundredths(int32_t v) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", v / 100, v % 100);
    return text;
}

std::string formatDouble(double v) {
    char text[64];
    // 17 significant digits bring any finite double back unchanged through strtod; 59.5 still
    // prints as "59.5".
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

}  // namespace

LineReader::Result LineReader::next(std::string* line) {
    for (;;) {
        const size_t end = mPending.find('\n');
        if (mSkipping) {
            if (end == std::string::npos) {
                mPending.clear();
                return NONE;
            }
            mPending.erase(0, end + 1);
            mSkipping = false;
            continue;
        }
        if (end == std::string::npos) {
            // Exactly kMaxLine bytes may still be a whole line whose break comes with the next
            // push.
            if (mPending.size() <= kMaxLine) return NONE;
            mPending.clear();
            mSkipping = true;
            return OVERLONG;
        }
        // The break is already here, so the line is dropped in one go and mSkipping stays off. A
        // carriage return counts towards the limit, being taken off only further down.
        if (end > kMaxLine) {
            mPending.erase(0, end + 1);
            return OVERLONG;
        }
        line->assign(mPending, 0, end);
        mPending.erase(0, end + 1);
        if (!line->empty() && line->back() == '\r') line->pop_back();
        return LINE;
    }
}

// Every tab ends a field, so n tabs give n + 1 fields, empty ones included. Success leaves at
// least one, which is why callers read f[0] without a test. After false the list may be half
// filled.
bool splitFields(const std::string& line, std::vector<std::string>* fields) {
    fields->clear();
    std::string field;
    for (const char ch : line) {
        if (ch == '\t') {
            fields->push_back(field);
            field.clear();
            continue;
        }
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) return false;
        field.push_back(ch);
        if (field.size() > kMaxName) return false;
    }
    fields->push_back(field);
    return true;
}

bool parseCommand(const std::string& line, Command* out, std::string* reason) {
    std::vector<std::string> f;
    if (!splitFields(line, &f)) {
        *reason = "bad characters or an overlong field";
        return false;
    }
    for (const CommandName& c : kCommands) {
        if (f[0] != c.mpText) continue;
        // RUN_BENCHMARK with a tab and nothing after it still has two fields and passes with an
        // empty name.
        const size_t want = c.mType == CMD_RUN_BENCHMARK ? 2 : 1;
        if (f.size() != want) {
            *reason = std::string("wrong number of fields for ") + c.mpText;
            return false;
        }
        out->mType = c.mType;
        out->mBenchmarkName = want == 2 ? f[1] : std::string();
        return true;
    }
    *reason = "unknown command";
    return false;
}

uint32_t touchStation(const std::string& screen) {
    if (screen.size() == 3 && screen[0] == 'S' && screen[1] == 'T' && screen[2] >= '1' && screen[2] <= '6')
        return static_cast<uint32_t>(screen[2] - '0');
    return 0;
}

bool parseTouch(const std::string& line, TouchCommand* out, std::string* reason) {
    std::vector<std::string> f;
    if (!splitFields(line, &f)) {
        *reason = "bad characters or an overlong field";
        return false;
    }
    if (f[0] != "TOUCH" || f.size() < 5 || f.size() > 6) {
        *reason = "expected TOUCH <screen> DOWN|MOVE|UP <x> <y> [<contact>]";
        return false;
    }
    // Filled aside and copied at the end, so a refused line leaves *out as it was.
    TouchCommand t;
    t.mScreen = f[1];
    if (touchStation(t.mScreen) == 0 && t.mScreen != "MAIN" && t.mScreen != "SUB") {
        *reason = "unknown screen (ST1 to ST6, MAIN or SUB)";
        return false;
    }
    uint32_t action = 0;
    for (uint32_t a = 0; a < 3; ++a)
        if (f[2] == kTouchActions[a]) action = a + 1;
    if (action == 0) {
        *reason = "unknown touch action (DOWN, MOVE or UP)";
        return false;
    }
    t.mAction = action;
    if (!readCoordinate(f[3], &t.mX100) || !readCoordinate(f[4], &t.mY100)) {
        *reason = "the point is no number from 0 to below 8192";
        return false;
    }
    int64_t contact = 0;
    if (f.size() == 6 && (!readInt(f[5], &contact) || contact < 0 || contact > kMaxTouchContact)) {
        *reason = "the contact is no number from 0 to 65535";
        return false;
    }
    t.mContact = static_cast<uint32_t>(contact);
    *out = t;
    return true;
}

bool parseValue(uint32_t type, const std::string& text, Option* out) {
    switch (type) {
        case TYPE_STRING:
        case TYPE_ENUM: out->mText = text; return true;
        case TYPE_INT: return readInt(text, &out->mInt);
        case TYPE_FLOAT: return readFloat(text, &out->mFloat);
        case TYPE_BOOL: return readInt(text, &out->mInt);
        default: return false;
    }
}

// Look at *end before using *out: END returns true and leaves *out untouched. A refused value, by
// contrast, leaves the name and type already written.
bool parseOptionLine(const std::string& line, Option* out, bool* end, std::string* reason) {
    *end = false;
    std::vector<std::string> f;
    if (!splitFields(line, &f)) {
        *reason = "bad characters or an overlong field";
        return false;
    }
    if (f.size() == 1 && f[0] == "END") {
        *end = true;
        return true;
    }
    int64_t type = 0;
    // The range test comes before the cast to 32 bits, which would turn 4294967298 into 2, an
    // integer option.
    if (f.size() != 4 || f[0] != "OPTION" || !readInt(f[2], &type) || type < 0 || type > 0xFFFFFFFF) {
        *reason = "expected OPTION <name> <type> <value> or END";
        return false;
    }
    *out = Option();
    out->mName = f[1];
    out->mType = static_cast<uint32_t>(type);
    // A value of a type the program does not know is passed on as it is;
    // the program ignores the record.
    if (out->mType >= TYPE_STRING && out->mType <= TYPE_BOOL && !parseValue(out->mType, f[3], out)) {
        *reason = "the value does not fit its type";
        return false;
    }
    return true;
}

// Cuts first, then blanks one byte for one, so the result never exceeds kMaxName and splitFields
// accepts it.
std::string formatField(const std::string& text) {
    std::string out = text.substr(0, kMaxName);
    for (char& ch : out)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = ' ';
    return out;
}

std::string formatCommand(const Command& command) {
    for (const CommandName& c : kCommands) {
        if (c.mType != command.mType) continue;
        std::string line = c.mpText;
        if (c.mType == CMD_RUN_BENCHMARK) line += "\t" + formatField(command.mBenchmarkName);
        return line + "\n";
    }
    return "EXIT\n";
}

std::string formatTouch(const TouchCommand& touch) {
    // An action outside 1 to 3 is written as UP, which keeps the index below within kTouchActions.
    const uint32_t action = touch.mAction >= TOUCH_DOWN && touch.mAction <= TOUCH_UP ? touch.mAction : TOUCH_UP;
    return "TOUCH\t" + formatField(touch.mScreen) + "\t" + kTouchActions[action - 1] + "\t" +
        formatHundredths(touch.mX100) + "\t" + formatHundredths(touch.mY100) + "\t" + std::to_string(touch.mContact) +
        "\n";
}

std::string formatValueText(const Option& option) {
    switch (option.mType) {
        case TYPE_STRING:
        case TYPE_ENUM: return formatField(option.mText);
        case TYPE_INT: return std::to_string(option.mInt);
        case TYPE_FLOAT: return formatDouble(option.mFloat);
        case TYPE_BOOL: return option.mInt != 0 ? "1" : "0";
        default: return "";
    }
}

std::string formatOptionLine(const char* head, const Option& option) {
    return std::string(head) + "\t" + formatField(option.mName) + "\t" + std::to_string(option.mType) + "\t" +
        formatValueText(option) + "\n";
}

std::string formatOption(const Option& option) {
    std::string line = "OPTION\t" + formatField(option.mName) + "\t" + std::to_string(option.mType);
    switch (option.mType) {
        case TYPE_ENUM: line += "\t" + formatField(option.mText); break;
        case TYPE_INT:
        case TYPE_FLOAT:
            // The bounds are doubles for integer options too; a bound of 10 is still written as
            // "10".
            line += "\t" + formatDouble(option.mMin) + "\t" + formatDouble(option.mMax) + "\t" +
                std::to_string(option.mSteps);
            break;
        default: break;
    }
    return line + "\n";
}

std::string formatValue(const Option& option) { return formatOptionLine("VALUE", option); }

}  // namespace platform::automation
