// The deform weight map: file layout, device textures and buffers per LOD.
#include "engine/animation/rDeformWeightMap.h"

#include <cstdio>
#include <cstring>

#include "engine/core/VxStream.h"
#include "engine/core/VxStreamReader.h"
#include "engine/core/VxStreamWriter.h"
#include "engine/render/device/Buffer.h"
#include "engine/render/device/Texture.h"

VX_DTI_DEFINE(rDeformWeightMap, cResource, 0);

namespace {

constexpr u32 kTextureNum = 14;  // init, 8 groups, 4 skin, wind
constexpr u32 kBufferKind = 4;  // device textures with a staging copy
constexpr u32 kMapRead = 0;
constexpr u32 kMapWrite = 3;
constexpr u32 kFillVertexBuffer = nDraw::Buffer::MAP_WRITE_DISCARD;
constexpr u32 kReadVertexBuffer = 0;
// Four x, y corners spanning -1 to 1, in the zigzag order of a triangle strip.
constexpr f32 kQuad[8] = {-1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, -1.0f};

// Maps a texture's place in the file to the member that holds it, by reference so that load can
// also store through it. With 8 groups and 4 skin textures, 0 is init, 1 to 8 the groups, 9 to 12
// the skin and 13 the wind; index 10 gives mpSkinTex[1].
nDraw::Texture*& textureSlot(rDeformWeightMap::Lod& lod, u32 t) {
    if (t == 0) return lod.mpInitTex;
    if (t <= rDeformWeightMap::kGroupNum) return lod.mpGroupTex[t - 1];
    if (t <= rDeformWeightMap::kGroupNum + rDeformWeightMap::kSkinNum)
        return lod.mpSkinTex[t - 1 - rDeformWeightMap::kGroupNum];
    return lod.mpWindTex;
}

// Bytes in one row as packed in the file. Twelve textures at 256 and two at 512 add up to the 4096
// bytes per row that load charges.
u32 rowBytes(u32 format) { return format == rDeformWeightMap::kFormatFloat ? 512u : 256u; }

// What is left of the stream after the header and blocks read so far; the
// loader refuses counts that ask for more than that.
class Budget {
public:
    // Has to be made before anything is read, since it takes the stream's position as the start of
    // the header. A size of 0, or one below the position, counts as unknown.
    explicit Budget(VxStream* stream) {
        const u32 size = stream->getSize();
        const u32 at = stream->tell();
        mKnown = size != 0 && size >= at;
        mLeft = mKnown ? u64{size} - at : 0;
    }
    // Takes n bytes; false when the stream cannot hold them.
    bool take(u64 n) {
        // With an unknown size each request is judged alone and nothing is added up: 16384 texture
        // rows of 4096 bytes just reach the limit.
        if (!mKnown) return n <= kUnknownLimit;
        if (n > mLeft) return false;
        mLeft -= n;
        return true;
    }

private:
    // Without a known size: no block beyond 64 MB.
    static constexpr u64 kUnknownLimit = 64ull << 20;
    bool mKnown = false;
    u64 mLeft = 0;
};

// Clears the pointer as well, so a second call does nothing.
template <class T>
void releaseObject(T*& p) {
    if (p) p->release();
    p = nullptr;
}

}  // namespace

// Releases every device object of the block, so removing a Lod from mLods is enough to free it,
// even one that load filled only in part.
rDeformWeightMap::Lod::~Lod() {
    releaseObject(mpInitTex);
    for (nDraw::Texture*& t : mpGroupTex) releaseObject(t);
    for (nDraw::Texture*& t : mpSkinTex) releaseObject(t);
    releaseObject(mpWindTex);
    releaseObject(mpVertexBuffer);
}

rDeformWeightMap::rDeformWeightMap() { mAttr = 22; }

rDeformWeightMap::~rDeformWeightMap() { rDeformWeightMap::unload(); }

void rDeformWeightMap::registerProperties(VxPropertyList* list) { cResource::registerProperties(list); }

// Load and save both take the row size from here, so a change of format also changes the file
// layout.
u32 rDeformWeightMap::textureFormat(u32 t) {
    // The skin textures 1 and 2 hold 32-bit floats; everything else 16-bit.
    return (t == kGroupNum + 2 || t == kGroupNum + 3) ? kFormatFloat : kFormatHalf;
}

// Drops the LOD blocks, the quad and the tables but leaves the header settings as they are.
// shrink_to_fit follows clear because clear alone keeps the vectors' memory.
void rDeformWeightMap::unload() {
    mLods.clear();
    releaseObject(mpQuadVB);
    mLodNum = 0;
    mExtraTable.clear();
    mExtraTable.shrink_to_fit();
    mStreamStride = 0;
    mPrimDeform.clear();
    mPrimDeform.shrink_to_fit();
    mPrimOffset.clear();
    mPrimOffset.shrink_to_fit();
    mPrimNum = 0;
}

// Empties the map before it looks at the stream, so a null or refused stream leaves no former
// contents behind. The budget is charged before each block is allocated, which keeps a false count
// from asking for more memory than the file could fill.
bool rDeformWeightMap::load(VxStream* stream) {
    unload();
    if (!stream) return false;
    Budget budget(stream);
    // Also frees what was built so far; it returns false so that callers can report and leave in
    // one statement.
    auto refuse = [this](const char* what) {
        std::fprintf(stderr, "rDeformWeightMap %s: %s\n", mPath, what);
        unload();
        return false;
    };
    VxStreamReader r(stream, 4096);
    mMagic = r.readU32();
    // Only the low byte counts: a word of 0x00000312 is taken as version 0x12.
    mVersion = static_cast<u8>(r.readU32() & 0xFF);
    if (mMagic != kMagic || mVersion != kVersion) {
        r.close();
        std::fprintf(stderr, "rDeformWeightMap %s: not a weight map of version %u\n", mPath, kVersion);
        return false;
    }
    // One charge stands for the whole fixed header; the field reads that follow have no checks of
    // their own.
    if (!budget.take(kHeaderSize)) return refuse("header cut short");
    // Any nonzero word is true, and save writes it back as 1.
    auto flag = [&r]() { return r.readU32() != 0; };
    mGrassWind = flag();
    mDetailedWind = flag();
    mPseudoWind = flag();
    mWindScalePoint = r.readF32();
    mWindScaleDirection = r.readF32();
    mNCollision = flag();
    mNCGlobalWeight = r.readF32();
    mImageSpaceCollision = flag();
    mReservedFlag = flag();
    mScrCollision = flag();
    mSbcType = r.readU32();
    mSbcFilter = r.readU32();
    mColliderCollision = flag();
    mColliderType = r.readU32();
    mColliderFilter = r.readU32();
    mVtxColSize = r.readF32();
    mResetRestart = flag();
    mSimCulling = flag();
    mAlpha = r.readF32();
    mMaxIterate = r.readU32();
    r.readFloat3(&mGravity);
    mGravity.w = 0.0f;
    mWeightOffset = r.readF32();
    mAvoidZFight = r.readF32();
    mWorldCoeffTrans = r.readF32();
    mWorldCoeffRot = r.readF32();
    BaseJointNo = r.readS32();
    mWindGroupMask = r.readU32();
    mSoundThreashold = r.readF32();
    mLocalOnly = flag();
    mLodNum = r.readU32();

    // A file with a LOD count of 0 still carries one block. mLodNum then stays 0 while mLods holds
    // one entry, so the two must not be taken as equal.
    const u32 records = mLodNum ? mLodNum : 1;
    // Every block holds its three count words.
    if (!budget.take(u64{records} * 12)) return refuse("LOD count beyond the file");
    mLods.reserve(records);
    std::vector<u8> scratch;
    for (u32 i = 0; i < records; ++i) {
        // The block joins mLods before it is filled, so unload finds its textures and buffer when
        // a later read fails.
        mLods.push_back(std::make_unique<Lod>());
        Lod& lod = *mLods.back();
        lod.mSimCount = r.readU32();
        lod.mRowNum = r.readU32();
        lod.mWindCount = r.readU32();
        const u32 n = lod.mRowNum;
        if (n > kMaxRows) return refuse("row count beyond the texture limit");
        // The 14 textures take 12 * 256 + 2 * 512 = 4096 bytes per row together, so 3 rows need
        // 12,288 bytes.
        if (!budget.take(u64{n} * 4096)) return refuse("texture rows beyond the file");
        for (u32 t = 0; t < kTextureNum; ++t) {
            const u32 format = textureFormat(t);
            const u32 bytes = rowBytes(format);
            nDraw::Texture* tex = nullptr;
            // A block without rows gets no textures; its slots are null and nothing is read for
            // them.
            if (n) tex = new nDraw::Texture(kWidth, n, 1, 1, format, kBufferKind, 0, nullptr, nullptr);
            textureSlot(lod, t) = tex;
            scratch.assign(size_t{bytes} * n, 0);
            // Reads into scratch before mapping, so the stream moves on by the right amount even
            // if the texture cannot be mapped.
            if (n && r.read(scratch.data(), bytes * n) != bytes * n) return refuse("texture data cut short");
            if (!tex) continue;
            const nDraw::Texture::Mapped m = tex->map(0, kMapWrite, nullptr);
            if (m.data) {
                auto* dst = static_cast<u8*>(m.data);
                // Goes row by row because the file packs its rows while the mapped texture places
                // them rowPitch bytes apart.
                for (u32 y = 0; y < n; ++y)
                    std::memcpy(dst + size_t{y} * m.rowPitch, &scratch[size_t{y} * bytes], bytes);
            }
            tex->unmap(0);
        }
        if (!budget.take(4)) return refuse("vertex data size beyond the file");
        const u32 size = r.readU32();
        if (!budget.take(u64{size})) return refuse("vertex data beyond the file");
        if (size) {
            // Read straight into the buffer; skipped when it cannot be mapped.
            lod.mpVertexBuffer = new nDraw::VertexBuffer(size, nDraw::Buffer::USAGE_DYNAMIC, nullptr);
            u32 got = 0;
            if (void* p = lod.mpVertexBuffer->map(kFillVertexBuffer)) {
                got = r.read(p, size);
                lod.mpVertexBuffer->unmap();
            } else {
                // Steps over the data so that the next block is read from the right place; got is
                // set to size so that this does not count as a short file.
                r.skip(size);
                got = size;
            }
            if (got != size) return refuse("vertex data cut short");
        }
    }

    // The stride and the two counts of the trailer.
    if (!budget.take(12)) return refuse("trailer beyond the file");
    mStreamStride = r.readU32();
    // Charges the budget before the table is sized; passing that check also keeps count * 4 within
    // 32 bits. An empty table succeeds without a read.
    auto readTable = [&](std::vector<u32>& table, u32 count) {
        if (!budget.take(u64{count} * 4)) return false;
        table.assign(count, 0);
        return count == 0 || r.read(table.data(), count * 4) == count * 4;
    };
    const u32 extra = r.readU32();
    if (!readTable(mExtraTable, extra)) return refuse("extra table beyond the file");
    mPrimNum = r.readU32();
    // The two tables share one count and lie one after the other, deform first.
    if (!readTable(mPrimDeform, mPrimNum) || !readTable(mPrimOffset, mPrimNum))
        return refuse("primitive tables beyond the file");

    // Made last, after every check, so a refused file never creates it.
    mpQuadVB = new nDraw::VertexBuffer(sizeof kQuad, nDraw::Buffer::USAGE_DYNAMIC, nullptr);
    if (void* p = mpQuadVB->map(kFillVertexBuffer)) {
        std::memcpy(p, kQuad, sizeof kQuad);
        mpQuadVB->unmap();
    }
    r.close();
    return true;
}

// Writes the layout load reads, fetching the texture rows and vertex data back from the device
// objects because no other copy is kept here.
bool rDeformWeightMap::save(VxStream* stream) {
    if (!stream) return false;
    VxStreamWriter w(stream, 4096, 4096);
    auto flag = [&w](bool b) { w.writeU32(b ? 1u : 0u); };
    auto f32w = [&w](f32 v) { w.write(&v, 4); };
    // The fields follow in load's order, one word each and three for gravity: 34 words or 136
    // bytes up to and including the LOD count.
    w.writeU32(mMagic);
    w.writeU32(mVersion);
    flag(mGrassWind);
    flag(mDetailedWind);
    flag(mPseudoWind);
    f32w(mWindScalePoint);
    f32w(mWindScaleDirection);
    flag(mNCollision);
    f32w(mNCGlobalWeight);
    flag(mImageSpaceCollision);
    flag(mReservedFlag);
    flag(mScrCollision);
    w.writeU32(mSbcType);
    w.writeU32(mSbcFilter);
    flag(mColliderCollision);
    w.writeU32(mColliderType);
    w.writeU32(mColliderFilter);
    f32w(mVtxColSize);
    flag(mResetRestart);
    flag(mSimCulling);
    f32w(mAlpha);
    w.writeU32(mMaxIterate);
    w.writeFloat3(mGravity);
    f32w(mWeightOffset);
    f32w(mAvoidZFight);
    f32w(mWorldCoeffTrans);
    f32w(mWorldCoeffRot);
    w.writeU32(static_cast<u32>(BaseJointNo));
    w.writeU32(mWindGroupMask);
    f32w(mSoundThreashold);
    flag(mLocalOnly);
    w.writeU32(mLodNum);

    // The same rule as in load: a LOD count of 0 still writes one block.
    const u32 records = mLodNum ? mLodNum : 1;
    std::vector<u8> scratch;
    for (u32 i = 0; i < records; ++i) {
        Lod empty;
        // A count above the number of blocks held is made up with empty ones, so the file has as
        // many blocks as its header calls for.
        Lod& lod = i < mLods.size() ? *mLods[i] : empty;
        w.writeU32(lod.mSimCount);
        w.writeU32(lod.mRowNum);
        w.writeU32(lod.mWindCount);
        const u32 n = lod.mRowNum;
        for (u32 t = 0; t < kTextureNum; ++t) {
            const u32 bytes = rowBytes(textureFormat(t));
            // Zeros stand in for a texture that is absent or cannot be mapped, so the block keeps
            // the length its row count implies.
            scratch.assign(size_t{bytes} * n, 0);
            if (nDraw::Texture* tex = textureSlot(lod, t)) {
                const nDraw::Texture::Mapped m = tex->map(0, kMapRead, nullptr);
                if (m.data) {
                    const auto* src = static_cast<const u8*>(m.data);
                    for (u32 y = 0; y < n; ++y)
                        std::memcpy(&scratch[size_t{y} * bytes], src + size_t{y} * m.rowPitch, bytes);
                }
                tex->unmap(0);
            }
            if (!scratch.empty()) w.write(scratch.data(), static_cast<u32>(scratch.size()));
        }
        nDraw::VertexBuffer* vb = lod.mpVertexBuffer;
        const u32 size = vb ? vb->getSize() : 0;
        w.writeU32(size);
        if (size) {
            // As with the textures, an unmappable buffer is written as zeros to match the size
            // word already sent.
            scratch.assign(size, 0);
            if (const void* p = vb->map(kReadVertexBuffer)) {
                std::memcpy(scratch.data(), p, size);
                vb->unmap();
            }
            w.write(scratch.data(), size);
        }
    }

    w.writeU32(mStreamStride);
    w.writeU32(static_cast<u32>(mExtraTable.size()));
    if (!mExtraTable.empty()) w.write(mExtraTable.data(), static_cast<u32>(mExtraTable.size() * 4));
    w.writeU32(mPrimNum);
    // mPrimNum sets the length of both tables: a shorter one is padded with zeros and a longer one
    // is cut, since load reads both with that single count.
    for (const std::vector<u32>* table : {&mPrimDeform, &mPrimOffset})
        for (u32 i = 0; i < mPrimNum; ++i) w.writeU32(i < table->size() ? (*table)[i] : 0u);
    w.close();
    return true;
}
