/*
 * Runs occlusion queries through a ring so that a count can be read some frames after it was
 * issued, without waiting for the device. markBegin and markEnd work on the slot at mWriteIndex,
 * and only markEnd moves that index on. Both readers go through readOldest, which works on the
 * slot at mReadIndex and moves it on. Each call on the device context is made under its own
 * ImmediateContextGuard.
 */
#include "engine/render/device/Query.h"

#include "engine/render/device/ImmediateContextGuard.h"
#include "engine/render/device/sRender.h"
#include "platform/gpu/Device.h"

VX_DTI_DEFINE_NAMED(nDraw::Query, "nDraw::Query", nDraw::Buffer, 0);
VX_DTI_DEFINE_NAMED(nDraw::OcclusionQuery, "nDraw::OcclusionQuery", nDraw::Query, 0);

namespace gpu = platform::gpu;

namespace nDraw {

Query::Query(u32 kind) : Buffer(USAGE_RENDER_TARGET), mKind(kind) {
    gpu::Device* device = renderDevice();
    // Without a device the slots stay null, and begins, ends and reads all turn away at their null
    // checks.
    if (!device) return;
    for (gpu::Query*& q : mpQuery)
        sRender::checkResult(device->createQuery(gpu::QueryKind::Occlusion, &q),
                             "IRender->getDevice()->CreateQuery(&desc,&mpQuery[i])nDraw::Query::Query()");
    if (mpQuery[0]) mDataSize = mpQuery[0]->dataSize();
}

Query::~Query() {
    for (gpu::Query*& q : mpQuery)
        if (q) q->release();
}

void Query::markBegin() {
    // Equal indices mean an empty ring, so one slot stays unused: with write 3 and read 0, (3 + 1)
    // % 4 is 0 and the begin is refused.
    if (mBegun || !mpQuery[mWriteIndex] || (mWriteIndex + 1) % kRingSize == mReadIndex) return;
    mBegun = 1;
    ImmediateContextGuard lock;
    if (gpu::Context* context = lock.lock()) context->begin(mpQuery[mWriteIndex]);
    lock.unlock();
}

void Query::markEnd() {
    if (!mBegun || !mpQuery[mWriteIndex]) return;
    mFrame[mWriteIndex] = static_cast<s32>(sRender::getFrameNumber());
    ImmediateContextGuard lock;
    if (gpu::Context* context = lock.lock()) context->end(mpQuery[mWriteIndex]);
    lock.unlock();
    mWriteIndex = (mWriteIndex + 1) % kRingSize;
    mBegun = 0;
}

bool Query::readOldest(u64* samples, s32* frame) {
    if (mReadIndex == mWriteIndex || !mpQuery[mReadIndex]) return false;
    u64 value = 0;
    gpu::Result result = gpu::Result::NotReady;
    ImmediateContextGuard lock;
    if (gpu::Context* context = lock.lock()) result = context->getData(mpQuery[mReadIndex], &value, sizeof value);
    lock.unlock();
    // Also taken when there is no context, since result starts as NotReady; the slot is kept for a
    // later call.
    if (result == gpu::Result::NotReady) return false;
    // A query the device cannot answer is given up, so that it does not hold
    // the ring for good.
    const u32 slot = mReadIndex;
    mReadIndex = (mReadIndex + 1) % kRingSize;
    if (result != gpu::Result::Ok) return false;
    *samples = value;
    *frame = mFrame[slot];
    return true;
}

u32 Query::getResult() {
    u64 samples = 0;
    s32 frame = 0;
    if (!readOldest(&samples, &frame)) return kNoResult;
    // A count that reaches kNoResult reads as 0xFFFFFFFE, so a real result is never taken for a
    // missing one.
    return samples >= kNoResult ? kNoResult - 1 : static_cast<u32>(samples);
}

s32 Query::pollResult(s32* issueFrame) {
    u64 samples = 0;
    s32 frame = 0;
    if (!readOldest(&samples, &frame)) return -1;
    if (issueFrame) *issueFrame = frame;
    return samples > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<s32>(samples);
}

}  // namespace nDraw
