#pragma once
// Builds model files in the layout rModel loads: the header and bounding
// count, then the joint section, part records, material names, primitives
// with their bounding records, vertex data, index data and the update
// block, each section on a 16-byte boundary. The joint-number table is made
// from the joints' numbers. The same input always gives the same bytes.

#include <string>
#include <vector>

#include "engine/model/rModel.h"

class rModelWriter {
public:
    struct JointDesc {
        rModel::Joint mJoint{};
        VxMatrix mBind = vxIdentity();
        VxMatrix mFurther = vxIdentity();
    };
    struct PrimitiveDesc {
        rModel::Primitive mPrimitive{};  // batch and bounding fields are ignored
        std::vector<rModel::Bounding> mBoundings;
    };
    struct UpdateDesc {
        u16 mWidth = 0;
        u16 mHeight = 0;
        std::vector<u32> mOffsets;  // one per primitive
        std::vector<u8> mData1;
        std::vector<u8> mData2;
    };

    std::vector<JointDesc> mJoints;
    std::vector<rModel::Part> mParts;
    std::vector<std::string> mMaterials;
    std::vector<PrimitiveDesc> mPrimitives;
    std::vector<u8> mVertices;
    std::vector<u16> mIndices;
    u32 mVertexNum = 0;
    u32 mPolygonNum = 0;
    VxVector4 mSphere{};
    VxVector4 mBoxMin{};
    VxVector4 mBoxMax{};
    u8 mKept[16] = {};
    bool mHasUpdate = false;
    UpdateDesc mUpdate;

    // False for what the loader would refuse by count or size: more than
    // 255 joints, 65535 primitives or materials, 255 bounding records on a
    // primitive, names of 128 bytes or more, duplicate joint numbers, a
    // wrong number of update offsets, or a file of 4 GB or more.
    bool build(std::vector<u8>* out) const;
};
