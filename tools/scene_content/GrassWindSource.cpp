/*
 * Parses a grass-wind text into an rGrassWind and hands back the bytes that resource saves of
 * itself. Most records fill the animation directly, while tracks are first gathered with their
 * keys, because a key belongs to the latest track and the parameter sets are built once the whole
 * text is read. The first mistake stops the parse, and the output is assigned after a successful
 * save, so a failed build leaves it as it was.
 */
#include "tools/scene_content/GrassWindSource.h"

#include <cmath>
#include <sstream>

#include "engine/core/VxCrc.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/scene/rGrassWind.h"

namespace grasswindsource {
namespace {

// A track being read: its keys in the file's packing.
struct Track {
    std::string mName;
    f32 mMin = 0.0f, mMax = 1.0f;
    std::vector<u32> mKeys;
    // Starts below 0 so that a first key at frame 0 still counts as rising.
    s64 mLastFrame = -1;
};

// Stores and returns true through the comma operator; on any other word the target keeps its
// value.
bool onOff(const std::string& word, bool* out) {
    if (word == "on") return *out = true, true;
    if (word == "off") return *out = false, true;
    return false;
}

}  // namespace

bool build(const std::string& text, std::vector<u8>* out, std::string* error) {
    rGrassWind wind;
    std::vector<Track> tracks;
    std::istringstream in(text);
    std::string line;
    u32 lineNo = 0;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream ls(line.substr(0, line.find('#')));
        std::string word;
        if (!(ls >> word)) continue;
        if (word == "class") {
            std::string name;
            if (!(ls >> name)) return fail("class <unit class>");
            wind.mDTI = crc32(name.c_str(), 0xffffffffu) & 0x7FFFFFFFu;
        } else if (word == "frames") {
            s64 n;
            if (!(ls >> n) || n < 1 || n > 100000) return fail("frames <1-100000>");
            wind.mMaxFrame = static_cast<u32>(n);
        } else if (word == "priority") {
            s64 n;
            if (!(ls >> n) || n < 0 || n > 255) return fail("priority <0-255>");
            wind.mPriority = static_cast<u32>(n);
        } else if (word == "loop" || word == "death") {
            std::string v;
            if (!(ls >> v) || !onOff(v, word == "loop" ? &wind.mLoop : &wind.mAutoDeath)) return fail(word + " on|off");
        } else if (word == "track") {
            Track t;
            if (!(ls >> t.mName >> t.mMin >> t.mMax) || !std::isfinite(t.mMin) || !std::isfinite(t.mMax))
                return fail("track <property> <minimum> <maximum>");
            if (t.mName.size() > rGrassWind::kNameMax) return fail("a track name longer than 255 characters");
            tracks.push_back(t);
        } else if (word == "key") {
            if (tracks.empty()) return fail("a key follows a track record");
            s64 frame;
            f32 share;
            if (!(ls >> frame >> share) || frame < 0 || frame > 0x7FFF || !(share >= 0.0f && share <= 1.0f))
                return fail("key <frame 0-32767> <share 0-1>");
            Track& t = tracks.back();
            if (frame <= t.mLastFrame) return fail("keys in rising frames");
            t.mLastFrame = frame;
            const u32 value = static_cast<u32>(std::lround(share * 65535.0f));
            // The frame takes the top 15 bits, the rounded share the next 16, and bit 0 stays
            // clear: key 10 0.5 gives 32768 and packs to 0x150000. A frame above 32767 would lose
            // its high bits in the shift.
            t.mKeys.push_back(static_cast<u32>(frame) << 17 | value << 1);
        } else {
            return fail("unknown record " + word);
        }
        // Also catches a fraction where a whole number is wanted: frames 60.5 reads 60 and leaves
        // .5 here.
        std::string rest;
        if (ls >> rest) return fail("more values than the record takes");
    }
    for (const Track& t : tracks) {
        auto* set = new rGrassWind::cParamSet();
        set->mName.assign(t.mName.c_str());
        set->mMin = t.mMin;
        set->mMax = t.mMax;
        if (!set->setKeys(t.mKeys.data(), static_cast<u32>(t.mKeys.size()))) {
            // The array does not hold the set yet, so it is freed here.
            delete set;
            *error = "a track's keys do not fit in memory";
            return false;
        }
        wind.mParamSetArray.push(set);
    }
    VxMemoryStream s(0x400, VxMemoryStream::FLAG_WRITE | VxMemoryStream::FLAG_GROW);
    if (!wind.save(&s)) {
        *error = "the grass wind does not save";
        return false;
    }
    // tell() marks the end of what was written; the buffer may be larger.
    out->assign(s.getBuffer(), s.getBuffer() + s.tell());
    return true;
}

}  // namespace grasswindsource
