#pragma once
// The coded wave data of one sound: a short effect kept in memory or a long
// piece read from its file while it plays. The formats (rSoundSourceMSADPCM,
// the Ogg Vorbis source) fill the header values from their own layouts; the
// base holds the data, the counted open and close, positioned reads with a
// caller's cursor, the loop points and the marker table.
//
// Threads: the resource manager loads a source (loader thread or the
// caller's); the sound system's threads open, read and decode it. mLock
// guards open, close, load and loadToMemory; each reader owns its cursor.
// Header values and markers are written only while loading.

#include <memory>

#include "engine/core/cResource.h"
#include "platform/sys/Mutex.h"

class VxFile;
class VxFileStream;

class rSoundSource : public cResource {
    VX_DTI_DECLARE(rSoundSource)

public:
    static constexpr u16 kNoMarker = 0xFFFF;
    // Identifiers from this one up are not indexed.
    static constexpr u32 kMarkerIdIndexed = 127;

    struct Marker {
        u32 mId;  // low byte 0..255
        u32 mPos;  // frames
    };
    // The creation time stamp.
    struct Time {
        u16 mYear = 0;
        u8 mMonth = 0, mDay = 0, mHour = 0, mMinute = 0, mSecond = 0, mSpare = 0;
    };

    rSoundSource();
    ~rSoundSource() override;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return ""; }
    // A file stream is read from the file on demand (refused while the data
    // is open); a memory stream's block is borrowed; any other stream is
    // copied. The previous data stays when the new data fails its header.
    bool load(VxStream* stream) override;

    virtual u32 resetCursor(u32* cursor);
    // Makes file data memory-resident; true when it is.
    virtual bool loadToMemory();
    virtual u32 seekDataTop(u32* cursor);
    virtual u32 seekLoopTop(u32* cursor);
    virtual const char* getStreamExtension() const { return ""; }
    virtual u32 getChannels() const { return mChannels; }
    virtual u32 getLoopTopOffset() const { return 0; }
    // Byte offset of the wave data in the resource.
    virtual u32 getDataOffset() const { return 0; }
    // The memory data plus the data offset, and mSamples; meaningful only
    // for memory-resident data.
    virtual bool getData(const u8** data, u32* samples) const;
    virtual u32 getSamples() const { return mSamples; }
    virtual u32 getBytesForFrames(u32 frames) const { return (mBitPerSample * mChannels * frames) >> 3; }
    virtual const VxDTI* getSourceClass() const { return getDTI(); }
    virtual bool checkQuality(u32 /*level*/) const { return true; }
    // Reads the format's header and fills the fields; the base knows none.
    virtual bool parseHeader() { return false; }
    // A voice starts or stops using the source; nothing here.
    virtual void onVoiceStart() {}
    virtual void onVoiceStop() {}

    void lock() { mLock.lock(); }
    void unlock() { mLock.unlock(); }
    // Counted open; false without data, or when the file does not open.
    bool openData();
    // Counted close; false without data or when nothing is open.
    bool closeData();
    // Up to n bytes at the cursor (the source's own when null), which moves
    // on by the bytes copied; 0 while nothing is open.
    u32 readData(void* destination, u32 n, u32* cursor = nullptr);

    u16 getMarkerIndex(u32 id) const;
    // The number of the next marker reached from position p (0xFFFF: none).
    u32 findNextMarker(u32 position) const;
    u32 getMarkerPosition(u32 marker) const;
    bool buildMarkerIndex();

    bool hasLoop() const { return mLoopStart != mLoopEnd; }
    // The data is in memory (borrowed or owned).
    bool isDataResident() const { return mpData != nullptr; }
    bool isFileStreamed() const { return mpFileStream != nullptr; }
    bool ownsData() const { return mOwnData != 0; }
    const u8* getMemoryData() const { return mpData; }
    s32 getOpenCount() const { return mOpenCount; }
    u32 getCursor() const { return mCursor; }
    u32 getDataSize() const { return mDataSize; }
    u32 getLoopStart() const { return mLoopStart; }
    u32 getLoopEnd() const { return mLoopEnd; }
    u32 getWaveBytes() const { return mWaveBytes; }
    u32 getFormat() const { return mFormat; }
    u32 getVersion() const { return mVersion; }
    u32 getMarkerNum() const { return mMarkerNum; }
    u32 getMarkerIndexNum() const { return mMarkerIndexNum; }
    const Time& getTime() const { return mTime; }

    // Header values.
    u32 mChannels = 0;
    u32 mBitPerSample = 0;
    u32 mBitRate = 0;
    u32 mSampleRate = 0;
    f32 mDuration = 0.0f;
    u32 mFormat = 0;

protected:
    // The data of one load, swapped in while its header is parsed.
    struct Holding {
        u8* mpData = nullptr;
        u32 mDataBufferSize = 0;
        u32 mDataSize = 0;
        bool mOwnData = false;
        std::unique_ptr<VxFile> mpFile;
        std::unique_ptr<VxFileStream> mpFileStream;
    };
    void swapHolding(Holding* other);
    static void freeHolding(Holding* holding);
    u32 wrapMarker(u32 marker) const;

    u32 mDataSize = 0;
    u32 mSamples = 0;
    u32 mLoopStart = 0;
    u32 mLoopEnd = 0;
    u32 mWaveBytes = 0;
    u32 mMarkerNum = 0;
    u32 mFilePos = 0;
    u8* mpData = nullptr;
    u32 mDataBufferSize = 0;
    u32 mCursor = 0;
    platform::RecursiveMutex mLock;
    std::unique_ptr<VxFile> mpFile;
    std::unique_ptr<VxFileStream> mpFileStream;
    s32 mOpenCount = 0;
    u8 mOwnData = 0;
    Time mTime;
    u32 mVersion = 0;
    std::unique_ptr<Marker[]> mpMarker;
    std::unique_ptr<u16[]> mpMarkerIndex;
    u16 mMarkerIndexNum = 0;
};

// The level both concrete formats derive from; on its own it never loads.
class rSoundSourcePC : public rSoundSource {
    VX_DTI_DECLARE(rSoundSourcePC)

public:
    rSoundSourcePC() = default;
    ~rSoundSourcePC() override;
};
