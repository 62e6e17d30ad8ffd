#pragma once
// A sound request resource ("srqr"): the SE request records of a scene or
// object. The program asks for a sound by (request resource, number); the
// record of that number names the bank and wave group to play, the levels,
// the priority, limits and matching keys and the request that follows it.
// Records may reference a shape of positions in tables A to D.
//
// The file is one block read whole; its offsets and indices are checked
// against the block and kept as indices, and what the program holds beside
// a record (its bank, its table A entry) is kept in side tables.
//
// Threads: loaded by the resource manager; read by the sound system's
// update thread once loaded.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/cResource.h"
#include "engine/sound/cSoundShapeTables.h"

class rSoundBank;

class rSoundRequest : public cResource {
    VX_DTI_DECLARE(rSoundRequest)

public:
    static constexpr u32 kVersion = 3;
    static constexpr u32 kHeaderBytes = 52;
    static constexpr u32 kRecordBytes = 132;
    static constexpr u32 kNone = 0xFFFFFFFF;
    static constexpr u16 kNoIndex = 0xFFFF;

    enum Kind : s32 { KIND_PLAY = 1, KIND_STOP_FADE = 2, KIND_STOP = 3 };

    // One request record as stored (the words the program fills in kept 0),
    // read through the named fields.
    struct Record : cSoundRecordBytes<kRecordBytes> {
        u16 getNumber() const { return at16(0); }
        u8 getKey() const { return at8(2); }
        u8 getVelocity() const { return at8(3); }
        s32 getCategory() const { return atS32(4); }
        s32 getKind() const { return atS32(8); }
        u8 getMatchMode() const { return at8(12); }
        s16 getMatchKey(u32 i) const { return atS16(14 + 2 * (i < 3 ? i : 2)); }
        u8 getPriority() const { return at8(20); }
        u8 getStealEqual() const { return at8(21); }
        u8 getMaxCount() const { return at8(24); }
        s16 getLink() const { return atS16(28); }
        s16 getWaveGroup() const { return atS16(30); }
        s16 getPan() const { return atS16(32); }
        f32 getVolumeDb() const { return atF32(36); }
        f32 getSecondLevelDb() const { return atF32(40); }
        s32 getPitch() const { return atS32(44); }
        s32 getDelay() const { return atS32(48); }
        u16 getMinInterval() const { return at16(52); }
        s32 getCurve(u32 i) const { return atS32(i == 0 ? 56 : i == 1 ? 60 : 100); }
        s32 getDirectional() const { return atS32(64); }
        // User value i (0..15); 0 above 15.
        s32 getUserValue(u32 i) const { return userValue(i, 68, 72, 76); }
        s32 getBankNameIndex() const { return atS32(84); }
        f32 getThirdLevelDb() const { return atF32(96); }
        s32 getPercentage() const { return atS32(104); }
        s16 getReverbSlot() const { return atS16(108); }
        s16 getSecondSlot() const { return atS16(110); }
        u32 getOutputGroup() const { return at16(112) & 7u; }
        f32 getNearRadius() const { return atF32(116); }
        f32 getSpread() const { return atF32(120); }
        s32 getTableAIndex() const { return atS32(124); }
    };

    using TableA = cSoundShapeTables::TableA;
    using TableB = cSoundShapeTables::TableB;
    using TableC = cSoundShapeTables::TableC;
    using TableD = cSoundShapeTables::TableD;

    rSoundRequest();
    ~rSoundRequest() override;

    const char* getExtension() const override { return "srqr"; }
    // Reads the block; every offset, count and index is checked against it.
    // On failure the resource is empty.
    bool load(VxStream* stream) override;
    // With no records nothing is written. The bank names written are the
    // ones the request was loaded with.
    bool save(VxStream* stream) override;
    void unload() override;

    u32 getRecordCount() const { return static_cast<u32>(mRecords.size()); }
    const Record* getRecord(u32 index) const { return index < mRecords.size() ? &mRecords[index] : nullptr; }
    // The record of a request number, or null.
    const Record* findRecord(u32 number) const;
    // The bank a record names (resolved at load), or null.
    rSoundBank* getBank(const Record* record) const;
    // The table A entry a record references, or null.
    const TableA* getShape(const Record* record) const;
    u32 getIndexTableLength() const { return static_cast<u32>(mIndex.size()); }
    u32 getBankNameCount() const { return static_cast<u32>(mBankNames.size()); }
    const char* getBankName(u32 i) const { return i < mBankNames.size() ? mBankNames[i].c_str() : nullptr; }
    const std::vector<TableA>& getTableA() const { return mTables.mA; }
    const std::vector<TableB>& getTableB() const { return mTables.mB; }
    const std::vector<TableC>& getTableC() const { return mTables.mC; }
    const std::vector<TableD>& getTableD() const { return mTables.mD; }

private:
    void dropContents();
    u32 recordIndex(const Record* record) const;

    std::vector<Record> mRecords;
    std::vector<rSoundBank*> mBanks;  // per record, counted references
    std::vector<std::string> mBankNames;
    cSoundShapeTables mTables;
    std::vector<u16> mIndex;  // request number -> record
};
