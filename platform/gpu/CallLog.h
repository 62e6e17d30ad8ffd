#pragma once
// The null device's record of what was asked of it: one entry per call, in
// call order, with its result and any misuse found in it. The log keeps the
// newest entries up to its capacity and drops the oldest; the counts cover
// every call since the log was made or cleared.

#include "platform/gpu/Result.h"

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace platform::gpu {

enum class Call : uint16_t {
    None = 0,
    // Device
    CreateDevice,
    CreateBuffer,
    CreateTexture1D,
    CreateTexture2D,
    CreateTexture3D,
    CreateShaderView,
    CreateTargetView,
    CreateDepthView,
    CreateBlendState,
    CreateRasterizerState,
    CreateDepthStencilState,
    CreateSamplerState,
    CreateShader,
    CreateInputLayout,
    CreateQuery,
    CheckMultisampleQualityLevels,
    GetOutput,
    CreateSwapChain,
    AssociateWindow,
    // Objects (logged for a final release and for misuse)
    AddRef,
    Release,
    // Context
    ClearState,
    Flush,
    SetInputLayout,
    SetTopology,
    SetIndexBuffer,
    SetVertexBuffers,
    SetShader,
    SetShaderViews,
    SetSamplers,
    SetConstantBuffers,
    SetViewports,
    SetScissorRects,
    SetRasterizerState,
    SetBlendState,
    SetDepthStencilState,
    SetRenderTargets,
    Draw,
    DrawIndexed,
    DrawInstanced,
    DrawIndexedInstanced,
    ClearTarget,
    ClearDepth,
    CopyResource,
    CopySubresourceRegion,
    ResolveSubresource,
    UpdateSubresource,
    Map,
    Unmap,
    Begin,
    End,
    GetData,
    // Swap chains
    Present,
    ResizeBuffers,
    ResizeTarget,
    SetFullscreenState,
    GetFullscreenState,
    GetBuffer,
    GetContainingOutput,
    // Outputs
    GetDisplayModeList,
    GetGammaControlCapabilities,
    SetGammaControl,
    GetGammaControl,
    Count
};

const char* callName(Call call);

// What a call did wrong. The call is reported and, where it cannot be
// carried out soundly, not carried out.
enum class Misuse : uint8_t {
    None = 0,
    ReleasedObject,  // an object already released for the last time
    ForeignObject,  // an object of another device
    BadArgument,  // a null pointer, count or value the call cannot take
    MapNotAllowed,  // a map type the resource's usage does not take
    AlreadyMapped,  // map of a mapped subresource
    NotMapped,  // unmap of a subresource that is not mapped
    ResourceMapped,  // a mapped resource used by the device
    SubresourceRange,  // a subresource index past the resource's
    BoxRange,  // a box or position outside the subresource, or not on block edges
    PitchTooSmall,  // a row or depth pitch shorter than the data's rows
    BindFlags,  // a resource without the bind flag its use needs
    SlotRange,  // slots past the stage's or merger's last
    WrongStage,  // a program bound to another stage than its own
    ViewFormat,  // a view format the texture cannot take
    ViewRange,  // a view's dimension, levels or slices the texture does not have
    TargetSize,  // colour and depth targets of different sizes
    TargetSamples,  // colour and depth targets of different sample counts
    TargetAndShaderView,  // one texture bound as a target and as a shader resource
    IndexFormat,  // an index buffer that is not 16-bit
    MissingInputLayout,  // a draw whose vertex program reads inputs without a layout
    LayoutMismatch,  // a layout that lacks an input the vertex program reads
    CopyMismatch,  // a copy or resolve between resources that do not match
    BadBlob,  // a shader blob that is malformed or of another stage
    QueryState,  // begin, end or data of a query out of order
    BufferHeld,  // back buffers resized while a reference to one is held
    Count
};

const char* misuseName(Misuse misuse);

struct CallRecord {
    uint64_t sequence = 0;  // 1 for the first call of the log's life
    Call call = Call::None;
    Result result = Result::Ok;
    Misuse misuse = Misuse::None;  // the first misuse found in the call
    uint32_t object = 0;  // id of the object the call is on (0: the device)
    uint32_t args[4] = {};  // the call's small arguments (counts, indices, ...)
};

class CallLog {
public:
    explicit CallLog(uint32_t capacity);

    void append(const CallRecord& record);
    // Counted at once, so a misuse in a call is counted even when several
    // are found in it.
    void countMisuse(Misuse misuse);

    // The kept entries, oldest first.
    std::vector<CallRecord> records() const;
    // The newest entry; false when none is kept.
    bool last(CallRecord* out) const;
    uint32_t capacity() const { return mCapacity; }
    uint64_t total() const { return mTotal; }
    uint64_t dropped() const { return mTotal - mSize; }
    uint64_t count(Call call) const;
    uint64_t misuses(Misuse misuse) const;
    uint64_t misuseTotal() const;
    uint64_t nextSequence() { return ++mSequence; }
    void clear();

private:
    uint32_t mCapacity;
    std::vector<CallRecord> mRing;
    uint32_t mHead = 0;  // where the next entry goes
    uint64_t mSize = 0;
    uint64_t mTotal = 0;
    uint64_t mSequence = 0;
    uint64_t mCalls[static_cast<size_t>(Call::Count)] = {};
    uint64_t mMisuses[static_cast<size_t>(Misuse::Count)] = {};
};

}  // namespace platform::gpu
