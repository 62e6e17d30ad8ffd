/*
 * Turns the shown= entries of screen list lines and the shown records of layout sources into
 * rectangles on the display, then reports those that cover one another. Both readers parse their
 * entries with parseEntries, put each box through placed and append to the caller's vector, which
 * checkShownTogether compares as a whole afterwards. The entry counter ties the steps together: it
 * belongs to the caller and must run on through the reading calls, since the check takes boxes
 * with equal numbers for one screen and skips them.
 */
#include "tools/guibuild/ShownTogether.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace guibuild {

namespace {

// The pieces of a text between the separators.
std::vector<std::string> pieces(const std::string& s, char c) {
    // Starting with one piece keeps the result from ever being empty: "" gives one empty piece and
    // "a;" gives "a" and "", so a trailing separator reaches the callers as an empty piece, which
    // they refuse.
    std::vector<std::string> out(1);
    for (char ch : s) {
        if (ch == c)
            out.emplace_back();
        else
            out.back() += ch;
    }
    return out;
}

// A whole number of the text, all of it; false for anything else.
bool wholeNumber(const std::string& text, long* out) {
    // strtol converts nothing from an empty text and leaves end at the terminator, so without this
    // test it would pass as 0.
    if (text.empty()) return false;
    char* end = nullptr;
    *out = std::strtol(text.c_str(), &end, 10);
    // A sign is accepted, so "-130" passes; "12px" stops at the 'p' and is refused.
    return *end == '\0';
}

// One entry of a group: where its screen's unit stands.
struct Entry {
    std::string group, place;
    double x = 0, y = 0, scale = 1;
};

// The entries of a shown= value; false with the reason.
bool parseEntries(const std::string& value, double defaultX, double defaultY, std::vector<Entry>* out,
                  std::string* error) {
    for (const std::string& text : pieces(value, ';')) {
        Entry e;
        e.x = defaultX;
        e.y = defaultY;
        std::string name = text;
        const size_t at = text.find('@');
        // A place after '@' replaces the caller's default and is not added to it: with a default
        // of 640,360, "@100,50" means 100,50.
        if (at != std::string::npos) {
            name = text.substr(0, at);
            const std::vector<std::string> numbers = pieces(text.substr(at + 1), ',');
            long x = 0, y = 0;
            if ((numbers.size() != 2 && numbers.size() != 3) || !wholeNumber(numbers[0], &x) ||
                !wholeNumber(numbers[1], &y)) {
                *error = "a place in shown= is @X,Y or @X,Y,SCALE: " + text;
                return false;
            }
            e.x = static_cast<double>(x);
            e.y = static_cast<double>(y);
            if (numbers.size() == 3) {
                char* end = nullptr;
                e.scale = std::strtod(numbers[2].c_str(), &end);
                // Written as a negated comparison so that a NaN, which strtod can read, is refused
                // too. Scales over 16 are refused with the same message.
                if (numbers[2].empty() || *end || !(e.scale > 0.0) || e.scale > 16.0) {
                    *error = "a scale in shown= is a number above 0: " + text;
                    return false;
                }
            }
        }
        const size_t colon = name.find(':');
        // Without a colon, substr takes the whole name and the place stays empty, which
        // checkShownTogether reads as no shared place. A colon with nothing after it is an error
        // instead.
        e.group = name.substr(0, colon);
        if (colon != std::string::npos) e.place = name.substr(colon + 1);
        if (e.group.empty() || (colon != std::string::npos && e.place.empty())) {
            *error = "shown= names a group, GROUP or GROUP:PLACE: " + text;
            return false;
        }
        out->push_back(e);
    }
    return true;
}

// The box at an entry's place: moved to its unit's position and scaled
// about its origin.
ShownBox placed(const Entry& e, long x, long y, long w, long h) {
    ShownBox b;
    b.group = e.group;
    b.place = e.place;
    // With the entry @100,50,2 a box 10,20,30,40 becomes 120,90,60,80: the offset from the origin
    // is scaled, the unit's position is not.
    b.x = std::lround(e.x + static_cast<double>(x) * e.scale);
    b.y = std::lround(e.y + static_cast<double>(y) * e.scale);
    b.w = std::lround(static_cast<double>(w) * e.scale);
    b.h = std::lround(static_cast<double>(h) * e.scale);
    return b;
}

std::string describe(const ShownBox& b) {
    return b.path + " (" + std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.w) + " x " +
        std::to_string(b.h) + ")";
}

}  // namespace

// The box and all entries are parsed before the first one is appended, so a malformed line adds no
// boxes and uses up no entry numbers.
bool shownBoxesOfLine(const std::string& line, const std::string& file, u32 number, u32* entry,
                      std::vector<ShownBox>* out, std::string* error) {
    std::string text = line;
    const size_t hash = text.find('#');
    if (hash != std::string::npos) text.resize(hash);
    std::istringstream fields(text);
    std::string path;
    if (!(fields >> path)) return true;
    std::map<std::string, std::string> f{{"box", "320,300,640,120"}};
    std::string kv;
    while (fields >> kv) {
        const size_t eq = kv.find('=');
        if (eq == std::string::npos) continue;  // the builder tells it
        // The text runs to the line's end and may hold words with '=', which must not be taken for
        // fields. A shown= written after text= is therefore part of the text.
        if (kv.compare(0, eq, "text") == 0) break;
        f[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    if (!f.count("shown")) return true;
    const std::vector<std::string> box = pieces(f["box"], ',');
    long x = 0, y = 0, w = 0, h = 0;
    if (box.size() != 4 || !wholeNumber(box[0], &x) || !wholeNumber(box[1], &y) || !wholeNumber(box[2], &w) ||
        !wholeNumber(box[3], &h) || w <= 0 || h <= 0) {
        *error = "a box is x,y,w,h";
        return false;
    }
    // A sized screen's box is given round its place, the middle of the
    // screen unless its entry says otherwise.
    const bool sized = f.count("sized") && f["sized"] == "1";
    std::vector<Entry> entries;
    // For a sized screen, a box of -60,-40,120,88 in an entry without '@' lands at 580,320.
    if (!parseEntries(f["shown"], sized ? 640.0 : 0.0, sized ? 360.0 : 0.0, &entries, error)) return false;
    for (const Entry& e : entries) {
        ShownBox b = placed(e, x, y, w, h);
        b.path = path;
        b.file = file;
        b.line = number;
        b.entry = (*entry)++;
        out->push_back(b);
    }
    return true;
}

// Works in two passes: the records are collected first and placed afterwards, so a shown record
// may come before the parts and boxes it covers, and a box before its part.
bool shownBoxesOfLayout(const std::string& source, const std::string& path, const std::string& file, u32* entry,
                        std::vector<ShownBox>* out, std::string* error) {
    struct Part {
        std::string parent;
        long x = 0, y = 0;
    };
    struct Box {
        std::string part;
        long x, y, w, h;
    };
    std::map<std::string, Part> parts;
    std::vector<Box> boxes;
    std::vector<std::pair<u32, std::vector<Entry>>> shown;
    std::istringstream in(source);
    std::string line;
    for (u32 number = 1; std::getline(in, line); ++number) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream fields(line);
        std::string word;
        if (!(fields >> word) || (word != "part" && word != "box" && word != "shown")) continue;
        std::map<std::string, std::string> f;
        std::string kv;
        while (fields >> kv) {
            const size_t eq = kv.find('=');
            if (eq == std::string::npos || kv.compare(0, eq, "text") == 0) break;
            f[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        // An absent key counts as valid and leaves the value at its 0; only a key that is present
        // and malformed fails.
        const auto number0 = [&](const char* key, long* v) { return !f.count(key) || wholeNumber(f[key], v); };
        if (word == "shown") {
            std::vector<Entry> entries;
            if (!f.count("in") || !parseEntries(f["in"], 0.0, 0.0, &entries, error)) {
                if (!f.count("in")) *error = "a shown record names its groups with in=";
                *error = "line " + std::to_string(number) + ": " + *error;
                return false;
            }
            shown.push_back({number, entries});
        } else if (word == "part") {
            Part p;
            p.parent = f.count("parent") ? f["parent"] : "";
            if (!number0("x", &p.x) || !number0("y", &p.y)) {
                *error = "line " + std::to_string(number) + ": a part's x and y are whole numbers";
                return false;
            }
            parts[f["name"]] = p;
        } else {
            Box b{f["part"], 0, 0, 0, 0};
            if (!number0("x", &b.x) || !number0("y", &b.y) || !number0("w", &b.w) || !number0("h", &b.h)) {
                *error = "line " + std::to_string(number) + ": a box's x, y, w and h are whole numbers";
                return false;
            }
            // A box drawn empty (a bar that fills from nothing) covers
            // nothing.
            if (b.w > 0 && b.h > 0) boxes.push_back(b);
        }
    }
    for (const auto& [number, entries] : shown)
        for (const Entry& e : entries) {
            // One number is taken per entry, outside the box loop, so that all boxes of this
            // layout at one place count as one screen and may overlap each other.
            const u32 id = (*entry)++;
            for (const Box& b : boxes) {
                long x = b.x, y = b.y;
                // The parts' places down from the top (a loop of parents
                // ends after as many steps as there are parts).
                std::string part = b.part;
                // A box at x=8 in a part at x=5 whose parent stands at x=100 ends at 113. The walk
                // stops at the first name that is no part, such as the empty parent of a top part.
                for (size_t steps = 0; steps <= parts.size() && parts.count(part); ++steps) {
                    x += parts[part].x;
                    y += parts[part].y;
                    part = parts[part].parent;
                }
                ShownBox s = placed(e, x, y, b.w, b.h);
                s.path = path;
                s.file = file;
                // This is the line of the shown record, not of the box, so a report points at the
                // entry that placed it.
                s.line = number;
                s.entry = id;
                out->push_back(s);
            }
        }
    return true;
}

bool checkShownTogether(const std::vector<ShownBox>& boxes, std::string* error) {
    std::string told;
    std::vector<std::pair<u32, u32>> pairs;  // entries told already
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const ShownBox& a = boxes[i];
            const ShownBox& b = boxes[j];
            // Equal places excuse an overlap only when they are named; two entries without a place
            // are still compared.
            if (a.group != b.group || a.entry == b.entry || (!a.place.empty() && a.place == b.place)) continue;
            // The comparisons include equality, so a box from 0 to 100 and one starting at 100
            // pass.
            if (a.x >= b.x + b.w || b.x >= a.x + a.w || a.y >= b.y + b.h || b.y >= a.y + a.h) continue;
            bool again = false;
            // Two screens of several boxes can overlap many times, but are told once. Pairs are
            // matched in this order only, which suffices while the boxes stand in the order of
            // their entry numbers.
            for (const auto& p : pairs) again = again || (p.first == a.entry && p.second == b.entry);
            if (again) continue;
            pairs.push_back({a.entry, b.entry});
            told += b.file + ":" + std::to_string(b.line) + ": " + describe(b) + " covers " + describe(a) + " of " +
                a.file + ":" + std::to_string(a.line) + ", both shown in " + a.group + "\n";
        }
    if (told.empty()) return true;
    // Drops the last newline; the error is written only when something overlaps.
    told.pop_back();
    *error = told;
    return false;
}

}  // namespace guibuild
