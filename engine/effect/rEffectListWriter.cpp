/*
 * Collects joint blocks, entries and data blocks in memory and lays them out as one file image on
 * request. Offsets are not stored: addBlock works one out from the sizes held so far and build
 * repeats the same sums, so the two must stay in step. The first data block closes the tables,
 * because one more entry or joint could shift offsets already handed out.
 */
#include "engine/effect/rEffectListWriter.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/effect/rEffectList.h"

namespace {

// Where the blocks start: behind the tables, on a 16-byte boundary and at
// 256 or above.
u64 firstBlockOffset(size_t entries, size_t joints) {
    // For example, 20 entries of 16 bytes and 3 joints give 332, rounded up to 336; one entry and
    // one joint give 32, raised to 256.
    u64 at = u64{entries} * rEffectList::kEntrySize + u64{joints} * 4;
    at = (at + 15) & ~u64{15};
    return at < 256 ? 256 : at;
}

u64 alignBlock(u64 at) { return (at + 15) & ~u64{15}; }

}  // namespace

bool rEffectListWriter::addJoint(const std::vector<u8>& block) {
    if (mJoints.size() >= 0xffff || block.size() > rEffectList::kJointBlockLimit || !mBlocks.empty()) return false;
    std::vector<u8> b(block.size() > rEffectList::kJointBlockSize ? block.size() : rEffectList::kJointBlockSize, 0);
    std::memcpy(b.data(), block.data(), block.size());
    mJoints.push_back(std::move(b));
    return true;
}

u32 rEffectListWriter::addBlock(const std::vector<u8>& block) {
    if (block.empty()) return 0;
    // Behind the tables, the joint blocks and the blocks before it (no
    // entry or joint follows a block).
    u64 at = firstBlockOffset(mEntries.size(), mJoints.size());
    for (const std::vector<u8>& b : mJoints) at = alignBlock(at + b.size());
    for (const std::vector<u8>& b : mBlocks) at = alignBlock(at + b.size());
    // An entry word keeps the offset above its low byte, which leaves 24 bits for it. The 0 cannot
    // be mistaken for a block, since the first one lies at 256 or above.
    if (at + block.size() >= (u64{1} << 24)) return 0;
    mBlocks.push_back(block);
    return static_cast<u32>(at);
}

bool rEffectListWriter::addEntry(const Entry& entry) {
    if (mEntries.size() >= 0xffff || !mBlocks.empty()) return false;
    mEntries.push_back(entry);
    return true;
}

bool rEffectListWriter::build(std::vector<u8>* out) const {
    const u64 tables = u64{mEntries.size()} * rEffectList::kEntrySize + u64{mJoints.size()} * 4;
    u64 end = firstBlockOffset(mEntries.size(), mJoints.size());
    std::vector<u64> jointAt, blockAt;
    for (const std::vector<u8>& b : mJoints) {
        jointAt.push_back(end);
        end = alignBlock(end + b.size());
    }
    for (const std::vector<u8>& b : mBlocks) {
        blockAt.push_back(end);
        end = alignBlock(end + b.size());
    }
    if (end < tables || end >= 0xfffffff0u - rEffectList::kHeaderSize) return false;
    // The zero fill supplies the padding between blocks; end also counts the padding after the
    // last one.
    std::vector<u8> f(rEffectList::kHeaderSize + end, 0);
    u8* h = f.data();
    writeLE32(h, rEffectList::kMagic);
    writeLE32(h + 4, rEffectList::kVersion);
    writeLE32(h + 8, static_cast<u32>(end));
    u32 fps;
    // Takes the float's bits as they are, so they go out in the file's byte order.
    std::memcpy(&fps, &mBaseFps, 4);
    writeLE32(h + 12, fps);
    writeLE16(h + 16, static_cast<u16>(mEntries.size()));
    writeLE16(h + 18, static_cast<u16>(mJoints.size()));
    writeLE32(h + 20, mFlagWord & rEffectList::kStoredFlagBits);
    u8* body = h + rEffectList::kHeaderSize;
    for (size_t i = 0; i < mEntries.size(); ++i)
        for (u32 w = 0; w < 4; ++w) writeLE32(body + rEffectList::kEntrySize * i + 4 * w, mEntries[i].mWords[w]);
    for (size_t j = 0; j < mJoints.size(); ++j) {
        writeLE32(body + mEntries.size() * rEffectList::kEntrySize + 4 * j, static_cast<u32>(jointAt[j]));
        std::memcpy(body + jointAt[j], mJoints[j].data(), mJoints[j].size());
    }
    for (size_t k = 0; k < mBlocks.size(); ++k) std::memcpy(body + blockAt[k], mBlocks[k].data(), mBlocks[k].size());
    *out = std::move(f);
    return true;
}
