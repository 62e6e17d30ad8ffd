#pragma once
// The collision code's plain data buffer. The buffer belongs to the object: it comes from the allocator
// of VxDataBuffer's class record (vxObjectAlloc) and goes back there when
// the object is deleted. No locks.

#include "engine/core/VxObject.h"

namespace VxCollisionUtil {

class VxDataBuffer : public VxObject {
    VX_DTI_DECLARE(VxDataBuffer)

public:
    VxDataBuffer() = default;
    ~VxDataBuffer() override;
    VxDataBuffer(const VxDataBuffer&) = delete;
    VxDataBuffer& operator=(const VxDataBuffer&) = delete;

    u8* mpBuffer = nullptr;
    u32 mSize = 0;
};

}  // namespace VxCollisionUtil
