#pragma once
// Builds effect-list files in the layout rEffectList loads: the header, then
// the body of the list table (four words an entry), the joint table (a word
// a joint) and the blocks, each block on a 16-byte boundary behind the
// tables and never below offset 256 (an entry word below 256 names no
// block). Every joint gets a joint block of its own. The same input always
// gives the same bytes. Joints and entries are added before the blocks,
// whose offsets are fixed as they are added. Any thread.

#include <vector>

#include "engine/base/VxTypes.h"

class rEffectListWriter {
public:
    struct Entry {
        u32 mWords[4] = {};  // emitter, parameters, extra, move: block offset << 8 | low byte
    };

    f32 mBaseFps = 60.0f;
    u32 mFlagWord = 0x100;  // rEffectList's flag word (bits it does not keep are dropped)

    // A joint slot with its block (padded with zeros to
    // rEffectList::kJointBlockSize bytes; a longer block keeps the tracks
    // and motion block its offsets name); false past 65535 joints, for a
    // block over rEffectList::kJointBlockLimit or after a block.
    bool addJoint(const std::vector<u8>& block);
    // A block of the body; its offset in the body, as the entry words
    // hold it, or 0 for an empty block or one past 16 MB.
    u32 addBlock(const std::vector<u8>& block);
    // An entry of the list table; false past 65535 entries or after a block.
    bool addEntry(const Entry& entry);

    // The file's bytes; false when the file would reach 4 GB.
    bool build(std::vector<u8>* out) const;

private:
    std::vector<std::vector<u8>> mJoints;
    std::vector<std::vector<u8>> mBlocks;
    std::vector<Entry> mEntries;
};
