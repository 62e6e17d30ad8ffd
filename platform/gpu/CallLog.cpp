/*
 * Keeps call records in a fixed ring and counts calls and misuses beside it. Appending overwrites
 * the oldest record once the ring is full, but the counters go on, so totals can exceed what
 * records() returns. Misuses reach their counters through countMisuse() alone; append() does not
 * look at the record's misuse field. There is no locking here, so callers must serialise access.
 */
#include "platform/gpu/CallLog.h"

namespace platform::gpu {

const char* callName(Call call) {
    static const char* const kNames[] = {
        "None",
        "CreateDevice",
        "CreateBuffer",
        "CreateTexture1D",
        "CreateTexture2D",
        "CreateTexture3D",
        "CreateShaderView",
        "CreateTargetView",
        "CreateDepthView",
        "CreateBlendState",
        "CreateRasterizerState",
        "CreateDepthStencilState",
        "CreateSamplerState",
        "CreateShader",
        "CreateInputLayout",
        "CreateQuery",
        "CheckMultisampleQualityLevels",
        "GetOutput",
        "CreateSwapChain",
        "AssociateWindow",
        "AddRef",
        "Release",
        "ClearState",
        "Flush",
        "SetInputLayout",
        "SetTopology",
        "SetIndexBuffer",
        "SetVertexBuffers",
        "SetShader",
        "SetShaderViews",
        "SetSamplers",
        "SetConstantBuffers",
        "SetViewports",
        "SetScissorRects",
        "SetRasterizerState",
        "SetBlendState",
        "SetDepthStencilState",
        "SetRenderTargets",
        "Draw",
        "DrawIndexed",
        "DrawInstanced",
        "DrawIndexedInstanced",
        "ClearTarget",
        "ClearDepth",
        "CopyResource",
        "CopySubresourceRegion",
        "ResolveSubresource",
        "UpdateSubresource",
        "Map",
        "Unmap",
        "Begin",
        "End",
        "GetData",
        "Present",
        "ResizeBuffers",
        "ResizeTarget",
        "SetFullscreenState",
        "GetFullscreenState",
        "GetBuffer",
        "GetContainingOutput",
        "GetDisplayModeList",
        "GetGammaControlCapabilities",
        "SetGammaControl",
        "GetGammaControl",
    };
    // Checks the number of names only. Their order must follow the enum by hand, since the value
    // is used as the index.
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(Call::Count));
    const size_t i = static_cast<size_t>(call);
    return i < static_cast<size_t>(Call::Count) ? kNames[i] : "?";
}

const char* misuseName(Misuse misuse) {
    static const char* const kNames[] = {
        "none",
        "released object",
        "object of another device",
        "bad argument",
        "map type not allowed for the usage",
        "already mapped",
        "not mapped",
        "resource mapped",
        "subresource out of range",
        "box out of range",
        "pitch too small",
        "bind flags missing",
        "slot out of range",
        "program of another stage",
        "view format",
        "view range",
        "target sizes differ",
        "target sample counts differ",
        "texture bound as target and shader resource",
        "index buffer not 16-bit",
        "draw without input layout",
        "input layout lacks a program input",
        "copy between unmatched resources",
        "bad shader blob",
        "query out of order",
        "back buffer still referenced",
    };
    // As with the call names, a swapped pair would pass this check and mislabel reports.
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(Misuse::Count));
    const size_t i = static_cast<size_t>(misuse);
    return i < static_cast<size_t>(Misuse::Count) ? kNames[i] : "?";
}

// A capacity of 0 becomes 1 so that append() has a slot to write. The ring is sized from
// mCapacity, which must therefore stay declared before mRing.
CallLog::CallLog(uint32_t capacity) : mCapacity(capacity ? capacity : 1), mRing(mCapacity) {}

void CallLog::append(const CallRecord& record) {
    mRing[mHead] = record;
    // Wraps by comparison: with capacity 4 the head runs 0, 1, 2, 3, 0.
    mHead = mHead + 1 == mCapacity ? 0 : mHead + 1;
    if (mSize < mCapacity) ++mSize;
    ++mTotal;
    const size_t call = static_cast<size_t>(record.call);
    if (call < static_cast<size_t>(Call::Count)) ++mCalls[call];
}

void CallLog::countMisuse(Misuse misuse) {
    const size_t i = static_cast<size_t>(misuse);
    // None is skipped, so its count stays 0 and does not add to misuseTotal().
    if (i != 0 && i < static_cast<size_t>(Misuse::Count)) ++mMisuses[i];
}

std::vector<CallRecord> CallLog::records() const {
    std::vector<CallRecord> out;
    out.reserve(mSize);
    // Steps back mSize slots from the head to the oldest entry. After six appends to a ring of 4,
    // the head is 2 and the size 4, so (2 + 4 - 4) % 4 = 2, the slot of the third call. Adding the
    // capacity first keeps the difference from going below zero.
    uint32_t at = static_cast<uint32_t>((mHead + mCapacity - mSize) % mCapacity);
    for (uint64_t i = 0; i < mSize; ++i) {
        out.push_back(mRing[at]);
        at = at + 1 == mCapacity ? 0 : at + 1;
    }
    return out;
}

bool CallLog::last(CallRecord* out) const {
    // An empty log leaves *out untouched.
    if (mSize == 0) return false;
    *out = mRing[mHead == 0 ? mCapacity - 1 : mHead - 1];
    return true;
}

uint64_t CallLog::count(Call call) const {
    const size_t i = static_cast<size_t>(call);
    return i < static_cast<size_t>(Call::Count) ? mCalls[i] : 0;
}

uint64_t CallLog::misuses(Misuse misuse) const {
    const size_t i = static_cast<size_t>(misuse);
    return i < static_cast<size_t>(Misuse::Count) ? mMisuses[i] : 0;
}

// Counts misuses, not calls: one call with two misuses counted adds 2.
uint64_t CallLog::misuseTotal() const {
    uint64_t n = 0;
    for (uint64_t m : mMisuses) n += m;
    return n;
}

// The ring's old records stay in memory but are unreachable with mSize at 0. mSequence is left
// alone, so numbering continues after a clear.
void CallLog::clear() {
    mHead = 0;
    mSize = 0;
    mTotal = 0;
    for (uint64_t& c : mCalls) c = 0;
    for (uint64_t& m : mMisuses) m = 0;
}

}  // namespace platform::gpu
