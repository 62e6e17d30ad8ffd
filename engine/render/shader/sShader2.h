#pragma once
// The shader system: one per program. It owns the shader package (rShader2)
// and turns it into the tables every draw uses:
//
//  - object ids: (name hash << 12) | object index, the name hash being the
//    low 20 bits of the CRC-32 register of the object's name (started at all
//    ones, no final inversion); id 0 means none;
//  - the name-hash table with each function's dependency list (function
//    dependencies first, then the others) and an index sorted by name hash
//    for findObject;
//  - the binding-table defaults: one {value, key} slot per object index
//    (constant block: its default data; function: the function object and
//    its own index as key; states and vertex formats: the device objects
//    built from their descriptions; technique and structure: the object);
//  - one device constant buffer per constant block;
//  - the output-encoding table and the reference rules ("ReferenceTarget"
//    annotations of functions).
//
// It follows the current area, whose compiled combinations come as a
// package of their own, and keeps the device-object cache and the list of
// combination records made at run time.
//
// Threads: construction, update, changeAreaPackage, clearShader and the
// property setters run on the frame thread, between frames. getCombination
// runs on every recording thread: its lookups read tables that change only
// on the frame thread, and what it adds to the device-object cache and the
// combination list it adds under the system lock (other callers of
// createCombination and the cache calls hold that lock too).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/cSystem.h"

class rShader2;
class rShaderPackage;
class rShaderCache;
class cResource;

namespace platform::gpu {
class Buffer;
class InputLayout;
class Shader;
struct InputElementDesc;
}  // namespace platform::gpu

namespace nDraw {
class MaterialNull;
}

class sShader2 : public cSystem {
    VX_DTI_DECLARE(sShader2)

public:
    static constexpr u32 kMaxObjects = 4096;
    static constexpr u32 kOutputEncodeNum = 14;
    static constexpr u32 kMaxReferenceRules = 8;
    static constexpr u32 kMaxReferencePairs = 8;
    static constexpr u32 kCacheCapacity = 8192;
    static constexpr u32 kShaderListCapacity = 8192;
    static constexpr u32 kConflictCapacity = 1024;
    static constexpr u32 kAreaNameSize = 260;
    static constexpr u32 kPackageSlots = 6;  // root, area and four further
    static constexpr u32 kStreamNum = 4;
    static constexpr const char* kDefaultPath = "system\\shader\\ShaderPackage";
    // The model programs' skinning switches: the joint palette's reading of
    // the vertex and its small-palette companion. A draw whose layout has no
    // joints has no skinned program: the lookup tries it with both unbound.
    static constexpr u32 kSkinPaletteSlot = 1240;
    static constexpr u32 kSkinPaletteSmallSlot = 1241;

    // Kinds of the device-object cache and the combination list.
    static constexpr u32 CACHE_VERTEX_SHADER = 1;
    static constexpr u32 CACHE_PIXEL_SHADER = 2;
    static constexpr u32 CACHE_GEOMETRY_SHADER = 3;
    static constexpr u32 CACHE_INPUT_LAYOUT = 4;
    static constexpr u32 CACHE_COMBINATION = 5;
    static constexpr u32 CACHE_HULL_SHADER = 6;
    static constexpr u32 CACHE_DOMAIN_SHADER = 7;
    static constexpr u32 CACHE_COMPUTE_SHADER = 8;
    static constexpr u32 CACHE_AREA = 0x80000000u;

    // A binding-table slot. The value is an address held at full width: the
    // package data or object, or a device object as its nDraw::Resource
    // base (states, vertex formats).
    struct Binding {
        uintptr_t mValue;
        u32 mKey;
    };
    // Name-hash table entry: the hash, and for functions the number of
    // their dependencies that are functions (F) and of the others (L) with
    // their list (F function indices, then L others).
    struct NameHash {
        u32 mHash;
        u16 mFunctionDeps;
        u16 mOtherDeps;
        const u16* mpDependencies;
    };
    struct ReferenceRule {
        u32 mSlot;  // index of the slot function
        uintptr_t mTriggerDefault;  // default value of the triggering function (kept only)
        u32 mTrigger;  // key word that triggers the rule
        uintptr_t mValue;  // replacement value and key word
        u32 mKey;
    };
    struct CacheEntry {
        void* mpObject;
        u32 mKind;  // bits 0-15 kind, bit 31 area
        u32 mKey;
    };
    struct CombinationEntry {
        void* mpRecord;
        u32 mKind;  // 5, bit 31 area
        u32 mFnv;
        u32 mCrc;
    };

    // The package at the default path, root package loading on.
    sShader2();
    // Loads the package (fatal "Shader compile failed. %s" when it cannot be
    // had) and builds the tables.
    sShader2(const char* path, bool loadRoot);
    ~sShader2() override;
    sShader2(const sShader2&) = delete;
    sShader2& operator=(const sShader2&) = delete;

    static sShader2* getInstance() { return sInstance.load(std::memory_order_acquire); }

    void registerProperties(VxPropertyList* list) override;
    // Follows the current area.
    void update() override;
    // The renderer's feature level: 0-2 DX9 levels, 3 10.0, 4 10.1, 5 11.0;
    // 5 without a renderer or device.
    virtual u32 getPlatform() const;
    // "DX9", "DX10", "DX101", "DX11", "PF06" ... for a platform value (-1:
    // getPlatform()); "Undefined" for values without a name.
    virtual const char* getPlatformName(s32 value = -1) const;
    virtual const char* getShaderTag() const { return "rf"; }

    // Fills every table from a package (null: empty tables). A package other
    // than the system's own becomes its package, with the caller's reference.
    // Two objects of one name hash end the program ("Shader object id
    // conflict. %s : %s").
    void initShader(rShader2* package);

    // The id of the object whose name hash is bits 12-31 of value; 0 when none.
    u32 findObject(u32 value) const;
    // The id of the first object (from index 1) of exactly that name.
    u32 findObjectByName(const char* name) const;
    u32 getObjectId(u32 index) const {
        return index < kMaxObjects && mpNameHash ? (mpNameHash[index].mHash << 12 | index) : 0;
    }
    u32 getObjectCount() const { return mObjectNum; }
    // The package's object table through the package.
    rShader2* getPackage() const { return mpShader; }
    // The kind of the object of an index (rShader2::KIND_NONE for none).
    u32 getObjectKind(u32 index) const;
    const NameHash* getNameHashTable() const { return mpNameHash; }
    const u32* getSortedIndex() const { return mpSortedIndex; }
    u32 getSortedCount() const { return mSortedNum; }

    // Binding-table defaults (kMaxObjects slots).
    const Binding* getDefaults() const { return mDefaults; }
    platform::gpu::Buffer* getConstantBuffer(u32 index) const {
        return index < kMaxObjects ? mpConstantBuffer[index] : nullptr;
    }
    u32 getOutputEncode(u32 code) const { return code < kOutputEncodeNum ? mOutputEncode[code] : 0; }
    u32 getReferenceRuleCount() const { return mReferenceNum; }
    const ReferenceRule& getReferenceRule(u32 i) const { return mReference[i]; }
    u32 getStamp() const { return mStamp; }
    nDraw::MaterialNull* getNullMaterial() const { return mpNullMaterial; }
    bool isSRGB() const { return mSRGB; }
    const char* getAreaName() const { return mAreaName; }

    // Switches to the package of the named area (cArea::getAreaName); the
    // same name as the current one changes nothing.
    void changeAreaPackage(const char* areaName);
    // The "ClearShader" event: deletes the cache folder of this platform and
    // drops every cached device object and combination record. Nothing
    // while the renderer draws the current frame on its rendering thread.
    void clearShader();
    void setDynamicShaderLoading(bool on);
    bool getDynamicShaderLoading() const { return mDynamicShaderLoading; }

    // The device input elements of up to four vertex streams (one vertex
    // format id per stream, 0 = none): each stream's elements in its input
    // slot, semantics numbered across the streams. The count, or 0 when a
    // stream names no usable layout or the streams need more than 16
    // elements together.
    u32 buildInputElements(const u32* selectors, platform::gpu::InputElementDesc* out) const;
    // The device input layout for the streams and a vertex program; null for
    // null arguments, a layout refused above, a program that is not a vertex
    // program or reads an input the streams do not feed, or a device that
    // refuses it.
    platform::gpu::InputLayout* createInputLayout(const u32* selectors, const void* code, u32 size);
    // The vertex-element table: the elements of the package's vertex
    // formats. The element word of the last one (in object order) whose
    // semantic name is `name` (any letter case); false when none has it.
    bool findVertexElement(const char* name, u32* word) const;

    // ---- Device-object cache and combination list ----
    u32 getCacheCount() const { return mCacheNum; }
    u32 getShaderCount() const { return mShaderNum; }
    const CacheEntry& getCacheEntry(u32 i) const { return mpCache[i]; }
    const CombinationEntry& getShaderEntry(u32 i) const { return mpShaders[i]; }
    // Appends an entry; its object now belongs to the system: a device
    // object given as its platform::gpu::Object base, a combination record
    // taken from this class's allocator. False when the table is full.
    bool addCacheEntry(void* object, u32 kind, u32 key);
    bool addCombination(void* record, u32 kind, u32 fnv, u32 crc);
    // Releases the entry's object (kind 5: frees the record) and clears it.
    void releaseCacheEntry(CacheEntry* entry);
    void releaseCombination(CombinationEntry* entry);
    // The root, area and further packages (null when none).
    rShaderPackage* getPackageSlot(u32 slot) const { return slot < kPackageSlots ? mpPackages[slot] : nullptr; }
    void setPackageSlot(u32 slot, rShaderPackage* package);
    u32 getConflictCount() const { return mConflictSIDNum; }
    u32 getDuplicatedCount() const { return mDuplicatedShader; }

    // ---- Shader keys and combinations ----
    static constexpr u32 kMaxKeyWords = 256;
    static constexpr u32 kMaxBindingWords = 512;
    static constexpr u32 kMaxItems = 512;
    static constexpr u32 kStageNum = 6;  // vertex, pixel, geometry, hull, domain, compute

    // A combination: the compiled stages of one technique pass for the
    // functions, variants and encodings bound at a draw.
    //   mOutputFlags: bits 0-7 the targets the pixel stage writes, bit 8 it
    //     writes depth, bit 9 it discards;
    //   mStage: per stage (order above) byte 0 its binding words, byte 1
    //     samplers, byte 2 textures, byte 3 constant blocks;
    //   binding words (per stage, samplers, textures, then constant blocks):
    //     bits 0-9 position in the item list, 10-21 object index, 26-31 bind
    //     point;
    //   items: object indices whose bound values a draw supplies, in order.
    struct Combination {
        u32 mOutputFlags;
        const u32* mpBindingWords;
        u32 mStage[kStageNum];
        platform::gpu::Shader* mpShader[kStageNum];
        platform::gpu::InputLayout* mpInputLayout;
        const u32* mpItems;
        u32 mItemNum;
    };
    // A compiled program: its bytes (a shader blob), size and cache key;
    // no program when the code is null.
    struct Blob {
        const u8* mpCode;
        u32 mSize;
        u32 mKey;
    };

    // The key words of a technique pass (at most kMaxKeyWords): false when
    // they do not fit or a function's bindings lead back to itself.
    bool buildKeyWords(u32 technique, u32 pass, const Binding* bindings, const u32* selectors, u32 extra, u32* words,
                       u32* count) const;
    // FNV key and CRC key of the words.
    static u32 hashKeyWords(const u32* words, u32 count);
    static u32 crcKeyWords(const u32* words, u32 count);
    // Both keys of a technique pass; false as buildKeyWords.
    bool computeShaderKey(u32 technique, u32 pass, const Binding* bindings, const u32* selectors, u32 extra, u32* fnv,
                          u32* crc) const;
    // Appends the words of one function id; false when the list is full or
    // the function is already on the path being expanded.
    bool expandFunctionKey(u32 id, const Binding* bindings, u32* words, u32* count, u32 capacity) const;

    // The combination of a pass for the caller's bindings, selectors (four
    // vertex-format ids) and extra word; the fallback technique's pass 0 when
    // none (fallback 0: no fallback). May leave reference substitutions in
    // the caller's binding table (when they found the combination). A draw
    // the renderer skins through the palette whose layout has no skinned
    // program (a rigid model) takes the program with the skinning switches
    // unbound; the caller's table keeps its switches.
    // A pass no package nor the fallback has a program for draws nothing:
    // the standard error says so once for each technique, pass and key
    // ("sShader2: no program for ..."), naming the technique, the output
    // encoding and the vertex formats, so that the missing combination
    // can be added to the content's shader lists.
    const Combination* getCombination(u32 technique, u32 pass, Binding* bindings, const u32* selectors, u32 extra,
                                      u32 fallback);
    // Lookups in the packages: by FNV key alone (keys of the conflict list
    // never), and by both keys.
    const Combination* findCombinationByHash(u32 fnv) const;
    const Combination* findCombination(u32 fnv, u32 crc) const;
    // The package of an area ("sa\<platform>\<name>" archive, "sc\..."
    // package); the root package for null.
    rShaderPackage* loadPackage(const char* name);
    void buildConflictList();
    bool isConflict(u32 fnv) const;
    // Builds a combination from programs and adds it to the combination
    // list; null when a program cannot be made or read, a scratch list or
    // the list is full. selectors: four vertex-format ids then the
    // layout-set word.
    const Combination* createCombination(u32 fnv, u32 crc, const Blob* blobs, const u32* selectors, bool area);
    // What a combination of these programs (kStageNum blobs) binds, as
    // createCombination records it: output flags, stage descriptors, binding
    // words and items. False for a program that cannot be read or lists that
    // overflow. The package build tool writes its records with it.
    struct Reflected {
        u32 mOutputFlags = 0;
        u32 mStage[kStageNum] = {};
        std::vector<u32> mWords;
        std::vector<u32> mItems;
    };
    bool reflectCombination(const Blob* blobs, Reflected* out) const;
    // Device programs from the device-object cache (kinds 1-3, 6-8), one
    // entry per stage, key and area flag; null for a null descriptor, one
    // without bytecode or when the device cannot make it.
    platform::gpu::Shader* createVertexShader(const Blob* blob, bool area);
    platform::gpu::Shader* createPixelShader(const Blob* blob, bool area);
    platform::gpu::Shader* createGeometryShader(const Blob* blob, bool area);
    platform::gpu::Shader* createHullShader(const Blob* blob, bool area);
    platform::gpu::Shader* createDomainShader(const Blob* blob, bool area);
    platform::gpu::Shader* createComputeShader(const Blob* blob, bool area);
    // The cached program of a stage index (vertex, pixel, geometry, hull,
    // domain, compute).
    platform::gpu::Shader* getShader(u32 stage, const Blob& blob, bool area);
    // The cached device input layout of a layout set and vertex program.
    platform::gpu::InputLayout* getInputLayout(const u32* selectors, const Blob& vertex, bool area);
    // Device programs made directly, outside the cache (the programs a
    // package holds); null for a null descriptor or one without bytecode.
    platform::gpu::Shader* newVertexShader(const Blob* blob) const;
    platform::gpu::Shader* newPixelShader(const Blob* blob) const;
    platform::gpu::Shader* newGeometryShader(const Blob* blob) const;
    platform::gpu::Shader* newShader(u32 stage, const Blob& blob) const;
    // "sc\<platform>\<folder>\<crc><fnv>".
    // False when it does not fit.
    bool makeCachePath(char* out, u32 size, bool area, u32 fnv, u32 crc) const;

    // ---- Key records of shader cache files ----
    static constexpr u32 kMaxSourceHashes = 4096;
    // A key record with its names resolved: ids in place of name hashes,
    // constant-block data as addresses into the file image.
    struct KeyPair {
        u32 mObject;  // id
        u32 mValue;  // texture: key word; function: id of the bound function
        const u8* mpData;  // constant block: its data, null when none
    };
    struct KeyRecord {
        u32 mFnv = 0;
        u32 mCrc = 0;
        u32 mKind = 0;
        u32 mSize = 0;
        u32 mTechnique = 0;
        u32 mSelectors[kStreamNum] = {};
        u32 mExtra = 0;
        u32 mPass = 0;
        std::vector<KeyPair> mPairs;
    };
    // Whether the record still names its keys: its selectors have layouts,
    // its technique is one and the key of its pass with its pairs applied
    // is the one stored.
    bool validateKeyRecord(const KeyRecord& record) const;
    // The 160-bit digest of the sources the record's combination was built
    // from (for a platform value); false when the sources do not fit the
    // list or a function's callees lead back to it.
    bool digestKeyRecord(const KeyRecord& record, u32 platform, u32 out[5]) const;
    // Appends the source hashes of an object (a function's callees first, as
    // bound, then its own); false when the list is full or on a cycle.
    bool collectSourceHashes(u32 index, const Binding* bindings, std::vector<u32>* list) const;
    // "[SHADERKEY]:<platform>\<label>:..." describing the record.
    std::string describeKeyRecord(const char* label, const KeyRecord& record) const;

    bool mTraceHLSLCode = false;
    bool mTracePreHLSLCode = false;
    bool mTracePreAssemblyCode = false;
    bool mUseReferenceShader = true;
    bool mRequestOptimalShader = true;

private:
    const Combination* lookUpCombination(u32 technique, u32 pass, Binding* bindings, const u32* selectors, u32 extra,
                                         u32 fallback);
    void reportMissingCombination(u32 technique, u32 pass, const Binding* bindings, const u32* selectors,
                                  u32 extra) const;
    void freeTables();
    void buildObjectIndex();
    void buildOutputEncodeTable();
    void buildReferenceRules();
    void parseReferenceTarget(u32 function, const char* text);
    u32 findFunctionNoCase(const char* name, u32 length) const;
    void releaseDefaults();
    void releaseCaches(bool areaOnly);
    bool applyReferenceRules(Binding* bindings, Binding* saved, u32* slots) const;
    // Puts back the slots applyReferenceRules changed, last first.
    static void restoreReferenceRules(Binding* bindings, const Binding* saved, const u32* slots);
    // The combination with the skinning switches unbound, when either is
    // bound; the caller's table as it was.
    const Combination* findUnskinned(u32 technique, u32 pass, Binding* bindings, const u32* selectors, u32 extra) const;
    // The defaults with the record's pairs applied (constant blocks too when
    // asked); false for a pair that cannot be applied.
    bool applyPairs(const KeyRecord& record, Binding* bindings, bool blocks) const;
    bool collectSources(u32 index, const Binding* bindings, std::vector<u32>* list, u16* path, u32 depth) const;
    // Reflection of one stage into the scratch lists.
    struct Scratch;
    bool reflectStage(u32 stage, const Blob& blob, Scratch* scratch) const;
    const Combination* findListed(u32 fnv, u32 crc, bool area) const;
    const Combination* loadCachedCombination(const char* path, bool area);

    // Calls into the renderer and the unit system.
    void finishRenderFrame();
    void resetRender();
    bool isRenderThreadDrawing() const;
    void dropModelDrawCaches();
    // The name of the current area when it is initialised, else null.
    const char* currentAreaName() const;

    // Property accessors.
    cResource* getShaderProperty() const;
    void setShaderProperty(cResource*) {}

    static std::atomic<sShader2*> sInstance;

    rShader2* mpShader = nullptr;
    u32 mObjectNum = 0;
    NameHash* mpNameHash = nullptr;
    u32* mpSortedIndex = nullptr;
    u32* mpSortedIds = nullptr;  // the ids of mpSortedIndex, searched by findObject
    u32 mTopStart[257] = {};  // first position in mpSortedIds of each top id byte
    u32 mSortedNum = 0;
    // The indices of the named objects in name order, equal names by index,
    // and the package image they were read from (findObjectByName).
    std::vector<u32> mNameOrder;
    const u8* mpNameImage = nullptr;
    u32 mNameImageSize = 0;
    u16* mpDependencies = nullptr;
    bool mDynamicShaderLoading = false;
    Binding mDefaults[kMaxObjects] = {};
    CacheEntry* mpCache = nullptr;
    CombinationEntry* mpShaders = nullptr;
    u32 mCacheNum = 0;
    u32 mShaderNum = 0;
    u32 mStamp = 0;
    nDraw::MaterialNull* mpNullMaterial = nullptr;
    u32 mOutputEncode[kOutputEncodeNum] = {};
    u32 mReferenceNum = 0;
    ReferenceRule mReference[kMaxReferenceRules] = {};
    rShaderPackage* mpPackages[kPackageSlots] = {};
    bool mSRGB = false;
    char mAreaName[kAreaNameSize] = {};
    platform::gpu::Buffer* mpConstantBuffer[kMaxObjects] = {};
    u32 mConflict[kConflictCapacity] = {};  // sorted
    bool mConflictOverflow = false;  // more keys than the list: no lookup by FNV alone
    // The keys of the passes reported without a program (the first ones).
    mutable std::mutex mReportedLock;
    mutable std::vector<u64> mReported;
    u32 mConflictSIDNum = 0;
    u32 mDuplicatedShader = 0;
};
