/*
 * Turns a stored list into a raw body plus a table of records holding the resources its entries
 * name. Loading tests the header's offsets first, then stores the counts, makes room, copies the
 * body and resolves the entries. The resolve steps follow byte offsets through the body, fill the
 * entry's record and set a bit there for what they could not find, so a bad entry spoils its own
 * record while a bad table refuses the file. Child and chain lists come in through nested loads on
 * the same thread, and a per-thread stack of paths stops loops.
 */
#include "engine/effect/rEffectList.h"

#include <cstring>
#include <new>

#include "engine/app/rVibration.h"
#include "engine/base/VxBytes.h"
#include "engine/core/EffectFile.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxProperty.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "engine/core/sResource.h"
#include "engine/effect/EffectResources.h"
#include "engine/effect/rEffectAnim.h"
#include "engine/effect/rEffectStrip.h"
#include "engine/model/rModel.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/rGrassWind.h"
#include "engine/sound/rSoundRequest.h"

VX_DTI_DEFINE(rEffectList, cResource, 0);

namespace {

using nEffectFile::kPathSize;

// The lists being loaded on this thread, by normalised path: a chain or
// child list that names one of them finds nothing instead of loading it
// again (which would never end).
constexpr u32 kMaxNesting = 16;
// Works as a stack: slots below tLoadingDepth are in use. It is per thread because nested loads
// run on the thread of the outer one.
thread_local char tLoading[kMaxNesting][cResource::kPathSize];
thread_local u32 tLoadingDepth = 0;

// Keeps a list's path on the stack for as long as the guard lives. Copying is deleted because a
// copy would pop the same path twice.
class LoadingGuard {
public:
    explicit LoadingGuard(const char* path) {
        // The key is written into the free slot first and the depth grows only on success, so a
        // path that can't be normalised leaves the stack as it was.
        if (tLoadingDepth < kMaxNesting && sResource::normalizePath(tLoading[tLoadingDepth], path)) {
            ++tLoadingDepth;
            mPushed = true;
        }
    }
    ~LoadingGuard() {
        // A guard that found no room or no valid path pushed nothing and must not pop the path of
        // an outer load.
        if (mPushed) --tLoadingDepth;
    }
    LoadingGuard(const LoadingGuard&) = delete;
    LoadingGuard& operator=(const LoadingGuard&) = delete;

private:
    bool mPushed = false;
};

// The list of that path may be requested: not one under way on this
// thread, and the nesting has room.
bool mayLoadList(const char* path) {
    if (tLoadingDepth >= kMaxNesting) return false;
    char key[cResource::kPathSize];
    if (!sResource::normalizePath(key, path)) return false;
    for (u32 i = 0; i < tLoadingDepth; ++i)
        if (std::strcmp(tLoading[i], key) == 0) return false;
    return true;
}

// Null covers an empty path, a loop, full nesting and a failed load alike; the caller decides
// whether that sets a missing bit.
rEffectList* loadList(const char* path) {
    if (!*path || !mayLoadList(path)) return nullptr;
    return static_cast<rEffectList*>(nEffectFile::getResource(&rEffectList::DTI, path, sResource::REQ_LOAD_NOW));
}

const char* text(const u8* p) { return reinterpret_cast<const char*>(p); }

// Bytes of the parameter block that the loader reads, by generator type
// (the path fields' own lengths are checked separately).
u32 paramBlockSize(u32 type, const u8* block, u32 avail) {
    if (type == 5) return 314;
    if (type == 6) {
        // The shape word at 368 can't be read from a shorter block; returning 372 exceeds avail
        // and makes the caller mark the entry damaged.
        if (avail < 372) return 372;
        const u32 shape = readLE32(block + 368) & 0xF;
        return (shape == 1 || shape == 3 || shape == 5) ? 372 : 0;
    }
    if (type == 7) return 224 + kPathSize;
    if (type == 8 || type == 9 || type == 25) return 160 + kPathSize;
    if (type == 24) return 64;
    if (type == 10 || type == 11 || type == 4 || type == 14 || type == 22) return 0;
    if (type > 26) return 0;
    // The standard layout holds three 64-byte texture paths from 112 on, which end at 304. The
    // animation path that follows is tested by pathOk.
    return 304;
}

}  // namespace

// A wider set than the types resolveParams hands to resolveStandard: 5, 8, 9 and 25 pass here
// although their paths are read from other places.
bool hasStandardParams(u32 type) {
    if (type > 26) return false;
    return type != 7 && type != 10 && type != 11 && type != 24;
}

// ---- EntryResources ----

namespace {
// The lowest filled slot decides the texel size; the sizes of the later slots are not looked at.
const rTexture* firstTexture(const rTexture* const (&slots)[3]) {
    for (const rTexture* t : slots)
        if (t) return t;
    return nullptr;
}
}  // namespace

f32 rEffectList::EntryResources::getTexelWidth() const {
    const rTexture* t = firstTexture(mpTexture);
    return t ? t->getInvWidth() : 0.0f;
}

f32 rEffectList::EntryResources::getTexelHeight() const {
    const rTexture* t = firstTexture(mpTexture);
    return t ? t->getInvHeight() : 0.0f;
}

// Run before an entry is resolved again and before its record is destroyed, so that references
// taken earlier are given back.
void rEffectList::EntryResources::clear() {
    for (auto*& t : mpTexture) nEffectFile::dropResource(t);
    nEffectFile::dropResource(mpEffectAnim);
    nEffectFile::dropResource(mpModel);
    nEffectFile::dropResource(mpEmitStrip);
    nEffectFile::dropResource(mpPathStrip);
    for (auto*& l : mpChildList) nEffectFile::dropResource(l);
    nEffectFile::dropResource(mpVibration);
    nEffectFile::dropResource(mpSoundRequest);
    nEffectFile::dropResource(mpGrassWind);
    mMissingFlags = 0;
    mExclusionMask = 0;
}

// ---- The list ----

rEffectList::rEffectList() { mAttr = 22; }

rEffectList::~rEffectList() { dropContents(); }

void rEffectList::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    const u32 ro = VxProperty::ATTR_READONLY;
    // The U32 accessors for the counts go through small getters that widen the u16 members to the
    // declared property type.
    list->addAccessor<VX_TYPE_U32, &rEffectList::getResourceSize>(this, "mResourceSize", ro);
    list->addAccessor<VX_TYPE_F32, &rEffectList::getBaseFpsProperty>(this, "mBaseFps", ro);
    list->addAccessor<VX_TYPE_U32, &rEffectList::getListNumProperty>(this, "mListNum", ro);
    list->addAccessor<VX_TYPE_U32, &rEffectList::getJointNumProperty>(this, "mJointNum", ro);
    list->addAccessor<VX_TYPE_BOOL, &rEffectList::getJointShare>(this, "mJointShare", ro);
    list->addAccessor<VX_TYPE_U32, &rEffectList::getUnitGeneratorTypeProperty>(this, "mUnitGeneratorType", ro);
    list->addAccessor<VX_TYPE_U32, &rEffectList::getUnitMoveTypeProperty>(this, "mUnitMoveType", ro);
}

// Counts the object, the body and the records, including the unit generator's extra one, but not
// the resources the records refer to.
u32 rEffectList::getResourceSize() const {
    return static_cast<u32>(sizeof(*this)) + mBodySize + mRecordCount * static_cast<u32>(sizeof(EntryResources));
}

// Leaves the header fields alone: allocBody calls this after load has stored the new counts and
// offsets, and they must survive.
void rEffectList::dropContents() {
    if (mpRecords) {
        for (u32 i = 0; i < mRecordCount; ++i) {
            mpRecords[i].clear();
            // The records were built with placement new in raw memory, so they are destroyed by
            // hand before that memory is freed.
            mpRecords[i].~EntryResources();
        }
        vxObjectFree(&DTI, mpRecords);
    }
    mpRecords = nullptr;
    mRecordCount = 0;
    if (mpBody) vxObjectFree(&DTI, mpBody);
    mpBody = nullptr;
    mBodySize = 0;
    nEffectFile::dropResource(mpNextList);
}

void rEffectList::unload() {
    dropContents();
    mAttr = 22;
    mBaseFps = 0.0f;
    mListNum = mJointNum = 0;
    mListTableSize = 0;
    // The value the member starts with: unit generator and move type 0, joint share 1.
    mFlagWord = 0x100;
    mUnitEmitterOffset = mUnitMoveOffset = mUnitJointOffset = mOptionOffset = mVolumeOffset = 0;
}

// Size 0 is refused before anything is dropped; past that test the old contents are gone even if
// an allocation fails.
bool rEffectList::allocBody(u32 size) {
    if (size == 0) return false;
    dropContents();
    // The entry count and the flag word must be set before the call. Three entries with a unit
    // generator give 4 records, the last one, at index 3, being the unit's.
    const u32 count = mListNum + (getUnitGeneratorType() != 0 ? 1u : 0u);
    if (count != 0) {
        void* mem = vxObjectTryAlloc(&DTI, sizeof(EntryResources) * count, 16);
        if (!mem) return false;
        mpRecords = static_cast<EntryResources*>(mem);
        for (u32 i = 0; i < count; ++i) ::new (&mpRecords[i]) EntryResources();
        mRecordCount = static_cast<u16>(count);
    }
    mpBody = nEffectFile::allocZeroed(&DTI, size);
    if (!mpBody) return false;
    mBodySize = size;
    return true;
}

// Works on the raw image and changes no member, so load can still refuse the file without touching
// what is held. The unit emitter and move offsets are left to resolveEntries, which tests them
// before use.
bool rEffectList::validate(const u8* header, const u8* body, u32 size) const {
    const u32 listNum = readLE16(header + 16), jointNum = readLE16(header + 18);
    // The two tables lie back to back at the start of the body: 3 entries and 2 joints need 3 * 16
    // + 2 * 4 = 56 bytes.
    if (!nEffectFile::fits(size, 0, u64{listNum} * kEntrySize + u64{jointNum} * 4)) return false;
    const u32 volume = readLE32(header + 24);
    if (volume != 0 && !nEffectFile::fits(size, volume, kVolumeBlockSize)) return false;
    const u32 unitJoint = readLE32(header + 40);
    if (unitJoint != 0 && !nEffectFile::fits(size, unitJoint, kJointBlockSize)) return false;
    const u32 option = readLE32(header + 44);
    if (option == 0) return true;
    if (!nEffectFile::fits(size, option, kOptionBlockSize)) return false;
    const u32 culling = readLE16(body + option + 8);
    // Culling and chain offsets count from the option block, not from the body's start. The sum is
    // formed in 64 bits so that a large option offset can't wrap round to a small one.
    if (culling != 0 && !nEffectFile::fits(size, u64{option} + culling, kCullingRecordSize)) return false;
    const u32 chain = readLE16(body + option + 10);
    if (chain != 0) {
        const u64 at = u64{option} + chain;
        if (!nEffectFile::fits(size, at, kLinkRecordSize) || !nEffectFile::isTerminated(body, size, at, kPathSize))
            return false;
    }
    return true;
}

bool rEffectList::load(VxStream* stream) {
    nEffectFile::Image image;
    if (!image.readSized(stream, kMagic, kVersion, kHeaderSize, "effect list", mPath)) return false;
    const u8* p = image.data();
    const u32 n = image.blockSize();
    if (!validate(p, p + kHeaderSize, n)) {
        nEffectFile::refuse("effect list", mPath, "a table or the option block lies outside the body");
        return false;
    }
    mBaseFps = readLEF32(p + 12);
    mListNum = readLE16(p + 16);
    mJointNum = readLE16(p + 18);
    // Bits 12-19 keep their value in memory and the rest come from the file. With 0x100 held, a
    // stored 0x12321 gives 0x321: generator type 1, move type 2, joint share 3.
    mFlagWord = (mFlagWord & ~kStoredFlagBits) | (readLE32(p + 20) & kStoredFlagBits);
    mVolumeOffset = readLE32(p + 24);
    mListTableSize = u32{mListNum} * kEntrySize;
    mUnitEmitterOffset = readLE32(p + 32);
    mUnitMoveOffset = readLE32(p + 36);
    mUnitJointOffset = readLE32(p + 40);
    mOptionOffset = readLE32(p + 44);
    if (!allocBody(n)) return false;
    std::memcpy(mpBody, p + kHeaderSize, n);
    // Must be in place before the entries are resolved and live until they are done, since the
    // nested loads look for this path on the stack.
    LoadingGuard guard(mPath);
    resolveEntries();
    return true;
}

bool rEffectList::save(VxStream* stream) {
    if (!mpBody || !stream) return false;
    // Zeroed first, so the reserved word at 28, which no write below touches, goes out as 0.
    u8 image[kHeaderSize] = {};
    writeLE32(image, kMagic);
    writeLE32(image + 4, kVersion);
    writeLE32(image + 8, mBodySize);
    u32 fps;
    // Copies the float's bit pattern, so the rate is stored without a conversion to an integer
    // value.
    std::memcpy(&fps, &mBaseFps, 4);
    writeLE32(image + 12, fps);
    writeLE16(image + 16, mListNum);
    writeLE16(image + 18, mJointNum);
    writeLE32(image + 20, mFlagWord & kStoredFlagBits);
    writeLE32(image + 24, mVolumeOffset);
    writeLE32(image + 32, mUnitEmitterOffset);
    writeLE32(image + 36, mUnitMoveOffset);
    writeLE32(image + 40, mUnitJointOffset);
    writeLE32(image + 44, mOptionOffset);
    return nEffectFile::writeImage(stream, image, kHeaderSize, mpBody, mBodySize);
}

// Entry 2, word 1 lies at 16 * 2 + 4 = byte 36. The 0 given for a bad index reads as "no block" to
// callers, which treat words below 256 that way.
u32 rEffectList::getEntryWord(u32 i, u32 w) const {
    if (!mpBody || i >= mListNum || w > 3) return 0;
    return readLE32(mpBody + kEntrySize * i + 4 * w);
}

// A word packs a block offset in its upper 24 bits and a small number in the low byte: 0x12005
// means offset 0x120 with 5 beside it. Below 256 the offset is 0, meaning no block.
const u8* rEffectList::getEntryBlock(u32 i, u32 w, u32 size) const {
    const u32 word = getEntryWord(i, w);
    if (word < 256 || !nEffectFile::fits(mBodySize, word >> 8, size)) return nullptr;
    return mpBody + (word >> 8);
}

const u8* rEffectList::getBodyBlock(u32 offset, u32 size) const {
    if (!mpBody || offset == 0 || !nEffectFile::fits(mBodySize, offset, size)) return nullptr;
    return mpBody + offset;
}

// At least kJointBlockSize when the block exists, as getJointBlock has tested that much. A block
// at 800 in a body of 1000 bytes gives 200.
u32 rEffectList::getJointBlockBytes(u32 j) const {
    const u8* block = getJointBlock(j);
    return block ? static_cast<u32>(mpBody + mBodySize - block) : 0u;
}

const u8* rEffectList::getJointBlock(u32 j) const {
    if (!mpBody || j >= mJointNum) return nullptr;
    // The joint table starts where the list table ends: with 3 entries, the offset of joint 1 is
    // read at 48 + 4 = 52.
    const u32 off = readLE32(mpBody + mListTableSize + 4 * j);
    return nEffectFile::fits(mBodySize, off, kJointBlockSize) ? mpBody + off : nullptr;
}

// Makes no range test of its own; validate has checked the option block, the record and the path's
// end at load.
const u8* rEffectList::getChainRecord() const {
    const u8* option = getOptionBlock();
    if (!option) return nullptr;
    const u32 chain = readLE16(option + 10);
    return chain ? option + chain : nullptr;
}

const u8* rEffectList::getCullingRecord() const {
    const u8* option = getOptionBlock();
    if (!option) return nullptr;
    const u32 culling = readLE16(option + 8);
    return culling ? option + culling : nullptr;
}

bool rEffectList::blockOk(u32 offset, u32 size) const { return nEffectFile::fits(mBodySize, offset, size); }

// Takes a pointer but tests the offset behind it, so callers can pass block + offset before
// knowing that it lies in the body.
bool rEffectList::pathOk(const u8* at) const {
    return at >= mpBody && nEffectFile::isTerminated(mpBody, mBodySize, static_cast<u64>(at - mpBody), kPathSize);
}

// Can run again on a loaded list, as the records and the next list are released before they are
// filled.
void rEffectList::resolveEntries() {
    if (!mpBody) return;
    for (u32 i = 0; i < mListNum && i < mRecordCount; ++i) {
        EntryResources& e = mpRecords[i];
        e.clear();
        resolveEntry(i, e);
    }
    // A record beyond the list's entries exists only for the unit generator; its blocks come from
    // header offsets instead of entry words.
    if (mRecordCount > mListNum) {
        EntryResources& e = mpRecords[mListNum];
        e.clear();
        if (mUnitEmitterOffset != 0) {
            if (blockOk(mUnitEmitterOffset, kEmitterBlockSize))
                resolveEmitter(mpBody + mUnitEmitterOffset, e);
            else
                e.mMissingFlags |= MISSING_DAMAGED;
        }
        if (mUnitMoveOffset != 0) {
            if (blockOk(mUnitMoveOffset, 8))
                resolveMove(mpBody + mUnitMoveOffset, getUnitMoveType(), e);
            else
                e.mMissingFlags |= MISSING_DAMAGED;
        }
    }
    nEffectFile::dropResource(mpNextList);
    const u8* chain = getChainRecord();
    // A next list that can't be had leaves the pointer null and sets no bit, as the chain belongs
    // to no entry.
    if (chain && *chain) mpNextList = loadList(text(chain));
}

// The low byte of a word is the joint index for the emitter, the generator type for the parameters
// and, in its low 4 bits, the motion kind for the move. A damaged block sets its bit but does not
// stop the others from being resolved.
void rEffectList::resolveEntry(u32 i, EntryResources& e) {
    const u32 emitter = getEntryWord(i, 0), param = getEntryWord(i, 1), extra = getEntryWord(i, 2),
              move = getEntryWord(i, 3);
    if (emitter >= 256) {
        if (!blockOk(emitter >> 8, kEmitterBlockSize) || (emitter & 0xFF) >= mJointNum ||
            !getJointBlock(emitter & 0xFF))
            e.mMissingFlags |= MISSING_DAMAGED;
        else
            resolveEmitter(mpBody + (emitter >> 8), e);
        // Emission shapes 0-8 are known; a larger kind is refused, never
        // looked up.
        if (blockOk(emitter >> 8, kEmitterBlockSize) && mpBody[(emitter >> 8) + kShapeKindField] > kShapeKindLast) {
            nEffectFile::refuse("effect list", mPath, "an entry names an unknown emission shape kind");
            e.mMissingFlags |= MISSING_DAMAGED;
        }
    }
    if (move >= 256 && (move & 0xF) > kMotionKindLast) {
        nEffectFile::refuse("effect list", mPath, "an entry names an unknown motion kind");
        e.mMissingFlags |= MISSING_DAMAGED;
    }
    if (extra >= 256 && !blockOk(extra >> 8, 1)) e.mMissingFlags |= MISSING_DAMAGED;
    // The move comes before the parameters because it may set EXCLUDE_COLLISION, which generator
    // type 11 clears again; in the other order the bit would stay set.
    if (move >= 256) {
        if (!blockOk(move >> 8, 8))
            e.mMissingFlags |= MISSING_DAMAGED;
        else
            resolveMove(mpBody + (move >> 8), move & 0xF, e);
    }
    if (param >= 256) {
        const u32 off = param >> 8, type = param & 0xFF;
        // An offset beyond the body gives 0 bytes available, which keeps paramBlockSize from
        // reading the block.
        const u32 avail = off < mBodySize ? mBodySize - off : 0;
        const u32 need = paramBlockSize(type, mpBody + off, avail);
        // The offset needs its own test, since a type that needs 0 bytes would pass the size test
        // even outside the body.
        if (off >= mBodySize || need > avail)
            e.mMissingFlags |= MISSING_DAMAGED;
        else
            resolveParams(mpBody + off, type, e);
    }
}

// The caller must have tested kEmitterBlockSize bytes: the last field, a u16 at 188, ends at 190.
void rEffectList::resolveEmitter(const u8* block, EntryResources& e) {
    struct Named {
        u32 field;
        const VxDTI* dti;
        cResource** slot;
        u32 missing;
    };
    const Named named[] = {
        {184, &rEffectStrip::DTI, reinterpret_cast<cResource**>(&e.mpEmitStrip), MISSING_EMIT_STRIP},
        {186, &rVibration::DTI, &e.mpVibration, MISSING_VIBRATION},
        {188, &rSoundRequest::DTI, &e.mpSoundRequest, MISSING_SOUND},
    };
    for (const Named& n : named) {
        const u32 off = readLE16(block + n.field);
        // The offsets count from the block. Offset 0 or an empty path means nothing was asked for
        // and sets no bit, and a bad path skips just its own resource.
        if (off == 0) continue;
        if (!pathOk(block + off)) {
            e.mMissingFlags |= MISSING_DAMAGED;
            continue;
        }
        const char* path = text(block + off);
        if (!*path) continue;
        *n.slot = nEffectFile::getResource(n.dti, path, sResource::REQ_LOAD_NOW);
        if (!*n.slot) e.mMissingFlags |= n.missing;
    }
}

// The caller has tested 8 bytes, enough for the collision offset at 6; what lies further on is
// tested here.
void rEffectList::resolveMove(const u8* block, u32 moveType, EntryResources& e) {
    if (moveType > 8) return;
    const u32 base = static_cast<u32>(block - mpBody);
    if (moveType == 3) {
        // Motion kind 3 keeps a strip path right behind 128 bytes of fields. An empty path sets
        // NO_PATH_STRIP, a failed load MISSING_PATH_STRIP, and either makes the entry incomplete.
        if (!blockOk(base, 128 + 1) || !pathOk(block + 128)) {
            e.mMissingFlags |= MISSING_DAMAGED;
        } else if (!block[128]) {
            e.mMissingFlags |= NO_PATH_STRIP;
        } else {
            e.mpPathStrip = static_cast<rEffectStrip*>(
                nEffectFile::getResource(&rEffectStrip::DTI, text(block + 128), sResource::REQ_LOAD_NOW));
            if (!e.mpPathStrip) e.mMissingFlags |= MISSING_PATH_STRIP;
        }
    }
    const u32 collision = readLE16(block + 6);
    if (collision == 0) return;
    // 32 bytes cover the two u16 link offsets at 28 and 30.
    if (!blockOk(base + collision, 32)) {
        e.mMissingFlags |= MISSING_DAMAGED;
        return;
    }
    const u8* col = block + collision;
    for (u32 k = 0; k < 2; ++k) {
        const u32 link = readLE16(col + 28 + 2 * k);
        if (link == 0) continue;
        // Links count from the collision block: a move block at 0x400, collision offset 0x80 and
        // link 0x20 lead to 0x4A0 in the body.
        const u32 at = base + collision + link;
        if (!blockOk(at, kLinkRecordSize) || !pathOk(mpBody + at)) {
            e.mMissingFlags |= MISSING_DAMAGED;
            continue;
        }
        const char* path = text(mpBody + at);
        if (!*path) continue;
        e.mpChildList[k] = loadList(path);
        // Shifting by the child's index turns 0x80 into 0x100, which is MISSING_CHILD1.
        if (!e.mpChildList[k]) e.mMissingFlags |= MISSING_CHILD0 << k;
    }
    // Set for a collision block that lies in the body, whether or not its child lists were found.
    e.mExclusionMask |= EXCLUDE_COLLISION;
}

void rEffectList::resolveAnim(const u8* block, u32 offset, bool required, EntryResources& e) {
    if (!pathOk(block + offset)) {
        e.mMissingFlags |= MISSING_DAMAGED;
        return;
    }
    const char* path = text(block + offset);
    if (!*path) {
        // An empty path counts against the entry only where the generator type requires an
        // animation; a named one that fails to load counts in both cases.
        if (required) e.mMissingFlags |= NO_ANIM;
        return;
    }
    e.mpEffectAnim =
        static_cast<rEffectAnim*>(nEffectFile::getResource(&rEffectAnim::DTI, path, sResource::REQ_LOAD_NOW));
    if (!e.mpEffectAnim) e.mMissingFlags |= MISSING_ANIM;
}

void rEffectList::resolveTexture(const u8* block, u32 offset, u32 slot, bool onlyNamed, EntryResources& e) {
    if (!pathOk(block + offset)) {
        e.mMissingFlags |= MISSING_DAMAGED;
        return;
    }
    const char* name = text(block + offset);
    if (!*name) {
        // Only the first slot is expected to have a name, and onlyNamed lifts even that.
        if (slot == 0 && !onlyNamed) e.mMissingFlags |= NO_TEXTURE0;
        return;
    }
    const u32 renderTargetBit = RENDER_TARGET0 << slot;
    // Both kinds are looked up before either is loaded, so a render target already present under
    // this name is taken before a texture load is tried.
    if (auto* t = nEffectFile::getResource(&rTexture::DTI, name, sResource::REQ_LOOKUP)) {
        e.mpTexture[slot] = static_cast<rTexture*>(t);
    } else if (auto* rt = nEffectFile::getResource(&rRenderTargetTexture::DTI, name, sResource::REQ_LOOKUP)) {
        e.mpTexture[slot] = static_cast<rTexture*>(rt);
        // The bit records the kind of the texture and lies outside kIncompleteMask, so the entry
        // stays complete. For slot 2 it is 0x4000000.
        e.mMissingFlags |= renderTargetBit;
    } else if (auto* lt = nEffectFile::getResource(&rTexture::DTI, name, sResource::REQ_LOAD_NOW)) {
        e.mpTexture[slot] = static_cast<rTexture*>(lt);
    } else if (auto* lrt = nEffectFile::getResource(&rRenderTargetTexture::DTI, name, sResource::REQ_LOAD_NOW)) {
        e.mpTexture[slot] = static_cast<rTexture*>(lrt);
        e.mMissingFlags |= renderTargetBit;
    } else {
        e.mMissingFlags |= MISSING_TEXTURE0 << slot;
    }
}

void rEffectList::resolveStandard(const u8* block, bool animRequired, bool onlyNamedTextures, EntryResources& e) {
    resolveAnim(block, 304, animRequired, e);
    // The paths lie at 112, 176 and 240.
    for (u32 k = 0; k < 3; ++k) resolveTexture(block, 112 + 64 * k, k, onlyNamedTextures, e);
    // Both values are stored as thousandths in 16 bits: 1500 becomes about 1.5, and the largest is
    // about 65.5.
    e.mParamA = static_cast<f32>(readLE16(block + 104)) * 0.001f;
    e.mParamB = static_cast<f32>(readLE16(block + 106)) * 0.001f;
    e.mParamC = readLE32(block + 108);
    if (readLE32(block + 4) & 0x400) e.mExclusionMask |= EXCLUDE_PARAM_FLAG;
}

// Relies on paramBlockSize having passed for this type; path fields behind that size are tested as
// they are read.
void rEffectList::resolveParams(const u8* block, u32 type, EntryResources& e) {
    switch (type) {
        case 0:
        case 3:
        case 13:
        case 19:
        case 20:
        case 21: resolveStandard(block, true, false, e); return;
        case 1:
        case 2:
        case 12:
        case 15:
        case 17:
        case 23:
        case 26: resolveStandard(block, false, false, e); return;
        case 16: resolveStandard(block, false, true, e); return;
        case 18:
            resolveStandard(block, false, false, e);
            e.mExclusionMask |= EXCLUDE_ADHESION;
            return;
        case 5: {
            if (!pathOk(block + 80)) {
                e.mMissingFlags |= MISSING_DAMAGED;
                return;
            }
            if (!block[80]) {
                e.mMissingFlags |= NO_MODEL;
            } else {
                e.mpModel = nEffectFile::getResource(&rModel::DTI, text(block + 80), sResource::REQ_LOAD_NOW);
                if (!e.mpModel) e.mMissingFlags |= MISSING_MODEL;
            }
            // The animation is optional here through its offset: 0 means none, but a non-zero
            // offset to an empty path sets NO_ANIM.
            const u32 anim = readLE16(block + 312);
            if (anim != 0) resolveAnim(block, anim, true, e);
            return;
        }
        case 6: {
            // This read is in range for all shapes, because paramBlockSize asks for 372 bytes
            // before it looks at the shape. The accepted shapes must match the list there.
            const u32 shape = readLE32(block + 368) & 0xF;
            if (shape == 1 || shape == 3 || shape == 5) resolveStandard(block, false, false, e);
            return;
        }
        case 7:
            resolveAnim(block, 160, true, e);
            resolveTexture(block, 224, 0, false, e);
            return;
        case 8:
            resolveAnim(block, 96, true, e);
            resolveTexture(block, 160, 0, false, e);
            return;
        case 9:
            // A non-zero byte at 64 means no texture is looked for; otherwise an unnamed one is
            // accepted without a bit.
            if (block[64] == 0) resolveTexture(block, 160, 0, true, e);
            return;
        case 10: e.mExclusionMask |= EXCLUDE_LIGHT; return;
        case 11: e.mExclusionMask &= ~EXCLUDE_COLLISION; return;
        case 24: {
            // Set before the path is tested, so it holds even when the wind resource is absent or
            // the path is damaged.
            e.mExclusionMask |= EXCLUDE_FORCE;
            if (!pathOk(block + 64)) {
                e.mMissingFlags |= MISSING_DAMAGED;
                return;
            }
            if (!block[64]) {
                e.mMissingFlags |= NO_GRASS_WIND;
                return;
            }
            e.mpGrassWind = nEffectFile::getResource(&rGrassWind::DTI, text(block + 64), sResource::REQ_LOAD_NOW);
            if (!e.mpGrassWind) e.mMissingFlags |= MISSING_GRASS_WIND;
            return;
        }
        case 25:
            resolveAnim(block, 96, false, e);
            resolveTexture(block, 160, 0, false, e);
            return;
        // Types 4, 14, 22 and those above 26 name no resources that are read here, so their
        // entries gain no bits.
        default: return;
    }
}
