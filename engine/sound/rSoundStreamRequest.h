#pragma once
// A stream request resource ("stqr"): the request records of music and long
// ambiences and the stream sources they play. Each record names one source
// by number; the sources are listed with their format values, so a stream
// voice can be set up before its source is opened. A source of kind 0 is
// loaded with the request; one of kind 1 on its first use.
//
// The file is one block read whole; offsets and indices are checked against
// it and kept as indices.
//
// Threads: loaded by the resource manager; read by the sound system's
// update and load threads once loaded (getSource takes the request's lock).

#include <string>
#include <vector>

#include "engine/core/cResource.h"
#include "engine/sound/cSoundShapeTables.h"
#include "platform/sys/Mutex.h"

class rSoundSource;

class rSoundStreamRequest : public cResource {
    VX_DTI_DECLARE(rSoundStreamRequest)

public:
    static constexpr u32 kVersion = 2;
    static constexpr u32 kHeaderBytes = 56;
    static constexpr u32 kSourceBytes = 36;
    static constexpr u32 kRecordBytes = 140;
    static constexpr u32 kPathMax = 259;  // a source path is shorter
    static constexpr u32 kNone = 0xFFFFFFFF;
    static constexpr u16 kNoIndex = 0xFFFF;

    enum Kind : s32 {
        KIND_START = 1,
        KIND_STOP = 2,
        KIND_PAUSE = 3,
        KIND_START_FADE = 5,
        KIND_CONTROL_FIRST = 6,
        KIND_CONTROL_LAST = 9,
        KIND_START_PREPARED = 10,
        KIND_RESUME = 11,
    };

    struct Record : cSoundRecordBytes<kRecordBytes> {
        u16 getNumber() const { return at16(0); }
        // 0..5 (Se, Bgm, Env, Voice, System, Event); other values are Bgm.
        s32 getCategory() const {
            const s32 c = atS32(4);
            return c >= 0 && c <= 5 ? c : 1;
        }
        s32 getKind() const { return atS32(8); }
        s32 getSourceKind() const { return atS32(12); }
        u8 getMatchMode() const { return at8(16); }
        s16 getMatchKey(u32 i) const { return atS16(18 + 2 * (i < 3 ? i : 2)); }
        u8 getPriority() const { return at8(24); }
        u8 getStealEqual() const { return at8(25); }
        u8 getMaxCount() const { return at8(28); }
        s16 getLink() const { return atS16(32); }
        s16 getPan() const { return atS16(34); }
        f32 getVolumeDb() const { return atF32(36); }
        f32 getSecondLevelDb() const { return atF32(40); }
        s32 getPitch() const { return atS32(44); }
        s32 getDelay() const { return atS32(48); }
        u16 getMinInterval() const { return at16(52); }
        s32 getCurve(u32 i) const { return atS32(i == 0 ? 56 : i == 1 ? 60 : 108); }
        s32 getDirectional() const { return atS32(64); }
        u32 getFadeTime() const { return at32(68); }
        u32 getTakeoverFadeTime() const { return at32(72); }
        s32 getUserValue(u32 i) const { return userValue(i, 76, 80, 84); }
        s32 getSourceNumber() const { return atS32(92); }
        u32 getLoadMode() const { return at32(96); }
        f32 getThirdLevelDb() const { return atF32(100); }
        s32 getPercentage() const { return atS32(104); }
        s16 getReverbSlot() const { return atS16(112); }
        s16 getSecondSlot() const { return atS16(114); }
        u32 getOutputGroup() const { return at16(116) & 7u; }
        f32 getNearRadius() const { return atF32(120); }
        f32 getSpread() const { return atF32(124); }
        s32 getTableAIndex() const { return atS32(128); }
    };

    // One stream source as the request holds it.
    struct Source {
        std::string mPath;
        u32 mDataSize = 0;
        u32 mSamples = 0;
        u32 mChannels = 0;
        u32 mSampleRate = 0;
        u32 mLoopStart = 0;
        u32 mLoopEnd = 0;
        s32 mSourceKind = 0;
        u32 mLoadFlags = 0;  // the resource manager's request flags
        u32 mClassId = 0;
        u32 mFormat = 0;
        s32 mNumber = -1;
        rSoundSource* mpResource = nullptr;  // counted reference
    };

    rSoundStreamRequest();
    ~rSoundStreamRequest() override;

    const char* getExtension() const override { return "stqr"; }
    // Reads and checks the block; the kind-0 sources are requested now and
    // a failure fails the load. On failure the resource is empty.
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override;
    // Fails without sources; kind-0 sources that did not load are let go.
    bool postLoad() override;

    u32 getRecordCount() const { return static_cast<u32>(mRecords.size()); }
    const Record* getRecord(u32 index) const { return index < mRecords.size() ? &mRecords[index] : nullptr; }
    const Record* findRecord(u32 number) const;
    u32 getSourceCount() const { return static_cast<u32>(mSources.size()); }
    const Source* getSourceEntry(u32 index) const { return index < mSources.size() ? &mSources[index] : nullptr; }
    // The source entry a record plays, or null.
    const Source* getSourceEntry(const Record* record) const;
    // The entry's source resource, requested from the resource manager on
    // first use; null without a path, for a class that is no sound source,
    // or when the request fails.
    rSoundSource* getSource(u32 index);
    const cSoundShapeTables::TableA* getShape(const Record* record) const;
    const cSoundShapeTables& getTables() const { return mTables; }

private:
    void dropContents();
    rSoundSource* requestSource(Source* source);

    std::vector<Record> mRecords;
    std::vector<u32> mRecordSource;  // per record: its source entry
    std::vector<Source> mSources;
    cSoundShapeTables mTables;
    std::vector<u16> mIndex;  // request number -> record
    platform::RecursiveMutex mSourceLock;
};
