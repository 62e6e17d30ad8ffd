/*
 * Turns a material file into live materials in two steps. load reads the whole file into memory,
 * checks header and tables, then fetches or generates the textures; postLoad has makeMaterial
 * build one material per record, which needs those textures in place. Parameter values point into
 * the file image, and textures are numbered from 1 with 0 for none. A failing step returns at once
 * and leaves what it has made in the member arrays, where unload finds it; unload also runs before
 * each load and in the destructor.
 */
#include "engine/render/material/rMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/base/VxBytes.h"
#include "engine/core/VxCrc.h"
#include "engine/core/VxStream.h"
#include "engine/core/sResource.h"
#include "engine/math/VxCurve.h"
#include "engine/render/device/Texture.h"
#include "engine/render/material/Animation.h"
#include "engine/render/material/Material.h"
#include "engine/render/material/MaterialNull.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/sShader2.h"
#include "engine/render/texture/rTexture.h"

VX_DTI_DEFINE(rMaterial, cResource, 0);

namespace {

// The size is compared with what remains after the offset, so no sum can wrap. Offset 96 with size
// 8 in 100 bytes fails, as 4 are left.
bool fits(u64 offset, u64 size, u64 total) { return offset <= total && size <= total - offset; }

f32 unit(u16 v) { return v == 0xFFFFu ? 1.0f : static_cast<f32>(v) / 65535.0f; }

// Levels of the whole chain of a texture `width` texels wide.
u32 levelChain(u32 width) {
    // Counts the halvings down to one texel: 512 gives 10 levels, 0 gives none.
    u32 n = 0;
    for (; width != 0; width >>= 1) ++n;
    return n;
}

// Header and key sizes of an animation track by kind.
u32 trackHeaderSize(u32 kind) { return kind == 3 || kind == 5 ? 8 : 12; }

}  // namespace

rMaterial::rMaterial() { mAttr = ATTR_NATIVE; }

rMaterial::~rMaterial() { unload(); }

nDraw::Material* rMaterial::getDefaultMaterial() {
    sShader2* shader = sShader2::getInstance();
    return shader ? shader->getNullMaterial() : nullptr;
}

void rMaterial::unload() {
    // Materials go first, since their parameters hold addresses of the textures and of the image
    // freed below.
    if (mppMaterials) {
        for (u32 i = 0; i < mMaterialNum; ++i)
            if (mppMaterials[i]) mppMaterials[i]->release();
        vxObjectFree(&DTI, mppMaterials);
        mppMaterials = nullptr;
    }
    if (mpTextures) {
        for (u32 i = 0; i < mTextureNum; ++i) {
            if (mpTextures[i].mpResource) mpTextures[i].mpResource->release();
            if (mpTextures[i].mpGenerated) mpTextures[i].mpGenerated->release();
        }
        vxObjectFree(&DTI, mpTextures);
        mpTextures = nullptr;
    }
    if (mpImage) vxObjectFree(&DTI, mpImage);
    mpImage = nullptr;
    // With the counts at zero the lookups by index return null or 0, and a second unload does
    // nothing.
    mImageSize = mMaterialNum = mTextureNum = mMaterialTable = 0;
}

// Fills the table with c samples of the curve followed by c differences between neighbours, c
// being half the width. False means the texture can't be read from the table; a true result may
// still leave the table all zero.
bool rMaterial::generateCurveTexture(f32* table, const u8* block) {
    const u32 type = readLE32(block), format = readLE32(block + 4);
    const auto width = static_cast<s32>(readLE32(block + 8));
    const u32 levels = readLE32(block + 12);
    if (width <= 0 || width > static_cast<s32>(kCurveTableSize)) return false;
    // The device reads every level of the texture from the table, one after
    // the other (level count 0: the whole chain down to one texel).
    if (levels > levelChain(static_cast<u32>(width))) return false;
    u32 texels = 0;
    // All levels together must fit the table: width 8 with level count 0 needs 8 + 4 + 2 + 1 = 15
    // entries.
    for (u32 l = 0; l < (levels == 0 ? levelChain(static_cast<u32>(width)) : levels); ++l)
        texels += std::max(1u, static_cast<u32>(width) >> l);
    if (texels > kCurveTableSize) return false;
    std::memset(table, 0, sizeof(f32) * kCurveTableSize);
    // For any other format the zeroed table is the result, and that counts as success.
    if (format != kCurveFormat) return true;
    const u32 c = static_cast<u32>(width) / 2;
    if (c == 0) return true;
    const f32 lo = readLEF32(block + 16), hi = readLEF32(block + 20), p = readLEF32(block + 24);
    VxHermiteCurve curve;
    for (u32 k = 0; k < VxHermiteCurve::kKeys; ++k) {
        curve.mX[k] = unit(readLE16(block + 32 + 2 * k));
        curve.mY[k] = unit(readLE16(block + 48 + 2 * k));
    }
    // An unknown curve type also keeps the zeros.
    if (type > 5) return true;
    const f32 step = 1.0f / static_cast<f32>(c);
    auto clamp01 = [](f32 v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    f32 t = 0.0f;
    // Takes c + 1 samples, from t = 0 up to about 1. The extra one at index c is needed for the
    // last difference and is overwritten below.
    for (u32 i = 0; i <= c; ++i, t += step) {
        f32 v = 0.0f;
        switch (type) {
            case 0: v = clamp01(p); break;
            case 1: v = clamp01(t); break;
            case 2:
            case 3: v = clamp01(std::pow(t, p)); break;
            // Runs from 1 at t = 0 to p at t = 1.
            case 4: v = clamp01(p + (1.0f - p) * std::pow(1.0f - t, 5.0f)); break;
            default: v = evaluateHermiteCurve(curve, t); break;
        }
        // The result between 0 and 1 is stretched to the range lo to hi. Type 5 is not clamped
        // first.
        table[i] = lo + (hi - lo) * v;
    }
    // Must count down. Index c holds the last sample until the final step writes the first
    // difference over it; with c = 4, i = 3 still reads table[4], and i = 0 then replaces it.
    for (u32 i = c; i-- > 0;) table[c + i] = table[i + 1] - table[i];
    return true;
}

// Walks sets, listed objects and tracks and checks that each lies inside the image. Offsets in the
// block count from its start, and sums are made in 64 bits so that large values can't wrap.
// makeMaterial relies on this before it creates the animation.
bool rMaterial::checkAnimationBlock(const u8* image, u32 size, u32 offset, u32 textureNum) {
    if (!fits(offset, 4, size)) return false;
    const u32 sets = readLE32(image + offset);
    if (!fits(offset + u64{4}, u64{sets} * 4, size)) return false;
    for (u32 s = 0; s < sets; ++s) {
        const u64 set = u64{offset} + readLE32(image + offset + 4 + 4 * s);
        // Equality means a stored offset of 0, which is refused for a set although it is allowed
        // for a track.
        if (set == offset || !fits(set, 16, size)) return false;
        const u32 flags = readLE32(image + set + 4);
        // Bits 2 to 17 count the tracks and the bits from 18 up the listed objects: 0x40008 means
        // 2 tracks and 1 object.
        const u32 tracks = (flags >> 2) & 0xFFFFu, listed = flags >> 18;
        if (listed > kMaxListedObjects) return false;
        if (!fits(set + 16, u64{tracks} * 4, size)) return false;
        if (listed && !fits(u64{offset} + readLE32(image + set + 8), u64{listed} * 4, size)) return false;
        for (u32 t = 0; t < tracks; ++t) {
            const u32 at = readLE32(image + set + 16 + 4 * t);
            if (at == 0) continue;  // no track in this place
            const u64 track = u64{offset} + at;
            if (!fits(track, 8, size)) return false;
            const u32 w1 = readLE32(image + track + 4);
            // The low three bits are the kind, the upper 24 the number of keys.
            const u32 kind = w1 & 7u, keys = w1 >> 8;
            const u64 header = trackHeaderSize(kind), keySize = nDraw::Animation::keySize(kind);
            if (!fits(track, header + keySize * keys, size)) return false;
            // Keys of kind 3 carry a texture number in their second word. Numbers start at 1, so
            // textureNum itself is valid and 0 passes too.
            if (kind == 3)
                for (u32 k = 0; k < keys; ++k)
                    if (readLE32(image + track + header + keySize * k + 4) > textureNum) return false;
        }
    }
    return true;
}

bool rMaterial::load(VxStream* stream) {
    unload();
    if (!stream) return false;
    const u32 size = stream->getSize();
    auto refuse = [&](const char* what) {
        std::fprintf(stderr, "material file %s: %s\n", mPath, what);
        return false;  // what was taken so far goes with unload()
    };
    if (size < kHeaderSize) return refuse("too short");
    mpImage = static_cast<u8*>(vxObjectTryAlloc(&DTI, size, 16));
    if (!mpImage) return refuse("out of memory");
    mImageSize = size;
    if (!stream->readFull(mpImage, size)) return refuse("short read");
    if (std::memcmp(mpImage, "MRL", 4) != 0) return refuse("not a material file");
    if (readLE32(mpImage + 4) != kVersion) return refuse("unknown version");
    sShader2* shader = sShader2::getInstance();
    // Records refer to shader objects by id, so the file must match the loaded package.
    if (!shader || readLE32(mpImage + 16) != shader->getStamp()) return refuse("made for another shader package");
    const u32 materials = readLE32(mpImage + 8), textures = readLE32(mpImage + 12);
    const u32 textureTable = readLE32(mpImage + 20), materialTable = readLE32(mpImage + 24);
    // An offset of 0 is accepted for an empty table alone. The product is taken in 64 bits, or a
    // huge count could wrap and pass.
    if (textures != 0 && (textureTable == 0 || !fits(textureTable, u64{textures} * kTextureRecordSize, size)))
        return refuse("texture table past the end");
    if (materials != 0 && (materialTable == 0 || !fits(materialTable, u64{materials} * kMaterialRecordSize, size)))
        return refuse("material table past the end");
    mMaterialTable = materialTable;
    if (textures != 0) {
        mpTextures = static_cast<TextureSlot*>(vxObjectTryAlloc(&DTI, sizeof(TextureSlot) * textures, 16));
        if (!mpTextures) return refuse("out of memory");
        // Cleared before the count is set, so unload can run after a failure at any texture and
        // find null in the slots not yet filled.
        std::memset(mpTextures, 0, sizeof(TextureSlot) * textures);
        mTextureNum = textures;
    }
    for (u32 i = 0; i < textures; ++i) {
        const u8* rec = mpImage + textureTable + u64{i} * kTextureRecordSize;
        const u32 classId = readLE32(rec);
        // A nonzero class id means a texture resource with its path at byte 12. With 0 the curve's
        // data starts at that same byte: type, format, width, level count.
        if (classId != 0) {
            const VxDTI* dti = VxDTI::findById(classId);
            if (!dti || !dti->isKindOf(&rTexture::DTI)) return refuse("texture of an unknown class");
            char path[65];
            std::memcpy(path, rec + 12, 64);
            path[64] = 0;
            // A path filling all 64 bytes without a terminator is refused instead of being cut
            // short.
            if (std::memchr(rec + 12, 0, 64) == nullptr) return refuse("texture path without its end");
            sResource* resources = sResource::getInstance();
            // The result isn't tested here, so a missing texture doesn't stop the load; its slot
            // then yields null from getTextureByIndex.
            if (resources) mpTextures[i].mpResource = resources->getResource(dti, path, sResource::REQ_LOAD_NOW);
        } else {
            // Room for the widest format at the largest width.
            alignas(16) f32 table[kCurveTableSize * 4];
            // generateCurveTexture clears just the first kCurveTableSize values. The texture may
            // read up to four times as much for a wide format, so the whole table is cleared here.
            std::memset(table, 0, sizeof table);
            if (!generateCurveTexture(table, rec + 12)) return refuse("curve texture the device cannot read");
            const u32 format = readLE32(rec + 16);
            if (format >= nDraw::Texture::kFormatCount || nDraw::Texture::formatIsBlock(format))
                return refuse("curve texture of an unknown format");
            mpTextures[i].mpGenerated =
                new nDraw::Texture(readLE32(rec + 20), readLE32(rec + 24), 1, format, 0, 0, nullptr, table);
        }
    }
    if (materials != 0) {
        mppMaterials = static_cast<nDraw::Material**>(vxObjectTryAlloc(&DTI, sizeof(void*) * materials, 16));
        if (!mppMaterials) return refuse("out of memory");
        // The slots stay null until postLoad fills them; getMaterial returns null until then.
        std::memset(mppMaterials, 0, sizeof(void*) * materials);
        mMaterialNum = materials;
    }
    return true;
}

nDraw::Texture* rMaterial::getTextureByIndex(u32 index) const {
    // File numbers start at 1: number 1 is slot 0.
    if (index == 0 || index > mTextureNum) return nullptr;
    const TextureSlot& slot = mpTextures[index - 1];
    if (slot.mpResource && slot.mpResource->getDTI()->isKindOf(&rTexture::DTI))
        return static_cast<rTexture*>(slot.mpResource)->getTexture();
    return slot.mpGenerated;
}

u32 rMaterial::getAnimationOffset(u32 n) const {
    // 0 serves both for a record without animation and for an index out of range.
    if (n >= mMaterialNum || !mpImage) return 0;
    return readLE32(mpImage + mMaterialTable + u64{n} * kMaterialRecordSize + 56);
}

// Builds material n from its record. Block, parameters and animation are checked before the object
// is created, so most refusals leave the slot null.
bool rMaterial::makeMaterial(u32 n) {
    sShader2* shader = sShader2::getInstance();
    if (!shader) return false;
    const u8* rec = mpImage + mMaterialTable + u64{n} * kMaterialRecordSize;
    const u32 blockSize = readLE32(rec + 8), wordA = readLE32(rec + 24), wordB = readLE32(rec + 28);
    const u32 blockOffset = readLE32(rec + 52), animation = readLE32(rec + 56);
    const u32 count = wordA & 0xFFFu;
    if (count > nDraw::Material::kMaxParameters) return false;
    if (blockSize != 0 || count != 0) {
        if (blockOffset == 0 || !fits(blockOffset, blockSize, mImageSize)) return false;
        // The parameter records lie at the start of the block, so they must fit in it.
        if (u64{count} * kParameterRecordSize > blockSize) return false;
    }
    const u32 blend = shader->findObject(readLE32(rec + 12));
    const u32 depth = shader->findObject(readLE32(rec + 16));
    const u32 raster = shader->findObject(readLE32(rec + 20));
    // findObject gives 0 for an id the package doesn't know.
    if (!blend || !depth || !raster) return false;

    const sShader2::Binding* defaults = shader->getDefaults();
    std::vector<nDraw::Material::Parameter> params(count);
    const u8* block = mpImage + blockOffset;
    for (u32 i = 0; i < count; ++i) {
        const u8* p = block + u64{i} * kParameterRecordSize;
        const u32 w0 = readLE32(p), w1 = readLE32(p + 4), w2 = readLE32(p + 8);
        const u32 bound = shader->findObject(w2);
        if (!bound) return false;
        nDraw::Material::Parameter& out = params[i];
        // The low 20 bits come from the file and the object index replaces the top 12: a bound id
        // ending in 0x123 puts 0x12300000 there.
        out.mWord0 = (w0 & 0xFFFFFu) | (bound << 20);
        switch (w0 & 0xFu) {
            case nDraw::Material::PARAM_FUNCTION:
            case nDraw::Material::PARAM_GENERATED: {
                const u32 f = shader->findObject(w1);
                if (!f) return false;
                out.mValue = defaults[f & 0xFFFu].mValue;
                // The low 12 bits name the function; the bits above mix both ids, so the same
                // function in another slot can get another key.
                out.mId = ((f ^ bound) & ~0xFFFu) | (f & 0xFFFu);
                break;
            }
            case nDraw::Material::PARAM_CONSTANT:
                // Offset 0 means no data, and the parameter keeps its initial value.
                if (w1 != 0) {
                    if (w1 >= blockSize) return false;
                    out.mValue = reinterpret_cast<uintptr_t>(block + w1);
                    // The length isn't stored, so everything to the end of the block counts:
                    // offset 64 in a block of 256 gives 192 bytes.
                    out.mDataSize = blockSize - w1;
                }
                break;
            case nDraw::Material::PARAM_OBJECT: {
                const u32 f = shader->findObject(w1);
                if (!f) return false;
                // Only device state objects are reference counted.
                const u32 kind = shader->getObjectKind(f & 0xFFFu);
                if (kind != rShader2::KIND_SAMPLER && kind != rShader2::KIND_SAMPLER2 && kind != rShader2::KIND_BLEND &&
                    kind != rShader2::KIND_DEPTH_STENCIL && kind != rShader2::KIND_RASTERIZER)
                    return false;
                out.mValue = defaults[f & 0xFFFu].mValue;
                out.mId = defaults[f & 0xFFFu].mKey;
                break;
            }
            case nDraw::Material::PARAM_TEXTURE:
                if (w1 > mTextureNum) return false;
                if (w1 == 0) {
                    out.mValue = defaults[bound & 0xFFFu].mValue;
                    out.mId = defaults[bound & 0xFFFu].mKey;
                    out.mUncounted = true;  // a slot default is the package's
                } else if (nDraw::Texture* t = getTextureByIndex(w1)) {
                    out.mValue = reinterpret_cast<uintptr_t>(t);
                    out.mId = (bound & ~0xFFFu) | t->mCRC;
                }
                break;
            default:
                out.mValue = w1;
                out.mId = w2;
                break;
        }
    }
    if (animation != 0 && !checkAnimationBlock(mpImage, mImageSize, animation, mTextureNum)) return false;

    const VxDTI* dti = VxDTI::findById(readLE32(rec));
    if (!dti || !dti->isKindOf(&nDraw::Material::DTI)) return false;
    VxObject* made = dti->newInstance();
    if (!made) return false;
    auto* m = static_cast<nDraw::Material*>(made);
    // Stored at once, so that unload releases the material if a later step fails.
    mppMaterials[n] = m;
    const bool rop = (wordB >> 20) & 1u;
    // With the rop bit off the function is fixed at 7, whatever the file holds.
    const u32 ropFunction = rop ? (wordB >> 21) & 7u : 7u;
    f32 factor[4];
    for (u32 k = 0; k < 4; ++k) factor[k] = readLEF32(rec + 32 + 4 * k);
    m->setDepthStencilState(depth, static_cast<u8>(wordB & 0xFFu));
    m->setBlendState(blend, factor);
    m->setRasterizerState(raster);
    // Bits 8 to 11 and 14 to 21 feed transferShaderKey, 23 and 24 are the stencil class used by
    // MaterialStd, and 31 goes to findEnvEntry. Bits outside the cleared fields, such as 13, 22
    // and 25, keep what the new object had.
    m->mFlags1 = (m->mFlags1 & ~(0xFu << 8 | 0xFFu << 14 | 3u << 23 | 0x3Fu << 26)) | u32{rop} << 8 | ropFunction << 9 |
        ((wordB >> 8) & 0xFFu) << 14 | ((wordB >> 29) & 3u) << 23 | ((wordB >> 24) & 0x1Fu) << 26 |
        ((wordA >> 29) & 1u) << 31;
    m->setID((wordA >> 21) & 0xFFu);
    m->mFlags2 = (m->mFlags2 & ~(1u << 30)) | (wordB >> 31) << 30;
    // Bit 0 lets MaterialStd add its tangent pass and bit 1 asks for the extra binding. The whole
    // word is replaced.
    m->mFlags3 = ((wordA >> 30) & 1u) | ((wordA >> 31) & 1u) << 1;
    m->mNameKey = readLE32(rec + 4);
    if (!m->setParameters(params.data(), count, block, blockSize, true)) return false;
    if (animation != 0) {
        nDraw::Animation* a = nDraw::Animation::create(mpImage, mImageSize, animation, *this);
        if (!a) return false;
        m->setAnimation(a);
        // Gives up the reference held here once the material has been handed the animation.
        a->release();
    }
    return true;
}

// Stops at the first refused record. Materials built before it remain in their slots until unload.
bool rMaterial::postLoad() {
    if (!mpImage) return false;
    for (u32 i = 0; i < mMaterialNum; ++i)
        if (!makeMaterial(i)) {
            std::fprintf(stderr, "material file %s: material %u refused\n", mPath, i);
            return false;
        }
    return true;
}

nDraw::Material* rMaterial::getMaterial(u32 n) const {
    return mppMaterials && n < mMaterialNum ? mppMaterials[n] : nullptr;
}

nDraw::Material* rMaterial::findMaterial(const char* name) const {
    if (mppMaterials && name) {
        const u32 key = crc32(name, 0xffffffffu);
        // Names are compared by checksum, and the lowest index wins when two records share one.
        for (u32 i = 0; i < mMaterialNum; ++i)
            if (mppMaterials[i] && mppMaterials[i]->mNameKey == key) return mppMaterials[i];
    }
    // Without a match the null material is returned, which is itself null when there is no shader
    // system.
    return getDefaultMaterial();
}
