#pragma once
// A material animation: named track sets whose tracks drive material
// parameters over time. Holds a private copy of the file's animation block,
// kept as read, and side tables of what was resolved in it (track views,
// listed object ids, key textures with one reference each). Shared by every
// clone of a file material; read on the frame thread.

#include <vector>

#include "engine/render/device/Resource.h"

class rMaterial;

namespace nDraw {

class Texture;

class Animation : public Resource {
    VX_DTI_DECLARE(Animation)

public:
    static constexpr u32 kMaxGenerators = 4;

    struct Track {
        u32 mTarget = 0;  // object id, 0 when the package lacks it
        u32 mWord1 = 0;  // bits 0-2 kind, 4-7 interpolation, 8-31 key count
        u32 mSelector = 0;
        const u8* mpKeys = nullptr;  // in the copy, as in the file
        std::vector<uintptr_t> mResolved;  // kind 3: textures; kind 5: object ids

        u32 kind() const { return mWord1 & 7u; }
        u32 mode() const { return (mWord1 >> 4) & 0xFu; }
        u32 keyCount() const { return mWord1 >> 8; }
    };
    struct Set {
        u32 mLength = 0;
        u32 mFlags = 0;  // bit 0 loop, bit 1 auto-play
        u32 mNameKey = 0;
        std::vector<u32> mListed;
        std::vector<Track> mTracks;  // the tracks present and enabled only
    };

    Animation() = default;
    ~Animation() override;

    // A copy of the block at `offset` of a material file image the file's
    // load has checked (rMaterial::checkAnimationBlock); key textures come
    // from `file`. Null when memory runs out.
    static Animation* create(const u8* image, u32 size, u32 offset, const rMaterial& file);

    u32 getSetCount() const { return static_cast<u32>(mSets.size()); }
    const Set& getSet(u32 n) const { return mSets[n]; }
    // The set whose name has the same CRC-32, or -1.
    s32 findSet(const char* name) const;
    bool listsObjects() const;

    // Key frame and the f32 word `component` of key m of a track.
    static u32 keyFrame(const Track& track, u32 m);
    static f32 keyValue(const Track& track, u32 m, u32 component);
    static u32 keySize(u32 kind);
    // The interpolated component at slot time t of a set of length L.
    static f32 interpolate(const Track& track, u32 component, f32 t, f32 length);
    // Output of generator entry e at time t.
    static f32 generate(const Track& track, u32 e, f32 t);

private:
    std::vector<u8> mBlock;
    std::vector<Set> mSets;
};

}  // namespace nDraw
