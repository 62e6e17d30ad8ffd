#pragma once
// Dynamic collision mesh resource ("dsc"): a triangle mesh skinned to a
// model: bind-pose vertices with up to four joint weights, triangles with
// attribute indexes, the joints' inverse bind matrices, attribute records
// and the split of the triangles into model parts. Loaded once; read by any
// thread afterwards.

#include <array>
#include <vector>

#include "engine/core/cResource.h"
#include "engine/math/VxVector.h"

class rDynamicSbc : public cResource {
    VX_DTI_DECLARE(rDynamicSbc)

public:
    static constexpr u32 kMagic = 0x63627364u;  // "dsbc"
    static constexpr u32 kVersion = 0x77cf9370u;
    static constexpr u8 kNoJoint = 255;

    struct Triangle {
        u16 mVertex[3];
        u16 mAttribute;
    };
    struct JointRecord {
        VxMatrix mInvBind;
        u8 mReserved[16];
    };
    struct Part {
        u32 mNumber = 0;
        std::vector<u32> mTriangles;
    };

    rDynamicSbc();
    ~rDynamicSbc() override;

    const char* getExtension() const override { return "dsc"; }
    // False for other magics and for a mesh whose indexes leave its own
    // arrays (vertex, joint, attribute, part number or triangle out of
    // range) or that the data cannot hold; the resource is then empty.
    bool load(VxStream* stream) override;
    // False when the stream does not take every byte.
    bool save(VxStream* stream) override;
    void unload() override;

    u32 getVertexNum() const { return static_cast<u32>(mPositions.size()); }
    u32 getTriangleNum() const { return static_cast<u32>(mTriangles.size()); }
    u32 getJointNum() const { return static_cast<u32>(mJoints.size()); }
    u32 getAttributeNum() const { return static_cast<u32>(mAttributes.size()); }
    u32 getPartNum() const { return static_cast<u32>(mParts.size()); }

    std::vector<Triangle> mTriangles;
    std::vector<std::array<u8, 4>> mJointIndexes;
    std::vector<VxVector4> mPositions;
    std::vector<VxVector4> mWeights;
    std::vector<JointRecord> mJoints;
    std::vector<std::array<u32, 8>> mAttributes;
    std::vector<Part> mParts;
    u8 mJointTable[256];
};
