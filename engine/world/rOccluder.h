#pragma once
// A scene's fixed occluders ("occ"): planar quadrilaterals behind which the
// renderer may skip hidden objects. The occluder system references one
// resource and turns every quad into an occluder volume for each view that
// asks for one.
//
// File (little-endian, no alignment): magic "OCC\0", u16 version 0x0D53,
// two padding bytes (ignored), u32 quad count, then per quad one byte
// `mActive` and four corners of four f32 each (x, y, z, w; w unused). A
// file that is not one, or holds fewer quads than its count, is refused
// and the resource keeps what it held. Loading runs on one thread.

#include "engine/core/VxObject.h"
#include "engine/core/cResource.h"
#include "engine/math/VxVector.h"

class rOccluder : public cResource {
    VX_DTI_DECLARE(rOccluder)

public:
    static constexpr u32 kMagic = 0x0043434F;  // "OCC\0"
    static constexpr u16 kVersion = 0x0D53;
    static constexpr u32 kHeaderSize = 12;
    static constexpr u32 kQuadSize = 65;

    // One quad, its corners in order around it, in world coordinates.
    class cQuad : public VxObject {
        VX_DTI_DECLARE(cQuad)

    public:
        void registerProperties(VxPropertyList* list) override;
        // Does nothing here.
        virtual void onEdit(u32) {}
        // Makes the quad planar: the fourth corner moves along the normal of
        // the first three onto their plane (a zero normal leaves it).
        virtual void fitting();

        VxVector4 mQuad[4] = {{100, 100, 0, 0}, {-100, 100, 0, 0}, {-100, -100, 0, 0}, {100, -100, 0, 0}};
        // Loaded and saved with the quad; occlusion uses every quad.
        bool mActive = true;
    };

    // Moves q[3] along the normal of q[0..2] onto their plane. The normal
    // is made unit length when at least 2^-23 long; a shorter one is used
    // as it is, or, with `unitOnly`, only when not zero (else nothing moves).
    static void planarise(VxVector4 q[4], bool unitOnly);

    rOccluder();
    ~rOccluder() override;

    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "occ"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    cQuad* getQuad(u32 i) const { return i < mOccluderCount ? &mpOccluder[i] : nullptr; }
    u32 getQuadCount() const { return mOccluderCount; }

    u32 mOccluderCount = 0;
    // Null before the first load; an empty array for a count of 0.
    cQuad* mpOccluder = nullptr;
};
