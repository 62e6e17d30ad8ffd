#pragma once
// An effect list ("efl"): the description of one effect. A list of entries
// (each becomes one particle generator when an effect unit plays the list),
// a table of joints the entries share, an optional option block (layer,
// boundary and culling settings, the chain to a next list) and optionally a
// unit generator that runs the whole list as children of one master.
//
// The body is kept exactly as stored; references between its blocks stay
// byte offsets, resolved where they are used. The loader adds one record
// per entry (EntryResources) holding the resources the entry names, loaded
// at once through the resource manager, and the next list of the chain.
//
// File: magic "EFL\0", version 0x20120306, u32 body size n, f32 base frame
// rate, u16 entry count, u16 joint count, a flag word (bits 0-3 unit
// generator type, 4-7 unit move type, 8-11 joint share, 20-23 the volume
// group, 27 the generators take the shared volume block, 28-31 handed on
// with a volume), the offset of the shared volume block (0 none), a
// reserved word, the unit emitter, unit move, unit joint and option
// offsets, then
// the n bytes of the body: the list table (16 bytes per entry), the joint
// table (u32 per joint) and the blocks.
//
// Checks: a file whose body does not fit the bytes read, whose tables do
// not fit the body, or whose option block, culling record, chain record,
// shared volume block or unit joint block lies outside the body is refused
// whole and the resource
// keeps what it held. An entry whose blocks or paths lie outside the body,
// or whose joint index is not below the joint count, gets the missing bit
// MISSING_DAMAGED and is never set up. A list that names itself through its
// chain or child lists (directly or around a loop) finds nothing there.
//
// Loading runs on one thread (with the nested loads); a loaded list is
// read-only and read from any thread.

#include "engine/core/cResource.h"

class rTexture;
class rEffectAnim;
class rEffectStrip;

// True for the generator types whose parameter block has the standard
// flag layout.
bool hasStandardParams(u32 type);

class rEffectList : public cResource {
    VX_DTI_DECLARE(rEffectList)

public:
    static constexpr u32 kMagic = 0x004C4645;  // "EFL\0"
    static constexpr u32 kVersion = 0x20120306;
    static constexpr u32 kHeaderSize = 48;
    static constexpr u32 kEntrySize = 16;
    static constexpr u32 kLinkRecordSize = 80;
    static constexpr u32 kOptionBlockSize = 12;
    static constexpr u32 kCullingRecordSize = 40;
    // What a joint block must hold for the emitter records
    // (cEffectEmitterRecord).
    static constexpr u32 kJointBlockSize = 112;
    // The most bytes the writer keeps of one joint block with the tracks
    // and motion block behind it.
    static constexpr u32 kJointBlockLimit = 4096;
    static constexpr u32 kEmitterBlockSize = 190;
    // The emitter block's emission shape kind (0 none, 1-8 the shapes) and
    // the last motion kind (entry word 3 bits 0-3) a generator knows;
    // entries naming others are marked damaged.
    static constexpr u32 kShapeKindField = 0x78;
    static constexpr u32 kShapeKindLast = 8;
    static constexpr u32 kMotionKindLast = 8;
    // A volume block: u32 flags (bit 20 sphere, 21 box, 22 value), f32
    // sphere radius, f32 x 3 box minimum, f32 x 3 box maximum, f32 value.
    static constexpr u32 kVolumeBlockSize = 36;
    // Flag word bits the file keeps.
    static constexpr u32 kStoredFlagBits = 0xFFF00FFFu;
    static constexpr u32 FLAG_SHARED_VOLUME = 1u << 27;

    // Missing bits of an entry.
    static constexpr u32 MISSING_TEXTURE0 = 0x1;
    static constexpr u32 MISSING_ANIM = 0x8;
    static constexpr u32 MISSING_MODEL = 0x10;
    static constexpr u32 MISSING_EMIT_STRIP = 0x20;
    static constexpr u32 MISSING_PATH_STRIP = 0x40;
    static constexpr u32 MISSING_CHILD0 = 0x80;
    static constexpr u32 MISSING_CHILD1 = 0x100;
    static constexpr u32 MISSING_VIBRATION = 0x200;
    static constexpr u32 MISSING_SOUND = 0x400;
    static constexpr u32 MISSING_GRASS_WIND = 0x800;
    static constexpr u32 NO_ANIM = 0x1000;
    static constexpr u32 NO_MODEL = 0x2000;
    static constexpr u32 NO_PATH_STRIP = 0x4000;
    static constexpr u32 NO_GRASS_WIND = 0x8000;
    static constexpr u32 NO_TEXTURE0 = 0x10000;
    // A block or path of the entry lies outside the body, or its joint
    // index is not below the joint count.
    static constexpr u32 MISSING_DAMAGED = 0x20000;
    static constexpr u32 RENDER_TARGET0 = 0x1000000;
    static constexpr u32 kIncompleteMask = 0xFFFFF;

    // Exclusion bits.
    static constexpr u32 EXCLUDE_LIGHT = 0x1;
    static constexpr u32 EXCLUDE_ADHESION = 0x2;
    static constexpr u32 EXCLUDE_PARAM_FLAG = 0x4;
    static constexpr u32 EXCLUDE_COLLISION = 0x8;
    static constexpr u32 EXCLUDE_FORCE = 0x10;

    struct EntryResources {
        u32 mMissingFlags = 0;
        u32 mExclusionMask = 0;
        rTexture* mpTexture[3] = {};
        rEffectAnim* mpEffectAnim = nullptr;
        cResource* mpModel = nullptr;
        rEffectStrip* mpEmitStrip = nullptr;
        rEffectStrip* mpPathStrip = nullptr;
        rEffectList* mpChildList[2] = {};
        cResource* mpVibration = nullptr;
        cResource* mpSoundRequest = nullptr;
        cResource* mpGrassWind = nullptr;
        f32 mParamA = 0.0f;
        f32 mParamB = 0.0f;
        u32 mParamC = 0x40A00000;  // 5.0f

        bool isComplete() const { return (mMissingFlags & kIncompleteMask) == 0; }
        f32 getTexelWidth() const;
        f32 getTexelHeight() const;
        // Drops every reference and clears the bits (mParamC stays).
        void clear();
    };

    rEffectList();
    ~rEffectList() override;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "efl"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override;

    // Drops the contents and makes room for the records of the header's
    // counts and a zero-filled body of n bytes; false for 0 bytes or on
    // exhaustion.
    bool allocBody(u32 size);
    // Resolves every entry's resources and the next list.
    void resolveEntries();

    // ---- Readers ----
    const u8* getBody() const { return mpBody; }
    u32 getBodySize() const { return mBodySize; }
    u16 getListNum() const { return mListNum; }
    u16 getJointNum() const { return mJointNum; }
    u16 getRecordCount() const { return mRecordCount; }
    const EntryResources* getEntryResources() const { return mpRecords; }
    const EntryResources* getEntry(u32 i) const { return i < mRecordCount ? &mpRecords[i] : nullptr; }
    // Word w (0-3) of list entry i; 0 beyond the list.
    u32 getEntryWord(u32 i, u32 w) const;
    // The block of word w of entry i when at least `size` bytes of it lie in
    // the body, or null (no block, beyond the list, or cut by the body's end).
    const u8* getEntryBlock(u32 i, u32 w, u32 size = 1) const;
    // The joint block of slot j, or null.
    const u8* getJointBlock(u32 j) const;
    // The bytes of the body from the joint block of slot j on (0 without
    // the block): what the block's tail and its tracks may use.
    u32 getJointBlockBytes(u32 j) const;
    const u8* getOptionBlock() const { return mOptionOffset ? mpBody + mOptionOffset : nullptr; }
    // The option block's chain record, or null.
    const u8* getChainRecord() const;
    const u8* getCullingRecord() const;
    const u8* getUnitJointBlock() const { return mUnitJointOffset ? mpBody + mUnitJointOffset : nullptr; }
    // The unit generator's emitter and move blocks, or null.
    const u8* getUnitEmitterBlock() const { return mUnitEmitterOffset ? mpBody + mUnitEmitterOffset : nullptr; }
    const u8* getUnitMoveBlock() const { return mUnitMoveOffset ? mpBody + mUnitMoveOffset : nullptr; }
    rEffectList* getNextList() const { return mpNextList; }
    f32 getBaseFps() const { return mBaseFps; }
    u32 getUnitGeneratorType() const { return mFlagWord & 0xF; }
    u32 getUnitMoveType() const { return (mFlagWord >> 4) & 0xF; }
    bool getJointShare() const { return (mFlagWord & 0xF00) != 0; }
    u32 getFlagWord() const { return mFlagWord; }
    // The shared volume block, or null when the list has none.
    const u8* getVolumeBlock() const { return mVolumeOffset ? mpBody + mVolumeOffset : nullptr; }
    // `size` bytes of the body at `offset`, or null when 0 or not all of
    // them lie in the body.
    const u8* getBodyBlock(u32 offset, u32 size) const;

    f32 mBaseFps = 0.0f;

private:
    bool validate(const u8* header, const u8* body, u32 size) const;
    void resolveEntry(u32 i, EntryResources& e);
    void resolveEmitter(const u8* block, EntryResources& e);
    void resolveMove(const u8* block, u32 moveType, EntryResources& e);
    void resolveParams(const u8* block, u32 type, EntryResources& e);
    void resolveStandard(const u8* block, bool animRequired, bool onlyNamedTextures, EntryResources& e);
    void resolveAnim(const u8* block, u32 offset, bool required, EntryResources& e);
    void resolveTexture(const u8* block, u32 offset, u32 slot, bool onlyNamed, EntryResources& e);
    // Whether a path field lies in the body and is terminated within 64 bytes.
    bool pathOk(const u8* at) const;
    bool blockOk(u32 offset, u32 size) const;
    void dropContents();

    u32 getResourceSize() const;
    u32 getListNumProperty() const { return mListNum; }
    u32 getJointNumProperty() const { return mJointNum; }
    u32 getUnitGeneratorTypeProperty() const { return getUnitGeneratorType(); }
    u32 getUnitMoveTypeProperty() const { return getUnitMoveType(); }
    f32 getBaseFpsProperty() const { return mBaseFps; }

    u8* mpBody = nullptr;
    u32 mBodySize = 0;
    EntryResources* mpRecords = nullptr;
    u16 mListNum = 0;
    u16 mJointNum = 0;
    u16 mRecordCount = 0;
    u32 mListTableSize = 0;
    u32 mFlagWord = 0x100;
    rEffectList* mpNextList = nullptr;
    u32 mUnitEmitterOffset = 0;
    u32 mUnitMoveOffset = 0;
    u32 mUnitJointOffset = 0;
    u32 mOptionOffset = 0;
    u32 mVolumeOffset = 0;
};
