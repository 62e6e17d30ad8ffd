// The shader system's combination side: shader keys, lookups in the
// combination packages, the reference retry and the fallback, combinations
// built from cache files, and the device-object cache behind them.

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <strings.h>

#include "engine/base/VxBytes.h"
#include "engine/core/VxAllocator.h"
#include "engine/core/VxCipher.h"
#include "engine/core/VxCrc.h"
#include "engine/core/VxFile.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/render/device/sRender.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderCache.h"
#include "engine/render/shader/rShaderPackage.h"
#include "engine/render/shader/sShader2.h"
#include "platform/gpu/Device.h"
#include "platform/shader/ShaderBlob.h"

namespace gpu = platform::gpu;

namespace {

// Cache kinds of the stages, in stage order.
constexpr u32 kStageKinds[sShader2::kStageNum] = {sShader2::CACHE_VERTEX_SHADER,   sShader2::CACHE_PIXEL_SHADER,
                                                  sShader2::CACHE_GEOMETRY_SHADER, sShader2::CACHE_HULL_SHADER,
                                                  sShader2::CACHE_DOMAIN_SHADER,   sShader2::CACHE_COMPUTE_SHADER};

// The order in which stage functions enter a key: vertex, hull, domain,
// geometry, pixel, compute.
constexpr u32 kKeyStageOrder[sShader2::kStageNum] = {0, 3, 4, 2, 1, 5};

// Bit 31 goes into the kind of a cache or list entry, so a program loaded for an area and the same
// program loaded for the root are two separate entries and neither lookup returns the other's.
u32 areaBit(bool area) { return area ? sShader2::CACHE_AREA : 0u; }

// Decides whether two packages' records under one FNV key count as duplicates or as a conflict. It
// compares output flags, item count, stage descriptors and item indices; binding words, programs
// and input layout play no part.
bool sameRecord(const sShader2::Combination* a, const sShader2::Combination* b) {
    if (a->mOutputFlags != b->mOutputFlags || a->mItemNum != b->mItemNum) return false;
    for (u32 s = 0; s < sShader2::kStageNum; ++s)
        if (a->mStage[s] != b->mStage[s]) return false;
    // With no items the lists are not touched, so their pointers do not matter.
    return a->mItemNum == 0 || std::memcmp(a->mpItems, b->mpItems, 4 * a->mItemNum) == 0;
}

}  // namespace

// The scratch lists of one combination being built.
struct sShader2::Scratch {
    // Words and items gather over all stages of a combination, while mStage is overwritten by each
    // one. reflectCombination therefore copies mStage out after each stage and the lists only at
    // the end.
    u32 mWords[kMaxBindingWords];
    u32 mWordNum = 0;
    u32 mItems[kMaxItems];
    u32 mItemNum = 0;
    u32 mOutputFlags = 0;
    u32 mStage = 0;  // descriptor of the stage reflected last

    // The item's position; kMaxItems when the list is full.
    u32 addItem(u32 index) {
        // An index already listed keeps its first position, so a constant block read by both the
        // vertex and the pixel stage is one item with two binding words. Callers must test for
        // kMaxItems before packing the result.
        for (u32 i = 0; i < mItemNum; ++i)
            if (mItems[i] == index) return i;
        if (mItemNum >= kMaxItems) return kMaxItems;
        mItems[mItemNum] = index;
        return mItemNum++;
    }
};

// ---- Keys ----

u32 sShader2::hashKeyWords(const u32* words, u32 count) {
    // 32-bit FNV with the multiply before the XOR, over each word's bytes from least to most
    // significant, each word first XORed with a fixed mask. The packages' stored keys are matched
    // against this value, so mask, byte order and step order must all stay. No words give the
    // start value 0x811C9DC5.
    u32 h = 0x811C9DC5u;
    for (u32 i = 0; i < count; ++i) {
        const u32 w = words[i] ^ 0x14DA14DAu;
        for (u32 b = 0; b < 4; ++b) h = (h * 0x01000193u) ^ ((w >> (8 * b)) & 0xFF);
    }
    return h;
}

// The second key, over the same words as hashKeyWords but with a different function and byte
// order, so two passes whose FNV keys collide can still be told apart. The result is the raw
// register, without a final inversion.
u32 sShader2::crcKeyWords(const u32* words, u32 count) {
    // The words' bytes, most significant first, in one run.
    u8 bytes[4 * kMaxKeyWords];
    u32 crc = 0xFFFFFFFFu;
    // The register is carried from one run of at most kMaxKeyWords words to the next, so the
    // result does not depend on where a long list is cut; 300 words go through as 256 and then 44.
    for (u32 done = 0; done < count;) {
        const u32 n = std::min(count - done, kMaxKeyWords);
        for (u32 i = 0; i < n; ++i) {
            u32 w = words[done + i];
            if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap32(w);
            std::memcpy(bytes + 4 * i, &w, 4);
        }
        crc = crc32(bytes, 4 * n, crc);
        done += n;
    }
    return crc;
}

namespace {

// State of one depth-first expansion. It is used for a single root function and then dropped,
// which is why a failing expand can return without taking its entry off the path.
struct Expansion {
    const sShader2::NameHash* table;
    const sShader2::Binding* bindings;
    u32* words;
    u32* count;
    u32 capacity;
    u16 path[sShader2::kMaxKeyWords];
    u32 depth = 0;

    // Appends the function's name hash, then its function dependencies as currently bound,
    // recursively, then the keys of its other dependencies. For id 0xABCDE012 the word is
    // 0xABCDE000 and the table index 0x012.
    bool expand(u32 id) {
        // A key whose upper 20 bits are zero adds no word but its dependencies are still followed.
        // That is the case for a function slot left at its default, whose key is just its own
        // index.
        if (id & ~0xFFFu) {
            if (*count >= capacity) return false;
            words[(*count)++] = id & ~0xFFFu;
        }
        const u32 index = id & 0xFFF;
        // Only the functions on the current path are compared, not all those seen so far. A
        // function reached twice through different callers is legal and adds its words both times;
        // one that reaches itself would recurse without end.
        for (u32 d = 0; d < depth; ++d)
            if (path[d] == index) return false;  // the bindings lead back to this function
        if (depth >= sShader2::kMaxKeyWords) return false;
        path[depth++] = static_cast<u16>(index);
        const sShader2::NameHash& entry = table[index];
        // The recursion follows the key bound in the dependency's slot, not the dependency itself,
        // so rebinding a function changes both the words and the branch that is walked.
        for (u32 i = 0; i < entry.mFunctionDeps; ++i)
            if (!expand(bindings[entry.mpDependencies[i]].mKey)) return false;
        for (u32 i = 0; i < entry.mOtherDeps; ++i) {
            const u32 key = bindings[entry.mpDependencies[entry.mFunctionDeps + i]].mKey;
            // Unbound values add no word, so binding something with key 0 gives the same shader
            // key as binding nothing.
            if (key == 0) continue;
            if (*count >= capacity) return false;
            words[(*count)++] = key;
        }
        // Leaving the path lets a sibling branch use this function again.
        --depth;
        return true;
    }
};

}  // namespace

// Words are appended after the *count already there, so several stage functions can be expanded
// into one list. On failure the list may hold part of the expansion and should be dropped.
bool sShader2::expandFunctionKey(u32 id, const Binding* bindings, u32* words, u32* count, u32 capacity) const {
    if (!mpNameHash || !bindings) return false;
    Expansion e{mpNameHash, bindings, words, count, capacity, {}, 0};
    return e.expand(id);
}

// Word order is part of the key: vertex formats, the extra word, then the stage functions in
// kKeyStageOrder. The technique and pass numbers are not among the words, so two passes with the
// same functions and bindings share one combination.
bool sShader2::buildKeyWords(u32 technique, u32 pass, const Binding* bindings, const u32* selectors, u32 extra,
                             u32* words, u32* count) const {
    *count = 0;
    if (!mpShader || !bindings || getObjectKind(technique & 0xFFF) != rShader2::KIND_TECHNIQUE) return false;
    const rShader2::Object object = mpShader->getObject(technique & 0xFFF);
    if (pass >= object.passCount()) return false;
    const rShader2::Pass record = object.pass(pass);
    // The low 12 bits of a format id are replaced by the stream number, which keeps the object
    // index out of the key and the streams apart. Selectors {0x12345007, 0, 0x12345007, 0} give
    // 0x12345000 and 0x12345002.
    for (u32 i = 0; i < kStreamNum; ++i)
        if (selectors && selectors[i]) words[(*count)++] = (selectors[i] & ~0xFFFu) | i;
    // Added even when 0. These first words number at most five, so they need no capacity test;
    // expandFunctionKey does the testing for the rest.
    words[(*count)++] = extra;
    for (u32 s : kKeyStageOrder) {
        const u32 id = record.stageFunction(s);
        if (id && !expandFunctionKey(id, bindings, words, count, kMaxKeyWords)) return false;
    }
    return true;
}

// The outputs are written only on success, and crc may be null when the caller needs the FNV key
// alone. Callers must not use *fnv after false.
bool sShader2::computeShaderKey(u32 technique, u32 pass, const Binding* bindings, const u32* selectors, u32 extra,
                                u32* fnv, u32* crc) const {
    u32 words[kMaxKeyWords];
    u32 count = 0;
    if (!buildKeyWords(technique, pass, bindings, selectors, extra, words, &count)) return false;
    *fnv = hashKeyWords(words, count);
    if (crc) *crc = crcKeyWords(words, count);
    return true;
}

// ---- Packages ----

bool sShader2::isConflict(u32 fnv) const {
    // The binary search relies on buildConflictList having sorted the list. After an overflow each
    // key counts as a conflict, since one that did not fit can no longer be recognised.
    return mConflictOverflow || std::binary_search(mConflict, mConflict + mConflictSIDNum, fnv);
}

// Null here does not mean the combination is absent: a conflicting key is refused before any
// package is asked, and the caller then has to go to findCombination with both keys.
const sShader2::Combination* sShader2::findCombinationByHash(u32 fnv) const {
    if (isConflict(fnv)) return nullptr;
    for (const rShaderPackage* package : mpPackages)
        if (package)
            if (const Combination* c = package->findByHash(fnv)) return c;
    return nullptr;
}

// Slots are searched in order, so when two packages hold the same pair of keys the one in the
// lower slot wins.
const sShader2::Combination* sShader2::findCombination(u32 fnv, u32 crc) const {
    for (const rShaderPackage* package : mpPackages)
        if (package)
            if (const Combination* c = package->find(fnv, crc)) return c;
    return nullptr;
}

// Returns a reference that passes to the caller, usually on to setPackageSlot. A null result
// covers a missing archive file, a path that does not fit and a failed load alike.
rShaderPackage* sShader2::loadPackage(const char* name) {
    sResource* resources = sResource::getInstance();
    if (!resources) return nullptr;
    const char* platformName = getPlatformName();
    const char* folder = name ? name : "root";
    char archivePath[VxFile::kPathLength], packagePath[VxFile::kPathLength], file[VxFile::kPathLength];
    if (std::snprintf(archivePath, sizeof archivePath, "sa\\%s\\%s", platformName, folder) >=
            static_cast<int>(sizeof archivePath) ||
        std::snprintf(packagePath, sizeof packagePath, "sc\\%s\\%s", platformName, folder) >=
            static_cast<int>(sizeof packagePath))
        return nullptr;
    // The file is looked for first, so an area without an archive ends here without a resource
    // load being tried.
    if (!resources->makeClassFilePath(file, sizeof file, &rArchive::DTI, archivePath) || !VxFile::exists(file))
        return nullptr;
    // The archive is held while the package is requested and let go afterwards, whether or not the
    // package loaded.
    cResource* archive = resources->getResource(&rArchive::DTI, archivePath, sResource::REQ_LOAD_NOW);
    if (!archive) return nullptr;
    cResource* package = resources->getResource(&rShaderPackage::DTI, packagePath, sResource::REQ_LOAD_NOW);
    archive->release();
    return static_cast<rShaderPackage*>(package);
}

// Takes over the caller's reference and drops the one held on the slot's former package; null
// empties the slot. Combination pointers that came from the old package must no longer be in use.
// The conflict list depends on all slots together, so it is rebuilt on each change.
void sShader2::setPackageSlot(u32 slot, rShaderPackage* package) {
    if (slot >= kPackageSlots) return;
    if (mpPackages[slot]) mpPackages[slot]->release();
    mpPackages[slot] = package;
    buildConflictList();
}

// Finds the FNV keys that stand for different records in different packages, for which a lookup by
// that key alone would return whichever package comes first.
void sShader2::buildConflictList() {
    std::memset(mConflict, 0, sizeof mConflict);
    mConflictSIDNum = 0;
    mDuplicatedShader = 0;
    mConflictOverflow = false;
    auto addConflict = [this](u32 key) {
        for (u32 i = 0; i < mConflictSIDNum; ++i)
            if (mConflict[i] == key) return;
        // The flag is set only for a new key that finds the list full; exactly kConflictCapacity
        // conflicts still fit and leave lookup by FNV key working.
        if (mConflictSIDNum >= kConflictCapacity) {
            mConflictOverflow = true;
            return;
        }
        mConflict[mConflictSIDNum++] = key;
    };
    for (u32 p = 0; p < kPackageSlots; ++p) {
        const rShaderPackage* package = mpPackages[p];
        if (!package) continue;
        for (u32 e = 0; e < package->getEntryCount(); ++e) {
            const u32 key = package->getEntryKey(e);
            if (key == 0) continue;  // bucket 0's first entry when it holds no key; never looked up
            const Combination* mine = package->getEntryRecord(e);
            // Each pair of packages is visited from both sides. addConflict drops the repeat, but
            // the duplicate count does not: one identical record held by two packages adds 2.
            for (u32 q = 0; q < kPackageSlots; ++q) {
                const rShaderPackage* other = mpPackages[q];
                if (!other || q == p) continue;
                const Combination* theirs = nullptr;
                if (!other->findEntry(key, &theirs)) continue;
                // Without both records nothing shows that they agree, so the key is treated as a
                // conflict.
                if (!theirs || !mine)
                    addConflict(key);
                else if (sameRecord(mine, theirs))
                    ++mDuplicatedShader;
                else
                    addConflict(key);
            }
        }
    }
    // Sorting comes last because addConflict appends in the order found and isConflict needs
    // ascending keys.
    std::sort(mConflict, mConflict + mConflictSIDNum);
}

// ---- Lookup ----

bool sShader2::applyReferenceRules(Binding* bindings, Binding* saved, u32* slots) const {
    u32 n = 0;
    for (u32 r = 0; r < mReferenceNum; ++r) {
        const ReferenceRule& rule = mReference[r];
        if (bindings[rule.mSlot].mKey != rule.mTrigger) continue;
        saved[n] = bindings[rule.mSlot];
        slots[n++] = rule.mSlot;
        bindings[rule.mSlot] = {rule.mValue, rule.mKey};
    }
    // The number of changes goes in one extra element after the slots, so the caller's array needs
    // kMaxReferenceRules + 1 entries.
    slots[kMaxReferenceRules] = n;
    return n != 0;
}

void sShader2::restoreReferenceRules(Binding* bindings, const Binding* saved, const u32* slots) {
    // Going backwards matters when two rules changed one slot. If A became B and then C, the saved
    // values are A, B; restoring B and then A ends at A, whereas the forward order would leave B.
    for (u32 i = slots[kMaxReferenceRules]; i-- > 0;) bindings[slots[i]] = saved[i];
}

const sShader2::Combination* sShader2::findUnskinned(u32 technique, u32 pass, Binding* bindings, const u32* selectors,
                                                     u32 extra) const {
    constexpr u32 kSlots[2] = {kSkinPaletteSlot, kSkinPaletteSmallSlot};
    // A package with too few objects has no such slots, and there is nothing to unbind.
    if (mObjectNum <= kSkinPaletteSmallSlot) return nullptr;
    Binding saved[2];
    bool bound = false;
    for (u32 i = 0; i < 2; ++i) {
        saved[i] = bindings[kSlots[i]];
        // A slot counts as bound when its key differs from the default's. With both at default the
        // key would be the one the caller has already tried, so the search is skipped.
        bound = bound || saved[i].mKey != mDefaults[kSlots[i]].mKey;
    }
    if (!bound) return nullptr;
    for (const u32 slot : kSlots) bindings[slot] = mDefaults[slot];
    u32 fnv = 0, crc = 0;
    const Combination* c =
        computeShaderKey(technique, pass, bindings, selectors, extra, &fnv, &crc) ? findCombination(fnv, crc) : nullptr;
    // The caller's bindings return before the result is handed back, found or not, unlike the
    // reference retry, which keeps its changes on success.
    for (u32 i = 0; i < 2; ++i) bindings[kSlots[i]] = saved[i];
    return c;
}

// An area combination goes to the root folder while no area name is set. The CRC comes before the
// FNV key: crc 0x1 and fnv 0xAB name the file 00000001000000ab.
bool sShader2::makeCachePath(char* out, u32 size, bool area, u32 fnv, u32 crc) const {
    const char* folder = area && mAreaName[0] ? mAreaName : "root";
    const int length = std::snprintf(out, size, "sc\\%s\\%s\\%08x%08x", getPlatformName(), folder, crc, fnv);
    // snprintf returns the length the full text would have had, so a value of size or more means
    // the path was cut short.
    return length > 0 && static_cast<u32>(length) < size;
}

const sShader2::Combination* sShader2::getCombination(u32 technique, u32 pass, Binding* bindings, const u32* selectors,
                                                      u32 extra, u32 fallback) {
    // A failed lookup has put the caller's bindings back, so the key reported below is the one the
    // draw asked for and not one from a retry.
    const Combination* c = lookUpCombination(technique, pass, bindings, selectors, extra, fallback);
    if (!c) reportMissingCombination(technique, pass, bindings, selectors, extra);
    return c;
}

void sShader2::reportMissingCombination(u32 technique, u32 pass, const Binding* bindings, const u32* selectors,
                                        u32 extra) const {
    if (!mpShader || !bindings || getObjectKind(technique & 0xFFF) != rShader2::KIND_TECHNIQUE) return;
    u32 fnv = 0, crc = 0;
    if (!computeShaderKey(technique, pass, bindings, selectors, extra, &fnv, &crc)) return;
    // Once for each key, from every recording thread; a run that meets a
    // great many is told of the first ones.
    constexpr size_t kMaxReported = 256;
    const u64 key = u64{fnv} << 32 | crc;
    {
        // The lock covers only the test and the insertion. Just the thread that inserted the key
        // goes on, so the text can be built and printed without holding it.
        std::lock_guard<std::mutex> hold(mReportedLock);
        if (mReported.size() >= kMaxReported || std::find(mReported.begin(), mReported.end(), key) != mReported.end())
            return;
        mReported.push_back(key);
    }
    std::string formats;
    for (u32 i = 0; i < kStreamNum; ++i) {
        if (!selectors || !selectors[i]) continue;
        const u32 index = selectors[i] & 0xFFF;
        const rShader2::Object f =
            getObjectKind(index) == rShader2::KIND_VERTEX_FORMAT ? mpShader->getObject(index) : rShader2::Object();
        if (!formats.empty()) formats += ",";
        formats += f && f.name() ? f.name() : "?";
    }
    const rShader2::Object t = mpShader->getObject(technique & 0xFFF);
    std::fprintf(stderr,
                 "sShader2: no program for %s pass %u (output encoding %u, vertex formats %s, key %08x%08x) in the "
                 "shader packages; what it draws is left out\n",
                 t && t.name() ? t.name() : "?", pass, extra, formats.empty() ? "none" : formats.c_str(), crc, fnv);
}

// Tries the exact key, then the reference substitutions, the unskinned form, the fallback, and
// with dynamic loading the run-time list and cache files. The first hit wins, and the steps up to
// the fallback only read package tables, so they take no system lock.
const sShader2::Combination* sShader2::lookUpCombination(u32 technique, u32 pass, Binding* bindings,
                                                         const u32* selectors, u32 extra, u32 fallback) {
    if (!bindings || getObjectKind(technique & 0xFFF) != rShader2::KIND_TECHNIQUE) return nullptr;
    bool area = (mpShader->getObject(technique & 0xFFF).techniqueFlags() & 1) != 0;
    u32 fnv = 0, crc = 0;
    if (!computeShaderKey(technique, pass, bindings, selectors, extra, &fnv, &crc)) return nullptr;
    if (!mDynamicShaderLoading) {
        // The FNV key alone suffices when it is not in the conflict list. With dynamic loading on,
        // this shortcut is left out and both keys must match.
        if (const Combination* c = findCombinationByHash(fnv)) return c;
        if (const Combination* c = findCombination(fnv, crc)) return c;
    } else {
        if (const Combination* c = findCombination(fnv, crc)) return c;
    }

    // The reference retry: the rules' substitutions stay in the caller's
    // table when they find a combination.
    if (mUseReferenceShader) {
        Binding saved[kMaxReferenceRules];
        u32 slots[kMaxReferenceRules + 1];
        if (applyReferenceRules(bindings, saved, slots)) {
            u32 f2 = 0, c2 = 0;
            // Substitutions that leave both keys as they were cannot find anything new, so the
            // packages are not searched again.
            if (computeShaderKey(technique, pass, bindings, selectors, extra, &f2, &c2) && (f2 != fnv || c2 != crc))
                if (const Combination* c = findCombination(f2, c2)) return c;
            restoreReferenceRules(bindings, saved, slots);
        }
    }

    // A rigid model skinned through the palette: its layout has only the
    // unskinned program.
    if (const Combination* c = findUnskinned(technique, pass, bindings, selectors, extra)) return c;

    if (fallback) {
        u32 f2 = 0, c2 = 0;
        if (computeShaderKey(fallback, 0, bindings, selectors, extra, &f2, &c2)) {
            if (const Combination* c = findCombination(f2, c2)) return c;
            if (mDynamicShaderLoading) {
                // From here the run-time list and the cache file are looked up for the fallback's
                // pass 0, so keys and area flag must change together: the flag picks the folder
                // and the entry kind.
                fnv = f2;
                crc = c2;
                area = (mpShader->getObject(fallback & 0xFFF).techniqueFlags() & 1) != 0;
            }
        }
    }
    if (!mDynamicShaderLoading) return nullptr;

    char path[2 * VxFile::kPathLength];
    if (!makeCachePath(path, sizeof path, area, fnv, crc)) return nullptr;
    // Another thread may have built the same combination while this one waited, so the list is
    // searched again under the lock before a cache file is loaded. The lock also covers the
    // additions to the device-object cache and the combination list.
    lock();
    const Combination* c = findCombination(fnv, crc);
    if (!c) c = findListed(fnv, crc, area);
    if (!c) c = loadCachedCombination(path, area);
    unlock();
    return c;
}

// The kind includes the area bit, so a record made for the root does not answer an area request
// with the same keys. Lookup is linear over the records made so far; the caller holds the system
// lock.
const sShader2::Combination* sShader2::findListed(u32 fnv, u32 crc, bool area) const {
    for (u32 i = 0; i < mShaderNum; ++i) {
        const CombinationEntry& e = mpShaders[i];
        if (e.mFnv == fnv && e.mCrc == crc && e.mKind == (CACHE_COMBINATION | areaBit(area)))
            return static_cast<const Combination*>(e.mpRecord);
    }
    return nullptr;
}

// Needs the system lock, because createCombination adds to both tables. The record is listed under
// the keys stored in the file.
const sShader2::Combination* sShader2::loadCachedCombination(const char* path, bool area) {
    sResource* resources = sResource::getInstance();
    if (!resources) return nullptr;
    cResource* resource = resources->getResource(&rShaderCache::DTI, path, sResource::REQ_LOAD_NOW);
    if (!resource) return nullptr;
    const rShaderCache* cache = static_cast<rShaderCache*>(resource);
    const Combination* c = cache->isLoaded()
        ? createCombination(cache->getFnv(), cache->getCrc(), cache->getBlobs(), cache->getSelectors(), area)
        : nullptr;
    // The record's words and items live in a block of its own, so they do not depend on the cache
    // file staying loaded.
    resource->release();
    return c;
}

// ---- Building combinations ----

gpu::Shader* sShader2::newShader(u32 stage, const Blob& blob) const {
    if (!blob.mpCode || stage >= kStageNum) return nullptr;
    sRender* render = sRender::getInstance();
    gpu::Device* device = render ? render->getDevice() : nullptr;
    gpu::Shader* shader = nullptr;
    if (device) device->createShader(static_cast<gpu::ShaderStage>(stage), blob.mpCode, blob.mSize, &shader);
    return shader;
}

gpu::Shader* sShader2::newVertexShader(const Blob* blob) const {
    return blob ? newShader(static_cast<u32>(gpu::ShaderStage::Vertex), *blob) : nullptr;
}

gpu::Shader* sShader2::newPixelShader(const Blob* blob) const {
    return blob ? newShader(static_cast<u32>(gpu::ShaderStage::Pixel), *blob) : nullptr;
}

gpu::Shader* sShader2::newGeometryShader(const Blob* blob) const {
    return blob ? newShader(static_cast<u32>(gpu::ShaderStage::Geometry), *blob) : nullptr;
}

// The create functions go through getShader, so the device-object cache owns what they return and
// the caller must not release it; the programs from the new functions above are the caller's own.
gpu::Shader* sShader2::createVertexShader(const Blob* blob, bool area) {
    return blob ? getShader(static_cast<u32>(gpu::ShaderStage::Vertex), *blob, area) : nullptr;
}

gpu::Shader* sShader2::createPixelShader(const Blob* blob, bool area) {
    return blob ? getShader(static_cast<u32>(gpu::ShaderStage::Pixel), *blob, area) : nullptr;
}

gpu::Shader* sShader2::createGeometryShader(const Blob* blob, bool area) {
    return blob ? getShader(static_cast<u32>(gpu::ShaderStage::Geometry), *blob, area) : nullptr;
}

gpu::Shader* sShader2::createHullShader(const Blob* blob, bool area) {
    return blob ? getShader(static_cast<u32>(gpu::ShaderStage::Hull), *blob, area) : nullptr;
}

gpu::Shader* sShader2::createDomainShader(const Blob* blob, bool area) {
    return blob ? getShader(static_cast<u32>(gpu::ShaderStage::Domain), *blob, area) : nullptr;
}

gpu::Shader* sShader2::createComputeShader(const Blob* blob, bool area) {
    return blob ? getShader(static_cast<u32>(gpu::ShaderStage::Compute), *blob, area) : nullptr;
}

// Programs are matched by kind and blob key only, the bytes are not compared, so two different
// programs must not carry the same key. Callers hold the system lock while the table is searched
// and extended.
gpu::Shader* sShader2::getShader(u32 stage, const Blob& blob, bool area) {
    if (!blob.mpCode || stage >= kStageNum) return nullptr;
    const u32 kind = kStageKinds[stage] | areaBit(area);
    for (u32 i = 0; i < mCacheNum; ++i)
        if (mpCache[i].mKind == kind && mpCache[i].mKey == blob.mKey)
            return static_cast<gpu::Shader*>(static_cast<gpu::Object*>(mpCache[i].mpObject));
    gpu::Shader* shader = newShader(stage, blob);
    if (!shader) return nullptr;
    if (!addCacheEntry(static_cast<gpu::Object*>(shader), kind, blob.mKey)) {
        // A full table takes no ownership, so the new program is released here and the call fails.
        shader->release();
        return nullptr;
    }
    return shader;
}

// selectors must have five entries: four vertex-format ids and the layout-set word. Only that last
// word and the vertex program's key enter the cache key, so the word has to differ whenever the
// formats do.
gpu::InputLayout* sShader2::getInputLayout(const u32* selectors, const Blob& vertex, bool area) {
    if (!selectors || !vertex.mpCode) return nullptr;
    const u8 bytes[4] = {static_cast<u8>(vertex.mKey >> 24), static_cast<u8>(vertex.mKey >> 16),
                         static_cast<u8>(vertex.mKey >> 8), static_cast<u8>(vertex.mKey)};
    // The vertex key's bytes, most significant first, are run through the CRC with the layout-set
    // word as the starting register.
    const u32 key = crc32(bytes, sizeof bytes, selectors[kStreamNum]);
    const u32 kind = CACHE_INPUT_LAYOUT | areaBit(area);
    for (u32 i = 0; i < mCacheNum; ++i)
        if (mpCache[i].mKind == kind && mpCache[i].mKey == key)
            return static_cast<gpu::InputLayout*>(static_cast<gpu::Object*>(mpCache[i].mpObject));
    gpu::InputLayout* layout = createInputLayout(selectors, vertex.mpCode, vertex.mSize);
    if (!layout) return nullptr;
    if (!addCacheEntry(static_cast<gpu::Object*>(layout), kind, key)) {
        layout->release();
        return nullptr;
    }
    return layout;
}

// Reads one compiled program and appends what it binds to the scratch lists. An absent stage
// succeeds and leaves the descriptor alone, so the caller has to clear it first. A blob compiled
// for another stage is refused.
bool sShader2::reflectStage(u32 stage, const Blob& blob, Scratch* scratch) const {
    if (!blob.mpCode) return true;
    platform::shader::Reflection r;
    if (platform::shader::readBlob(blob.mpCode, blob.mSize, &r) != platform::shader::BlobError::None ||
        static_cast<u32>(r.stage) != stage)
        return false;
    auto indexOf = [this](const std::string& name) { return findObjectByName(name.c_str()) & 0xFFF; };
    // Constant blocks are entered as items before the samplers and textures, though their binding
    // words come last. A stage's new blocks therefore take the lower positions in the item list.
    for (const platform::shader::ConstantBlock& b : r.constantBlocks)
        if (scratch->addItem(indexOf(b.name)) == kMaxItems) return false;
    u32 counts[3] = {};
    auto bind = [&](u32 pass, u32 index, u32 point) {
        const u32 position = scratch->addItem(index);
        // The bind point has 6 bits in the word, hence the limit of 63. Positions stay below
        // kMaxItems, 512, and fit their 10 bits.
        if (position == kMaxItems || scratch->mWordNum >= kMaxBindingWords || point > 63) return false;
        // Position 3, object index 37 and bind point 2 pack to 0x08009403.
        scratch->mWords[scratch->mWordNum++] = position | index << 10 | point << 26;
        ++counts[pass];
        return true;
    };
    const u32 first = scratch->mWordNum;
    // Pairs without a sampler add no sampler word, so the sampler count can be lower than the
    // texture count.
    for (const platform::shader::TexturePair& t : r.texturePairs)
        if (!t.sampler.empty() && !bind(0, indexOf(t.sampler), t.unit)) return false;
    for (const platform::shader::TexturePair& t : r.texturePairs)
        if (!bind(1, indexOf(t.texture), t.unit)) return false;
    for (const platform::shader::ConstantBlock& b : r.constantBlocks)
        if (!bind(2, indexOf(b.name), b.binding)) return false;
    const u32 words = scratch->mWordNum - first;
    // The total has one byte in the descriptor. The three counts add up to it, so this one test
    // keeps all of them within their bytes.
    if (words > 0xFF) return false;
    // Two samplers, three textures and one block give 0x01030206.
    scratch->mStage = words | counts[0] << 8 | counts[1] << 16 | counts[2] << 24;
    if (r.stage == platform::shader::Stage::Pixel) {
        if (r.discards) scratch->mOutputFlags |= 0x200;
        // Writing targets 0 and 2 and depth gives 0x105, or 0x305 when the program also discards.
        // Colour outputs with an index of 8 or more set no bit.
        for (const platform::shader::PixelOutput& o : r.outputs) {
            if (o.kind == platform::shader::OutputKind::Depth)
                scratch->mOutputFlags |= 0x100;
            else if (o.index < 8)
                scratch->mOutputFlags |= 1u << o.index;
        }
    }
    return true;
}

bool sShader2::reflectCombination(const Blob* blobs, Reflected* out) const {
    *out = Reflected{};
    if (!blobs) return false;
    Scratch* scratch = new Scratch();
    for (u32 s = 0; s < kStageNum; ++s) {
        // Clearing is needed because a stage without a program returns early, and the previous
        // stage's descriptor would otherwise be recorded for it.
        scratch->mStage = 0;
        if (!reflectStage(s, blobs[s], scratch)) {
            delete scratch;
            return false;
        }
        out->mStage[s] = scratch->mStage;
    }
    out->mOutputFlags = scratch->mOutputFlags;
    out->mWords.assign(scratch->mWords, scratch->mWords + scratch->mWordNum);
    out->mItems.assign(scratch->mItems, scratch->mItems + scratch->mItemNum);
    delete scratch;
    return true;
}

// Programs are made first, then the layout, the reflection and the record. A failure in a later
// step leaves the programs already made in the device-object cache, where another attempt finds
// them. Callers hold the system lock.
const sShader2::Combination* sShader2::createCombination(u32 fnv, u32 crc, const Blob* blobs, const u32* selectors,
                                                         bool area) {
    if (!blobs) return nullptr;
    Combination made{};
    for (u32 s = 0; s < kStageNum; ++s) {
        if (!blobs[s].mpCode) continue;
        made.mpShader[s] = getShader(s, blobs[s], area);
        if (!made.mpShader[s]) return nullptr;  // a stage without its program is no combination
    }
    bool streams = false;
    // Four zero selectors mean no vertex streams, as for a compute program; no layout is requested
    // and the pointer stays null.
    for (u32 i = 0; selectors && i < kStreamNum; ++i) streams = streams || selectors[i] != 0;
    if (streams) made.mpInputLayout = getInputLayout(selectors, blobs[0], area);

    Reflected reflected;
    if (!reflectCombination(blobs, &reflected)) return nullptr;
    for (u32 s = 0; s < kStageNum; ++s) made.mStage[s] = reflected.mStage[s];
    made.mOutputFlags = reflected.mOutputFlags;
    made.mItemNum = static_cast<u32>(reflected.mItems.size());

    const u32 wordNum = static_cast<u32>(reflected.mWords.size());
    // Record, binding words and items share one allocation, so freeing the record frees the lists.
    // With 10 words and 4 items it is sizeof(Combination) plus 56 bytes, and the items begin 40
    // bytes after the words.
    const u32 bytes = static_cast<u32>(sizeof(Combination)) + 4 * (wordNum + made.mItemNum);
    VxAllocator* allocator = DTI.getAllocator();
    u8* block = allocator ? static_cast<u8*>(allocator->alloc(bytes, 16)) : nullptr;
    if (!block) return nullptr;
    u32* words = reinterpret_cast<u32*>(block + sizeof(Combination));
    if (wordNum) std::memcpy(words, reflected.mWords.data(), 4 * wordNum);
    if (made.mItemNum) std::memcpy(words + wordNum, reflected.mItems.data(), 4 * made.mItemNum);
    made.mpBindingWords = words;
    made.mpItems = words + wordNum;
    Combination* record = new (block) Combination(made);
    // On success the combination list owns the block. On failure only the block is freed here,
    // since the programs and layout belong to the device-object cache.
    if (!addCombination(record, CACHE_COMBINATION | areaBit(area), fnv, crc)) {
        allocator->free(block);
        return nullptr;
    }
    return record;
}

// ---- Key records ----

bool sShader2::applyPairs(const KeyRecord& record, Binding* bindings, bool blocks) const {
    for (const KeyPair& p : record.mPairs) {
        const u32 index = p.mObject & 0xFFF;
        switch (getObjectKind(index)) {
            case rShader2::KIND_CONSTANT_BLOCK: {
                if (!blocks) break;
                const u32 words = mpShader->getObject(index).blockWords();
                // The block's key is a CRC of its data words, most significant byte first, started
                // from the name hash in the id's upper bits. Without data the key is that hash
                // alone.
                u32 crc = p.mObject & ~0xFFFu;
                for (u32 w = 0; p.mpData && w < words; ++w) {
                    const u32 v = readLE32(p.mpData + 4 * w);
                    const u8 bytes[4] = {static_cast<u8>(v >> 24), static_cast<u8>(v >> 16), static_cast<u8>(v >> 8),
                                         static_cast<u8>(v)};
                    crc = crc32(bytes, sizeof bytes, crc);
                }
                // The slot keeps the address of the record's data, so the file image must outlive
                // the bindings.
                bindings[index] = {reinterpret_cast<uintptr_t>(p.mpData), crc};
                break;
            }
            // Only the key changes; the slot keeps its default value.
            case rShader2::KIND_TEXTURE: bindings[index].mKey = p.mValue; break;
            case rShader2::KIND_FUNCTION:
                bindings[index] = {mDefaults[p.mValue & 0xFFF].mValue,
                                   ((p.mValue ^ p.mObject) & ~0xFFFu) | (p.mValue & 0xFFF)};
                break;
            default: return false;
        }
    }
    return true;
}

bool sShader2::validateKeyRecord(const KeyRecord& record) const {
    // A format whose default value is 0 has no device layout, so a record that names it cannot be
    // used.
    for (u32 s = 0; s < kStreamNum; ++s)
        if (record.mSelectors[s] && mDefaults[record.mSelectors[s] & 0xFFF].mValue == 0) return false;
    const u32 technique = record.mTechnique & 0xFFF;
    if (getObjectKind(technique) != rShader2::KIND_TECHNIQUE) return false;
    if (record.mPass >= mpShader->getObject(technique).passCount()) return false;
    // The pairs are applied to a copy because mDefaults is the table every draw starts from.
    std::vector<Binding> bindings(mDefaults, mDefaults + kMaxObjects);
    if (!applyPairs(record, bindings.data(), false)) return false;
    u32 fnv = 0, crc = 0;
    return computeShaderKey(record.mTechnique, record.mPass, bindings.data(), record.mSelectors, record.mExtra, &fnv,
                            &crc) &&
        fnv == record.mFnv && crc == record.mCrc;
}

// Adds the hashes depth first, callees before the function itself. Index 0 or an object the
// package does not have adds nothing and still succeeds.
bool sShader2::collectSources(u32 index, const Binding* bindings, std::vector<u32>* list, u16* path, u32 depth) const {
    if (index == 0) return true;
    const rShader2::Object object = mpShader ? mpShader->getObject(index) : rShader2::Object();
    if (!object) return true;
    if (object.kind() == rShader2::KIND_FUNCTION) {
        // As in key expansion, only the current path is checked, so a shared callee adds its hash
        // once for each way it is reached.
        for (u32 d = 0; d < depth; ++d)
            if (path[d] == index) return false;
        if (depth >= kMaxKeyWords) return false;
        path[depth] = static_cast<u16>(index);
        for (u32 c = 0; c < object.calleeCount(); ++c) {
            const u32 callee = object.callee(c);
            // A callee whose slot has a value is replaced by the function bound there: key
            // 0xB9F9B034 leads to object 0x034. An empty slot falls back to the callee itself.
            const u32 target = bindings[callee].mValue != 0 ? bindings[callee].mKey & 0xFFF : callee;
            if (!collectSources(target, bindings, list, path, depth + 1)) return false;
        }
    }
    if (list->size() >= kMaxSourceHashes) return false;
    list->push_back(object.sourceHash());
    return true;
}

bool sShader2::collectSourceHashes(u32 index, const Binding* bindings, std::vector<u32>* list) const {
    u16 path[kMaxKeyWords];
    return collectSources(index, bindings, list, path, 0);
}

// The digest covers an ordered list of source hashes, so the order of the steps below and their
// repeats are part of the result. Changing either would make stored digests stop matching.
bool sShader2::digestKeyRecord(const KeyRecord& record, u32 platform, u32 out[5]) const {
    const u32 technique = record.mTechnique & 0xFFF;
    if (getObjectKind(technique) != rShader2::KIND_TECHNIQUE ||
        record.mPass >= mpShader->getObject(technique).passCount())
        return false;
    std::vector<Binding> bindings(mDefaults, mDefaults + kMaxObjects);
    // Constant blocks are applied here too, unlike in validateKeyRecord.
    if (!applyPairs(record, bindings.data(), true)) return false;
    const rShader2::Pass pass = mpShader->getObject(technique).pass(record.mPass);
    auto stage = [&](u32 s) { return pass.stageFunction(s) & 0xFFF; };
    std::vector<u32> list;
    auto collect = [&](u32 index) { return collectSourceHashes(index, bindings.data(), &list); };
    bool ok = true;
    for (u32 k = 0; k < 8 && ok; ++k) {
        // The extra word holds eight 4-bit output codes, taken from the lowest up: 0x21 collects
        // encoding 1 and then encoding 2. Code 0 adds nothing.
        const u32 code = (record.mExtra >> (4 * k)) & 0xF;
        if (code) ok = collect(getOutputEncode(code));
    }
    for (const char* name : {"CBHDRFactor", "CBScreen", "CBROPTest"}) {
        u32 last = 0;
        for (u32 i = 1; i < mObjectNum; ++i) {
            const rShader2::Object o = mpShader->getObject(i);
            // Names match in any letter case and the last match in object order is taken. When
            // there is none, index 0 is collected, which adds no hash.
            if (o && o.kind() == rShader2::KIND_CONSTANT_BLOCK && o.name() && strcasecmp(o.name(), name) == 0) last = i;
        }
        ok = ok && collect(last);
    }
    ok = ok && collect(stage(0));
    // Stages enter as the platform value allows: 5, 11 and 12 add hull, domain, geometry and
    // compute, 3 and 4 only geometry and compute, and lower values none of them.
    if (platform == 5) ok = ok && collect(stage(3)) && collect(stage(4));
    if (platform >= 3 && platform <= 5) ok = ok && collect(stage(2)) && collect(stage(5));
    if (platform == 11 || platform == 12)
        ok = ok && collect(stage(3)) && collect(stage(4)) && collect(stage(2)) && collect(stage(5));
    ok = ok && collect(stage(1));
    for (u32 s = 0; s < kStreamNum; ++s) ok = ok && collect(record.mSelectors[s] & 0xFFF);
    // The vertex and pixel functions are collected a second time on purpose of the list's format:
    // their hashes appear both before and after the vertex formats.
    ok = ok && collect(stage(0)) && collect(stage(1));
    if (!ok) return false;
    std::vector<u8> bytes;
    bytes.reserve(4 * list.size());
    // Bytes are written most significant first whatever the machine's byte order, so the digest is
    // the same everywhere.
    for (u32 w : list)
        for (u32 b = 0; b < 4; ++b) bytes.push_back(static_cast<u8>(w >> (24 - 8 * b)));
    u8 digest[VxCipher::kDigestSize];
    VxCipher::digest(bytes.data(), static_cast<u32>(bytes.size()), digest);
    for (u32 i = 0; i < 5; ++i)
        out[i] =
            u32{digest[4 * i]} << 24 | u32{digest[4 * i + 1]} << 16 | u32{digest[4 * i + 2]} << 8 | digest[4 * i + 3];
    return true;
}

// Ids are printed without their low 12 bits, so the text shows name hashes and not object indices.
// The CRC precedes the FNV key, as in the cache file's name.
std::string sShader2::describeKeyRecord(const char* label, const KeyRecord& record) const {
    const rShader2::Object technique = mpShader ? mpShader->getObject(record.mTechnique & 0xFFF) : rShader2::Object();
    const char* name = technique && technique.name() ? technique.name() : "";
    char text[512];
    std::snprintf(text, sizeof text, "[SHADERKEY]:%s\\%s:%08x%08x-%04x-%04x-%04x:%s-%d:%08x-%08x-%08x-%08x:%08x",
                  getPlatformName(), label ? label : "", record.mCrc, record.mFnv, record.mKind, record.mSize,
                  static_cast<u32>(record.mPairs.size()), name, static_cast<int>(record.mPass),
                  record.mSelectors[0] & ~0xFFFu, record.mSelectors[1] & ~0xFFFu, record.mSelectors[2] & ~0xFFFu,
                  record.mSelectors[3] & ~0xFFFu, record.mExtra);
    std::string out = text;
    for (const KeyPair& p : record.mPairs) {
        // A function pair 0xABCDE012 bound to 0x12345034 adds ":abcde000-12345000". A texture pair
        // shows its whole key word, and other kinds show the name hash alone.
        std::snprintf(text, sizeof text, ":%08x", p.mObject & ~0xFFFu);
        out += text;
        const u32 kind = getObjectKind(p.mObject & 0xFFF);
        if (kind == rShader2::KIND_TEXTURE) {
            std::snprintf(text, sizeof text, "-%08x", p.mValue);
            out += text;
        } else if (kind == rShader2::KIND_FUNCTION) {
            std::snprintf(text, sizeof text, "-%08x", p.mValue & ~0xFFFu);
            out += text;
        }
    }
    return out;
}
