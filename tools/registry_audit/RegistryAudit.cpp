/*
 * Parses the class table and compares it with the tree of live VxDTI records. loadFile() reads the
 * text and hands it to loadText(), which replaces the entries, the name index and the error list
 * together. audit() then walks the live tree, looks each name up through find() and gathers counts
 * per set and mismatches, which summary() and describe() turn into text. A table must be loaded
 * before the audit, since with no entries the live classes that are not ignored count as unknown.
 */
#include "tools/registry_audit/RegistryAudit.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "engine/core/VxDTI.h"

namespace tools {

namespace {

// A bounded, printable copy of bytes from the file for messages.
std::string printable(std::string_view s) {
    // At most 60 bytes are shown, each growing to four characters at worst, so a message gets no
    // more than 243 characters from here, dots included. Byte 0x00 becomes \x00.
    constexpr size_t kMax = 60;
    std::string out;
    for (size_t i = 0; i < s.size() && i < kMax; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    if (s.size() > kMax) out += "...";
    return out;
}

bool parseSet(std::string_view s, ClassSet& set) {
    if (s == "engine")
        set = ClassSet::Engine;
    else if (s == "common")
        set = ClassSet::Common;
    else if (s == "satellite")
        set = ClassSet::Satellite;
    else
        return false;
    return true;
}

// Refuses an empty name, control characters, spaces and DEL. Bytes from 0x80 up pass, because the
// cast to unsigned keeps them from comparing as negative.
bool validName(std::string_view s) {
    if (s.empty()) return false;
    for (char ch : s)
        if (static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7F) return false;
    return true;
}

// The index is a row of summary(), not quite a ClassSet: row 1 is the center program, which has
// the common classes alone, and row 2 the satellite program, which has common and satellite
// classes.
const char* setLabel(int set) {
    switch (set) {
        case 0: return "engine";
        case 1: return "center";
        default: return "satellite";
    }
}

}  // namespace

std::string RegistryMismatch::describe() const {
    switch (kind) {
        case Kind::NotInTable:
            return "class " + name + " (parent " + (actual.empty() ? "none" : actual) +
                ") is registered but not in the class table";
        case Kind::ParentDiffers:
            return "class " + name + " is registered under " + (actual.empty() ? "no parent" : actual) +
                ", the class table says " + (expected.empty() ? "no parent" : expected);
        case Kind::AttrDiffers:
            return "class " + name + " is registered with attribute " + actual + ", the class table says " + expected;
        case Kind::RegisteredTwice: return "class " + name + " is registered more than once";
    }
    // Reached only if kind holds none of the listed values.
    return name;
}

bool RegistryAudit::loadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A failed read drops the previous table too, so a later audit cannot run against stale
        // entries.
        mEntries.clear();
        mIndex.clear();
        mLoadErrors.assign(1, "cannot be read");
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        mEntries.clear();
        mIndex.clear();
        mLoadErrors.assign(1, "read error");
        return false;
    }
    loadText(text.str());
    // True means only that the text was read. Bad lines are found in loadErrors(), which the
    // caller has to check separately.
    return true;
}

void RegistryAudit::loadText(std::string_view text) {
    mEntries.clear();
    mIndex.clear();
    mLoadErrors.clear();
    // Line of the first appearance of each accepted name, kept for the duplicate message.
    std::unordered_map<std::string, size_t> lineOf;
    size_t lineNo = 0;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // Without a newline this was the last line, and emptying the text ends the loop. A final
        // line without a newline is therefore still parsed.
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        std::string_view fields[4];
        size_t count = 0;
        for (std::string_view rest = line;;) {
            const size_t tab = rest.find('\t');
            // Only four fields are stored, but counting goes on so that the message can give the
            // true number. A trailing tab yields an empty last field: "a\tb\t" counts 3.
            if (count < 4) fields[count] = rest.substr(0, tab);
            ++count;
            if (tab == std::string_view::npos) break;
            rest = rest.substr(tab + 1);
        }
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (count != 4) {
            mLoadErrors.push_back(where + "expected 4 tab-separated fields, found " + std::to_string(count) + ": " +
                                  printable(line));
            continue;
        }
        ClassEntry e{};
        if (!parseSet(fields[0], e.set)) {
            mLoadErrors.push_back(where + "unknown set '" + printable(fields[0]) + "'");
            continue;
        }
        if (!validName(fields[1])) {
            mLoadErrors.push_back(where + "bad class name '" + printable(fields[1]) + "'");
            continue;
        }
        // An empty parent is allowed and marks a root. Whether a named parent is itself listed is
        // not checked here.
        if (!fields[2].empty() && !validName(fields[2])) {
            mLoadErrors.push_back(where + "bad parent name '" + printable(fields[2]) + "'");
            continue;
        }
        // Exactly one digit: "01", "4" and an empty field are all refused.
        if (fields[3].size() != 1 || fields[3][0] < '0' || fields[3][0] > '3') {
            mLoadErrors.push_back(where + "attribute '" + printable(fields[3]) + "' is not 0-3");
            continue;
        }
        if (fields[1] == fields[2]) {
            mLoadErrors.push_back(where + "class " + printable(fields[1]) + " is its own parent");
            continue;
        }
        e.name.assign(fields[1]);
        e.parent.assign(fields[2]);
        e.attr = static_cast<u32>(fields[3][0] - '0');
        // The first listing wins; a repeated name is reported and left out of both the entries and
        // the index.
        auto [it, fresh] = lineOf.emplace(e.name, lineNo);
        if (!fresh) {
            mLoadErrors.push_back(where + "class " + printable(e.name) + " already listed on line " +
                                  std::to_string(it->second));
            continue;
        }
        // Must come before the push, as the current size is the position the entry is about to
        // take. Positions stay valid when the vector grows, where pointers would not.
        mIndex.emplace(e.name, mEntries.size());
        mEntries.push_back(std::move(e));
    }
}

// The pointer goes into mEntries and lasts until the next load. Null when the name is not listed.
const ClassEntry* RegistryAudit::find(std::string_view name) const {
    auto it = mIndex.find(std::string(name));
    return it == mIndex.end() ? nullptr : &mEntries[it->second];
}

RegistryAuditResult RegistryAudit::audit(const VxDTI* top, const std::function<bool(const char*)>& ignore) const {
    RegistryAuditResult r;
    // Totals come from the table alone, so they are filled in even for a null top.
    for (const ClassEntry& e : mEntries) ++r.total[static_cast<int>(e.set)];
    if (!top) return r;

    std::unordered_set<const VxDTI*> visited;
    std::unordered_set<std::string> seen;
    // Depth first in child-list order.
    std::vector<const VxDTI*> stack;
    auto pushChildren = [&](const VxDTI* d) {
        const size_t first = stack.size();
        // A record met twice (a damaged tree) ends the walk there rather than looping.
        for (const VxDTI* c = d->mpChild; c && visited.insert(c).second; c = c->mpNext) stack.push_back(c);
        // The stack pops from its end, so the new children are reversed: A, B, C are stored as C,
        // B, A and A is visited first.
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
    };
    visited.insert(top);
    pushChildren(top);
    while (!stack.empty()) {
        const VxDTI* d = stack.back();
        stack.pop_back();
        // Done before the ignore test, so classes below an ignored one are still audited.
        pushChildren(d);

        const char* rawName = d->mName ? d->mName : "";
        if (ignore && ignore(rawName)) continue;
        const std::string name = *rawName ? rawName : "(unnamed)";
        // A nameless parent record counts as no parent. That lets a class directly below the
        // unnamed top match a table line with an empty parent.
        const std::string parent = d->mpParent && d->mpParent->mName ? d->mpParent->mName : "";
        // Only the first record of a name is compared with the table. Further ones are reported as
        // duplicates and not counted, which keeps registered from exceeding total.
        if (!seen.insert(name).second) {
            r.mismatches.push_back({RegistryMismatch::Kind::RegisteredTwice, name, {}, {}});
            continue;
        }
        const ClassEntry* e = find(name);
        if (!e) {
            r.mismatches.push_back({RegistryMismatch::Kind::NotInTable, name, {}, parent});
            continue;
        }
        // Counted as registered even when its parent or attribute differs; one class can give both
        // mismatches below.
        ++r.registered[static_cast<int>(e->set)];
        if (e->parent != parent)
            r.mismatches.push_back({RegistryMismatch::Kind::ParentDiffers, name, e->parent, parent});
        if (e->attr != d->getAttr())
            r.mismatches.push_back(
                {RegistryMismatch::Kind::AttrDiffers, name, std::to_string(e->attr), std::to_string(d->getAttr())});
    }
    return r;
}

std::vector<std::string> RegistryAudit::summary(const RegistryAuditResult& result) {
    const int engine = static_cast<int>(ClassSet::Engine);
    const int common = static_cast<int>(ClassSet::Common);
    const int satellite = static_cast<int>(ClassSet::Satellite);
    const u32 counts[3][2] = {
        {result.registered[engine], result.total[engine]},
        {result.registered[common], result.total[common]},
        {result.registered[common] + result.registered[satellite], result.total[common] + result.total[satellite]},
    };
    // Printed in the order engine, satellite, center.
    std::vector<std::string> lines;
    for (int i : {0, 2, 1})
        lines.push_back("registered " + std::to_string(counts[i][0]) + " of " + std::to_string(counts[i][1]) +
                        " classes (" + setLabel(i) + ")");
    return lines;
}

}  // namespace tools
