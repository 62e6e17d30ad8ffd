/*
 * Builds a material file image in memory, all numbers little-endian. The header and both tables
 * are sized and zeroed first, so records can be filled at fixed places while each material's
 * parameter block and animation block are appended behind them. Positions are kept as offsets,
 * because growing the vector can move its storage. An animation block is made separately and
 * counts offsets from its own start, so it can go anywhere in the file. A failed build leaves a
 * partly written image in the output vector.
 */
#include <cstring>

#include "engine/core/VxCrc.h"
#include "engine/render/material/Material.h"
#include "engine/render/material/rMaterial.h"

namespace {

// The four bytes must already exist, since this overwrites and does not grow the vector.
void put(std::vector<u8>& b, size_t at, u32 v) {
    for (u32 i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}

void putf(std::vector<u8>& b, size_t at, f32 v) {
    u32 w;
    std::memcpy(&w, &v, 4);
    put(b, at, w);
}

size_t align16(size_t v) { return (v + 15) & ~size_t{15}; }

}  // namespace

u32 rMaterialWriter::nameHash(const std::string& name) {
    return name.empty() ? 0 : (crc32(name.c_str(), 0xFFFFFFFFu) & 0xFFFFFu) << 12;
}

std::vector<u8> rMaterialWriter::animationBlock(const std::vector<TrackSet>& sets) {
    const auto count = static_cast<u32>(sets.size());
    std::vector<u8> b(4 + 4 * size_t{count}, 0);
    put(b, 0, count);
    for (u32 s = 0; s < count; ++s) {
        const TrackSet& set = sets[s];
        const size_t at = b.size();
        put(b, 4 + 4 * size_t{s}, static_cast<u32>(at));
        const auto tracks = static_cast<u32>(set.mTracks.size());
        const auto listed = static_cast<u32>(set.mListed.size());
        b.resize(at + 16 + 4 * size_t{tracks} + 4 * size_t{listed}, 0);
        put(b, at, set.mLength);
        // Bit 0 is loop, bit 1 auto-play, bits 2-17 the track count and the bits from 18 the
        // listed count. A looping set with 3 tracks and 1 listed object gives 1 + 12 + 262144 =
        // 262157.
        put(b, at + 4, u32{set.mLoop} | u32{set.mAutoPlay} << 1 | tracks << 2 | listed << 18);
        const size_t listAt = at + 16 + 4 * size_t{tracks};
        put(b, at + 8, listed ? static_cast<u32>(listAt) : 0);
        put(b, at + 12, crc32(set.mName.c_str(), 0xFFFFFFFFu));
        for (u32 k = 0; k < listed; ++k) put(b, listAt + 4 * k, nameHash(set.mListed[k]));
        for (u32 t = 0; t < tracks; ++t) {
            const Track& tr = set.mTracks[t];
            const size_t trackAt = b.size();
            put(b, at + 16 + 4 * size_t{t}, static_cast<u32>(trackAt));
            // Kinds 3 and 5 carry no selector word, so their keys begin 8 bytes into the track
            // instead of 12.
            const bool selector = tr.mKind != 3 && tr.mKind != 5;
            b.resize(trackAt + (selector ? 12 : 8) + 4 * tr.mKeys.size(), 0);
            put(b, trackAt, nameHash(tr.mTarget));
            // The key count is given by the caller and not taken from mKeys, which counts words.
            // Kind 0, mode 1 and 2 keys give 0x210.
            put(b, trackAt + 4, (tr.mKind & 7u) | u32{tr.mDisabled} << 3 | (tr.mMode & 0xFu) << 4 | tr.mKeyCount << 8);
            if (selector) put(b, trackAt + 8, tr.mSelector);
            for (size_t w = 0; w < tr.mKeys.size(); ++w) put(b, trackAt + (selector ? 12 : 8) + 4 * w, tr.mKeys[w]);
        }
    }
    return b;
}

bool rMaterialWriter::build(std::vector<u8>* out) const {
    std::vector<u8>& b = *out;
    const auto materials = static_cast<u32>(mMaterials.size());
    const auto textures = static_cast<u32>(mTextures.size());
    const size_t textureTable = 32;
    // With one texture the table ends at 32 + 76 = 108, so the materials start at 112.
    const size_t materialTable = align16(textureTable + size_t{textures} * rMaterial::kTextureRecordSize);
    b.assign(align16(materialTable + size_t{materials} * rMaterial::kMaterialRecordSize), 0);
    std::memcpy(b.data(), "MRL", 4);
    put(b, 4, rMaterial::kVersion);
    put(b, 8, materials);
    put(b, 12, textures);
    put(b, 16, mStamp);
    put(b, 20, textures ? static_cast<u32>(textureTable) : 0);
    put(b, 24, materials ? static_cast<u32>(materialTable) : 0);
    for (u32 i = 0; i < textures; ++i) {
        const Texture& t = mTextures[i];
        const size_t r = textureTable + size_t{i} * rMaterial::kTextureRecordSize;
        put(b, r, t.mClassId);
        if (t.mClassId != 0) {
            // The path field runs from byte 12 to the record's end at 76, and 63 characters leave
            // one zero byte as terminator.
            if (t.mPath.size() >= 64) return false;
            std::memcpy(b.data() + r + 12, t.mPath.c_str(), t.mPath.size());
            continue;
        }
        put(b, r + 12, t.mCurveType);
        put(b, r + 16, t.mFormat);
        put(b, r + 20, static_cast<u32>(t.mWidth));
        put(b, r + 24, t.mLevels);
        putf(b, r + 28, t.mMin);
        putf(b, r + 32, t.mMax);
        putf(b, r + 36, t.mP);
        for (u32 k = 0; k < 8; ++k) {
            b[r + 44 + 2 * k] = static_cast<u8>(t.mKeyX[k]);
            b[r + 45 + 2 * k] = static_cast<u8>(t.mKeyX[k] >> 8);
            b[r + 60 + 2 * k] = static_cast<u8>(t.mKeyY[k]);
            b[r + 61 + 2 * k] = static_cast<u8>(t.mKeyY[k] >> 8);
        }
    }
    for (u32 i = 0; i < materials; ++i) {
        const Material& m = mMaterials[i];
        // The ID has 8 bits in the record's flag word, so 255 is the highest that fits.
        if (m.mId > 0xFF || m.mParameters.size() > nDraw::Material::kMaxParameters) return false;
        const size_t r = materialTable + size_t{i} * rMaterial::kMaterialRecordSize;
        // The parameter block: records, then constant data on 16-byte steps.
        const auto count = static_cast<u32>(m.mParameters.size());
        std::vector<u8> block(align16(size_t{count} * rMaterial::kParameterRecordSize), 0);
        for (u32 n = 0; n < count; ++n) {
            const Parameter& p = m.mParameters[n];
            const size_t at = size_t{n} * rMaterial::kParameterRecordSize;
            u32 value = p.mValue;
            if (p.mKind == 0 || p.mKind == 2 || p.mKind == 4) value = nameHash(p.mValueObject);
            // Value 0 asks for placement behind the records; with 3 parameters the first constants
            // land at offset 48 of the block. A non-zero value is kept as given and its mData is
            // not written.
            if (p.mKind == 1 && value == 0 && !p.mData.empty()) {
                value = static_cast<u32>(block.size());
                block.resize(align16(block.size() + p.mData.size() * 4), 0);
                for (size_t w = 0; w < p.mData.size(); ++w) put(block, value + 4 * w, p.mData[w]);
            }
            put(block, at, p.mKind & 0xFu);
            put(block, at + 4, value);
            put(block, at + 8, nameHash(p.mObject));
        }
        const size_t blockAt = b.size();
        if (count) b.insert(b.end(), block.begin(), block.end());
        size_t animationAt = 0;
        if (!m.mAnimation.empty()) {
            animationAt = b.size();
            b.insert(b.end(), m.mAnimation.begin(), m.mAnimation.end());
            // Padding keeps the next material's parameter block on a 16-byte step.
            b.resize(align16(b.size()), 0);
        }
        put(b, r, m.mClassId ? m.mClassId : nDraw::Material::DTI.getId());
        put(b, r + 4, crc32(m.mName.c_str(), 0xFFFFFFFFu));
        put(b, r + 8, count ? static_cast<u32>(block.size()) : 0);
        put(b, r + 12, nameHash(m.mBlend));
        put(b, r + 16, nameHash(m.mDepthStencil));
        put(b, r + 20, nameHash(m.mRasterizer));
        // Count and ID replace whatever the caller left in bits 0-11 and 21-28; 2 parameters and
        // ID 1 add 0x200002.
        put(b, r + 24, (m.mWordA & ~(0xFFFu | 0xFFu << 21)) | count | m.mId << 21);
        put(b, r + 28, m.mWordB);
        for (u32 k = 0; k < 4; ++k) putf(b, r + 32 + 4 * k, m.mBlendFactor[k]);
        put(b, r + 52, count ? static_cast<u32>(blockAt) : 0);
        put(b, r + 56, static_cast<u32>(animationAt));
    }
    return true;
}
