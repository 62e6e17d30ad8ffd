/*
 * Checks a combination package against its own size and the running shader system, then builds the
 * tables that lookups by key use. loadFromMemory() works in dependency order: chains, programs,
 * input layouts (which need vertex code), and records, which point at all of these. Records borrow
 * their programs and layouts; mPrograms and mLayouts hold the references that clear() releases.
 * Lookups start at the bucket of the key's low 12 bits and follow the chain, relying on loading to
 * have refused loops and bad indices.
 */
#include "engine/render/shader/rShaderPackage.h"

#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "engine/render/shader/rShader2.h"
#include "platform/gpu/Device.h"

VX_DTI_DEFINE(rShaderPackage, cResource, 0);

namespace {

// Whether `count` items of `size` bytes at a non-zero offset lie inside
// the block.
bool inside(u64 offset, u64 count, u64 size, u64 block) {
    // The offset is compared with the block first, so the subtraction cannot wrap. Three items of
    // 12 bytes at offset 100 just fit a block of 136. With a count of 0 the offset is not looked
    // at.
    return count == 0 || (offset != 0 && offset <= block && count * size <= block - offset);
}

}  // namespace

rShaderPackage::rShaderPackage() { mAttr = kAttr; }

rShaderPackage::~rShaderPackage() { clear(); }

// Entries without code are null and skipped. Addresses of records handed out by the lookups are
// invalid after this, as mRecords and mWords are emptied too.
void rShaderPackage::clear() {
    for (platform::gpu::Shader* s : mPrograms[0])
        if (s) s->release();
    for (platform::gpu::InputLayout* l : mLayouts)
        if (l) l->release();
    for (u32 k = 1; k < 3; ++k)
        for (platform::gpu::Shader* s : mPrograms[k])
            if (s) s->release();
    for (auto& list : mPrograms) list.clear();
    mLayouts.clear();
    mHeads.clear();
    mChain.clear();
    mReachable.clear();
    mRecords.clear();
    mWords.clear();
}

void rShaderPackage::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMember<VX_TYPE_U16>(this, "ShaderNum", &ShaderNum, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U16>(this, "VertexShaderNum", &VertexShaderNum, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U16>(this, "PixelShaderNum", &PixelShaderNum, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U16>(this, "GeometryShaderNum", &GeometryShaderNum, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U16>(this, "InputLayoutNum", &InputLayoutNum, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "ShaderTableNum", &ShaderTableNum, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "BodySize", &BodySize, VxProperty::ATTR_READONLY);
}

bool rShaderPackage::load(VxStream* stream) {
    if (!stream) return false;
    const u32 size = stream->getSize();
    if (size < kHeaderSize) return false;
    std::vector<u8> bytes(size);
    if (stream->read(bytes.data(), size) != size) return false;
    return loadFromMemory(bytes.data(), size);
}

bool rShaderPackage::loadFromMemory(const u8* b, u32 size) {
    clear();
    sShader2* system = sShader2::getInstance();
    if (!b || !system || size < kHeaderSize) return false;
    if (readLE32(b) != kMagic || readLE32(b + 4) != system->getStamp() || readLE16(b + 8) != kHeaderSize) return false;
    const u32 body = readLE32(b + 0x1C), headAndTable = readLE32(b + 0x20);
    // The sum is made in 64 bits, so two large header words cannot wrap round to the real file
    // size.
    if (u64{body} + headAndTable != size || headAndTable < kHeaderSize) return false;
    const u8* t = b + kHeaderSize;
    const u64 tableSize = headAndTable - kHeaderSize;
    const u32 shaders = readLE16(b + 0x0A), layouts = readLE16(b + 0x12);
    const u32 programs[3] = {readLE16(b + 0x0C), readLE16(b + 0x0E), readLE16(b + 0x10)};
    // This must pass before the area offsets and bucket heads are read, as they lie in the fixed
    // part. Two records need 0x401C + 136 = 16548 bytes.
    if (tableSize < kRecordStart + u64{kRecordSize} * shaders) return false;
    const u32 wordArea = readLE32(t), itemArea = readLE32(t + 4), layoutArea = readLE32(t + 8),
              chainArea = readLE32(t + 0x18);
    const u32 programArea[3] = {readLE32(t + 0x0C), readLE32(t + 0x10), readLE32(t + 0x14)};
    // A zero offset means there is no geometry table, whatever count the header gives; the
    // geometry indices of the records are then ignored.
    const bool hasGeometry = programArea[2] != 0;
    for (u32 k = 0; k < 3; ++k)
        if ((k < 2 || hasGeometry) && !inside(programArea[k], programs[k], kProgramSize, tableSize)) return false;
    // Layout i is made from the code of vertex program i, so there may not be more layouts than
    // vertex programs.
    if (!inside(layoutArea, layouts, kLayoutSize, tableSize) || layouts > programs[0]) return false;
    // The file stores no entry count; it follows from the rest of the table block. The chain area
    // therefore has to come last, and a remainder under 16 bytes is ignored.
    const u32 chainCount =
        chainArea && chainArea < tableSize ? static_cast<u32>((tableSize - chainArea) / kChainSize) : 0;
    const u8* bodyBytes = b + headAndTable;

    // Chains: every bucket's walk ends within the number of entries.
    mChain.resize(chainCount);
    for (u32 i = 0; i < chainCount; ++i) {
        const u8* e = t + chainArea + u64{kChainSize} * i;
        mChain[i] = {readLE32(e), readLE32(e + 4), readLE32(e + 8), static_cast<s32>(readLE32(e + 12))};
    }
    mHeads.assign(kBucketNum, 0);
    // 0 unseen, 1 on the walk under way, 2 known to end.
    std::vector<u8> state(chainCount, 0);
    std::vector<u32> walk;
    for (u32 bucket = 0; bucket < kBucketNum && chainCount; ++bucket) {
        // Index 0 in a bucket word means empty, so bucket 0 cannot name entry 0 that way. Its word
        // is not read and its walk starts at entry 0.
        const u32 first = bucket == 0 ? 0 : readLE32(t + 0x1C + 4 * bucket);
        if (bucket != 0 && first == 0) continue;
        if (first >= chainCount) return false;
        // Stored plus one so that 0 can mean empty for bucket 0 as well; the lookups subtract it
        // again.
        mHeads[bucket] = first + 1;
        walk.clear();
        // A walk stops at an entry already known to end, so chains sharing a tail add it to
        // mReachable once. If bucket 5 runs 7, 9 and bucket 6 runs 8, 9, the second walk adds just
        // 8.
        for (u32 at = first; state[at] != 2;) {
            if (state[at] == 1) return false;  // a loop
            const Chain& c = mChain[at];
            // Negative indices pass: they mark a key that is known but has no record.
            if (c.mRecord >= static_cast<s32>(shaders)) return false;
            state[at] = 1;
            walk.push_back(at);
            mReachable.push_back(at);
            if (c.mNext == 0) break;
            if (c.mNext >= chainCount) return false;
            at = c.mNext;
        }
        // Marked only after the walk has ended; until then, meeting state 1 again proves a loop.
        for (u32 at : walk) state[at] = 2;
    }

    // Programs, made at once.
    std::vector<sShader2::Blob> vertexBlobs;
    for (u32 k = 0; k < 3; ++k) {
        const u32 count = k < 2 || hasGeometry ? programs[k] : 0;
        // Entries without code keep a null place, so the indices in the records still match the
        // file. If a later check fails, the programs made so far stay in the list for clear() to
        // release.
        mPrograms[k].assign(count, nullptr);
        for (u32 i = 0; i < count; ++i) {
            const u8* e = t + programArea[k] + u64{kProgramSize} * i;
            sShader2::Blob blob{nullptr, 0, readLE32(e + 4)};
            if (readLE32(e) >= 1024) {
                const u32 codeSize = readLE32(e) >> 10, offset = readLE32(e + 8);
                if (u64{offset} + codeSize > body) return false;
                blob.mpCode = bodyBytes + offset;
                blob.mSize = codeSize;
                mPrograms[k][i] = k == 0 ? system->newVertexShader(&blob)
                    : k == 1             ? system->newPixelShader(&blob)
                                         : system->newGeometryShader(&blob);
            }
            // Pushed for empty entries too, to keep the index equal to the vertex program's. The
            // blobs point into the caller's bytes, so the layouts must be made before this call
            // returns.
            if (k == 0) vertexBlobs.push_back(blob);
        }
    }
    mLayouts.assign(layouts, nullptr);
    for (u32 i = 0; i < layouts; ++i) {
        const u8* e = t + layoutArea + u64{kLayoutSize} * i;
        u32 selectors[sShader2::kStreamNum];
        for (u32 s = 0; s < sShader2::kStreamNum; ++s) {
            const u32 hash = readLE32(e + 4 * s);
            selectors[s] = hash ? system->findObject(hash) : 0;
        }
        if (vertexBlobs[i].mpCode)
            mLayouts[i] = system->createInputLayout(selectors, vertexBlobs[i].mpCode, vertexBlobs[i].mSize);
    }

    // Records: their binding words and items copied out, indices checked.
    mRecords.resize(shaders);
    std::vector<u64> starts(shaders);
    for (u32 r = 0; r < shaders; ++r) {
        const u8* rec = t + kRecordStart + u64{kRecordSize} * r;
        sShader2::Combination& c = mRecords[r];
        c = {};
        c.mOutputFlags = readLE32(rec);
        u32 words = 0;
        for (u32 s = 0; s < sShader2::kStageNum; ++s) {
            c.mStage[s] = readLE32(rec + 8 + 4 * s);
            // The low byte of each stage word is its number of binding words; the stages' words
            // lie one after another from the record's first word.
            words += c.mStage[s] & 0xFF;
        }
        const u32 firstWord = readLE32(rec + 4), firstItem = readLE32(rec + 0x3C), items = readLE32(rec + 0x40);
        if (items > sShader2::kMaxItems || !inside(wordArea, u64{firstWord} + words, 4, tableSize) ||
            !inside(itemArea, u64{firstItem} + items, 4, tableSize))
            return false;
        const u32 vs = readLE32(rec + 0x20), ps = readLE32(rec + 0x24), gs = readLE32(rec + 0x28),
                  il = readLE32(rec + 0x38);
        // Vertex, pixel and layout indices are required in every record, while geometry may be
        // absent. A valid index can still lead to a null program or layout.
        if (vs >= programs[0] || ps >= programs[1] || il >= layouts) return false;
        c.mpShader[0] = mPrograms[0][vs];
        c.mpShader[1] = mPrograms[1][ps];
        if (hasGeometry && gs != 0xFFFFFFFFu) {
            if (gs >= programs[2]) return false;
            c.mpShader[2] = mPrograms[2][gs];
        }
        // Hull, domain and compute: the package carries no such programs.
        c.mpInputLayout = mLayouts[il];
        // A position is kept instead of an address because mWords may move as it grows. The
        // addresses are set in a second pass, once all words are in.
        starts[r] = mWords.size();
        for (u32 w = 0; w < words; ++w) {
            const u32 word = readLE32(t + wordArea + 4 * (u64{firstWord} + w));
            // The low ten bits have to be a valid index into this record's items: with 4 items, 0
            // to 3 pass.
            if ((word & 0x3FF) >= items) return false;
            mWords.push_back(word);
        }
        for (u32 i = 0; i < items; ++i) {
            const u32 item = readLE32(t + itemArea + 4 * (u64{firstItem} + i));
            if (item >= sShader2::kMaxObjects) return false;
            mWords.push_back(item);
        }
        c.mItemNum = items;
    }
    for (u32 r = 0; r < shaders; ++r) {
        u32 words = 0;
        for (u32 s = 0; s < sShader2::kStageNum; ++s) words += mRecords[r].mStage[s] & 0xFF;
        mRecords[r].mpBindingWords = mWords.data() + starts[r];
        mRecords[r].mpItems = mWords.data() + starts[r] + words;
    }

    std::memcpy(mHeader, b, kHeaderSize);
    ShaderNum = static_cast<u16>(shaders);
    VertexShaderNum = static_cast<u16>(programs[0]);
    PixelShaderNum = static_cast<u16>(programs[1]);
    GeometryShaderNum = static_cast<u16>(programs[2]);
    InputLayoutNum = static_cast<u16>(layouts);
    ShaderTableNum = readLE32(b + 0x14);
    BodySize = body;
    return true;
}

// The index must be below getEntryCount(); it is not checked here.
const sShader2::Combination* rShaderPackage::getEntryRecord(u32 i) const {
    const s32 record = mChain[mReachable[i]].mRecord;
    return record < 0 ? nullptr : &mRecords[static_cast<u32>(record)];
}

// Compares the FNV key alone and takes the first match in the chain, so a later entry with the
// same FNV but another CRC is reached through find() only. Returning true with a null record means
// the key is known but has no combination.
bool rShaderPackage::findEntry(u32 fnv, const sShader2::Combination** record) const {
    *record = nullptr;
    if (mHeads.empty()) return false;
    u32 at = mHeads[fnv & 0xFFF];
    if (at == 0) return false;
    for (--at;;) {
        const Chain& c = mChain[at];
        if (c.mFnv == fnv) {
            if (c.mRecord >= 0) *record = &mRecords[static_cast<u32>(c.mRecord)];
            return true;
        }
        if (c.mNext == 0) return false;
        at = c.mNext;
    }
}

const sShader2::Combination* rShaderPackage::findByHash(u32 fnv) const {
    const sShader2::Combination* record = nullptr;
    if (fnv != 0) findEntry(fnv, &record);
    return record;
}

// An FNV of 0 is still searched when the CRC is not 0, unlike in findByHash(). A null result does
// not tell an unknown key from one without a record.
const sShader2::Combination* rShaderPackage::find(u32 fnv, u32 crc) const {
    if ((fnv == 0 && crc == 0) || mHeads.empty()) return nullptr;
    u32 at = mHeads[fnv & 0xFFF];
    if (at == 0) return nullptr;
    for (--at;;) {
        const Chain& c = mChain[at];
        if (c.mFnv == fnv && c.mCrc == crc) return c.mRecord < 0 ? nullptr : &mRecords[static_cast<u32>(c.mRecord)];
        if (c.mNext == 0) return nullptr;
        at = c.mNext;
    }
}
