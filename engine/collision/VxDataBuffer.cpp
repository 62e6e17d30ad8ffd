/*
 * Hands the buffer back before the object goes; a null buffer skips the free call.
 */
#include "engine/collision/VxDataBuffer.h"

namespace VxCollisionUtil {

VX_DTI_DEFINE_NAMED(VxDataBuffer, "VxCollisionUtil::VxDataBuffer", VxObject, 0);

VxDataBuffer::~VxDataBuffer() {
    if (mpBuffer) vxObjectFree(&VxDataBuffer::DTI, mpBuffer);
    mpBuffer = nullptr;
    mSize = 0;
}

}  // namespace VxCollisionUtil
