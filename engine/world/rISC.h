#pragma once
// The settings of one image-space-collision capture unit ("isc"): the
// cluster mask of the captured models, the capture identifier, the joint
// that carries the capture box, the back-side switch, the box and the
// joint-space matrix the unit computed last. The unit copies the settings
// out when the resource is assigned and back in every frame, so saving the
// resource stores what is on screen.
//
// File (little-endian, 236 bytes): magic "ISC\0", u32 version 1, the 64
// mask bytes, u32 capture id, u32 joint, u32 back-side switch, the box (16
// f32 of its matrix by rows, 3 f32 half extents, a pad word) and the 16 f32
// of the matrix. Another magic or version, or a shorter file, is refused
// and the fields keep their values. Loading and saving run on one thread.

#include "engine/core/cResource.h"
#include "engine/math/VxVector.h"

class rISC : public cResource {
    VX_DTI_DECLARE(rISC)

public:
    static constexpr u32 kMagic = 0x00435349;  // "ISC\0"
    static constexpr u32 kVersion = 1;
    static constexpr u32 kFileSize = 236;
    static constexpr u32 kMaskBytes = 64;

    // The capture box: rows 0-2 its axes, row 3 its centre; half extents.
    struct Box {
        VxMatrix mMatrix = vxIdentity();
        f32 mExtent[3] = {100.0f, 100.0f, 100.0f};
        f32 mPad = 0.0f;
    };

    rISC();
    ~rISC() override;

    const char* getExtension() const override { return "isc"; }
    bool load(VxStream* stream) override;
    // False only when the stream refuses the bytes.
    bool save(VxStream* stream) override;

    u8 mClustersDisp[kMaskBytes];
    u32 mIscID = 0;
    u32 mJoint = 0;
    bool mUseBack = false;
    Box mCam;
    VxMatrix mIscMatrix = vxIdentity();
};
