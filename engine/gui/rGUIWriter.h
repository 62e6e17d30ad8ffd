#pragma once
// Writes GUI layout files (the format rGUI reads). Records are added table
// by table with their fields as the file holds them (indices, pool and
// string offsets); the helpers return those offsets and indices. build()
// lays out the header, the tables, the pools and the vertex block, each
// aligned to 4 bytes (the vertex block to 16). The same input always gives
// the same bytes. One thread at a time.

#include <string>
#include <vector>

#include "engine/gui/rGUI.h"

class rGUIWriter {
public:
    static constexpr u32 kNone = rGUI::kNone;

    rGUIWriter();

    // ---- Header ----
    void setAttr(u32 attr) { mAttr = attr; }
    void setCheckValue(u64 value) { mCheckValue = value; }
    void setHeaderWords(u32 a, u32 b, u32 c) { mHeaderWords[0] = a, mHeaderWords[1] = b, mHeaderWords[2] = c; }
    void setSetting(u32 baseZ, u32 frameRateMode, u32 languageSettingNo);
    void setScreen(u32 width, u32 height) { mWidth = width, mHeight = height; }
    void setStartStep(u32 index) { mStartStep = index; }
    void setTopInstance(u32 index) { mTopInstance = index; }
    void setExecuteTracks(u32 first, u32 count) { mExecFirst = first, mExecCount = count; }
    void setVertexBlock(const std::vector<u8>& bytes) { mVertexBlock = bytes; }

    // ---- Pools (offsets from each pool's start) ----
    u32 string(const char* text);  // kNone for null; equal texts share one entry
    u32 words(const std::vector<u32>& values);
    u32 floats(const std::vector<f32>& values);  // word pool, float bits
    u32 bytes(const std::vector<u8>& values);
    u32 vectors(const std::vector<f32>& values);  // four floats per element
    u32 extension(const std::vector<u8>& data);
    u32 key(u32 frame, u8 kind, u32 arg);  // key index

    // ---- Records (index returned) ----
    u32 animation(u32 id, u16 objects, u16 sequences, u16 slots, u16 bindings, u32 firstObject, const char* name,
                  u32 firstSequence);
    u32 sequence(u32 number, const char* name, u32 frames = 0);
    u32 object(u32 id, u8 params, u8 trackSlots, u32 next, u32 child, const char* name, u32 classId, u32 firstParam,
               u32 firstObjectSequence, u32 extension);
    u32 objectSequence(u8 flags, u8 params, u8 tracks, u16 loopStart, u16 lastFrame, u32 firstParam, u32 firstTrack);
    u32 param(u8 type, const char* name, u32 value);
    u32 track(u8 type, u8 keys, u32 instanceId, const char* name, u32 firstKey, u32 values);
    u32 instance(u32 id, u32 next, u32 child, u32 params, const char* name, u32 classId, u32 firstParam, u32 extension);
    u32 flowStep(u32 id, u32 kind, const char* name, u32 link);
    u32 flowSequence(u32 endArg, u32 tracks, u32 firstTrack, u32 assignments, u32 endKind, u32 endOperand, u32 next,
                     u32 firstAssignment);
    u32 choice(u32 targets, u32 firstTarget);
    u32 choiceTarget(u32 step);
    u32 branch(u32 sets, u32 firstSet);
    u32 conditionSet(u32 kind, u32 items, u32 target, u32 firstItem);
    u32 conditionItem(s32 value, u32 compare, u32 id);
    u32 call(u32 called, u32 back);
    u32 assignment(u32 kind, u32 id, u32 arg, const char* name);
    u32 variable(u32 id, const char* name, u32 classId, u32 init, u32 min, u32 max);
    u32 texture(u32 id, u32 flags, const char* path, const char* second);
    u32 font(u32 id, const char* path);
    u32 message(u32 id, const char* path);
    u32 childLayout(u32 id, const char* path);
    u32 resource(u32 id, u32 classId, const char* path);
    u32 aux(const char* text);
    // An embedded object record: class identifier, then the words (the
    // object identifier first). Class 0 writes the two-word empty record.
    u32 embedded(u32 classId, const std::vector<u32>& words);

    u32 count(rGUI::Table t) const { return mCounts[t]; }
    std::vector<u8> build() const;

private:
    u32 add(rGUI::Table t, const std::vector<u32>& fields);
    u32 pool(rGUI::Table t, const void* data, size_t size);

    u32 mAttr = 0;
    u64 mCheckValue = 0;
    u32 mHeaderWords[3] = {};
    u32 mSetting = 1;
    u32 mWidth = 1280;
    u32 mHeight = 720;
    u32 mStartStep = kNone;
    u32 mTopInstance = 0;
    u32 mExecFirst = 0;
    u32 mExecCount = 0;
    std::vector<u8> mTables[rGUI::kTableCount];
    u32 mCounts[rGUI::kTableCount] = {};
    std::vector<std::string> mStrings;
    std::vector<u8> mVertexBlock;
};
