/*
 * Turns payout texts into the game's payout tables and the tables into bytes. The roulette text is
 * strict: it must hold each named section once, with its exact number of rows. The minigame texts
 * are patches: the table starts from its defaults and each line overwrites one value at a byte
 * offset. Parsing stops at the first bad line with a message, and the table then keeps what was
 * written before it, so a caller should use it only after true. Saving is a separate step through
 * a memory stream.
 */
#include "tools/payout_content/PayoutContent.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/core/VxMemoryStream.h"
#include "game/common/rQelPayoutCenterRoulette.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/common/rQelPayoutMinigameCommon.h"

namespace payoutcontent {

namespace {

using Rpd = rQelPayoutCenterRoulette;

// The position in this list is the table number: it is cast to Rpd::Table and back, so the order
// must stay that of the enum.
const char* const kNames[Rpd::TABLE_COUNT] = {"normal", "lucky2",  "boss4",       "boss5",  "boss6",
                                              "boss7",  "staging", "boss_effect", "in_game"};

// Without a '#', find gives npos and the whole line is kept. Splitting at white space also drops
// the carriage return of a line that ends in one.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The whole word must be a number: "1.5x" stops at the x and is refused. The limit of 3.0e38 lies
// below the largest f32, so the cast cannot overflow; "inf" and "nan" fail too.
bool toFloat(const std::string& w, f32* out) {
    char* end = nullptr;
    errno = 0;
    const f64 v = std::strtod(w.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || std::fabs(v) > 3.0e38) return false;
    *out = static_cast<f32>(v);
    return true;
}

bool toInt(const std::string& w, s64 min, s64 max, s64* out) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like an error.
    errno = 0;
    const long long v = std::strtoll(w.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || w.empty() || v < min || v > max) return false;
    *out = v;
    return true;
}

// Gives false in each case, so a parser can report and leave in one statement. The message pointer
// may be null.
bool fail(std::string* error, u32 line, const std::string& what) {
    if (error) *error = "line " + std::to_string(line) + ": " + what;
    return false;
}

}  // namespace

bool buildRoulette(const std::string& text, Rpd* out, std::string* error) {
    out->clear();
    std::istringstream in(text);
    s32 table = -1;
    u32 entry = 0;
    bool seen[Rpd::TABLE_COUNT] = {};
    u32 lineNo = 0;
    // Checks the open section for missing rows; before the first header there is none to check. It
    // runs at the next header and at the end of the text, so the line named is that one, not the
    // last row's.
    auto closeTable = [&](u32 at) {
        if (table >= 0 && entry != Rpd::getEntryCount(Rpd::Table(table)))
            return fail(error, at,
                        std::string("table ") + kNames[table] + " needs " +
                            std::to_string(Rpd::getEntryCount(Rpd::Table(table))) + " entries");
        return true;
    };
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        const std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        if (w[0].front() == '[') {
            if (!closeTable(lineNo)) return false;
            // Reset first, so that an unknown name leaves -1 and not the section before it.
            table = -1;
            for (u32 t = 0; t < Rpd::TABLE_COUNT; ++t)
                if (w.size() == 1 && w[0] == std::string("[") + kNames[t] + "]") table = s32(t);
            if (table < 0) return fail(error, lineNo, "unknown section " + w[0]);
            if (seen[table]) return fail(error, lineNo, "section " + w[0] + " twice");
            seen[table] = true;
            entry = 0;
            continue;
        }
        if (table < 0) return fail(error, lineNo, "an entry outside a section");
        const Rpd::Table t = Rpd::Table(table);
        if (entry >= Rpd::getEntryCount(t)) return fail(error, lineNo, "too many entries");
        // A row is the rate alone, or the rate followed by one value for each pocket.
        const u32 want = Rpd::hasPockets(t) ? 1 + Rpd::kPockets : 1;
        if (w.size() != want) return fail(error, lineNo, "expected " + std::to_string(want) + " values");
        f32 rate;
        if (!toFloat(w[0], &rate) || rate < 0.0f) return fail(error, lineNo, "bad rate " + w[0]);
        out->setRate(t, entry, rate);
        for (u32 p = 1; p < want; ++p) {
            s64 v;
            if (!toInt(w[p], -0x80000000ll, 0x7FFFFFFFll, &v)) return fail(error, lineNo, "bad value " + w[p]);
            // Word 0 is the rate, so word 1 belongs to pocket 0.
            out->setPocket(t, entry, p - 1, s32(v));
        }
        ++entry;
    }
    // No header follows the last section, so its row count is checked here.
    if (!closeTable(lineNo)) return false;
    for (u32 t = 0; t < Rpd::TABLE_COUNT; ++t)
        if (!seen[t]) return fail(error, lineNo, std::string("section [") + kNames[t] + "] is missing");
    return true;
}

namespace {
// The overload follows the table's type: the common table takes u16 beside s32 and f32, a minigame
// table u8. A u8 line for the common table is thus an error.
bool setSmall(rQelPayoutMinigameCommon* out, const std::string& type, u32 offset, const std::string& value) {
    s64 v;
    if (type != "u16" || !toInt(value, 0, 0xFFFF, &v)) return false;
    out->setU16(offset, u16(v));
    return true;
}

bool setSmall(rQelPayoutMinigame* out, const std::string& type, u32 offset, const std::string& value) {
    s64 v;
    if (type != "u8" || !toInt(value, 0, 0xFF, &v)) return false;
    out->setU8(offset, u8(v));
    return true;
}
// Lines "s32|f32|u16|u8 OFFSET VALUE" into a table that starts from its defaults.
template <class T>
bool buildValues(const std::string& text, T* out, u32 blockSize, std::string* error) {
    // Offsets without a line keep their default; when two lines name the same offset, the later
    // one stands.
    out->setDefaults();
    std::istringstream in(text);
    u32 lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        const std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        if (w.size() != 3) return fail(error, lineNo, "expected: type offset value");
        // An unknown type passes as 4 bytes here and is refused by setSmall below.
        const u32 size = w[0] == "u16" ? 2 : w[0] == "u8" ? 1 : 4;
        s64 offset;
        // The value must lie wholly inside the block and on a multiple of its size: in a block of
        // 16 bytes a u16 may start at 14 at the latest, and not at 13.
        if (!toInt(w[1], 0, blockSize - size, &offset) || offset % size != 0)
            return fail(error, lineNo, "bad offset " + w[1]);
        s64 v;
        f32 f;
        // An s32 or f32 line with a bad value falls through to setSmall, which does not know these
        // types, and so ends in the same error.
        if (w[0] == "s32" && toInt(w[2], -0x80000000ll, 0x7FFFFFFFll, &v))
            out->setS32(u32(offset), s32(v));
        else if (w[0] == "f32" && toFloat(w[2], &f))
            out->setF32(u32(offset), f);
        else if (!setSmall(out, w[0], u32(offset), w[2]))
            return fail(error, lineNo, "bad type or value: " + line);
    }
    return true;
}

}  // namespace

bool buildCommon(const std::string& text, rQelPayoutMinigameCommon* out, std::string* error) {
    return buildValues(text, out, rQelPayoutMinigameCommon::kBlockSize, error);
}

bool buildMinigame(const std::string& text, rQelPayoutMinigame* out, std::string* error) {
    // The block size is asked of the table before its defaults are set.
    return buildValues(text, out, out->getBlockSize(), error);
}

namespace {
template <class R>
bool saveTo(R& data, std::vector<u8>* bytes) {
    VxMemoryStream stream;
    // An overflow of the stream counts as failure as well, and the caller's bytes are replaced
    // only on success.
    if (!data.save(&stream) || stream.hasOverflowed()) return false;
    // The write position is the length of the data.
    bytes->assign(stream.getBuffer(), stream.getBuffer() + stream.tell());
    return true;
}
}  // namespace

bool saveRoulette(Rpd& data, std::vector<u8>* bytes) { return saveTo(data, bytes); }
bool saveCommon(rQelPayoutMinigameCommon& data, std::vector<u8>* bytes) { return saveTo(data, bytes); }
bool saveMinigame(rQelPayoutMinigame& data, std::vector<u8>* bytes) { return saveTo(data, bytes); }

}  // namespace payoutcontent
