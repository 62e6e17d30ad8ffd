/*
 * Turns a loaded shader package into working tables: a default value or device object per package
 * object, indexes by name hash and by name, output-encode slots and reference rules. initShader
 * builds them in a fixed order, because the later tables read what the earlier steps stored. An id
 * carries a 20-bit name hash above a 12-bit object index, and index 0 stands for "none". Programs
 * and combinations sit in two lists of fixed capacity whose entries own their objects. update
 * watches the current area name; a new name drops the area's entries and exchanges the area
 * package, while the root package in slot 0 stays.
 */
#include "engine/render/shader/sShader2.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxAllocator.h"
#include "engine/core/VxCrc.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxFile.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/render/device/DeviceStates.h"
#include "engine/render/device/RenderHooks.h"
#include "engine/render/device/sRender.h"
#include "engine/render/material/MaterialNull.h"
#include "engine/render/shader/InputLayout.h"
#include "engine/render/shader/rShader2.h"
#include "engine/render/shader/rShaderPackage.h"
#include "platform/fs/Folder.h"
#include "platform/gpu/Device.h"
#include "platform/shader/ShaderBlob.h"

VX_DTI_DEFINE(sShader2, cSystem, 0);

std::atomic<sShader2*> sShader2::sInstance{nullptr};

namespace gpu = platform::gpu;

namespace {

// A name's position is the code that indexes mOutputEncode, so reordering the list would assign
// the package's functions to other codes.
constexpr const char* kOutputEncodeNames[sShader2::kOutputEncodeNum] = {
    "FOutputEncodeNone",      "FOutputEncodeRCRGB",    "FOutputEncodeRRRGBI",    "FOutputEncodeRRRGB",
    "FOutputEncodeRGBI",      "FOutputEncodeSRGB",     "FOutputEncodeSRGBRCRGB", "FOutputEncodeSRGBRRRGBI",
    "FOutputEncodeSRGBRRRGB", "FOutputEncodeSRGBRGBI", "FOutputEncodeDepth24",   "FOutputEncodeNormal",
    "FOutputEncodeVariance",  "FOutputEncodeZero"};

// Keeps 20 bits so that the hash, shifted left by 12, leaves room for an object index in the low
// bits of an id. A null name hashes like an empty one, so two unnamed objects count as an id
// conflict in buildObjectIndex.
u32 nameHash(const char* name) { return crc32(name ? name : "", 0xFFFFFFFFu) & 0xFFFFF; }

bool isSpace(char c) { return c == ' '; }

// Device-object defaults are kept as their nDraw::Resource base.
uintptr_t asValue(nDraw::Resource* object) { return reinterpret_cast<uintptr_t>(object); }

}  // namespace

// ---- Construction ----

sShader2::sShader2() : sShader2(kDefaultPath, true) {}

sShader2::sShader2(const char* path, bool loadRoot) {
    setLockAlways(true);
    // Published before the package is loaded, so code called from here on can already find the
    // system, though its tables are filled only by initShader.
    sInstance.store(this, std::memory_order_release);
    if (sRender* render = sRender::getInstance()) mSRGB = render->mSRGBEnable;
    // Both lists are allocated once at full capacity and do not grow; the value-initialisation
    // leaves unused entries empty.
    mpCache = new CacheEntry[kCacheCapacity]();
    mpShaders = new CombinationEntry[kShaderListCapacity]();

    if (!path) path = kDefaultPath;
    sResource* resources = sResource::getInstance();
    cResource* resource = resources ? resources->getResource(&rShader2::DTI, path, sResource::REQ_LOAD_NOW) : nullptr;
    if (!resource) VxErrorHandler::fatal("Shader compile failed. %s", path);
    mpShader = static_cast<rShader2*>(resource);
    mStamp = mpShader->getStamp();
    // The package passed is already mpShader, so initShader takes no second reference; the one
    // from getResource is given back in the destructor.
    initShader(mpShader);

    mpNullMaterial = new nDraw::MaterialNull();
    // Slot 0 holds the root package and slot 1 the area's. The conflict list is built after this
    // load, and again whenever slot 1 changes.
    if (loadRoot) mpPackages[0] = loadPackage(nullptr);
    buildConflictList();
}

sShader2::~sShader2() {
    for (rShaderPackage*& package : mpPackages) {
        if (package) package->release();
        package = nullptr;
    }
    // Must run while mpShader and mObjectNum still stand: the kind of each default is read from
    // the package, and with the package gone every kind would read as KIND_NONE and the state
    // objects would not be released.
    releaseDefaults();
    releaseCaches(false);
    delete mpNullMaterial;
    mpNullMaterial = nullptr;
    if (mpShader) mpShader->release();
    mpShader = nullptr;
    mObjectNum = 0;
    freeTables();
    delete[] mpCache;
    delete[] mpShaders;
    sShader2* self = this;
    // Clears the global pointer only if it still names this object, so an instance created later
    // stays published.
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void sShader2::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    list->addEvent<&sShader2::clearShader>(this, "ClearShader");
    list->addAccessorCustom<&sShader2::getShaderProperty>(this, "mpShader", "resource", VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "mShaderNum", &mShaderNum, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "mCacheNum", &mCacheNum, VxProperty::ATTR_READONLY);
    // Goes through the setter rather than exposing the member, because a change must also drop the
    // stored combinations. The flags that follow have no such side effect and are written
    // directly.
    list->addAccessor<VX_TYPE_BOOL, &sShader2::getDynamicShaderLoading, &sShader2::setDynamicShaderLoading>(
        this, "mDynamicShaderLoading");
    list->addMember<VX_TYPE_BOOL>(this, "mRequestOptimalShader", &mRequestOptimalShader);
    list->addMember<VX_TYPE_BOOL>(this, "mUseReferenceShader", &mUseReferenceShader);
    list->addMember<VX_TYPE_BOOL>(this, "mTraceHLSLCode", &mTraceHLSLCode);
    list->addMember<VX_TYPE_BOOL>(this, "mTracePreHLSLCode", &mTracePreHLSLCode);
    list->addMember<VX_TYPE_BOOL>(this, "mTracePreAssemblyCode", &mTracePreAssemblyCode);
    list->addMember<VX_TYPE_U32>(this, "mConflictSIDNum", &mConflictSIDNum, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "mDuplicatedShader", &mDuplicatedShader, VxProperty::ATTR_READONLY);
}

cResource* sShader2::getShaderProperty() const { return mpShader; }

// ---- Platform ----

u32 sShader2::getPlatform() const {
    sRender* render = sRender::getInstance();
    gpu::Device* device = render ? render->getDevice() : nullptr;
    // Without a renderer or device the answer is the same as for the highest feature level, so
    // getPlatformName still gives a usable name.
    if (!device) return 5;
    switch (device->featureLevel()) {
        case gpu::FeatureLevel::Level9_1: return 0;
        case gpu::FeatureLevel::Level9_2: return 1;
        case gpu::FeatureLevel::Level9_3: return 2;
        case gpu::FeatureLevel::Level10_0: return 3;
        case gpu::FeatureLevel::Level10_1: return 4;
        default: return 5;
    }
}

const char* sShader2::getPlatformName(s32 value) const {
    // -1 asks for the running device's platform; other values are named as they are, and values
    // outside the list give "Undefined".
    if (value == -1) value = static_cast<s32>(getPlatform());
    switch (value) {
        case 0:
        case 1:
        case 2: return "DX9";
        case 3: return "DX10";
        case 4: return "DX101";
        case 5: return "DX11";
        case 6: return "PF06";
        case 7: return "PF07";
        case 9: return "PF09";
        case 10: return "PF10";
        case 11: return "PF11";
        case 12: return "PF12";
        default: return "Undefined";
    }
}

// ---- Tables ----

void sShader2::freeTables() {
    delete[] mpNameHash;
    delete[] mpSortedIndex;
    delete[] mpSortedIds;
    delete[] mpDependencies;
    mpNameHash = nullptr;
    mpSortedIndex = nullptr;
    mpSortedIds = nullptr;
    mpDependencies = nullptr;
    // mTopStart keeps its old contents, which is harmless because findObject tests mSortedNum
    // before it reads that table.
    mSortedNum = 0;
    mNameOrder.clear();
    // With no remembered image, findObjectByName does not use the name index and scans the
    // package's objects instead.
    mpNameImage = nullptr;
    mNameImageSize = 0;
}

// An index past the end, a missing package and an empty object all give KIND_NONE, so callers can
// pass indices read from the package without checking them first.
u32 sShader2::getObjectKind(u32 index) const {
    if (!mpShader || index >= mObjectNum) return rShader2::KIND_NONE;
    const rShader2::Object object = mpShader->getObject(index);
    return object ? object.kind() : rShader2::KIND_NONE;
}

void sShader2::releaseDefaults() {
    // Only the kinds listed here own a reference. Functions, constant blocks, techniques and
    // structures store addresses obtained from the package, and releasing those would treat
    // package data as an object.
    for (u32 i = 1; i < mObjectNum && i < kMaxObjects; ++i) {
        if (mDefaults[i].mValue == 0) continue;
        switch (getObjectKind(i)) {
            case rShader2::KIND_SAMPLER:
            case rShader2::KIND_SAMPLER2:
            case rShader2::KIND_BLEND:
            case rShader2::KIND_DEPTH_STENCIL:
            case rShader2::KIND_RASTERIZER:
            case rShader2::KIND_VERTEX_FORMAT:
                // The value was stored as a pointer to the nDraw::Resource base, so it has to be
                // cast back to that same type.
                reinterpret_cast<nDraw::Resource*>(mDefaults[i].mValue)->release();
                break;
            default: break;
        }
    }
    // The render system stops reading the buffers before they go.
    sRender* render = sRender::getInstance();
    // The table is detached only if it is this object's own; one set by somebody else is left in
    // place.
    if (render && render->getConstantBufferTable() == mpConstantBuffer) render->setConstantBufferTable(nullptr);
    for (gpu::Buffer*& buffer : mpConstantBuffer) {
        if (buffer) buffer->release();
        buffer = nullptr;
    }
    // Zeroed values make a second call find nothing to release, which matters because both
    // initShader and the destructor call this.
    std::memset(mDefaults, 0, sizeof mDefaults);
}

void sShader2::initShader(rShader2* package) {
    // Comes first because the old defaults can only be told apart by kind while mpShader is still
    // the package they were built from.
    releaseDefaults();
    std::memset(mOutputEncode, 0, sizeof mOutputEncode);
    mReferenceNum = 0;
    if (!package || !package->getImage()) {
        // A null package or one without an image leaves the system with no objects: lookups then
        // return 0. mpShader itself is not replaced or released on this path.
        mObjectNum = 0;
        freeTables();
        return;
    }
    if (package != mpShader) {
        // Another package: it becomes the system's, with the caller's
        // reference; the one held before is given back.
        if (mpShader) mpShader->release();
        mpShader = package;
        mStamp = package->getStamp();
    }
    mObjectNum = package->getObjectCount();
    // Reads mpShader, not the argument, so the exchange above has to be complete by now.
    buildObjectIndex();

    sRender* render = sRender::getInstance();
    gpu::Device* device = render ? render->getDevice() : nullptr;
    for (u32 i = 1; i < mObjectNum; ++i) {
        const rShader2::Object object = package->getObject(i);
        if (!object) continue;
        Binding& slot = mDefaults[i];
        const u8* d = object.stateDesc();
        switch (object.kind()) {
            case rShader2::KIND_CONSTANT_BLOCK: {
                // The default points at the block's initial words in the package; the GPU buffer
                // is separate and starts without data. A block of 16 words gets a buffer of 64
                // bytes. With no words or no device the buffer pointer stays null.
                slot.mValue = reinterpret_cast<uintptr_t>(object.blockDefaults());
                const u32 words = object.blockWords();
                if (words && device) {
                    gpu::BufferDesc desc;
                    desc.byteWidth = words * 4;
                    desc.usage = gpu::Usage::Default;
                    desc.bindFlags = gpu::kBindConstantBuffer;
                    desc.cpuAccess = 0;
                    sRender::checkResult(device->createBuffer(desc, nullptr, &mpConstantBuffer[i]),
                                         "IRender->getDevice()->CreateBuffer(&bdesc,NULL,&mpConstantBuffer[i])"
                                         "sShader2::initShader()");
                }
                break;
            }
            case rShader2::KIND_FUNCTION:
                slot.mValue = reinterpret_cast<uintptr_t>(object.address());
                // Keys have the form (slot id xor function id) in the upper 20 bits and the
                // function index below. A function in its own slot cancels the upper part, which
                // leaves the plain index.
                slot.mKey = i;
                break;
            case rShader2::KIND_SAMPLER:
            case rShader2::KIND_SAMPLER2: {
                // The record is read as little-endian bytes: mode at 0, LOD bias at 4, minimum LOD
                // at 8, maximum at 12 and the four border colour floats from 16 to 31.
                nDraw::SamplerState::Desc desc{};
                desc.mode = readLE32(d);
                desc.mipLodBias = readLEF32(d + 4);
                desc.minLod = readLEF32(d + 8);
                desc.maxLod = readLEF32(d + 12);
                for (u32 k = 0; k < 4; ++k) desc.borderColour[k] = readLEF32(d + 16 + 4 * k);
                // The slot keeps the reference the new object is created with, and releaseDefaults
                // gives it back. The other state kinds below follow the same rule.
                slot.mValue = asValue(new nDraw::SamplerState(desc));
                break;
            }
            case rShader2::KIND_BLEND: {
                nDraw::BlendState::Desc desc{};
                desc.mode = readLE32(d);
                desc.alpha = readLE32(d + 4);
                std::memcpy(desc.writeMask, d + 8, sizeof desc.writeMask);
                slot.mValue = asValue(new nDraw::BlendState(desc));
                break;
            }
            case rShader2::KIND_DEPTH_STENCIL: {
                nDraw::DepthStencilState::Desc desc{readLE32(d), readLE32(d + 4)};
                slot.mValue = asValue(new nDraw::DepthStencilState(desc));
                break;
            }
            case rShader2::KIND_RASTERIZER: {
                nDraw::RasterizerState::Desc desc{};
                desc.mode = readLE32(d);
                desc.depthBias = static_cast<s32>(readLE32(d + 4));
                desc.depthBiasClamp = readLEF32(d + 8);
                desc.slopeScaledDepthBias = readLEF32(d + 12);
                slot.mValue = asValue(new nDraw::RasterizerState(desc));
                break;
            }
            case rShader2::KIND_TECHNIQUE:
            case rShader2::KIND_STRUCTURE: slot.mValue = reinterpret_cast<uintptr_t>(object.address()); break;
            case rShader2::KIND_VERTEX_FORMAT: {
                const u32 count = object.elementCount();
                std::vector<nDraw::InputLayout::Element> elements(count);
                for (u32 e = 0; e < count; ++e) elements[e] = {object.elementSemanticOffset(e), object.elementWord(e)};
                nDraw::InputLayout* layout = new nDraw::InputLayout(elements.data(), count);
                // A format that cannot be expressed leaves its slot at 0, and buildInputElements
                // then refuses any selector that names it. The rest of the package still loads.
                if (layout->isValid()) {
                    slot.mValue = asValue(layout);
                } else {
                    std::fprintf(stderr, "sShader2: vertex format %s does not fit the layout tables\n",
                                 object.name() ? object.name() : "");
                    layout->release();
                }
                break;
            }
            default: break;
        }
    }
    // The executor uploads each draw's blocks into these buffers and binds
    // them.
    if (render && device) render->setConstantBufferTable(mpConstantBuffer);
    buildOutputEncodeTable();
    // Has to follow the object loop, since the rules copy values out of mDefaults and would
    // otherwise store zeros.
    buildReferenceRules();
}

void sShader2::buildObjectIndex() {
    freeTables();
    // A first pass counts the dependencies of all functions so that one block can hold every list.
    // The NameHash entries only point into that block, which is why freeTables deletes it once and
    // not per entry.
    u64 total = 0;
    for (u32 i = 1; i < mObjectNum; ++i) {
        const rShader2::Object object = mpShader->getObject(i);
        if (object && object.kind() == rShader2::KIND_FUNCTION) total += object.dependencyCount();
    }
    if (total) mpDependencies = new u16[total];
    // Indexed by object index, not by sorted position; the zero-initialised entries cover indices
    // for which the package has no object.
    mpNameHash = new NameHash[kMaxObjects]();
    mpSortedIndex = new u32[mObjectNum ? mObjectNum : 1];

    u64 used = 0;
    for (u32 i = 1; i < mObjectNum; ++i) {
        const rShader2::Object object = mpShader->getObject(i);
        if (!object) continue;
        NameHash& entry = mpNameHash[i];
        entry.mHash = nameHash(object.name());
        mpSortedIndex[mSortedNum++] = i;
        if (object.kind() != rShader2::KIND_FUNCTION || object.dependencyCount() == 0) continue;
        u16* list = mpDependencies + used;
        const u32 count = object.dependencyCount();
        // Two passes put function dependencies ahead of the others and keep the package's order
        // within each group. If 3 is a function and 7 and 9 are blocks, the list 7, 3, 9 becomes
        // 3, 7, 9 with mFunctionDeps 1 and mOtherDeps 2. An index without a valid object counts
        // among the others.
        u32 functions = 0;
        for (u32 d = 0; d < count; ++d)
            if (getObjectKind(object.dependency(d)) == rShader2::KIND_FUNCTION)
                list[functions++] = static_cast<u16>(object.dependency(d));
        u32 others = functions;
        for (u32 d = 0; d < count; ++d)
            if (getObjectKind(object.dependency(d)) != rShader2::KIND_FUNCTION)
                list[others++] = static_cast<u16>(object.dependency(d));
        entry.mFunctionDeps = static_cast<u16>(functions);
        entry.mOtherDeps = static_cast<u16>(count - functions);
        entry.mpDependencies = list;
        used += count;
    }

    // Sorted by name hash; equal hashes meet as neighbours.
    std::sort(mpSortedIndex, mpSortedIndex + mSortedNum, [this](u32 a, u32 b) {
        // The index breaks ties, so the order is fully defined and the ids derived from it come
        // out ascending.
        return mpNameHash[a].mHash != mpNameHash[b].mHash ? mpNameHash[a].mHash < mpNameHash[b].mHash : a < b;
    });
    // The name index: every named object once, by name and then by index,
    // so that the first of equal names is the one of the lowest index.
    mNameOrder.clear();
    for (u32 k = 0; k < mSortedNum; ++k)
        if (mpShader->getObject(mpSortedIndex[k]).name()) mNameOrder.push_back(mpSortedIndex[k]);
    std::sort(mNameOrder.begin(), mNameOrder.end(), [this](u32 a, u32 b) {
        const int order = std::strcmp(mpShader->getObject(a).name(), mpShader->getObject(b).name());
        return order != 0 ? order < 0 : a < b;
    });
    // Remembers which image the order was built from, so that findObjectByName can notice that the
    // package data has moved or changed size.
    mpNameImage = mpShader->getImage();
    mNameImageSize = mpShader->getImageSize();

    // Holds the ids themselves in the same order as mpSortedIndex, so the search in findObject
    // runs over one array without looking up hashes through indices.
    mpSortedIds = new u32[mSortedNum ? mSortedNum : 1];
    for (u32 k = 0; k < mSortedNum; ++k) mpSortedIds[k] = getObjectId(mpSortedIndex[k]);
    // mTopStart[t] is the position of the first id whose top 8 bits are at least t, and entry 256
    // closes the last range. For ids with top bytes 2, 2 and 5, entries 0 to 2 are 0, entries 3 to
    // 5 are 2 and the rest are 3, so top byte 5 covers positions 2 up to 3.
    for (u32 top = 0, k = 0; top <= 256; ++top) {
        while (k < mSortedNum && (mpSortedIds[k] >> 24) < top) ++k;
        mTopStart[top] = k;
    }
    // Two names with the same 20-bit hash would give the same lookup key, and findObject could not
    // tell them apart. Comparing neighbours is enough because the list is sorted by hash.
    for (u32 k = 1; k < mSortedNum; ++k) {
        const u32 a = mpSortedIndex[k - 1], b = mpSortedIndex[k];
        if (mpNameHash[a].mHash != mpNameHash[b].mHash) continue;
        const char* nameA = mpShader->getObject(a).name();
        const char* nameB = mpShader->getObject(b).name();
        VxErrorHandler::fatal("Shader object id conflict. %s : %s", nameA ? nameA : "", nameB ? nameB : "");
    }
}

u32 sShader2::findObject(u32 value) const {
    // The low 12 bits of the argument are ignored, so an id that carries an outdated index still
    // finds its object by hash. The result holds the present index, or is 0 if the hash is
    // unknown.
    const u32 key = value & ~0xFFFu;
    if (mSortedNum == 0) return 0;
    if (mSortedNum <= 2) {
        for (u32 k = 0; k < mSortedNum; ++k) {
            const u32 index = mpSortedIndex[k];
            if (mpNameHash[index].mHash << 12 == key) return key | index;
        }
        return 0;
    }
    // Binary search over the ids in hash order (one flat array), within the
    // range of ids that share the key's top 8 bits: the first id not below
    // the key.
    const u32 top = key >> 24;
    const u32* base = mpSortedIds + mTopStart[top];
    const u32* end = mpSortedIds + mTopStart[top + 1];
    u32 n = static_cast<u32>(end - base);
    if (n == 0) return 0;
    // Each pass drops half of the range, and the comparison's 0 or 1 scales the step in place of a
    // branch. With three ids and a key for the last, half is 1 twice and base moves from the first
    // to the second to the third. One candidate is left at the end, which the next line may still
    // step past.
    while (n > 1) {
        const u32 half = n / 2;
        base += static_cast<u32>(base[half - 1] < key) * half;
        n -= half;
    }
    if (*base < key) ++base;
    // base can equal end when all ids in the range are below the key, so the bound is tested
    // before base is read. The index bits are masked off because the key has none.
    return base < end && (*base & ~0xFFFu) == key ? *base : 0;
}

u32 sShader2::findObjectByName(const char* name) const {
    if (!name || !mpShader) return 0;
    // The order holds indices only and the names are read from the package during the search, so
    // it is valid only for the image it was sorted from. The scan below also returns the lowest
    // index among equal names.
    if (mpNameImage && mpShader->getImage() == mpNameImage && mpShader->getImageSize() == mNameImageSize) {
        const auto first =
            std::lower_bound(mNameOrder.begin(), mNameOrder.end(), name, [this](u32 index, const char* wanted) {
                return std::strcmp(mpShader->getObject(index).name(), wanted) < 0;
            });
        if (first == mNameOrder.end() || std::strcmp(mpShader->getObject(*first).name(), name) != 0) return 0;
        return getObjectId(*first);
    }
    // The package was loaded again since the tables were built: the names
    // are read where they now stand.
    for (u32 i = 1; i < mObjectNum; ++i) {
        const rShader2::Object object = mpShader->getObject(i);
        if (object && object.name() && std::strcmp(object.name(), name) == 0) return getObjectId(i);
    }
    return 0;
}

void sShader2::buildOutputEncodeTable() {
    for (u32 i = 1; i < mObjectNum; ++i) {
        const rShader2::Object object = mpShader->getObject(i);
        if (!object || object.kind() != rShader2::KIND_FUNCTION || !object.name()) continue;
        // Names are compared without regard to case. If several functions match one code, the one
        // with the highest index stays; a code without a function keeps the 0 set by initShader.
        for (u32 code = 0; code < kOutputEncodeNum; ++code)
            if (strcasecmp(object.name(), kOutputEncodeNames[code]) == 0) mOutputEncode[code] = i;
    }
}

u32 sShader2::findFunctionNoCase(const char* name, u32 length) const {
    for (u32 i = 1; i < mObjectNum; ++i) {
        const rShader2::Object object = mpShader->getObject(i);
        if (!object || object.kind() != rShader2::KIND_FUNCTION || !object.name()) continue;
        // The name is a slice of a longer text and not terminated, so its length is compared
        // first; otherwise a slice "Ab" would match a function called "Abc".
        if (std::strlen(object.name()) == length && strncasecmp(object.name(), name, length) == 0) return i;
    }
    return 0;
}

void sShader2::buildReferenceRules() {
    mReferenceNum = 0;
    for (u32 s = 1; s < mObjectNum; ++s) {
        const rShader2::Object object = mpShader->getObject(s);
        if (!object || object.kind() != rShader2::KIND_FUNCTION) continue;
        // The function's annotations: the children of its inline record,
        // then the object's own annotation records.
        const rShader2::Member record = object.functionRecord();
        const char* text = nullptr;
        bool found = false;
        // The first string annotation with this name ends the search, and the inline record is
        // looked at before the object's own annotations. An annotation with this name but another
        // type is passed over.
        for (u32 list = 0; list < 2 && !found; ++list) {
            const u32 count = list == 0 ? record.childCount() : object.annotationCount();
            for (u32 a = 0; a < count && !found; ++a) {
                const rShader2::Member m = list == 0 ? record.child(a) : object.annotation(a);
                if (!m || !m.name() || std::strcmp(m.name(), "ReferenceTarget") != 0 ||
                    m.baseType() != rShader2::TYPE_STRING)
                    continue;
                found = true;
                text = m.stringValue(0, 0);
            }
        }
        if (text) parseReferenceTarget(s, text);
    }
}

void sShader2::parseReferenceTarget(u32 function, const char* text) {
    const char* p = text;
    // Reads pairs such as "A=B, C = D", which gives A with B and then C with D. Spaces around
    // names are skipped and the comma may be missing, but a name without "=" ends the parsing;
    // rules already added stay.
    for (u32 pair = 0; pair < kMaxReferencePairs && *p; ++pair) {
        while (isSpace(*p)) ++p;
        const char* name = p;
        while (*p && !isSpace(*p) && *p != '=') ++p;
        const u32 nameLength = static_cast<u32>(p - name);
        while (isSpace(*p)) ++p;
        if (*p != '=') return;
        ++p;
        while (isSpace(*p)) ++p;
        const char* value = p;
        while (*p && !isSpace(*p) && *p != ',') ++p;
        const u32 valueLength = static_cast<u32>(p - value);
        while (isSpace(*p)) ++p;
        if (*p == ',') ++p;

        const u32 f = findFunctionNoCase(name, nameLength);
        const u32 g = findFunctionNoCase(value, valueLength);
        // An unknown slot name with a known trigger is skipped. An unknown trigger with a known
        // slot is kept as a rule with trigger index 0.
        if (!f && g) continue;
        if (mReferenceNum >= kMaxReferenceRules) return;
        const u32 idF = f ? getObjectId(f) : 0, idG = g ? getObjectId(g) : 0, idS = getObjectId(function);
        ReferenceRule& rule = mReference[mReferenceNum++];
        rule.mSlot = f;
        rule.mTriggerDefault = mDefaults[g].mValue;
        // Combines both name hashes in the upper 20 bits with the trigger's index below. With idF
        // 0x12345003 and idG 0xABCDE007 the result is 0xB9F9B007. If both ids are the same, the
        // upper part cancels to 0, the same form initShader gives a function's default key.
        rule.mTrigger = ((idG ^ idF) & ~0xFFFu) | g;
        rule.mValue = mDefaults[function].mValue;
        rule.mKey = ((idF ^ idS) & ~0xFFFu) | function;
    }
}

// ---- Input layouts ----

bool sShader2::findVertexElement(const char* name, u32* word) const {
    if (!name || !mpShader) return false;
    bool found = false;
    for (u32 i = 1; i < mObjectNum && i < kMaxObjects; ++i) {
        const rShader2::Object object = mpShader->getObject(i);
        if (!object || object.kind() != rShader2::KIND_VERTEX_FORMAT) continue;
        for (u32 e = 0; e < object.elementCount(); ++e) {
            const char* semantic = object.elementSemantic(e);
            if (!semantic || strcasecmp(semantic, name) != 0) continue;
            // The search goes on after a match, so with several formats using the semantic the
            // word of the last one is returned. Without a match the output is left untouched, and
            // a null pointer just asks whether the semantic exists.
            if (word) *word = object.elementWord(e);
            found = true;
        }
    }
    return found;
}

u32 sShader2::buildInputElements(const u32* selectors, gpu::InputElementDesc* out) const {
    if (!selectors) return 0;
    u32 count = 0;
    for (u32 stream = 0; stream < kStreamNum; ++stream) {
        // There is one id per vertex stream, and 0 leaves the stream unused. The object index is
        // taken from the low 12 bits; a selector that is not a usable vertex format makes the
        // whole result 0, even if earlier streams already wrote to the output.
        const u32 id = selectors[stream];
        if (id == 0) continue;
        const u32 index = id & 0xFFF;
        if (getObjectKind(index) != rShader2::KIND_VERTEX_FORMAT || mDefaults[index].mValue == 0) return 0;
        const nDraw::InputLayout* layout =
            static_cast<const nDraw::InputLayout*>(reinterpret_cast<const nDraw::Resource*>(mDefaults[index].mValue));
        for (u32 e = 0; e < layout->getDescCount(); ++e) {
            // The output must have room for kMaxDescs entries. A combination that needs more is
            // refused as a whole, not cut short.
            if (count >= nDraw::InputLayout::kMaxDescs) return 0;
            gpu::InputElementDesc desc = layout->getDescs()[e];
            desc.inputSlot = stream;
            // Semantics are assigned by position in the combined list, not within one stream. If
            // stream 0 supplies three descriptions, the first of stream 1 takes the semantic of
            // position 3, so the numbering continues across streams.
            desc.semanticName = nDraw::InputLayout::semanticName(count);
            desc.semanticIndex = nDraw::InputLayout::semanticIndex(count);
            out[count++] = desc;
        }
    }
    return count;
}

gpu::InputLayout* sShader2::createInputLayout(const u32* selectors, const void* code, u32 size) {
    if (!selectors || !code) return nullptr;
    gpu::InputElementDesc elements[nDraw::InputLayout::kMaxDescs];
    const u32 count = buildInputElements(selectors, elements);
    if (count == 0) return nullptr;
    sRender* render = sRender::getInstance();
    gpu::Device* device = render ? render->getDevice() : nullptr;
    if (!device) return nullptr;
    // The program and the layout come from files: a program that is not a
    // vertex program, or reads an input the layout does not feed, is
    // refused here rather than ending the program in the device's check.
    platform::shader::Reflection reflection;
    // The stage is looked at only after the blob has been read successfully, because the
    // reflection is filled by that call.
    if (platform::shader::readBlob(code, size, &reflection) != platform::shader::BlobError::None ||
        reflection.stage != platform::shader::Stage::Vertex)
        return nullptr;
    // Every input the program reads needs an element with the same semantic name, ignoring case,
    // and the same index. Elements the program does not read are allowed.
    for (const platform::shader::StageInput& input : reflection.inputs) {
        bool fed = false;
        for (u32 e = 0; e < count && !fed; ++e)
            fed = elements[e].semanticIndex == input.semanticIndex &&
                strcasecmp(elements[e].semanticName, input.semantic.c_str()) == 0;
        if (!fed) return nullptr;
    }
    gpu::InputLayout* layout = nullptr;
    sRender::checkResult(device->createInputLayout(elements, count, code, size, &layout),
                         "IRender->getDevice()->CreateInputLayout(e,element_num,pshader->pcode,pshader->codesize,&pia)"
                         "sShader2::createInputLayout()");
    return layout;
}

// ---- Caches ----

bool sShader2::addCacheEntry(void* object, u32 kind, u32 key) {
    // When the list is full the object is not taken over and remains the caller's to release. Once
    // added, it belongs to the entry and is released through releaseCacheEntry. Duplicate keys are
    // not looked for.
    if (mCacheNum >= kCacheCapacity) return false;
    mpCache[mCacheNum++] = {object, kind, key};
    return true;
}

bool sShader2::addCombination(void* record, u32 kind, u32 fnv, u32 crc) {
    if (mShaderNum >= kShaderListCapacity) return false;
    mpShaders[mShaderNum++] = {record, kind, fnv, crc};
    return true;
}

void sShader2::releaseCacheEntry(CacheEntry* entry) {
    if (!entry) return;
    // The low 16 bits select how the object is freed: a combination is memory from this class's
    // allocator, while programs are device objects that are released. The range test relies on the
    // shader kinds being numbered consecutively from vertex to compute.
    const u32 kind = entry->mKind & 0xFFFF;
    if (entry->mpObject) {
        if (kind == CACHE_COMBINATION) {
            if (VxAllocator* allocator = DTI.getAllocator()) allocator->free(entry->mpObject);
        } else if (kind >= CACHE_VERTEX_SHADER && kind <= CACHE_COMPUTE_SHADER) {
            static_cast<gpu::Object*>(entry->mpObject)->release();
        }
    }
    *entry = {};
}

void sShader2::releaseCombination(CombinationEntry* entry) {
    if (!entry) return;
    // Borrows the cache entry's release rule through a temporary, so both lists free their objects
    // the same way. The key is not used for releasing and is passed as 0.
    CacheEntry as{entry->mpRecord, entry->mKind, 0};
    releaseCacheEntry(&as);
    *entry = {};
}

namespace {

// Releases every entry (or only the area's) and closes the gaps, keeping the
// order of the rest; the new count.
template <class Entry, class Release>
u32 compactEntries(Entry* entries, u32 count, bool areaOnly, Release release) {
    // kept never runs ahead of i, so a survivor is only copied onto itself or onto a place already
    // dealt with. If entries 1 and 2 of four belong to the area, entry 3 moves to place 1 and the
    // count becomes 2.
    u32 kept = 0;
    for (u32 i = 0; i < count; ++i) {
        if (!areaOnly || (entries[i].mKind & sShader2::CACHE_AREA))
            release(&entries[i]);
        else
            entries[kept++] = entries[i];
    }
    // Clears the places behind the survivors without releasing them: they may still hold copies of
    // pointers that moved forward, and those must have one owner only.
    for (u32 i = kept; i < count; ++i) entries[i] = {};
    return kept;
}

}  // namespace

void sShader2::releaseCaches(bool areaOnly) {
    mCacheNum = compactEntries(mpCache, mCacheNum, areaOnly, [this](CacheEntry* e) { releaseCacheEntry(e); });
    mShaderNum =
        compactEntries(mpShaders, mShaderNum, areaOnly, [this](CombinationEntry* e) { releaseCombination(e); });
}

// ---- Area, clearing, dynamic loading ----

void sShader2::update() {
    // Cheap to call repeatedly, since an unchanged name returns early. While no area is current,
    // the last area's package stays loaded.
    if (const char* name = currentAreaName()) changeAreaPackage(name);
}

void sShader2::changeAreaPackage(const char* areaName) {
    // A name that would not fit mAreaName is ignored. Storing it cut short would make it differ
    // from the full name at the next update and reload the package each time.
    if (!areaName || std::strlen(areaName) >= kAreaNameSize) return;
    if (std::strcmp(areaName, mAreaName) == 0) return;
    // The running frame is finished and the renderer reset before the area's programs and package
    // are released, so that drawing does not go on with objects about to be freed. The model draw
    // caches are dropped before the package is exchanged.
    finishRenderFrame();
    resetRender();
    releaseCaches(true);
    dropModelDrawCaches();
    if (mpPackages[1]) mpPackages[1]->release();
    mpPackages[1] = loadPackage(areaName);
    buildConflictList();
    // Recorded last and whatever loadPackage returned, so the same area is not tried again at the
    // next update.
    std::snprintf(mAreaName, sizeof mAreaName, "%s", areaName);
}

void sShader2::clearShader() {
    // Does nothing while the render thread draws, because the programs released below could be in
    // use; the request is not kept for later.
    if (isRenderThreadDrawing()) return;
    // The cache folder "<native>\sc\<platform>": only inside a native folder
    // that is set, and never through a link out of it.
    sResource* resources = sResource::getInstance();
    const char* native = resources ? resources->getNativePath() : nullptr;
    if (native && *native) {
        char sc[VxFile::kPathLength], folder[VxFile::kPathLength];
        const int scLength = std::snprintf(sc, sizeof sc, "%s\\sc", native);
        const int folderLength = std::snprintf(folder, sizeof folder, "%s\\sc\\%s", native, getPlatformName());
        // sc is a leading part of folder, so testing that the longer path fits its buffer covers
        // both. A path cut short must not be used, as it could name a different folder to delete.
        if (scLength > 0 && folderLength > 0 && static_cast<u32>(folderLength) < sizeof folder &&
            platform::fs::isFolder(native) && !platform::fs::isLink(sc) && !platform::fs::isLink(folder) &&
            platform::fs::isFolder(folder))
            VxFile::deleteFolder(folder);
    }
    // Runs even if no folder was deleted, so the lists in memory are emptied in either case.
    releaseCaches(false);
}

void sShader2::setDynamicShaderLoading(bool on) {
    if (on == mDynamicShaderLoading) return;
    mDynamicShaderLoading = on;
    // Only the combinations are dropped; the programs in mpCache stay. The count is reset
    // afterwards because the entries are cleared in place.
    for (u32 i = 0; i < mShaderNum; ++i) releaseCombination(&mpShaders[i]);
    mShaderNum = 0;
}

// ---- Calls into the renderer and the unit system ----

void sShader2::finishRenderFrame() {
    // This and the following calls do nothing when the renderer or the hook is not set, so the
    // system can run without them.
    if (sRender* render = sRender::getInstance()) render->finishFrame();
}

void sShader2::resetRender() {
    if (sRender* render = sRender::getInstance()) render->reset();
}

bool sShader2::isRenderThreadDrawing() const {
    const sRender* render = sRender::getInstance();
    return render && render->isRenderingThreadDrawing();
}

void sShader2::dropModelDrawCaches() {
    if (const auto flush = nRenderHooks::units().flushDrawCommandCache) flush();
}

// The name of the current area once it has started; null without one.
const char* sShader2::currentAreaName() const {
    const auto current = nRenderHooks::areas().currentAreaName;
    return current ? current() : nullptr;
}
