#pragma once
// The timeline resource ("sdl"): a list of tracks over a frame range. Unit
// tracks name a class whose unit the scheduler unit keeps alive, object
// tracks find an object of the main system by class, member tracks follow
// an object property of another track's object, and value tracks animate
// one property of another track's object through keyframes. One value track
// may be the marker track whose keys divide the timeline into sections.
//
// The file stays in one block as read; what its offsets point at (names,
// key and value arrays, strings, classes, resources) is checked against the
// block at load and kept in side tables. A file whose header, tables or
// arrays do not fit the block is refused whole. A member or value track
// that names a track outside the table, or a unit track whose move line is
// past the last, is kept disabled.

#include <vector>

#include "engine/core/cResource.h"

class VxDTI;

class rScheduler : public cResource {
    VX_DTI_DECLARE(rScheduler)

public:
    static constexpr u32 kMagic = 0x004C4453;  // "SDL\0"
    static constexpr u32 kVersion = 22;
    static constexpr u32 kHeaderSize = 24;
    static constexpr u32 kTrackSize = 32;

    enum Kind : u8 {
        KIND_LABEL = 1,
        KIND_UNIT = 2,
        KIND_OBJECT = 3,
        KIND_EMPTY = 4,
        KIND_MEMBER = 5,
        KIND_S32 = 6,
        KIND_S64 = 7,
        KIND_VECTOR = 8,
        KIND_REAL = 9,
        KIND_DOUBLE = 10,
        KIND_BOOL = 11,
        KIND_OBJECT_REF = 12,
        KIND_RESOURCE = 13,
        KIND_STRING = 14,
        KIND_EVENT = 15,
        KIND_MATRIX = 16,
    };

    // One track as loaded.
    struct Track {
        u8 mKind;
        u8 mType;  // property type looked for first
        u16 mKeyCount;
        u32 mArg;  // unit tracks: move line; member and value tracks: track index
        const char* mpName;  // null for empty tracks or without a name
        const VxDTI* mpClass;  // unit and object tracks (null: unknown)
        u32 mElement;  // member and value tracks: element index
        u64 mGroups;  // unit tracks
        const u8* mpKeys;  // key words
        const u8* mpValues;  // value elements
        u32 mFirstRef;  // resource and string tracks: first entry of their side table
        bool mValid;  // false: the track is disabled

        u32 keyFrame(u32 i) const;
        u32 keyType(u32 i) const;
        static bool isValueKind(u8 kind) { return kind >= KIND_S32 && kind <= KIND_MATRIX; }
    };

    // Value element size of a value kind (0 for the others).
    static u32 elementSize(u8 kind);

    rScheduler();
    ~rScheduler() override;

    const char* getExtension() const override { return "sdl"; }
    bool load(VxStream* stream) override;
    bool save(VxStream*) override { return false; }
    void unload() override;
    // load over bytes in memory (tests and tools).
    bool loadFromMemory(const u8* data, u32 size);

    u32 getTrackNum() const { return static_cast<u32>(mTracks.size()); }
    u32 getEndFrame() const;
    bool isFloorFrame() const;
    // The marker track: null without one, or when the index is 0, outside
    // the table or not a value track.
    const Track* getMarkerTrack() const;
    const Track* getTrack(u32 i) const { return i < mTracks.size() ? &mTracks[i] : nullptr; }
    // Element l of a resource or string track.
    cResource* getResourceValue(const Track& t, u32 l) const;
    const char* getStringValue(const Track& t, u32 l) const;
    const char* getError() const { return mpError; }

private:
    bool parse();
    // The NUL-terminated text at the string offset, or null (bad: outside).
    const char* stringAt(u32 offset, bool* bad) const;

    std::vector<u8> mBlock;
    std::vector<Track> mTracks;
    std::vector<cResource*> mResources;
    std::vector<const char*> mStrings;
    u32 mStringArea = 0;  // block offset of the string area (0: none)
    const char* mpError = nullptr;
};
