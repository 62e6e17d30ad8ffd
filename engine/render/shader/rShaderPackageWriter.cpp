/*
 * Builds a combination package in memory that rShaderPackage can load. Keys are first hashed into
 * bucket chains; then the table block is reserved area by area and filled, while program code
 * collects in a separate body. The header is written last, when both sizes are known, and the
 * three parts are joined. Nothing reaches the output before that, so a failed write leaves it
 * empty. Indices inside the records are stored unchecked; the loader refuses those out of range.
 */
#include "engine/render/shader/rShaderPackageWriter.h"

#include "engine/render/shader/rShaderPackage.h"

namespace {

// Stores the lowest byte first into space that must already exist: 0x401C becomes 1C 40 00 00.
void shaderPackageWriterPut32(std::vector<u8>& b, size_t pos, u32 v) {
    for (u32 i = 0; i < 4; ++i) b[pos + i] = static_cast<u8>(v >> (8 * i));
}

void put16(std::vector<u8>& b, size_t pos, u32 v) {
    b[pos] = static_cast<u8>(v);
    b[pos + 1] = static_cast<u8>(v >> 8);
}

}  // namespace

bool rShaderPackageWriter::write(std::vector<u8>* out) const {
    out->clear();
    // These counts go into 16-bit header fields.
    if (mRecords.size() > 0xFFFF || mLayouts.size() > 0xFFFF) return false;
    for (const auto& list : mPrograms)
        if (list.size() > 0xFFFF) return false;

    // Chain entries: entry 0 is bucket 0's first; each key goes at the end
    // of its bucket's chain.
    struct Entry {
        u32 fnv, crc, next;
        s32 record;
    };
    std::vector<Entry> chain;
    std::vector<u32> heads(rShaderPackage::kBucketNum, 0);
    std::vector<bool> used(rShaderPackage::kBucketNum, false);
    chain.push_back({0, 0, 0, -1});  // bucket 0's head, holding no key until one comes
    // Keys 0x1005 and 0x2005 both fall into bucket 5: if they come first, they take entries 1 and
    // 2, heads[5] becomes 1 and entry 1 links to 2.
    auto add = [&](u32 fnv, u32 crc, s32 record) {
        const u32 bucket = fnv & 0xFFF;
        // The first key of bucket 0 takes over the placeholder instead of adding an entry. Nothing
        // is linked behind it yet, so next can be reset to 0.
        if (bucket == 0 && !used[0]) {
            chain[0] = {fnv, crc, 0, record};
            used[0] = true;
            return;
        }
        const u32 index = static_cast<u32>(chain.size());
        chain.push_back({fnv, crc, 0, record});
        if (!used[bucket]) {
            heads[bucket] = index;
            used[bucket] = true;
        } else {
            // heads[0] stays 0, which for bucket 0 happens to be the right index. A next of 0 ends
            // the chain, since no entry is ever linked to entry 0.
            u32 at = bucket == 0 ? 0 : heads[bucket];
            while (chain[at].next) at = chain[at].next;
            chain[at].next = index;
        }
    };
    // Records go in before the keys without one. As rShaderPackage::findEntry() takes the first
    // match, a record wins over a bare key with the same FNV.
    for (size_t r = 0; r < mRecords.size(); ++r) add(mRecords[r].mFnv, mRecords[r].mCrc, static_cast<s32>(r));
    for (const Key& k : mKeysWithoutRecord) add(k.mFnv, k.mCrc, -1);

    // The table block: fixed part, records, then the areas.
    std::vector<u8> t(rShaderPackage::kRecordStart + rShaderPackage::kRecordSize * mRecords.size(), 0);
    // Returns an offset rather than an address, because later calls may move the block.
    auto area = [&](size_t bytes) {
        const size_t at = t.size();
        t.resize(t.size() + bytes, 0);
        return at;
    };
    std::vector<u8> body;
    u32 wordTotal = 0, itemTotal = 0;
    for (const Record& r : mRecords) {
        wordTotal += static_cast<u32>(r.mBindingWords.size());
        itemTotal += static_cast<u32>(r.mItems.size());
    }
    const size_t words = area(4 * wordTotal + 4), items = area(4 * itemTotal + 4);
    const size_t layouts = area(rShaderPackage::kLayoutSize * mLayouts.size() + 4);
    size_t programs[3];
    for (u32 k = 0; k < 3; ++k) programs[k] = area(rShaderPackage::kProgramSize * mPrograms[k].size() + 4);
    // Has to be the last area, without padding: the loader takes everything from here to the end
    // of the table block as chain entries.
    const size_t chainAt = area(rShaderPackage::kChainSize * chain.size());
    shaderPackageWriterPut32(t, 0, static_cast<u32>(words));
    shaderPackageWriterPut32(t, 4, static_cast<u32>(items));
    shaderPackageWriterPut32(t, 8, static_cast<u32>(layouts));
    shaderPackageWriterPut32(t, 0x0C, static_cast<u32>(programs[0]));
    shaderPackageWriterPut32(t, 0x10, static_cast<u32>(programs[1]));
    // Offset 0 tells the loader to skip geometry programs, although the header still counts them
    // and their code is still in the body.
    shaderPackageWriterPut32(t, 0x14, mGeometryTable ? static_cast<u32>(programs[2]) : 0);
    shaderPackageWriterPut32(t, 0x18, static_cast<u32>(chainAt));
    for (u32 b = 1; b < rShaderPackage::kBucketNum; ++b) shaderPackageWriterPut32(t, 0x1C + 4 * b, heads[b]);
    for (size_t i = 0; i < chain.size(); ++i) {
        const size_t e = chainAt + rShaderPackage::kChainSize * i;
        shaderPackageWriterPut32(t, e, chain[i].fnv);
        shaderPackageWriterPut32(t, e + 4, chain[i].crc);
        shaderPackageWriterPut32(t, e + 8, chain[i].next);
        shaderPackageWriterPut32(t, e + 12, static_cast<u32>(chain[i].record));
    }
    for (size_t i = 0; i < mLayouts.size(); ++i)
        for (u32 s = 0; s < 4; ++s)
            shaderPackageWriterPut32(t, layouts + rShaderPackage::kLayoutSize * i + 4 * s, mLayouts[i].mHashes[s]);
    for (u32 k = 0; k < 3; ++k)
        for (size_t i = 0; i < mPrograms[k].size(); ++i) {
            const Program& p = mPrograms[k][i];
            const size_t e = programs[k] + rShaderPackage::kProgramSize * i;
            if (!p.mCode.empty()) {
                if (p.mCode.size() >= (1u << 22)) return false;
                shaderPackageWriterPut32(t, e, static_cast<u32>(p.mCode.size()) << 10);
                // Offsets count from the start of the body. If the first program has 300 bytes,
                // its size word is 300 << 10 = 307200 with offset 0, and the next program with
                // code gets offset 300.
                shaderPackageWriterPut32(t, e + 8, static_cast<u32>(body.size()));
                body.insert(body.end(), p.mCode.begin(), p.mCode.end());
            }
            shaderPackageWriterPut32(t, e + 4, p.mKey);
        }
    // Running positions in the shared word and item areas, counted in words: when record 0 has 3
    // binding words, record 1 starts at 3.
    u32 word = 0, item = 0;
    for (size_t r = 0; r < mRecords.size(); ++r) {
        const Record& rec = mRecords[r];
        const size_t at = rShaderPackage::kRecordStart + rShaderPackage::kRecordSize * r;
        shaderPackageWriterPut32(t, at, rec.mOutputFlags);
        shaderPackageWriterPut32(t, at + 4, word);
        // The low bytes of the six stage words must add up to the size of mBindingWords, because
        // the loader takes the number of words from them. This is not checked here.
        for (u32 s = 0; s < 6; ++s) shaderPackageWriterPut32(t, at + 8 + 4 * s, rec.mStage[s]);
        shaderPackageWriterPut32(t, at + 0x20, rec.mVertex);
        shaderPackageWriterPut32(t, at + 0x24, rec.mPixel);
        // A value of -1 is stored as 0xFFFFFFFF, which the loader reads as no geometry program.
        shaderPackageWriterPut32(t, at + 0x28, static_cast<u32>(rec.mGeometry));
        shaderPackageWriterPut32(t, at + 0x38, rec.mLayout);
        shaderPackageWriterPut32(t, at + 0x3C, item);
        shaderPackageWriterPut32(t, at + 0x40, static_cast<u32>(rec.mItems.size()));
        for (u32 w : rec.mBindingWords) shaderPackageWriterPut32(t, words + 4 * word++, w);
        for (u32 i : rec.mItems) shaderPackageWriterPut32(t, items + 4 * item++, i);
    }

    out->assign(rShaderPackage::kHeaderSize, 0);
    std::vector<u8>& b = *out;
    shaderPackageWriterPut32(b, 0, rShaderPackage::kMagic);
    shaderPackageWriterPut32(b, 4, mStamp);
    put16(b, 8, rShaderPackage::kHeaderSize);
    put16(b, 0x0A, static_cast<u32>(mRecords.size()));
    put16(b, 0x0C, static_cast<u32>(mPrograms[0].size()));
    put16(b, 0x0E, static_cast<u32>(mPrograms[1].size()));
    put16(b, 0x10, static_cast<u32>(mPrograms[2].size()));
    put16(b, 0x12, static_cast<u32>(mLayouts.size()));
    shaderPackageWriterPut32(b, 0x14, static_cast<u32>(mRecords.size()));
    shaderPackageWriterPut32(b, 0x1C, static_cast<u32>(body.size()));
    // This word includes the 36 header bytes, so the body starts at exactly this file offset.
    shaderPackageWriterPut32(b, 0x20, static_cast<u32>(rShaderPackage::kHeaderSize + t.size()));
    b.insert(b.end(), t.begin(), t.end());
    b.insert(b.end(), body.begin(), body.end());
    return true;
}
