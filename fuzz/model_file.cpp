// The model loader over arbitrary bytes. Whatever loads is walked the way
// the model units read it (joints through the number table, primitives
// with their bounding records and materials) and given back.

#include <stddef.h>
#include <stdint.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/model/rModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    rModel model;
    if (!model.load(&stream)) return 0;
    model.postLoad();
    volatile f32 sink = 0.0f;
    for (u32 n = 0; n < 256; ++n) {
        u8 j = model.getJointTable()[n];
        if (j != rModel::kNoJoint) {
            const rModel::Joint& joint = model.getJoints()[j];
            sink = sink + joint.mLength + model.getBindMatrices()[j].m[3][0] + model.getFurtherMatrices()[j].m[0][0];
            if (joint.mParent != rModel::kNoJoint) sink = sink + model.getJoints()[joint.mParent].mLength;
        }
    }
    for (u32 i = 0; i < model.getPrimitiveNum(); ++i) {
        const rModel::Primitive& p = model.getPrimitives()[i];
        for (u32 b = 0; b < p.mBoundingNum; ++b) {
            const rModel::Bounding& r = model.getBounding(p)[b];
            sink = sink + r.mSphere[3] + model.getJoints()[r.mJoint].mLength;
        }
        (void)model.getMaterial(p.getMaterial());
        (void)model.findPrimitiveByPart(p.getPart());
    }
    return 0;
}
