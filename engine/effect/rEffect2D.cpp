/*
 * Loads, resolves and saves a 2D effect while keeping its data block in file form. load checks the
 * whole image before touching the resource, then allocBody replaces the old contents and
 * resolveEntries turns the paths inside the block into held references. Entries are read straight
 * from the block by offset, so the later steps do no bounds checks and depend on validate having
 * passed. unloadBody gives everything back and is also the first step of each new allocation.
 */
#include "engine/effect/rEffect2D.h"

#include <cstring>
#include <new>

#include "engine/base/VxBytes.h"
#include "engine/core/EffectFile.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "engine/core/sResource.h"
#include "engine/effect/EffectResources.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/model/rModel.h"
#include "engine/render/texture/rTexture.h"

VX_DTI_DEFINE(rEffect2D, cResource, 0);

namespace {

// Byte offsets of the paths inside an entry's parameter block: textures and animation for kinds
// 0-2, the model for kind 4.
constexpr u32 kKindTextures = 112;
constexpr u32 kKindAnim = 304;
constexpr u32 kKindModel = 80;

// Bytes a kind's parameter block must hold for what the resource and the
// unit read of it.
u32 kindBlockSize(u32 kind) {
    // An unknown kind needs just one byte, so its offset must still lie inside the data.
    switch (kind) {
        case 0: return kKindAnim + nEffectFile::kPathSize;
        case 1:
        case 2: return 370;
        case 3: return 82;
        case 4: return 284;
        default: return 1;
    }
}

const char* pathAt(const u8* block, u32 offset) { return reinterpret_cast<const char*>(block + offset); }

}  // namespace

rEffect2D::rEffect2D() { mAttr = 22; }

rEffect2D::~rEffect2D() { unload(); }

void rEffect2D::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addAccessor<VX_TYPE_U32, &rEffect2D::getResourceSize>(this, "mResourceSize", VxProperty::ATTR_READONLY);
    list->addAccessor<VX_TYPE_U32, &rEffect2D::getListNum>(this, "mListNum", VxProperty::ATTR_READONLY);
}

// Counts the data block, the entry records and the object itself, but not the textures, animations
// or models it refers to.
u32 rEffect2D::getResourceSize() const {
    return mDataSize + mRecordCount * static_cast<u32>(sizeof(EntryResources)) + static_cast<u32>(sizeof(*this));
}

// Walks mRecordCount, not mEntryCount: load stores the new file's count before the old records are
// dropped. Going from 2 entries to 5, mEntryCount is already 5 while the array still holds 2.
void rEffect2D::unloadBody() {
    for (auto*& rt : mpRenderTarget) nEffectFile::dropResource(rt);
    mRenderTargetCount = 0;
    for (auto*& tex : mpTextureSlot) nEffectFile::dropResource(tex);
    if (mpEntries) {
        for (u32 i = 0; i < mRecordCount; ++i) {
            for (auto*& tex : mpEntries[i].mpTexture) nEffectFile::dropResource(tex);
            nEffectFile::dropResource(mpEntries[i].mpResource);
            mpEntries[i].~EntryResources();
        }
        vxObjectFree(&DTI, mpEntries);
    }
    mpEntries = nullptr;
    mRecordCount = 0;
    if (mpData) vxObjectFree(&DTI, mpData);
    mpData = nullptr;
    mDataSize = 0;
}

void rEffect2D::unload() {
    unloadBody();
    mEntryCount = 0;
    mBaseFps = 0.0f;
    mAttr = 22;
}

// mEntryCount must be set first, as it sizes the records. The old contents are gone even when this
// returns false.
bool rEffect2D::allocBody(u32 size) {
    unloadBody();
    if (size == 0) return false;
    if (mEntryCount != 0) {
        void* mem = vxObjectTryAlloc(&DTI, sizeof(EntryResources) * mEntryCount, 16);
        if (!mem) return false;
        mpEntries = static_cast<EntryResources*>(mem);
        for (u32 i = 0; i < mEntryCount; ++i) ::new (&mpEntries[i]) EntryResources();
        // Set before the data block is requested, so that if that fails unloadBody still finds the
        // records to destroy.
        mRecordCount = mEntryCount;
    }
    mpData = nEffectFile::allocZeroed(&DTI, size);
    if (!mpData) return false;
    mDataSize = size;
    return true;
}

// Offsets count from the end of the header. The entry table is sized in 64 bits because 0x10000000
// entries of 16 bytes would wrap to 0 in 32.
bool rEffect2D::validate(const u8* data, u32 size, u32 count) const {
    if (!nEffectFile::fits(size, kSettingsSize, u64{count} * kEntrySize)) return false;
    // The three render-target paths and three texture paths lie back to back, from 64 up to 448,
    // so one loop covers both groups.
    for (u32 k = 0; k < 6; ++k)
        if (!nEffectFile::isTerminated(data, size, kRenderTargetPaths + u64{k} * nEffectFile::kPathSize,
                                       nEffectFile::kPathSize))
            return false;
    for (u32 i = 0; i < count; ++i) {
        const u8* entry = data + kSettingsSize + kEntrySize * i;
        for (u32 w = 0; w < 4; ++w) {
            const u32 word = readLE32(entry + 4 * w);
            // Each word packs an offset in its upper 24 bits; in word 1 the low 8 bits are the
            // kind. 0x00020004 there means kind 4 at offset 512, needing 284 bytes from that
            // point. Below 256 the offset is 0, meaning no block.
            if (word < 256) continue;
            const u32 off = word >> 8;
            u32 need = 1;
            if (w == 0) need = 12;
            if (w == 1) need = kindBlockSize(word & 0xFF);
            if (!nEffectFile::fits(size, off, need)) return false;
            if (w != 1) continue;
            const u32 kind = word & 0xFF;
            // The paths are later handed out as plain C strings, so each must end within its own
            // field.
            if (kind <= 2) {
                for (u32 k = 0; k < 3; ++k)
                    if (!nEffectFile::isTerminated(data, size, off + kKindTextures + 64 * k, nEffectFile::kPathSize))
                        return false;
                if (!nEffectFile::isTerminated(data, size, off + kKindAnim, nEffectFile::kPathSize)) return false;
            } else if (kind == 4) {
                if (!nEffectFile::isTerminated(data, size, off + kKindModel, nEffectFile::kPathSize)) return false;
            }
        }
    }
    return true;
}

bool rEffect2D::load(VxStream* stream) {
    nEffectFile::Image image;
    if (!image.readSized(stream, kMagic, kVersion, kHeaderSize, "2D effect", mPath)) return false;
    const u8* p = image.data();
    const u32 n = image.blockSize();
    const u32 count = readLE32(p + 12);
    // Nothing in the resource has changed yet, so a refusal leaves the previous effect usable.
    if (!validate(p + kHeaderSize, n, count)) {
        nEffectFile::refuse("2D effect", mPath, "settings, entries or paths outside the data");
        return false;
    }
    mBaseFps = readLEF32(p + 16);
    mEntryCount = count;
    if (!allocBody(n)) return false;
    std::memcpy(mpData, p + kHeaderSize, n);
    resolveEntries();
    return true;
}

// Can be run again on the same data: each old reference is dropped before its path is looked up
// anew.
void rEffect2D::resolveEntries() {
    if (!mpData) return;
    mRenderTargetCount = 0;
    for (u32 k = 0; k < 3; ++k) {
        nEffectFile::dropResource(mpRenderTarget[k]);
        mpRenderTarget[k] = static_cast<rRenderTargetTexture*>(nEffectFile::getResource(
            &rRenderTargetTexture::DTI, pathAt(mpData, kRenderTargetPaths + 64 * k), sResource::REQ_LOAD_NOW));
        // Counts the targets obtained, not the highest slot used: with slots 0 and 2 filled the
        // count is 2 and slot 1 is null.
        if (mpRenderTarget[k]) ++mRenderTargetCount;
    }
    for (u32 k = 0; k < 3; ++k) {
        nEffectFile::dropResource(mpTextureSlot[k]);
        mpTextureSlot[k] = static_cast<rTexture*>(
            nEffectFile::getResource(&rTexture::DTI, pathAt(mpData, kTexturePaths + 64 * k), sResource::REQ_LOAD_NOW));
    }
    for (u32 i = 0; i < mRecordCount; ++i) {
        EntryResources& e = mpEntries[i];
        for (auto*& tex : e.mpTexture) nEffectFile::dropResource(tex);
        nEffectFile::dropResource(e.mpResource);
        // Cleared here because the loaders below only add bits. An entry without a parameter block
        // keeps 0 and so counts as ready.
        e.mMissingFlags = 0;
        const u32 word = readLE32(mpData + kSettingsSize + kEntrySize * i + 4);
        if (word >= 256) loadEntryResources(&e, mpData + (word >> 8), word & 0xFF);
    }
}

// NO_ bits stand for an empty path, MISSING_ bits for a named resource that was not obtained;
// either makes isReady false. Kinds other than 0-2 and 4 load nothing.
void rEffect2D::loadEntryResources(EntryResources* entry, const u8* block, u32 kind) {
    if (kind <= 2) {
        const char* anim = pathAt(block, kKindAnim);
        if (!*anim) {
            entry->mMissingFlags |= NO_ANIM;
        } else {
            entry->mpResource = nEffectFile::getResource(&rEffectAnim::DTI, anim, sResource::REQ_LOAD_NOW);
            if (!entry->mpResource) entry->mMissingFlags |= MISSING_ANIM;
        }
        bool any = false;
        for (u32 k = 0; k < 3; ++k) {
            const char* path = pathAt(block, kKindTextures + 64 * k);
            if (!*path) continue;
            // Tries a lookup first and requests a load only when that yields nothing.
            auto* tex = static_cast<rTexture*>(nEffectFile::getResource(&rTexture::DTI, path, sResource::REQ_LOOKUP));
            if (!tex)
                tex = static_cast<rTexture*>(nEffectFile::getResource(&rTexture::DTI, path, sResource::REQ_LOAD_NOW));
            entry->mpTexture[k] = tex;
            if (tex)
                any = true;
            else
                entry->mMissingFlags |= MISSING_TEXTURE0 << k;
        }
        // Also set when every named texture failed. If only the second of two named textures
        // fails, the flags gain 0x2 and this bit stays clear.
        if (!any) entry->mMissingFlags |= NO_TEXTURE;
    } else if (kind == 4) {
        loadEntryModel(entry, pathAt(block, kKindModel));
    }
}

void rEffect2D::loadEntryModel(EntryResources* entry, const char* path) {
    if (!*path) {
        entry->mMissingFlags |= NO_MODEL;
        return;
    }
    entry->mpResource = nEffectFile::getResource(&rModel::DTI, path, sResource::REQ_LOAD_NOW);
    if (!entry->mpResource) entry->mMissingFlags |= MISSING_MODEL;
}

// Writes the block as it is held, so offsets and paths stay valid without rebuilding. The three
// reserved header words are written as zero.
bool rEffect2D::save(VxStream* stream) {
    if (!mpData || !stream) return false;
    u8 image[kHeaderSize] = {};
    writeLE32(image, kMagic);
    writeLE32(image + 4, kVersion);
    writeLE32(image + 8, mDataSize);
    writeLE32(image + 12, mEntryCount);
    u32 fps;
    std::memcpy(&fps, &mBaseFps, 4);
    writeLE32(image + 16, fps);
    return nEffectFile::writeImage(stream, image, kHeaderSize, mpData, mDataSize);
}
