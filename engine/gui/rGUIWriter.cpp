/*
 * Collects GUI layout records and pool data in memory and lays them out as one file image. add()
 * appends fields as 32-bit words to a table and returns the record's index, pool() appends raw
 * bytes and returns their byte offset, and the record helpers build on these two. Names and paths
 * go through string(), so a record holds offsets instead of text. A stored record is not changed
 * later, so a link to a record added afterwards needs its index worked out in advance. build()
 * leaves the collected state as it is and can be called again.
 */
#include "engine/gui/rGUIWriter.h"

#include <cstring>

#include "engine/gui/GUIBytes.h"

using T = rGUI::Table;

namespace {
// Grows the buffer before taking data(), since resize can move the storage.
void put32(std::vector<u8>& out, u32 v) {
    const size_t at = out.size();
    out.resize(at + 4);
    nGUI::wr32(out.data() + at, v);
}
// Copies the bit pattern instead of converting the number: 1.0 gives 0x3F800000, not 1.
u32 fbits(f32 f) {
    u32 w;
    std::memcpy(&w, &f, 4);
    return w;
}
}  // namespace

rGUIWriter::rGUIWriter() = default;

// Packs the arguments into bits 0-1, bit 2 and bits 3-4 of one header word. Higher bits of an
// argument are dropped rather than spilling into the next field. For example (1, 1, 2) gives 1 | 4
// | 16 = 21.
void rGUIWriter::setSetting(u32 baseZ, u32 frameRateMode, u32 languageSettingNo) {
    mSetting = (baseZ & 3u) | ((frameRateMode & 1u) << 2) | ((languageSettingNo & 3u) << 3);
}

// The index is the count before this record, so the first one gets 0. The number of fields is not
// checked against the table's record size: one field too few would shift the records after it.
u32 rGUIWriter::add(T t, const std::vector<u32>& fields) {
    for (u32 f : fields) put32(mTables[t], f);
    return mCounts[t]++;
}

// Entries are packed without padding, so offsets in the byte and string pools can be odd. Empty
// data returns the current end, which is also the offset the next entry gets. mCounts is not
// advanced here.
u32 rGUIWriter::pool(T t, const void* data, size_t size) {
    std::vector<u8>& p = mTables[t];
    const u32 at = static_cast<u32>(p.size());
    p.insert(p.end(), static_cast<const u8*>(data), static_cast<const u8*>(data) + size);
    return at;
}

u32 rGUIWriter::string(const char* text) {
    // Keeps a missing name distinct from an empty text, which gets a real entry.
    if (!text) return kNone;
    // Equal texts share one entry (searching the pool keeps the output the
    // same for the same input).
    std::vector<u8>& p = mTables[T::T_STRING];
    const size_t len = std::strlen(text);
    // A match must begin where an entry begins, and the compare takes in the terminator, so
    // neither a tail nor a prefix matches. With "ab" stored at 0, "b" is not taken from 1 but
    // added at 3. The loop bound keeps the len + 1 compared bytes inside the pool.
    for (size_t i = 0; i + len < p.size(); ++i)
        if ((i == 0 || p[i - 1] == 0) && std::memcmp(p.data() + i, text, len + 1) == 0) return static_cast<u32>(i);
    return pool(T::T_STRING, text, len + 1);
}

// Returns a byte offset, not a word index: after three words the next call gives 12.
u32 rGUIWriter::words(const std::vector<u32>& values) {
    std::vector<u8> b;
    for (u32 v : values) put32(b, v);
    return pool(T::T_WORD_POOL, b.data(), b.size());
}

u32 rGUIWriter::floats(const std::vector<f32>& values) {
    std::vector<u32> w;
    for (f32 f : values) w.push_back(fbits(f));
    return words(w);
}

u32 rGUIWriter::bytes(const std::vector<u8>& values) { return pool(T::T_BYTE_POOL, values.data(), values.size()); }

u32 rGUIWriter::vectors(const std::vector<f32>& values) {
    std::vector<u8> b;
    for (f32 f : values) put32(b, fbits(f));
    return pool(T::T_VECTOR_POOL, b.data(), b.size());
}

u32 rGUIWriter::extension(const std::vector<u8>& data) { return pool(T::T_EXTENSION, data.data(), data.size()); }

// The frame fills the low 24 bits and the kind the top 8, so frame 10 with kind 2 gives
// 0x0200000A. A frame of 2^24 or more loses its high bits.
u32 rGUIWriter::key(u32 frame, u8 kind, u32 arg) {
    return add(T::T_KEY, {(frame & 0xFFFFFFu) | (static_cast<u32>(kind) << 24), arg});
}

// Two 16-bit counts share a word, the first in the low half: 5 objects and 2 sequences give
// 0x00020005. The cast comes before the shift because a u16 is promoted to signed int, where a
// count of 0x8000 or more would reach the sign bit.
u32 rGUIWriter::animation(u32 id, u16 objects, u16 sequences, u16 slots, u16 bindings, u32 firstObject,
                          const char* name, u32 firstSequence) {
    return add(T::T_ANIMATION,
               {id, objects | (static_cast<u32>(sequences) << 16), slots | (static_cast<u32>(bindings) << 16),
                firstObject, string(name), firstSequence});
}

u32 rGUIWriter::sequence(u32 number, const char* name, u32 frames) {
    return add(T::T_SEQUENCE, {number, frames, string(name)});
}

// Two params and three track slots give 0x0302 in the second word.
u32 rGUIWriter::object(u32 id, u8 params, u8 trackSlots, u32 next, u32 child, const char* name, u32 classId,
                       u32 firstParam, u32 firstObjectSequence, u32 ext) {
    return add(T::T_OBJECT,
               {id, params | (static_cast<u32>(trackSlots) << 8), next, child, string(name), classId, firstParam,
                firstObjectSequence, ext});
}

u32 rGUIWriter::objectSequence(u8 flags, u8 params, u8 tracks, u16 loopStart, u16 lastFrame, u32 firstParam,
                               u32 firstTrack) {
    return add(T::T_OBJECT_SEQUENCE,
               {flags | (static_cast<u32>(params) << 16) | (static_cast<u32>(tracks) << 24),
                loopStart | (static_cast<u32>(lastFrame) << 16), firstParam, firstTrack});
}

u32 rGUIWriter::param(u8 type, const char* name, u32 value) { return add(T::T_PARAM, {type, 0, string(name), value}); }

// The key count has eight bits, so one track covers at most 255 keys.
u32 rGUIWriter::track(u8 type, u8 keys, u32 instanceId, const char* name, u32 firstKey, u32 values) {
    return add(T::T_TRACK, {type | (static_cast<u32>(keys) << 8), 0, instanceId, string(name), firstKey, values});
}

u32 rGUIWriter::instance(u32 id, u32 next, u32 child, u32 params, const char* name, u32 classId, u32 firstParam,
                         u32 ext) {
    return add(T::T_INSTANCE, {id, 0, next, child, params, string(name), classId, firstParam, ext});
}

u32 rGUIWriter::flowStep(u32 id, u32 kind, const char* name, u32 link) {
    return add(T::T_FLOW_STEP, {id, kind, 0, string(name), link});
}

u32 rGUIWriter::flowSequence(u32 endArg, u32 tracks, u32 firstTrack, u32 assignments, u32 endKind, u32 endOperand,
                             u32 next, u32 firstAssignment) {
    return add(T::T_FLOW_SEQUENCE,
               {0, endArg, tracks, firstTrack, assignments, endKind, endOperand, next, firstAssignment});
}

u32 rGUIWriter::choice(u32 targets, u32 firstTarget) { return add(T::T_CHOICE, {targets, firstTarget}); }
u32 rGUIWriter::choiceTarget(u32 step) { return add(T::T_CHOICE_TARGET, {step}); }
u32 rGUIWriter::branch(u32 sets, u32 firstSet) { return add(T::T_BRANCH, {sets, firstSet}); }
u32 rGUIWriter::conditionSet(u32 kind, u32 items, u32 target, u32 firstItem) {
    return add(T::T_CONDITION_SET, {kind, items, target, firstItem});
}
u32 rGUIWriter::conditionItem(s32 value, u32 compare, u32 id) {
    return add(T::T_CONDITION_ITEM, {static_cast<u32>(value), compare, id});
}
u32 rGUIWriter::call(u32 called, u32 back) { return add(T::T_CALL, {called, back}); }
u32 rGUIWriter::assignment(u32 kind, u32 id, u32 arg, const char* name) {
    return add(T::T_ASSIGNMENT, {kind, id, arg, string(name)});
}
u32 rGUIWriter::variable(u32 id, const char* name, u32 classId, u32 init, u32 min, u32 max) {
    return add(T::T_VARIABLE, {id, 0, string(name), classId, init, min, max});
}
// Sixteen words, with the two texts in words 11 and 12 counted from 0. A null second text becomes
// an empty entry, while a null path is stored as kNone.
u32 rGUIWriter::texture(u32 id, u32 flags, const char* path, const char* second) {
    return add(T::T_TEXTURE,
               {id, flags, 0, 0, 0, 0, 0, 0, 0, 0, 0, string(path), string(second ? second : ""), 0, 0, 0});
}
u32 rGUIWriter::font(u32 id, const char* path) { return add(T::T_FONT, {id, 0, string(path)}); }
u32 rGUIWriter::message(u32 id, const char* path) { return add(T::T_MESSAGE, {id, 0, string(path)}); }
u32 rGUIWriter::childLayout(u32 id, const char* path) { return add(T::T_CHILD, {id, 0, string(path)}); }
u32 rGUIWriter::resource(u32 id, u32 classId, const char* path) {
    return add(T::T_RESOURCE, {id, classId, 0, string(path)});
}
u32 rGUIWriter::aux(const char* text) {
    std::vector<u32> f(12, 0);
    f.push_back(string(text));
    return add(T::T_AUX, f);
}
// Records here vary in length (1 + w.size() words), so record n cannot be found by multiplying.
// Class 0 ignores w.
u32 rGUIWriter::embedded(u32 classId, const std::vector<u32>& w) {
    std::vector<u32> f{classId};
    if (classId == 0)
        f.push_back(0);
    else
        f.insert(f.end(), w.begin(), w.end());
    return add(T::T_EMBEDDED, f);
}

std::vector<u8> rGUIWriter::build() const {
    std::vector<u8> out(rGUI::kHeaderSize, 0);
    u32 offsets[rGUI::kTableCount] = {};
    for (u32 t = 0; t < rGUI::kTableCount; ++t) {
        // An empty table keeps offset 0, which no real table can have because the header lies
        // there.
        if (mTables[t].empty()) continue;
        while (out.size() % 4) out.push_back(0);
        // Taken after the padding: if the data ends at 1001, three zeros follow and the table
        // starts at 1004.
        offsets[t] = static_cast<u32>(out.size());
        out.insert(out.end(), mTables[t].begin(), mTables[t].end());
    }
    u32 vertexOffset = 0;
    if (!mVertexBlock.empty()) {
        while (out.size() % 16) out.push_back(0);
        vertexOffset = static_cast<u32>(out.size());
        out.insert(out.end(), mVertexBlock.begin(), mVertexBlock.end());
    }
    // Taken after the last insert, because an insert can move the buffer and leave the pointer
    // dangling.
    u8* h = out.data();
    nGUI::wr32(h + 0x00, rGUI::kMagic);
    nGUI::wr32(h + 0x04, rGUI::kVersion);
    nGUI::wr32(h + 0x0C, mAttr);
    nGUI::wr32(h + 0x10, static_cast<u32>(mCheckValue));
    nGUI::wr32(h + 0x14, static_cast<u32>(mCheckValue >> 32));
    for (u32 i = 0; i < 3; ++i) nGUI::wr32(h + 0x18 + 4 * i, mHeaderWords[i]);
    nGUI::wr32(h + 0x24, mTopInstance);
    for (u32 t = 0; t < rGUI::kTableCount; ++t) {
        const u32 at = rGUI::countOffset(static_cast<T>(t));
        // A count offset of 0 marks a table without a count word; writing there would overwrite
        // the magic.
        if (at) nGUI::wr32(h + at, mCounts[t]);
        nGUI::wr32(h + rGUI::kTableOffsetBase + 4 * t, offsets[t]);
    }
    nGUI::wr32(h + 0x8C, mExecCount);
    nGUI::wr32(h + 0x90, static_cast<u32>(mVertexBlock.size()));
    nGUI::wr32(h + 0x94, mSetting);
    nGUI::wr32(h + 0x98, mWidth);
    nGUI::wr32(h + 0x9C, mHeight);
    nGUI::wr32(h + 0xA0, mStartStep);
    nGUI::wr32(h + 0x11C, mExecFirst);
    nGUI::wr32(h + 0x120, vertexOffset);
    return out;
}
