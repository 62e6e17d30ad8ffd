/*
 * Forwards each query to the installed QueryService and answers 0 when there is none or its
 * operation is null, reading the pointer once per call so that test and call use one table.
 */
#include "engine/collision/sCollisionQuery.h"

#include <atomic>

namespace sCollision {

namespace {
std::atomic<const QueryService*> sService{nullptr};
}

// The release store pairs with the acquire loads below: a thread that sees the pointer also sees
// the table as filled before it.
void setQueryService(const QueryService* service) { sService.store(service, std::memory_order_release); }

s32 checkLineSegment(const VxVector4 segment[2], u8 mode, TriangleInfo* out, const Param& param) {
    const QueryService* s = sService.load(std::memory_order_acquire);
    return s && s->checkLineSegment ? s->checkLineSegment(segment, mode, out, param) : 0;
}

s32 checkSphereSweep(const VxVector4& start, const VxVector4& end, f32 radius, TriangleInfo* out, const Param& param) {
    const QueryService* s = sService.load(std::memory_order_acquire);
    return s && s->checkSphereSweep ? s->checkSphereSweep(start, end, radius, out, param) : 0;
}

s32 collectTriangles(const VxGeomConvex& shape, VxVector4* buffer, u32 maxCount, const TriangleQuery& query) {
    // No operation is called with a null buffer or no room.
    if (!buffer || maxCount == 0) return 0;
    const QueryService* s = sService.load(std::memory_order_acquire);
    return s && s->collectTriangles ? s->collectTriangles(shape, buffer, maxCount, query) : 0;
}

}  // namespace sCollision
