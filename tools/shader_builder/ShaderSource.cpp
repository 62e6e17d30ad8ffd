// Index (its sections, in order):
//   Words and names of the source lines (split, isName, parseWord, isSamplerType)
//   Names for hashes (suffixTable, nameForHash)
//   Lookups (find, findHash, idOf, stamp)
//   Sources::parse and its line kinds (parseCombination, parseObjectLine,
//   parseReserve)
//   Reservations (solveReservations, reservedNames)
//   Sources::resolve and checkReferences
//   The package (packageNames, buildPackage, writePackage, writeFile)

#include "tools/shader_builder/ShaderSource.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/VxCrc.h"
#include "engine/render/shader/rShader2.h"

namespace shaderbuild {

namespace {

// One row maps the word that opens an object in the source text to the package's kind number.
// Sources::parse compares the first word of a line with these rows, so a kind without a row is
// refused as unknown.
struct KindName {
    const char* mName;
    u32 mKind;
};
// A new kind needs more than a row here: parseObjectLine must accept its fields, buildPackage must
// copy them, and checkReferences must know it if other objects can name it.
constexpr KindName kKinds[] = {
    {"block", rShader2::KIND_CONSTANT_BLOCK}, {"texture", rShader2::KIND_TEXTURE},
    {"function", rShader2::KIND_FUNCTION},    {"sampler", rShader2::KIND_SAMPLER},
    {"blend", rShader2::KIND_BLEND},          {"depth", rShader2::KIND_DEPTH_STENCIL},
    {"raster", rShader2::KIND_RASTERIZER},    {"technique", rShader2::KIND_TECHNIQUE},
    {"struct", rShader2::KIND_STRUCTURE},     {"format", rShader2::KIND_VERTEX_FORMAT},
    {"sampler2", rShader2::KIND_SAMPLER2},
};

// Cuts a line at blanks, tabs and carriage returns. A quoted string stays one word with its quotes
// on, so callers can tell it from a bare word. A # starts a comment only where a word could start:
// in 'annotation X "a # b" # note' the result is three words and the quoted # survives, and a#b is
// a single word.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size() || line[i] == '#') break;
        // Quotes count only at the start of a word. A quote in the middle, as in x="a b", does not
        // hold the blank together and the text splits there.
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                words.push_back(line.substr(i));  // unterminated: the caller rejects it
                break;
            }
            words.push_back(line.substr(i, end - i + 1));
            i = end + 1;
            continue;
        }
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Letters, digits and underscores, at most 255 characters, not starting with a digit. Since ':',
// '=', ',' and '-' are excluded, the callers can cut fields at those signs and let this test
// refuse any that are left over. The cast is needed because isalnum is undefined for negative char
// values.
bool isName(const std::string& s) {
    if (s.empty() || s.size() > 255) return false;
    for (const char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return !std::isdigit(static_cast<unsigned char>(s[0]));
}

// Reads one 32-bit word, written either as a float, whose bit pattern is stored, or as an integer.
// Returns false on an empty string, trailing characters or an integer wider than 32 bits.
bool parseWord(const std::string& s, u32* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // A dot or a trailing lower-case f selects the float reading, and this is decided before any
    // integer parsing. Thus 1.5 stores 0x3FC00000, 1f stores 0x3F800000 and a plain 1 stores 1.
    if (s.find('.') != std::string::npos || s.back() == 'f') {
        std::string body = s;
        if (body.back() == 'f') body.pop_back();
        const float f = std::strtof(body.c_str(), &end);
        // The parse must have used up the whole body, so 1.5x fails. The empty test catches a lone
        // "f", whose body is empty once the suffix is gone.
        if (end != body.c_str() + body.size() || body.empty()) return false;
        std::memcpy(out, &f, 4);
        return true;
    }
    // The sign is taken off by hand because strtoull accepts one itself, so a second sign has to
    // be refused here or --1 would pass. A negative value is stored as two's complement: -1
    // becomes 0xFFFFFFFF.
    const bool negative = s[0] == '-';
    const std::string digits = negative ? s.substr(1) : s;
    if (digits.empty() || digits[0] == '-' || digits[0] == '+') return false;
    // Base 0 lets the prefix choose: 0x10 is 16, 010 is octal 8, 10 is ten. A number too long for
    // 64 bits saturates at the largest value, so the range test below refuses it as well.
    const unsigned long long v = std::strtoull(digits.c_str(), &end, 0);
    if (end != digits.c_str() + digits.size() || v > 0xFFFFFFFFull) return false;
    *out = negative ? static_cast<u32>(0u - static_cast<u32>(v)) : static_cast<u32>(v);
    return true;
}

// The spelling must match exactly. Both the type line of a texture and the optional third name of
// a sample line go through this list, so a GLSL sampler type has to be added here before sources
// can use it.
bool isSamplerType(const std::string& s) {
    static const char* const kTypes[] = {
        "sampler1D",       "sampler2D",        "sampler3D",         "samplerCube",          "sampler1DArray",
        "sampler2DArray",  "samplerCubeArray", "sampler2DMS",       "sampler2DMSArray",     "samplerBuffer",
        "sampler1DShadow", "sampler2DShadow",  "samplerCubeShadow", "sampler2DArrayShadow", "isampler2D",
        "usampler2D",      "isampler3D",       "usampler3D"};
    for (const char* t : kTypes)
        if (s == t) return true;
    return false;
}

// A word that must not be negative or exceed the limit. parseWord runs first, which guarantees
// that s[0] exists. It may have stored a value in *out even when the result is false, so callers
// give up on failure and do not read it. A float such as 1.0 becomes 0x3F800000 and fails the
// limits used here.
bool parseCount(const std::string& s, u32 limit, u32* out) { return parseWord(s, out) && *out <= limit && s[0] != '-'; }

}  // namespace

namespace {

// Letters come before digits, and this order defines "first" for the suffix search. Changing the
// order or the suffix length would change every generated name.
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr u32 kLetters = sizeof kAlphabet - 1;
constexpr u32 kSuffixLength = 5;

// For every 20-bit value, the first five-character suffix (in alphabetical
// order) whose CRC register from 0 has that value in its low 20 bits;
// ~0u where none has. The register is linear in its start value and the
// bytes, so the register of stem + suffix is the register of stem + five
// zero bytes XOR the suffix's own: one table serves every stem.
const std::vector<u32>& suffixTable() {
    static const std::vector<u32> table = [] {
        std::vector<u32> t(1u << 20, ~0u);
        u32 step[256];  // one byte of the register update
        for (u32 i = 0; i < 256; ++i) {
            const u8 byte = static_cast<u8>(i);
            step[i] = crc32(&byte, 1, 0);
        }
        auto next = [&](u32 reg, char c) { return step[(reg ^ static_cast<u8>(c)) & 0xFF] ^ (reg >> 8); };
        // state[k] is the register after the first k characters, with state[0] = 0. Keeping one
        // for each prefix means that a step which changes only the last character costs a single
        // register update.
        u32 state[kSuffixLength + 1] = {};
        u32 digit[kSuffixLength] = {};
        char text[kSuffixLength + 1] = {};
        for (u32 d = 0; d < kSuffixLength; ++d) {
            text[d] = kAlphabet[0];
            state[d + 1] = next(state[d], text[d]);
        }
        for (u32 n = 0;; ++n) {
            // The slot keeps the first suffix number that reaches it, so the result is the
            // alphabetically first suffix. ~0u can mark an empty slot because the numbers end at
            // 60,466,175.
            u32& slot = t[state[kSuffixLength] & 0xFFFFF];
            if (slot == ~0u) slot = n;
            // Counts like an odometer with the last character fastest. d stops behind the
            // rightmost digit that can still grow; that digit goes up by one, those after it
            // return to 0, and only their states are computed anew. When all five stand at the
            // last letter, d reaches 0 and the search ends.
            u32 d = kSuffixLength;
            while (d > 0 && digit[d - 1] + 1 == kLetters) --d;
            if (d == 0) break;
            ++digit[d - 1];
            for (u32 k = d; k < kSuffixLength; ++k) digit[k] = 0;
            for (u32 k = d - 1; k < kSuffixLength; ++k) {
                text[k] = kAlphabet[digit[k]];
                state[k + 1] = next(state[k], text[k]);
            }
        }
        return t;
    }();
    return table;
}

}  // namespace

// Finds a name that starts with the prefix and has the wanted 20-bit hash. The prefix itself is
// returned when its hash already fits. The result is empty for a hash above 20 bits or when no
// suffix reaches it, which solveReservations reports as an error.
std::string nameForHash(const std::string& prefix, u32 hash) {
    if (hash > 0xFFFFF) return {};
    if (nameHash(prefix) == hash) return prefix;
    // prefix_ and five letters or digits, the first in alphabetical order
    // whose hash matches.
    const std::string stem = prefix + "_";
    const char zeros[kSuffixLength] = {};
    // The register of the stem carried over five zero bytes. XOR with the wanted hash leaves what
    // the suffix alone has to contribute, and that is the index into the table.
    const u32 base = crc32(zeros, kSuffixLength, crc32(stem.c_str(), 0xFFFFFFFFu));
    const u32 n = suffixTable()[(base ^ hash) & 0xFFFFF];
    if (n == ~0u) return {};
    std::string name = stem;
    std::string suffix(kSuffixLength, ' ');
    u32 rest = n;
    // Turns the suffix number back into characters, base 36 with the last character as the lowest
    // digit. For n = 37 the last two digits are 1 and 1 and the rest 0, which gives "aaabb".
    for (u32 k = kSuffixLength; k-- > 0;) {
        suffix[k] = kAlphabet[rest % kLetters];
        rest /= kLetters;
    }
    return name + suffix;
}

// The low 20 bits of the CRC register, started at all ones and not inverted afterwards.
// nameForHash relies on exactly this form, so both must change together.
u32 nameHash(const std::string& name) { return crc32(name.c_str(), 0xFFFFFFFFu) & 0xFFFFF; }

std::string at(const Location& where, const std::string& message) {
    return where.mFile + ":" + std::to_string(where.mLine) + ": " + message;
}

// Tries the name as written in the sources first and the package name second, so a written name
// wins if both exist. The maps are filled by resolve, and nothing is found before that. The
// pointer goes into mObjects and ends with the next change to that vector.
const Object* Sources::find(const std::string& name) const {
    auto it = mByName.find(name);
    if (it != mByName.end()) return &mObjects[it->second];
    it = mByPackageName.find(name);
    return it == mByPackageName.end() ? nullptr : &mObjects[it->second];
}

// Walks all objects and hashes each package name anew, so it is linear in their number. After a
// successful resolve at most one object can match, because equal hashes are refused there.
const Object* Sources::findHash(u32 hash) const {
    for (const Object& o : mObjects)
        if (nameHash(o.mPackageName) == hash) return &o;
    return nullptr;
}

// An id holds the name hash in the upper 20 bits and the slot index in the lower 12: hash 0x12345
// at index 7 gives 0x12345007. An unknown name gives 0, which no object has because index 0 is
// never handed out. The indices are valid only after resolve.
u32 Sources::idOf(const std::string& name) const {
    const Object* o = find(name);
    return o ? nameHash(o->mPackageName) << 12 | o->mIndex : 0;
}

// A CRC over the name and text of each parsed file, in the order of the parse calls. Parsing the
// same files in another order therefore gives another stamp, as does changing a comment.
u32 Sources::stamp() const {
    u32 crc = 0xFFFFFFFFu;
    for (const std::string& part : mDigestParts) crc = crc32(part.data(), part.size(), crc);
    crc = ~crc;
    return crc ? crc : 1;  // a package always carries a stamp
}

namespace {

// A combination line: the technique, the pass and the optional lists.
bool parseCombination(const std::vector<std::string>& w, const Location& where, Combination* out,
                      std::string* message) {
    auto fail = [&](const std::string& text) {
        *message = text;
        return false;
    };
    Combination& c = *out;
    c.mAt = where;
    if (w.size() < 3 || !isName(w[1]) || !parseCount(w[2], 0xFFFF, &c.mPass))
        return fail("expected: combination <technique> <pass> [encode=..] [formats=..] [bind=..] [textures=..]");
    c.mTechnique = w[1];
    for (size_t i = 3; i < w.size(); ++i) {
        // A word without '=' becomes a field name with an empty list. Each branch below continues
        // only if its list gave at least one item, so empty lists and unknown fields alike fall
        // through to the failure at the end of the loop.
        const size_t eq = w[i].find('=');
        const std::string field = w[i].substr(0, eq);
        std::istringstream list(eq == std::string::npos ? "" : w[i].substr(eq + 1));
        std::string item;
        u32 n = 0;
        if (field == "encode") {
            // The n >= 4 test stands before the n++ so that a fifth item fails without touching
            // the array. For encode=0,3 the first two entries are set and the others keep their
            // initial values.
            while (std::getline(list, item, ','))
                if (n >= 4 || !parseCount(item, 13, &c.mEncoding[n++])) return fail("bad encode list");
            if (n) continue;
        }
        // The position in the list is the stream number, so formats=-,Foo leaves stream 0 empty
        // and gives Foo to stream 1. At most four streams are accepted.
        if (field == "formats") {
            // "-" leaves a stream without a format.
            while (std::getline(list, item, ','))
                if (c.mFormats.size() >= 4 || (item != "-" && !isName(item)))
                    return fail("bad formats list");
                else
                    c.mFormats.push_back(item == "-" ? std::string() : item);
            if (!c.mFormats.empty()) continue;
        }
        if (field == "bind") {
            while (std::getline(list, item, ',')) {
                // Both sides must be names. As ':' is not a name character, a second colon in the
                // item makes the right side fail too.
                const size_t colon = item.find(':');
                if (colon == std::string::npos || !isName(item.substr(0, colon)) || !isName(item.substr(colon + 1)))
                    return fail("bad binding '" + item + "'");
                c.mBindings.emplace_back(item.substr(0, colon), item.substr(colon + 1));
            }
            if (!c.mBindings.empty()) continue;
        }
        if (field == "textures") {
            while (std::getline(list, item, ',')) {
                const size_t colon = item.find(':');
                u32 bits = 0;
                // The bits after the colon are optional and stay 0 when left out. The npos test
                // must come before the second substr, because npos + 1 wraps to 0 and would return
                // the whole item.
                if (!isName(item.substr(0, colon)) ||
                    (colon != std::string::npos && !parseCount(item.substr(colon + 1), 63, &bits)))
                    return fail("bad texture '" + item + "'");
                c.mBoundTextures.emplace_back(item.substr(0, colon), bits);
            }
            if (!c.mBoundTextures.empty()) continue;
        }
        return fail("bad combination field '" + w[i] + "'");
    }
    return true;
}

// One line inside an object: the fields its kind takes.
bool parseObjectLine(Object& o, const std::vector<std::string>& w, const Location& where, bool* inGlsl,
                     std::string* message) {
    auto fail = [&](const std::string& text) {
        *message = text;
        return false;
    };
    const std::string& key = w[0];
    const u32 k = o.mKind;
    if (k == rShader2::KIND_CONSTANT_BLOCK && key == "size" && w.size() == 2) {
        if (!parseCount(w[1], 0xFFFF, &o.mBlockWords)) return fail("bad block size");
    } else if (k == rShader2::KIND_CONSTANT_BLOCK && key == "member" && w.size() >= 4) {
        // Offset and size are counted in 32-bit words. Fewer defaults than words are allowed, and
        // buildPackage leaves the remaining ones at zero; more are refused because they would run
        // into the next member.
        Param p;
        p.mName = w[1];
        if (!isName(p.mName) || !parseCount(w[2], 0x3FF, &p.mOffset) || !parseCount(w[3], 0x3FF, &p.mWords) ||
            p.mWords == 0)
            return fail("expected: member <name> <offset words> <words> [defaults]");
        for (size_t i = 4; i < w.size(); ++i) {
            u32 v = 0;
            if (!parseWord(w[i], &v)) return fail("bad default '" + w[i] + "'");
            p.mDefault.push_back(v);
        }
        if (p.mDefault.size() > p.mWords) return fail("more defaults than the member's words");
        o.mMembers.push_back(std::move(p));
    } else if ((k == rShader2::KIND_SAMPLER || k == rShader2::KIND_SAMPLER2 || k == rShader2::KIND_BLEND ||
                k == rShader2::KIND_DEPTH_STENCIL || k == rShader2::KIND_RASTERIZER) &&
               key == "desc") {
        // Values are appended, so a long description may be spread over several desc lines.
        for (size_t i = 1; i < w.size(); ++i) {
            u32 v = 0;
            if (!parseWord(w[i], &v)) return fail("bad description word '" + w[i] + "'");
            o.mDesc.push_back(v);
        }
    } else if (k == rShader2::KIND_TECHNIQUE && key == "flags" && w.size() == 2) {
        if (!parseCount(w[1], 0xFFFF, &o.mTechniqueFlags)) return fail("bad technique flags");
    } else if (k == rShader2::KIND_TECHNIQUE && key == "pass" && w.size() >= 2) {
        static const char* const kStages[6] = {"vs", "ps", "gs", "hs", "ds", "cs"};
        Pass p;
        p.mName = w[1];
        p.mAt = where;
        for (size_t i = 2; i < w.size(); ++i) {
            const size_t eq = w[i].find('=');
            const std::string name = eq == std::string::npos ? "" : w[i].substr(0, eq);
            const std::string value = eq == std::string::npos ? "" : w[i].substr(eq + 1);
            // Handled before the name test below because its value is a number, which isName would
            // refuse.
            if (name == "targets") {
                if (!parseCount(value, 4, &p.mTargets) || p.mTargets == 0) return fail("targets: 1 to 4");
                continue;
            }
            // A word without '=' has an empty value and is caught here as well.
            if (!isName(value)) return fail("expected <stage or state>=<name>, got '" + w[i] + "'");
            bool known = false;
            for (u32 s = 0; s < 6; ++s)
                if (name == kStages[s]) p.mStage[s] = value, known = true;
            if (name == "blend") p.mBlend = value, known = true;
            if (name == "raster") p.mRaster = value, known = true;
            if (name == "depth") p.mDepth = value, known = true;
            if (!known) return fail("unknown pass field '" + name + "'");
        }
        o.mPasses.push_back(std::move(p));
    } else if ((k == rShader2::KIND_STRUCTURE && key == "member" && w.size() == 3) ||
               (k == rShader2::KIND_FUNCTION && key == "param" && w.size() == 3)) {
        // Only the upper bound of the size is tested here, unlike the block member above, which
        // also refuses 0.
        Param p;
        p.mName = w[1];
        if (!isName(p.mName) || !parseCount(w[2], 0x3FF, &p.mWords))
            return fail("expected: " + key + " <name> <words>");
        o.mMembers.push_back(std::move(p));
    } else if (k == rShader2::KIND_VERTEX_FORMAT && key == "element" && w.size() == 3) {
        // The second value is any 32-bit word, kept in mOffset although it is not an offset.
        // buildPackage hands it on unchanged as the second half of the element.
        Param p;
        p.mSemantic = w[1];
        if (!isName(p.mSemantic) || !parseWord(w[2], &p.mOffset)) return fail("expected: element <SEMANTIC> <word>");
        o.mMembers.push_back(std::move(p));
    } else if (k == rShader2::KIND_TEXTURE && key == "type" && w.size() == 2 && isSamplerType(w[1])) {
        o.mTextureType = w[1];
    } else if (k == rShader2::KIND_FUNCTION && key == "sample" && (w.size() == 3 || w.size() == 4)) {
        if (!isName(w[1]) || !isName(w[2]) || (w.size() == 4 && !isSamplerType(w[3])))
            return fail("expected: sample <texture> <sampler> [<GLSL sampler type>]");
        // An empty third field records that the line named no GLSL sampler type.
        o.mSamples.push_back({w[1], w[2], w.size() == 4 ? w[3] : ""});
    } else if (k == rShader2::KIND_FUNCTION && (key == "call" || key == "slot") && w.size() == 2 && isName(w[1])) {
        (key == "call" ? o.mCalls : o.mSlots).push_back(w[1]);
    } else if (k == rShader2::KIND_FUNCTION && key == "annotation" && w.size() == 3 && isName(w[1]) &&
               w[2].size() >= 2 && w[2].front() == '"' && w[2].back() == '"') {
        // The quotes that split left on are removed here. The size test in the condition keeps a
        // lone quote from counting as both the opening and the closing one.
        o.mAnnotations.emplace_back(w[1], w[2].substr(1, w[2].size() - 2));
    } else if (k == rShader2::KIND_FUNCTION && key == "fold" && w.size() >= 2 && isName(w[1])) {
        // A function has at most one fold, and a nonempty entry name is the mark that it was
        // already given. Each further word is a slot and the function bound to it; a word without
        // a colon leaves both parts empty and fails the name test.
        if (!o.mFoldEntry.empty()) return fail("second fold");
        o.mFoldEntry = w[1];
        for (size_t i = 2; i < w.size(); ++i) {
            const size_t colon = w[i].find(':');
            const std::string slot = colon == std::string::npos ? "" : w[i].substr(0, colon);
            const std::string bound = colon == std::string::npos ? "" : w[i].substr(colon + 1);
            if (!isName(slot) || !isName(bound)) return fail("expected: fold <function> [<slot>:<function> ...]");
            o.mFoldWhen.emplace_back(slot, bound);
        }
    } else if (k == rShader2::KIND_FUNCTION && key == "folds" && w.size() == 3 && isName(w[1]) && isName(w[2])) {
        if (!o.mFoldsDecode.empty()) return fail("second folds");
        o.mFoldsDecode = w[1];
        o.mFoldsEncoding = w[2];
    } else if (k == rShader2::KIND_FUNCTION && key == "encoded" && w.size() == 2 && isName(w[1])) {
        o.mEncoded.push_back(w[1]);
    } else if (k == rShader2::KIND_FUNCTION && key == "twin" && w.size() == 2 && isName(w[1])) {
        if (!o.mTwin.empty()) return fail("second twin");
        o.mTwin = w[1];
    } else if (k == rShader2::KIND_FUNCTION && key == "glsl" && w.size() == 1) {
        if (!o.mGlsl.empty()) return fail("second glsl body");
        *inGlsl = true;
        // The body starts on the line after this one, so its number is kept to let a position in
        // mGlsl be traced back to the source file.
        o.mGlslLine = where.mLine + 1;
    } else {
        return fail("unexpected '" + key + "' in " + o.mName);
    }
    return true;
}

}  // namespace

// Reserves one index or a range for names. A hash= or id= word fixes the name hash of that index;
// without it solveReservations works the hash out later. Index 0 is refused because 0 stands for
// "no object" in ids and indices.
bool Sources::parseReserve(const std::vector<std::string>& w, const Location& where, std::string* message) {
    auto fail = [&](const std::string& text) {
        *message = text;
        return false;
    };
    const char* usage = "expected: reserve <index 1-4095>[-<last>] <name> [hash=<20-bit hash> | id=<id>]";
    if (w.size() < 3 || w.size() > 4 || !isName(w[2])) return fail(usage);
    // Without a dash, substr(0, npos) is the whole word and the range has one index. A range takes
    // no hash or id, since one hash cannot belong to several indices.
    const size_t dash = w[1].find('-');
    u32 first = 0, last = 0;
    if (!parseCount(w[1].substr(0, dash), rShader2::kMaxSlots - 1, &first) || first == 0) return fail(usage);
    last = first;
    if (dash != std::string::npos &&
        (w.size() != 3 || !parseCount(w[1].substr(dash + 1), rShader2::kMaxSlots - 1, &last) || last < first))
        return fail(usage);
    Reservation r;
    r.mWritten = w[2];
    r.mAt = where;
    if (w.size() == 4) {
        u32 v = 0;
        const bool hash = w[3].rfind("hash=", 0) == 0, id = w[3].rfind("id=", 0) == 0;
        // hash= takes at most 20 bits, while id= may use all 32 because it carries the index as
        // well. For index 7, id=0x12345007 is accepted, as its low 12 bits are 7, and the hash
        // kept is 0x12345.
        if ((!hash && !id) || !parseWord(w[3].substr(hash ? 5 : 3), &v) || (hash && v > 0xFFFFF)) return fail(usage);
        if (id && (v & 0xFFF) != first)
            return fail("id " + w[3].substr(3) + " is not one of index " + std::to_string(first));
        r.mAnchored = true;
        r.mHash = id ? v >> 12 : v;
    }
    // In a range each name gets its index appended: "reserve 10-12 Foo" reserves Foo10, Foo11 and
    // Foo12. An index may be reserved only once across all parsed files.
    for (u32 index = first; index <= last; ++index) {
        if (mReserved.count(index)) return fail("index " + std::to_string(index) + " reserved twice");
        mReserved[index] = r;
        if (dash != std::string::npos) mReserved[index].mWritten = w[2] + std::to_string(index);
    }
    return true;
}

// Reads one source file and adds to what earlier calls collected. Duplicate names and references
// are not looked at, so files may refer to each other in any order; resolve settles that once all
// are parsed. On failure *error has the file and line, and what was read up to there stays in the
// object.
bool Sources::parse(const std::string& file, const std::string& text, std::string* error) {
    mDigestParts.push_back(file);
    mDigestParts.push_back(text);
    std::istringstream in(text);
    std::string line;
    Location where{file, 0};
    Object* current = nullptr;
    bool inGlsl = false;
    auto fail = [&](const std::string& message) {
        *error = at(where, message);
        return false;
    };
    while (std::getline(in, line)) {
        ++where.mLine;
        // Keeps the raw lines of the object, comments, GLSL body and the closing "end" included.
        // buildPackage hashes this text, so any edit inside the object changes its source hash.
        if (current) current->mText += line + "\n";
        if (inGlsl) {
            // Only a line whose sole word is endglsl closes the body. All others are stored
            // untouched, which keeps GLSL lines such as #define that split would drop as comments.
            if (split(line) == std::vector<std::string>{"endglsl"}) {
                inGlsl = false;
            } else {
                current->mGlsl += line + "\n";
            }
            continue;
        }
        const std::vector<std::string> w = split(line);
        if (w.empty()) continue;
        if (!current) {
            // Outside an object a line is a table entry, a combination or the head of a new
            // object. The special words have to be tested before the kind lookup, which treats any
            // other word as an error.
            if (w[0] == "reserve") {
                std::string message;
                if (!parseReserve(w, where, &message)) return fail(message);
                continue;
            }
            if (w[0] == "keyword") {
                KeyWord k;
                k.mAt = where;
                if (w.size() != 3 || !parseCount(w[1], rShader2::kMaxSlots - 1, &k.mSlot) || k.mSlot == 0 ||
                    !parseWord(w[2], &k.mWord) || w[2][0] == '-')
                    return fail("expected: keyword <slot index> <key word>");
                mKeyWords.push_back(k);
                continue;
            }
            // Compared with the raw line, so it must start in the first column. The line is stored
            // unread together with its location, for readKeyLine to interpret later.
            if (line.rfind("[SHADERKEY]", 0) == 0) {
                mKeyLines.emplace_back(line, where);
                continue;
            }
            if (w[0] == "combination") {
                Combination c;
                std::string message;
                if (!parseCombination(w, where, &c, &message)) return fail(message);
                mCombinations.push_back(std::move(c));
                continue;
            }
            const KindName* kind = nullptr;
            for (const KindName& k : kKinds)
                if (w[0] == k.mName) kind = &k;
            if (!kind) return fail("unknown kind '" + w[0] + "'");
            if (w.size() < 2 || !isName(w[1])) return fail("expected a name after '" + w[0] + "'");
            Object o;
            o.mKind = kind->mKind;
            o.mName = w[1];
            o.mAt = where;
            // After the name come an optional @index, which pins the slot, and an optional
            // second=name, in either order.
            for (size_t i = 2; i < w.size(); ++i) {
                if (w[i][0] == '@') {
                    if (!parseCount(w[i].substr(1), rShader2::kMaxSlots - 1, &o.mFixedIndex) || o.mFixedIndex == 0)
                        return fail("bad fixed index '" + w[i] + "' (1-4095)");
                } else if (w[i].rfind("second=", 0) == 0 && isName(w[i].substr(7))) {
                    o.mSecondName = w[i].substr(7);
                } else {
                    return fail("unexpected '" + w[i] + "'");
                }
            }
            o.mText = line + "\n";
            // Slot 0 stays unused, so one object fewer than kMaxSlots fits.
            if (mObjects.size() + 1 >= rShader2::kMaxSlots) return fail("more than 4095 objects");
            mObjects.push_back(std::move(o));
            // The pointer into the vector stays valid because no object is added until "end"
            // clears it. Code that pushed to mObjects while an object is open would leave it
            // dangling.
            current = &mObjects.back();
            continue;
        }
        Object& o = *current;
        const std::string& key = w[0];
        if (key == "end" && w.size() == 1) {
            current = nullptr;
            continue;
        }
        std::string message;
        if (!parseObjectLine(o, w, where, &inGlsl, &message)) return fail(message);
    }
    if (inGlsl) return fail("glsl body of " + current->mName + " not closed by endglsl");
    // The file ended inside an object. The error is moved back to the line that opened it, which
    // is more useful than the last line of the file.
    if (current) {
        where = current->mAt;
        return fail(current->mName + " not closed by end");
    }
    return true;
}

// Works out the 20-bit hash of each reserved index and then a name that has it. A key word ties
// two indices: its low 12 bits are the function's index, its upper 20 the XOR of the slot's and
// the function's hashes. With slot hash 0x12345 and function 9 of hash 0x0F0F0 the word is
// 0x1D3B5009.
bool Sources::solveReservations(std::string* error) {
    // Name hashes as offsets in a union-find: each index knows the XOR of
    // its hash and its parent's; key words join two indices, ids and hashes
    // fix a component's root.
    std::map<u32, u32> parent, offset;
    for (const auto& [index, r] : mReserved) parent[index] = index, offset[index] = 0;
    // Follows the parents to the root and collects the XOR on the way, so that hash(i) =
    // hash(root) ^ *x. Paths are not shortened, which would need the offsets rewritten along with
    // the parents.
    auto root = [&](u32 i, u32* x) {
        u32 acc = 0;
        while (parent[i] != i) acc ^= offset[i], i = parent[i];
        *x = acc;
        return i;
    };
    for (const KeyWord& k : mKeyWords) {
        const u32 function = k.mWord & 0xFFF, x = k.mWord >> 12;
        char word[16];
        std::snprintf(word, sizeof word, "0x%08X", k.mWord);
        for (const u32 index : {k.mSlot, function})
            if (!mReserved.count(index)) {
                *error = at(k.mAt,
                            "key word " + std::string(word) + " names index " + std::to_string(index) +
                                ", which the table does not reserve");
                return false;
            }
        // The XOR of a hash with itself is 0, so a slot bound to itself can only have its bare
        // index as key word. Such a word adds no constraint and is skipped.
        if (function == k.mSlot) {
            if (x == 0) continue;
            *error = at(k.mAt,
                        "key word " + std::string(word) + " binds slot " + std::to_string(k.mSlot) +
                            " to itself, which keeps its bare index");
            return false;
        }
        u32 xs = 0, xf = 0;
        const u32 rs = root(k.mSlot, &xs), rf = root(function, &xf);
        // The two are already tied, so the key word can only confirm the difference that is known
        // or contradict it. Nothing is joined, which also keeps the parent links free of loops.
        if (rs == rf) {
            if ((xs ^ xf) != x) {
                *error = at(k.mAt, "key word " + std::string(word) + " contradicts the ids and key words before it");
                return false;
            }
            continue;
        }
        parent[rs] = rf;
        // Follows from hash(slot) ^ hash(function) = x when each hash is written as its root's
        // hash XOR xs or xf: the two roots then differ by xs ^ xf ^ x.
        offset[rs] = xs ^ xf ^ x;
    }
    std::map<u32, std::pair<u32, const Reservation*>> rootHash;  // root -> hash, line that fixed it
    // All given hashes are entered before any is derived. If the loop below ran first, an index
    // without a hash could fix the root from its own name and then clash with a given one.
    for (const auto& [index, r] : mReserved) {
        if (!r.mAnchored) continue;
        u32 x = 0;
        const u32 top = root(index, &x);
        const auto known = rootHash.emplace(top, std::make_pair(r.mHash ^ x, &r));
        if (!known.second && known.first->second.first != (r.mHash ^ x)) {
            *error = at(r.mAt,
                        "the hash of " + r.mWritten + " (index " + std::to_string(index) +
                            ") contradicts the key words that tie it to " + at(known.first->second.second->mAt, "") +
                            known.first->second.second->mWritten);
            return false;
        }
    }
    for (auto& [index, r] : mReserved) {
        u32 x = 0;
        const u32 top = root(index, &x);
        // A component without a fixed hash: its lowest index keeps its name.
        const auto known = rootHash.emplace(top, std::make_pair(nameHash(r.mWritten) ^ x, &r)).first;
        const u32 hash = known->second.first ^ x;
        r.mName = nameForHash(r.mWritten, hash);
        r.mHash = hash;
        if (r.mName.empty()) {
            *error = at(r.mAt, "no name of hash " + std::to_string(hash) + " found from " + r.mWritten);
            return false;
        }
    }
    return true;
}

// The names are the ones solveReservations chose, so this is meaningful only after resolve.
// Reserved indices that no object declares are included.
std::map<u32, std::string> Sources::reservedNames() const {
    std::map<u32, std::string> out;
    for (const auto& [index, r] : mReserved) out[index] = r.mName;
    return out;
}

// Every name an object or a combination refers to names an object of the
// kind it needs; false with *error set at the first that does not.
bool Sources::checkReferences(std::string* error) const {
    // Looks a name up and tests its kind, writing the error itself, so callers only return false.
    // KIND_NONE accepts any kind, and a sampler reference may also name a KIND_SAMPLER2 object.
    auto need = [&](const Location& where, const std::string& name, u32 kind, const char* what) -> const Object* {
        const Object* t = find(name);
        if (!t) {
            *error = at(where, std::string("unknown ") + what + " " + name);
        } else if (kind != rShader2::KIND_NONE && t->mKind != kind &&
                   !(kind == rShader2::KIND_SAMPLER && t->mKind == rShader2::KIND_SAMPLER2)) {
            *error = at(where, name + " is not a " + what);
            t = nullptr;
        }
        return t;
    };
    for (const Object& o : mObjects) {
        for (const Pass& p : o.mPasses) {
            for (const std::string& s : p.mStage)
                if (!s.empty() && !need(p.mAt, s, rShader2::KIND_FUNCTION, "function")) return false;
            if (!p.mBlend.empty() && !need(p.mAt, p.mBlend, rShader2::KIND_BLEND, "blend state")) return false;
            if (!p.mRaster.empty() && !need(p.mAt, p.mRaster, rShader2::KIND_RASTERIZER, "rasterizer state"))
                return false;
            if (!p.mDepth.empty() && !need(p.mAt, p.mDepth, rShader2::KIND_DEPTH_STENCIL, "depth-stencil state"))
                return false;
        }
        for (const std::string& c : o.mCalls)
            if (!need(o.mAt, c, rShader2::KIND_FUNCTION, "function")) return false;
        for (const std::string& s : o.mSlots)
            if (!need(o.mAt, s, rShader2::KIND_NONE, "object")) return false;
        for (const std::string* f : {&o.mFoldEntry, &o.mFoldsDecode, &o.mFoldsEncoding, &o.mTwin})
            if (!f->empty() && !need(o.mAt, *f, rShader2::KIND_FUNCTION, "function")) return false;
        for (const auto& [slot, bound] : o.mFoldWhen)
            if (!need(o.mAt, slot, rShader2::KIND_FUNCTION, "function") ||
                !need(o.mAt, bound, rShader2::KIND_FUNCTION, "function"))
                return false;
        for (const Sample& s : o.mSamples)
            if (!need(o.mAt, s.mTexture, rShader2::KIND_TEXTURE, "texture") ||
                !need(o.mAt, s.mSampler, rShader2::KIND_SAMPLER, "sampler"))
                return false;
        for (const std::string& t : o.mEncoded)
            if (!need(o.mAt, t, rShader2::KIND_TEXTURE, "texture")) return false;
        // Each sample can add two dependencies, its texture and its sampler, hence the factor 2.
        // The bound is on the sum before buildPackage removes repeated ones, so a function may be
        // refused although its final list would be shorter.
        if (o.mSlots.size() + 2 * o.mSamples.size() > 0x1FF || o.mCalls.size() > 0x3FF) {
            *error = at(o.mAt, "too many slots or callees");
            return false;
        }
    }
    for (const Combination& c : mCombinations) {
        const Object* t = need(c.mAt, c.mTechnique, rShader2::KIND_TECHNIQUE, "technique");
        if (!t) return false;
        // Passes count from 0, so a technique with two passes accepts 0 and 1. addTwins later uses
        // this index on the technique's passes.
        if (c.mPass >= t->mPasses.size()) {
            *error = at(c.mAt, c.mTechnique + " has no pass " + std::to_string(c.mPass));
            return false;
        }
        for (const std::string& f : c.mFormats)
            if (!f.empty() && !need(c.mAt, f, rShader2::KIND_VERTEX_FORMAT, "vertex format")) return false;
        for (const auto& [slot, function] : c.mBindings)
            if (!need(c.mAt, slot, rShader2::KIND_FUNCTION, "function") ||
                !need(c.mAt, function, rShader2::KIND_FUNCTION, "function"))
                return false;
        for (const auto& bound : c.mBoundTextures)
            if (!need(c.mAt, bound.first, rShader2::KIND_TEXTURE, "texture")) return false;
    }
    return true;
}

// Turns the parsed text into a linked set: package names, unique hashes, tested references, slot
// indices and the added twin combinations. Call it once, after the last parse and before find,
// idOf or buildPackage are used; the combination list is expanded in place. The steps depend on
// each other in this order, and the first failure stops it with *error set.
bool Sources::resolve(std::string* error) {
    if (!solveReservations(error)) return false;
    mByName.clear();
    mByPackageName.clear();
    // From the written name to its index, because the objects know only the written form while
    // mReserved is keyed by index.
    std::map<std::string, u32> reservedByWritten;
    for (const auto& [index, r] : mReserved) reservedByWritten[r.mWritten] = index;
    std::map<u32, size_t> byHash;
    std::map<u32, size_t> byIndex;
    for (size_t i = 0; i < mObjects.size(); ++i) {
        Object& o = mObjects[i];
        if (!mByName.emplace(o.mName, i).second) {
            *error =
                at(o.mAt, "duplicate name " + o.mName + " (first at " + at(mObjects[mByName[o.mName]].mAt, "") + ")");
            return false;
        }
        // A reserved name that is declared goes to its index, under the
        // name the table gives it.
        o.mPackageName = o.mName;
        const auto reserved = reservedByWritten.find(o.mName);
        if (reserved != reservedByWritten.end()) {
            // An explicit @index on a reserved name is allowed only if it repeats the reserved
            // one.
            if (o.mFixedIndex && o.mFixedIndex != reserved->second) {
                *error = at(o.mAt, o.mName + " is reserved at index " + std::to_string(reserved->second));
                return false;
            }
            o.mFixedIndex = reserved->second;
            o.mPackageName = mReserved[reserved->second].mName;
        }
        if (o.mFixedIndex) {
            // The opposite case: an object that pins itself to an index the table holds for
            // another name is refused, even if that other name is never declared.
            const auto r = mReserved.find(o.mFixedIndex);
            if (r != mReserved.end() && r->second.mWritten != o.mName) {
                *error = at(o.mAt, "index " + std::to_string(o.mFixedIndex) + " is reserved for " + r->second.mWritten);
                return false;
            }
            const auto f = byIndex.emplace(o.mFixedIndex, i);
            if (!f.second) {
                *error = at(o.mAt,
                            "index " + std::to_string(o.mFixedIndex) + " already used by " +
                                mObjects[f.first->second].mName);
                return false;
            }
        }
        // The hash of the package name has to be unique, since it makes up the upper part of the
        // id and findHash returns the first match.
        const auto h = byHash.emplace(nameHash(o.mPackageName), i);
        if (!h.second) {
            *error = at(o.mAt,
                        "name hash of " + o.mPackageName + " equals that of " + mObjects[h.first->second].mPackageName);
            return false;
        }
        mByPackageName.emplace(o.mPackageName, i);
    }
    // Reserved names keep their hashes free for the objects that come later.
    std::map<u32, u32> reservedHashes;
    for (const auto& [index, entry] : mReserved) {
        const auto h = byHash.find(nameHash(entry.mName));
        // A match under the same package name is the reserved object itself, declared in the
        // sources, and is no conflict.
        if (h != byHash.end() && mObjects[h->second].mPackageName != entry.mName) {
            *error = at(mObjects[h->second].mAt,
                        "name hash of " + mObjects[h->second].mPackageName + " equals that of " + entry.mName +
                            ", reserved at index " + std::to_string(index));
            return false;
        }
        // Reserved names are compared among themselves too, because solved hashes can coincide
        // even where the written names differ.
        const auto r = reservedHashes.emplace(nameHash(entry.mName), index);
        if (!r.second) {
            *error = at(entry.mAt,
                        "name hash of " + entry.mName + " (index " + std::to_string(index) + ") equals that of " +
                            mReserved[r.first->second].mName + " (index " + std::to_string(r.first->second) + ")");
            return false;
        }
    }
    // Must come before the cycle search, which subtracts pointers from find without testing for
    // null.
    if (!checkReferences(error)) return false;
    // Cycles through calls and function slots.
    std::vector<u8> state(mObjects.size(), 0);  // 0 new, 1 on the path, 2 done
    std::vector<std::string> path;
    // Depth-first search; the lambda receives itself as an argument to be able to recurse.
    // Reaching a function that is still on the path closes a cycle: if A calls B and B has slot A,
    // the message reads "A -> B -> A". Finished functions are skipped, so each is expanded only
    // once.
    auto visit = [&](auto&& self, size_t i) -> bool {
        if (state[i] == 2) return true;
        if (state[i] == 1) {
            std::string chain;
            for (const std::string& s : path) chain += s + " -> ";
            *error = at(mObjects[i].mAt, "slot or call cycle: " + chain + mObjects[i].mName);
            return false;
        }
        state[i] = 1;
        path.push_back(mObjects[i].mName);
        const Object& o = mObjects[i];
        for (const auto* list : {&o.mCalls, &o.mSlots})
            for (const std::string& n : *list) {
                const size_t t = static_cast<size_t>(find(n) - mObjects.data());
                // Slots may also name textures, blocks and other kinds. Those lead no further and
                // are not followed.
                if (mObjects[t].mKind == rShader2::KIND_FUNCTION && !self(self, t)) return false;
            }
        path.pop_back();
        state[i] = 2;
        return true;
    };
    for (size_t i = 0; i < mObjects.size(); ++i)
        if (mObjects[i].mKind == rShader2::KIND_FUNCTION && !visit(visit, i)) return false;
    // Indices: pinned ones first, then the lowest free slots outside the
    // reservation table.
    u32 next = 1;
    u32 top = 0;
    // Unpinned objects take indices in source order, so inserting one shifts the later ones.
    // Reserved indices are skipped even when nothing declares them, so that declaring such a name
    // later moves no other object.
    for (Object& o : mObjects) {
        if (o.mFixedIndex) {
            o.mIndex = o.mFixedIndex;
        } else {
            while (next < rShader2::kMaxSlots && (byIndex.count(next) || mReserved.count(next))) ++next;
            if (next >= rShader2::kMaxSlots) {
                *error = at(o.mAt, "no free index left for " + o.mName + " (at most 4095 objects)");
                return false;
            }
            o.mIndex = next++;
        }
        if (o.mIndex > top) top = o.mIndex;
    }
    // Slots are counted from 0, so with the highest index 40 there are 41, and unused ones in
    // between remain as empty entries.
    mSlotCount = top + 1;
    return addTwins(error);
}

// Expands mCombinations so that each entry is followed by its variants with twin functions bound.
// It needs tested references and a graph without cycles, which is why resolve calls it last.
bool Sources::addTwins(std::string* error) {
    // The slots with a twin that a combination's pass reaches unbound.
    auto unboundTwins = [this](const Combination& c) {
        std::vector<const Object*> out;
        std::vector<const Object*> stack;
        std::set<const Object*> seen;
        const Object* technique = find(c.mTechnique);
        if (!technique || c.mPass >= technique->mPasses.size()) return out;
        for (const std::string& entry : technique->mPasses[c.mPass].mStage)
            if (!entry.empty()) stack.push_back(find(entry));
        while (!stack.empty()) {
            const Object* f = stack.back();
            stack.pop_back();
            if (!f || f->mKind != rShader2::KIND_FUNCTION || !seen.insert(f).second) continue;
            for (const std::string& name : f->mCalls) stack.push_back(find(name));
            for (const std::string& name : f->mSlots) {
                const Object* slot = find(name);
                if (!slot || slot->mKind != rShader2::KIND_FUNCTION) continue;
                const Object* bound = nullptr;
                for (const auto& [from, to] : c.mBindings)
                    if (find(from) == slot) bound = find(to);
                if (!bound && !slot->mTwin.empty() && std::find(out.begin(), out.end(), slot) == out.end())
                    out.push_back(slot);
                stack.push_back(bound ? bound : slot);
            }
        }
        return out;
    };
    // Each combination is followed by its twins: one for each set of the
    // slots it reaches unbound, those slots bound to their twins.
    std::vector<Combination> all;
    for (Combination& c : mCombinations) {
        const std::vector<const Object*> slots = unboundTwins(c);
        // Each slot doubles the number of combinations, so four already turn one into sixteen.
        // Combinations over the limit are an error and are not cut short.
        if (slots.size() > 4) {
            *error = at(c.mAt, "more than four slots with twins reached unbound");
            return false;
        }
        all.push_back(c);
        // Each bit of set stands for one slot. For two slots, set runs through 1, 2 and 3: the
        // first slot's twin, the second's, then both. Set 0 would be the original, which is
        // already in the list.
        for (u32 set = 1; set < (1u << slots.size()); ++set) {
            Combination twin = c;
            for (size_t i = 0; i < slots.size(); ++i)
                if (set & (1u << i)) twin.mBindings.emplace_back(slots[i]->mName, slots[i]->mTwin);
            twin.mFnv = twin.mCrc = 0;
            all.push_back(std::move(twin));
        }
    }
    mCombinations = std::move(all);
    return true;
}

namespace {

// Copies a parameter into the writer's form, as a single element. The component count is given
// only below 16 words: 4 words give 4 components, 16 words give 0.
rShader2Writer::Member member(const Param& p) {
    rShader2Writer::Member m;
    m.mName = p.mName;
    m.mTotalWords = p.mWords;
    m.mElementCount = 1;
    m.mValueOffset = p.mOffset;
    m.mComponents = p.mWords < 16 ? p.mWords : 0;
    return m;
}

}  // namespace

// Replaces each whole word that is the written name of a function by its package name and copies
// the rest as it stands. Working on whole words keeps FooBar intact when only Foo is a function,
// and names of other kinds are left alone.
std::string Sources::packageNames(const std::string& text) const {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (!(std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) {
            out += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
        const std::string word = text.substr(i, end - i);
        const auto it = mByName.find(word);
        out += it != mByName.end() && mObjects[it->second].mKind == rShader2::KIND_FUNCTION
            ? mObjects[it->second].mPackageName
            : word;
        i = end;
    }
    return out;
}

// Fills the writer from the resolved objects, each at its own index. It looks names up without
// reporting missing ones, which would silently become 0, so it relies on resolve having succeeded.
bool Sources::buildPackage(rShader2Writer* out, std::string* error) const {
    out->mStamp = stamp();
    // At least slot 0 exists, and it is never filled. All entries start as empty, so indices that
    // are reserved but undeclared, or skipped by pinning, stay marked that way.
    out->mObjects.assign(mSlotCount ? mSlotCount : 1, {});
    for (rShader2Writer::Object& e : out->mObjects) e.mEmpty = true;
    auto id = [&](const std::string& name) -> u32 { return idOf(name); };
    auto index = [&](const std::string& name) -> u32 {
        const Object* o = find(name);
        return o ? o->mIndex : 0;
    };
    for (const Object& o : mObjects) {
        rShader2Writer::Object& w = out->mObjects[o.mIndex];
        w.mEmpty = false;
        w.mKind = o.mKind;
        w.mName = o.mPackageName;
        w.mSecondName = o.mSecondName;
        w.mSourceHash = crc32(o.mText.data(), o.mText.size(), 0xFFFFFFFFu) ^ 0xFFFFFFFFu;
        switch (o.mKind) {
            case rShader2::KIND_CONSTANT_BLOCK: {
                // The block is as large as the size line or the end of its furthest member,
                // whichever is greater. With size 4 and a member of 4 words at offset 6 it becomes
                // 10 words.
                u32 words = o.mBlockWords;
                for (const Param& p : o.mMembers) words = std::max(words, p.mOffset + p.mWords);
                if (words > 0xFFFF) {
                    *error = at(o.mAt, "block larger than 65535 words");
                    return false;
                }
                w.mBlockWords = words;
                w.mDefaults.assign(words, 0);
                for (const Param& p : o.mMembers) {
                    // Cannot run past the array: the parser allows no more defaults than the
                    // member has words, and words was raised to cover the end of each member.
                    for (size_t d = 0; d < p.mDefault.size(); ++d) w.mDefaults[p.mOffset + d] = p.mDefault[d];
                    w.mMembers.push_back(member(p));
                }
                break;
            }
            case rShader2::KIND_FUNCTION:
                for (const Param& p : o.mMembers) w.mMembers.push_back(member(p));
                for (const std::string& c : o.mCalls) w.mCallees.push_back(static_cast<u16>(index(c)));
                // Slots come first, in source order, so their position in the dependency list
                // equals their position in the source. Textures and samplers follow, each added
                // only if its index is not in the list yet.
                for (const std::string& s : o.mSlots) w.mDependencies.push_back(static_cast<u16>(index(s)));
                for (const Sample& s : o.mSamples)
                    for (const std::string* n : {&s.mTexture, &s.mSampler}) {
                        const u16 d = static_cast<u16>(index(*n));
                        if (std::find(w.mDependencies.begin(), w.mDependencies.end(), d) == w.mDependencies.end())
                            w.mDependencies.push_back(d);
                    }
                for (const auto& [name, text] : o.mAnnotations) {
                    // The functions a reference rule names go by their
                    // package names.
                    const std::string value = name == "ReferenceTarget" ? packageNames(text) : text;
                    w.mFunctionAnnotations.push_back(rShader2Writer::stringAnnotation(name.c_str(), value.c_str()));
                }
                break;
            case rShader2::KIND_SAMPLER:
            case rShader2::KIND_SAMPLER2:
            case rShader2::KIND_BLEND:
            case rShader2::KIND_DEPTH_STENCIL:
            case rShader2::KIND_RASTERIZER: w.mDesc = o.mDesc; break;
            case rShader2::KIND_TECHNIQUE:
                w.mTechniqueFlags = o.mTechniqueFlags;
                for (const Pass& p : o.mPasses) {
                    rShader2Writer::Pass wp;
                    wp.mName = p.mName;
                    // Stages are stored as full ids, hash and index together, while the states
                    // below are stored by index alone. In both, 0 means the pass names none.
                    for (u32 s = 0; s < 6; ++s) wp.mStage[s] = p.mStage[s].empty() ? 0 : id(p.mStage[s]);
                    const u32 blend = p.mBlend.empty() ? 0 : index(p.mBlend);
                    const u32 raster = p.mRaster.empty() ? 0 : index(p.mRaster);
                    const u32 depth = p.mDepth.empty() ? 0 : index(p.mDepth);
                    // The state word has 10 bits each for blend and raster and the upper 12 for
                    // depth, so only the first two need a test: depth can hold any index up to
                    // 4095. Blend 3, raster 5 and depth 7 give 0x701403. If a large source set
                    // exceeds the bound, pin these states to low indices with @.
                    if (blend > 0x3FF || raster > 0x3FF) {
                        *error = at(p.mAt, "blend and rasterizer states of a pass need an index below 1024");
                        return false;
                    }
                    wp.mState = blend | raster << 10 | depth << 20;
                    w.mPasses.push_back(std::move(wp));
                }
                break;
            case rShader2::KIND_STRUCTURE:
                for (const Param& p : o.mMembers) w.mMembers.push_back(member(p));
                break;
            case rShader2::KIND_VERTEX_FORMAT:
                for (const Param& p : o.mMembers) w.mElements.push_back({p.mSemantic, p.mOffset});
                break;
            default: break;
        }
    }
    return true;
}

// Builds the package, writes it to bytes and then runs the loader's own check over the result, so
// a package the loader would refuse is reported at build time. The sources must be resolved first.
// *out may already hold bytes when this returns false.
bool writePackage(const Sources& sources, std::vector<u8>* out, std::string* error) {
    rShader2Writer writer;
    if (!sources.buildPackage(&writer, error)) return false;
    if (!writer.write(out)) {
        *error = "the package does not fit the file format";
        return false;
    }
    if (!rShader2::check(out->data(), static_cast<u32>(out->size()))) {
        *error = "the written package fails the loader's checks";
        return false;
    }
    return true;
}

// Writes to a .part file next to the target and renames it at the end. If opening or writing
// fails, an existing file at path keeps its old content; after a failure the .part file may be
// left behind.
bool writeFile(const std::string& path, const std::vector<u8>& bytes, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The result is not tested here: if the folder could not be made, opening the file below fails
    // and gives the error.
    fs::create_directories(fs::path(path).parent_path(), ec);
    const std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            *error = "cannot write " + temp;
            return false;
        }
    }
    // The block above has ended, so the stream is flushed and closed before the rename; Windows
    // may refuse to rename a file that is still open. An existing file at path is replaced.
    fs::rename(temp, path, ec);
    if (ec) {
        *error = "cannot write " + path + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace shaderbuild
