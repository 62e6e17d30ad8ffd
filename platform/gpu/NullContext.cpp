// The null device's immediate context: bindings, the checks made at draws,
// and the exact byte work of clears, copies, resolves, updates and maps.
//
// Index (its sections, in order):
//   State
//   Drawing
//   Copies and uploads
//   Queries
#include "platform/gpu/NullInternal.h"
#include "platform/time/Clock.h"

#include <string.h>
#include <strings.h>

namespace platform::gpu::null {

namespace {

// Gives 0 for null, so an empty binding is logged as 0. The kind picks the cast, because mId is
// read from the concrete class.
uint32_t idOf(const Resource* r) {
    if (!r) return 0;
    return r->kind() == ResourceKind::Buffer ? static_cast<const BufferImpl*>(r)->mId
                                             : static_cast<const TextureImpl*>(r)->mId;
}

// A stage is used directly as an index into mStages, so callers test it here before they index.
bool validStage(ShaderStage stage) { return static_cast<uint32_t>(stage) < kShaderStageCount; }

// The opening of a call that binds count slots from first of a stage:
// logs them and checks the stage, the array and the range. False (misuse
// recorded) when the call must not go on.
bool stageSlots(CallScope& scope, ShaderStage stage, uint32_t first, uint32_t count, const void* array,
                uint32_t slots) {
    // The arguments are logged before the checks, so a refused call still shows what it was given.
    scope.arg(0, static_cast<uint32_t>(stage));
    scope.arg(1, first);
    scope.arg(2, count);
    if (scope.injected()) return false;
    // A null array is accepted when count is 0, since no slot is then read from it.
    if (!validStage(stage) || (count && !array)) {
        scope.misuse(Misuse::BadArgument);
        return false;
    }
    // Written as a subtraction because first + count could wrap: first 1 with count 0xFFFFFFFF
    // would add up to 0 and pass. The test of first comes first, so slots - first cannot go below
    // zero. A first equal to slots is refused even when count is 0.
    if (first >= slots || count > slots - first) {
        scope.misuse(Misuse::SlotRange);
        return false;
    }
    return true;
}

// The opening of a call that sets the first count of slots of the merger
// or rasterizer: logs the count and checks it and the array.
bool slotCount(CallScope& scope, uint32_t count, const void* array, uint32_t slots) {
    // There is no first slot here: these calls replace the set from slot 0, so the count alone is
    // checked against the limit.
    scope.arg(0, count);
    if (scope.injected()) return false;
    if (count > slots) {
        scope.misuse(Misuse::SlotRange);
        return false;
    }
    if (count && !array) {
        scope.misuse(Misuse::BadArgument);
        return false;
    }
    return true;
}

// Takes a reference on the new object and gives back the old one.
template <class T>
void rebind(DeviceImpl* device, T*& slot, T* value) {
    // Binding the same object again leaves its references as they are.
    if (slot == value) return;
    T* old = slot;
    // The slot takes its new value before the old object is given back, so it no longer points at
    // the old object while that reference is dropped.
    slot = value;
    if (old && value) {
        device->move(value, old);
        return;
    }
    // Exactly one of value and old is null here, so both hold and drop get called with null at
    // times and have to accept it.
    device->hold(value);
    device->drop(old);
}

// Extent of a level in blocks of the format (texels for plain formats).
struct Extent {
    uint32_t width, height, depth;  // texels, rounded up to whole blocks
};

// With 4 x 4 blocks a level 10 texels wide counts as (10 + 3) / 4 * 4 = 12, and one 2 wide as 4.
// With a block of 1 the sizes stay as they are. Depth is not rounded, as blocks are flat.
Extent physicalExtent(const TextureImpl* t, uint32_t sub) {
    const Level& l = t->mLevels[t->levelOf(sub)];
    const uint32_t block = formatInfo(t->mDesc.format).block;
    return {(l.width + block - 1) / block * block, (l.height + block - 1) / block * block, l.depth};
}

// A box inside a subresource, on block edges (its far edges may end at the
// level's own edge).
bool boxFits(const TextureImpl* t, uint32_t sub, const Box& box) {
    const Extent e = physicalExtent(t, sub);
    const Level& l = t->mLevels[t->levelOf(sub)];
    const uint32_t block = formatInfo(t->mDesc.format).block;
    // An empty or reversed box is refused first; callers rely on this when they subtract the near
    // edges from the far ones without a further check.
    if (box.left >= box.right || box.top >= box.bottom || box.front >= box.back) return false;
    // The far edges are held against the rounded size, so a box may cover the padding of the last
    // block.
    if (box.right > e.width || box.bottom > e.height || box.back > e.depth) return false;
    if (box.left % block || box.top % block) return false;
    // For a level 10 wide with 4 x 4 blocks, a right edge of 8, 10 or 12 is accepted and 11 is
    // refused: 11 is neither on a block edge nor the end of the level.
    if (box.right % block && box.right != l.width) return false;
    if (box.bottom % block && box.bottom != l.height) return false;
    return true;
}

// Sets the far edges only and leaves the near ones to Box's defaults. The size is the level's own,
// not the rounded one; boxFits lets such an edge through even when it is inside a block.
Box wholeBox(const TextureImpl* t, uint32_t sub) {
    const Level& l = t->mLevels[t->levelOf(sub)];
    Box b;
    b.right = l.width;
    b.bottom = l.height;
    b.back = l.depth;
    return b;
}

// Copies the box of source plane p to (x, y, z) of dest plane p for every
// sample plane. Both resources have one family and so one texel size.
void copyBox(TextureImpl* dest, uint32_t destSub, uint32_t x, uint32_t y, uint32_t z, TextureImpl* source,
             uint32_t sourceSub, const Box& box) {
    // The caller has already checked the box, the place, the family and that both textures have
    // the same sample count; nothing is checked again here. The block and texel sizes of the
    // source therefore serve for both sides.
    const FormatInfo& f = formatInfo(source->mDesc.format);
    const Level& sl = source->mLevels[source->levelOf(sourceSub)];
    const Level& dl = dest->mLevels[dest->levelOf(destSub)];
    // From here on the box is counted in blocks, the near edge rounded down and the far edge up.
    // Texels 4 to 10 with a block of 4 give blocks 1 to 3, so a row is two blocks long.
    const uint32_t bx0 = box.left / f.block, bx1 = (box.right + f.block - 1) / f.block;
    const uint32_t by0 = box.top / f.block, by1 = (box.bottom + f.block - 1) / f.block;
    const size_t rowBytes = static_cast<size_t>(bx1 - bx0) * f.bytes;
    const size_t sourcePlane = source->planeBytes(sourceSub), destPlane = dest->planeBytes(destSub);
    // The source texel of a pending fill goes where the box lands; a box
    // that covers the whole destination leaves it pending too.
    const uint8_t* texel = source->pendingTexel(sourceSub);
    // Compares the box with the destination level, not with the source: a part of a larger source
    // level can still cover a smaller destination whole.
    const bool wholeDest = x == 0 && y == 0 && z == 0 && box.right - box.left == dl.width &&
        box.bottom - box.top == dl.height && box.back - box.front == dl.depth;
    // A pending fill means that the whole source has one texel value, so a box of it looks the
    // same wherever it was cut. The destination can then take the fill without a byte of either
    // level being written.
    if (texel && wholeDest && dest->fillable()) {
        dest->setFill(destSub, texel);
        return;
    }
    // With a pending fill the source bytes are not asked for; the loop below then reads from the
    // texel alone, and from stays null.
    const uint8_t* from = texel ? nullptr : source->bytes(sourceSub);
    // A partial copy has to go through bytes, because the texels outside the box must survive.
    // overwrite is for the case where the copy replaces the whole level.
    uint8_t* to = wholeDest && !texel ? dest->overwrite(destSub) : dest->bytes(destSub);
    for (uint32_t plane = 0; plane < source->mDesc.sampleCount; ++plane) {
        for (uint32_t slice = 0; slice < box.back - box.front; ++slice) {
            for (uint32_t row = 0; row < by1 - by0; ++row) {
                // Offsets add up from the outside in: sample plane, depth slice, row of blocks,
                // block within the row. The two sides use their own pitches, as levels of
                // different width can have different ones.
                const size_t s = plane * sourcePlane + static_cast<size_t>(box.front + slice) * sl.depthPitch +
                    static_cast<size_t>(by0 + row) * sl.rowPitch + static_cast<size_t>(bx0) * f.bytes;
                // y and x are texels and are divided down to blocks; the caller has checked that
                // they are on block edges, so nothing is lost in the division.
                const size_t d = plane * destPlane + static_cast<size_t>(z + slice) * dl.depthPitch +
                    static_cast<size_t>(y / f.block + row) * dl.rowPitch + static_cast<size_t>(x / f.block) * f.bytes;
                // For a fill, the first row of each slice is built texel by texel and the later
                // rows copy it. Stepping back row * rowPitch from the current row leads to that
                // first row.
                if (texel && row == 0) {
                    repeatTexel(to + d, rowBytes, texel, f.bytes);
                } else if (texel) {
                    memcpy(to + d, to + d - static_cast<size_t>(row) * dl.rowPitch, rowBytes);
                } else {
                    memmove(to + d, from + s, rowBytes);
                }
            }
        }
    }
}

// Writes the texel into every texel of the view's levels and slices, in
// every sample plane. A fill that sets whole texels alike (`whole`) is run
// on each plane's first row only, which the other rows copy.
template <class View, class Fill>
void fillView(const View* view, Fill fill, bool whole = false) {
    // The fill is called on one texel at a time and may change only some of its bytes. The whole
    // flag is the caller's promise that the fill sets them all, and so does not depend on what was
    // there.
    TextureImpl* t = view->mTexture;
    const uint32_t texelBytes = formatInfo(t->mDesc.format).bytes;
    const bool volume = t->mDesc.dimension == TextureDimension::Texture3D;
    for (uint32_t i = 0; i < view->mSliceCount; ++i) {
        const uint32_t slice = view->mFirstSlice + i;
        // Slices of a volume are depth layers inside one subresource, while slices of an array are
        // subresources of their own. In an array with 3 levels, level 1 of slice 2 is subresource
        // 1 + 2 * 3 = 7.
        const uint32_t sub = volume ? view->mFirstMip : view->mFirstMip + slice * t->mDesc.mipLevels;
        const uint32_t z = volume ? slice : 0;
        const Level& l = t->mLevels[t->levelOf(sub)];
        // A view of a plain texture covers its subresources whole: their
        // pending texel takes the fill, or a whole-texel fill becomes one.
        if (!volume && t->fillable()) {
            // The fill edits the pending texel in place, which also suits a partial fill: clearing
            // depth alone over a pending depth and stencil fill changes bytes 0-2 and keeps the
            // stencil in byte 3.
            if (uint8_t* pending = t->pendingTexel(sub)) {
                fill(pending);
                continue;
            }
            // Without a pending texel only a whole fill can become one. A partial fill has to keep
            // bytes that may differ from texel to texel, so it goes on to the stored data below.
            if (whole) {
                uint8_t texel[16] = {};
                fill(texel);
                t->setFill(sub, texel);
                continue;
            }
        }
        // Volumes come here even for a whole clear, because the view may cover only some of the
        // depth layers and a pending fill stands for the complete subresource.
        uint8_t* const data = t->bytes(sub);
        for (uint32_t plane = 0; plane < t->mDesc.sampleCount; ++plane) {
            uint8_t* base = data + plane * t->planeBytes(sub) + static_cast<size_t>(z) * l.depthPitch;
            for (uint32_t row = 0; row < l.rows; ++row) {
                uint8_t* line = base + static_cast<size_t>(row) * l.rowPitch;
                // The first row of the plane was filled by the loop below. Only width * texelBytes
                // are copied, so padding at the end of a row is not touched.
                if (whole && row > 0) {
                    memcpy(line, base, static_cast<size_t>(l.width) * texelBytes);
                    continue;
                }
                // Steps by texels and not by blocks, which holds because colour and depth clears
                // refuse block formats before they get here.
                for (uint32_t x = 0; x < l.width; ++x) fill(line + x * texelBytes);
            }
        }
    }
}

uint32_t targetSamples(const TextureImpl* t) { return t->mDesc.sampleCount; }

}  // namespace

// ---- State ----

void ContextImpl::unreferenced() {
    // The program let go of the context: what it had bound goes too.
    std::lock_guard<std::recursive_mutex> lock(mDevice->mMutex);
    // The mutex is recursive, so a thread that already holds it can pass through here.
    dropContents();
}

// Brings the bindings back to the starting state, giving up each reference through rebind. Both
// clearState and the release of the context use it, so a newly added binding has to be dropped
// here as well.
void ContextImpl::dropContents() {
    DeviceImpl* d = mDevice;
    // The type is spelled out in these calls because it cannot be deduced from a bare nullptr.
    rebind<InputLayoutImpl>(d, mLayout, nullptr);
    rebind<BufferImpl>(d, mIndexBuffer, nullptr);
    for (VertexStream& s : mStreams) {
        rebind<BufferImpl>(d, s.buffer, nullptr);
        s.stride = s.offset = 0;
    }
    for (StageBindings& stage : mStages) {
        rebind<ShaderImpl>(d, stage.shader, nullptr);
        for (ShaderViewImpl*& v : stage.views) rebind<ShaderViewImpl>(d, v, nullptr);
        for (SamplerStateImpl*& s : stage.samplers) rebind<SamplerStateImpl>(d, s, nullptr);
        for (BufferImpl*& b : stage.constants) rebind<BufferImpl>(d, b, nullptr);
    }
    rebind<RasterizerStateImpl>(d, mRasterizer, nullptr);
    rebind<BlendStateImpl>(d, mBlend, nullptr);
    rebind<DepthStencilStateImpl>(d, mDepthStencil, nullptr);
    for (TargetViewImpl*& t : mTargets) rebind<TargetViewImpl>(d, t, nullptr);
    rebind<DepthViewImpl>(d, mDepth, nullptr);
    mTopology = Topology::Undefined;
    mIndexOffset = 0;
    // The viewport and scissor arrays keep their old values; a count of 0 is what marks them as
    // unset.
    mViewportCount = mScissorCount = mTargetCount = 0;
    // The same factor that setBlendState stores when it is given none.
    for (float& f : mBlendFactor) f = 1.0f;
    mSampleMask = 0xFFFFFFFF;
    mStencilRef = 0;
    // Forgets the shader and layout that checkDraw last accepted, so that the next draw with
    // inputs compares them anew.
    mCheckedShader = nullptr;
    mCheckedLayout = nullptr;
}

void ContextImpl::clearState() {
    CallScope scope(mDevice, Call::ClearState, mId);
    // An injected failure leaves the bindings as they were.
    if (scope.injected()) return;
    dropContents();
}

// Draws, copies and clears finish their work within their own calls, so there is no queue to send
// off. The scope alone makes the call visible.
void ContextImpl::flush() { CallScope scope(mDevice, Call::Flush, mId); }

void ContextImpl::setInputLayout(InputLayout* layout) {
    CallScope scope(mDevice, Call::SetInputLayout, mId);
    InputLayoutImpl* l = static_cast<InputLayoutImpl*>(layout);
    // A last argument of true marks null as allowed: it means unbind here. The pointer can
    // therefore still be null after the check, and the id is chosen accordingly.
    if (scope.injected() || !mDevice->check(scope, l, true)) return;
    scope.arg(0, l ? l->mId : 0);
    rebind(mDevice, mLayout, l);
}

void ContextImpl::setTopology(Topology topology) {
    CallScope scope(mDevice, Call::SetTopology, mId);
    scope.arg(0, static_cast<uint32_t>(topology));
    if (scope.injected()) return;
    const uint32_t t = static_cast<uint32_t>(topology);
    // Two separate ranges are accepted: the plain topologies up to TriangleStrip, and PatchList1
    // to PatchList32. Values in the gap between them or above the last are refused, and the
    // earlier topology stays.
    if (t > static_cast<uint32_t>(Topology::TriangleStrip) &&
        (t < static_cast<uint32_t>(Topology::PatchList1) || t > static_cast<uint32_t>(Topology::PatchList32))) {
        scope.misuse(Misuse::BadArgument);
        return;
    }
    mTopology = topology;
}

void ContextImpl::setIndexBuffer(Buffer* buffer, Format format, uint32_t offset) {
    CallScope scope(mDevice, Call::SetIndexBuffer, mId);
    BufferImpl* b = static_cast<BufferImpl*>(buffer);
    if (scope.injected() || !mDevice->check(scope, b, true)) return;
    scope.arg(0, b ? b->mId : 0);
    scope.arg(1, static_cast<uint32_t>(format));
    scope.arg(2, offset);
    // The checks come before the binding changes, so a refused call leaves the earlier index
    // buffer and offset in place.
    if (b && !(b->mDesc.bindFlags & kBindIndexBuffer)) {
        scope.misuse(Misuse::BindFlags);
        return;
    }
    // The format matters only with a buffer; unbinding with null accepts whatever format is
    // passed. 16-bit indices are the one kind taken.
    if (b && format != Format::R16Uint) {
        scope.misuse(Misuse::IndexFormat);
        return;
    }
    rebind(mDevice, mIndexBuffer, b);
    mIndexOffset = offset;
}

void ContextImpl::setVertexBuffers(uint32_t first, uint32_t count, Buffer* const* buffers, const uint32_t* strides,
                                   const uint32_t* offsets) {
    CallScope scope(mDevice, Call::SetVertexBuffers, mId);
    scope.arg(0, first);
    scope.arg(1, count);
    if (scope.injected()) return;
    // Subtracts rather than adds, for the reason given in stageSlots: a huge count must not wrap
    // round and pass.
    if (first >= kVertexBufferSlots || count > kVertexBufferSlots - first) {
        scope.misuse(Misuse::SlotRange);
        return;
    }
    // Strides and offsets are needed even if each buffer is null, because the second loop reads
    // all three arrays for every slot.
    if (count && (!buffers || !strides || !offsets)) {
        scope.misuse(Misuse::BadArgument);
        return;
    }
    // The buffers are checked in a pass of their own before the first one is bound. A wrong buffer
    // in the middle of the array thus leaves all slots unchanged instead of half of them replaced.
    for (uint32_t i = 0; i < count; ++i) {
        const BufferImpl* b = static_cast<const BufferImpl*>(buffers[i]);
        if (!mDevice->check(scope, b, true)) return;
        if (b && !(b->mDesc.bindFlags & kBindVertexBuffer)) {
            scope.misuse(Misuse::BindFlags);
            return;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        VertexStream& s = mStreams[first + i];
        rebind(mDevice, s.buffer, static_cast<BufferImpl*>(buffers[i]));
        s.stride = strides[i];
        s.offset = offsets[i];
    }
}

void ContextImpl::setShader(ShaderStage stage, Shader* shader) {
    CallScope scope(mDevice, Call::SetShader, mId);
    ShaderImpl* s = static_cast<ShaderImpl*>(shader);
    scope.arg(0, static_cast<uint32_t>(stage));
    if (scope.injected()) return;
    // Has to come before the stage is used as an index into mStages at the end.
    if (!validStage(stage)) {
        scope.misuse(Misuse::BadArgument);
        return;
    }
    if (!mDevice->check(scope, s, true)) return;
    scope.arg(1, s ? s->mId : 0);
    // The shader carries the stage it was created for; a pixel shader, say, cannot be put in the
    // vertex slot. Null has no stage and unbinds.
    if (s && s->mStage != stage) {
        scope.misuse(Misuse::WrongStage);
        return;
    }
    rebind(mDevice, mStages[static_cast<uint32_t>(stage)].shader, s);
}

void ContextImpl::setShaderViews(ShaderStage stage, uint32_t first, uint32_t count, ShaderView* const* views) {
    CallScope scope(mDevice, Call::SetShaderViews, mId);
    if (!stageSlots(scope, stage, first, count, views, kShaderViewSlots)) return;
    // All views are checked before the first is bound, so a refusal here changes no slot.
    for (uint32_t i = 0; i < count; ++i)
        if (!mDevice->check(scope, static_cast<const ShaderViewImpl*>(views[i]), true)) return;
    // The texture the first view reads (0 for none).
    if (count && views[0]) scope.arg(3, idOf(views[0]->texture()));
    StageBindings& bindings = mStages[static_cast<uint32_t>(stage)];
    for (uint32_t i = 0; i < count; ++i) {
        // A conflict with a bound target is recorded but does not end the call, unlike the checks
        // above: that one slot is emptied and the remaining views are still bound.
        ShaderViewImpl* v = static_cast<ShaderViewImpl*>(views[i]);
        // A texture being drawn into cannot be read: the slot stays empty.
        if (v && boundAsTarget(v)) {
            scope.misuse(Misuse::TargetAndShaderView);
            v = nullptr;
        }
        rebind(mDevice, bindings.views[first + i], v);
    }
}

void ContextImpl::setSamplers(ShaderStage stage, uint32_t first, uint32_t count, SamplerState* const* samplers) {
    CallScope scope(mDevice, Call::SetSamplers, mId);
    if (!stageSlots(scope, stage, first, count, samplers, kSamplerSlots)) return;
    // As with the views, a pass over all samplers comes before the first binding, so the call
    // takes effect in full or not at all.
    for (uint32_t i = 0; i < count; ++i)
        if (!mDevice->check(scope, static_cast<const SamplerStateImpl*>(samplers[i]), true)) return;
    StageBindings& bindings = mStages[static_cast<uint32_t>(stage)];
    for (uint32_t i = 0; i < count; ++i)
        rebind(mDevice, bindings.samplers[first + i], static_cast<SamplerStateImpl*>(samplers[i]));
}

void ContextImpl::setConstantBuffers(ShaderStage stage, uint32_t first, uint32_t count, Buffer* const* buffers) {
    CallScope scope(mDevice, Call::SetConstantBuffers, mId);
    if (!stageSlots(scope, stage, first, count, buffers, kConstantBufferSlots)) return;
    // Checks the owner and the bind flag of each buffer first; the loop below can then bind
    // without having to undo anything.
    for (uint32_t i = 0; i < count; ++i) {
        const BufferImpl* b = static_cast<const BufferImpl*>(buffers[i]);
        if (!mDevice->check(scope, b, true)) return;
        if (b && !(b->mDesc.bindFlags & kBindConstantBuffer)) {
            scope.misuse(Misuse::BindFlags);
            return;
        }
    }
    StageBindings& bindings = mStages[static_cast<uint32_t>(stage)];
    for (uint32_t i = 0; i < count; ++i)
        rebind(mDevice, bindings.constants[first + i], static_cast<BufferImpl*>(buffers[i]));
}

void ContextImpl::setViewports(uint32_t count, const Viewport* viewports) {
    CallScope scope(mDevice, Call::SetViewports, mId);
    if (!slotCount(scope, count, viewports, kViewportSlots)) return;
    // The count replaces the earlier one: setting one viewport after four leaves one. Entries past
    // the count keep stale values and must not be read.
    mViewportCount = count;
    for (uint32_t i = 0; i < count; ++i) mViewports[i] = viewports[i];
}

void ContextImpl::setScissorRects(uint32_t count, const Rect* rects) {
    CallScope scope(mDevice, Call::SetScissorRects, mId);
    if (!slotCount(scope, count, rects, kViewportSlots)) return;
    // Kept apart from the viewport count, so the two can differ; nothing here compares them.
    mScissorCount = count;
    for (uint32_t i = 0; i < count; ++i) mScissors[i] = rects[i];
}

void ContextImpl::setRasterizerState(RasterizerState* state) {
    CallScope scope(mDevice, Call::SetRasterizerState, mId);
    RasterizerStateImpl* s = static_cast<RasterizerStateImpl*>(state);
    if (scope.injected() || !mDevice->check(scope, s, true)) return;
    scope.arg(0, s ? s->mId : 0);
    rebind(mDevice, mRasterizer, s);
}

void ContextImpl::setBlendState(BlendState* state, const float factor[4], uint32_t sampleMask) {
    CallScope scope(mDevice, Call::SetBlendState, mId);
    BlendStateImpl* s = static_cast<BlendStateImpl*>(state);
    if (scope.injected() || !mDevice->check(scope, s, true)) return;
    scope.arg(0, s ? s->mId : 0);
    scope.arg(1, sampleMask);
    rebind(mDevice, mBlend, s);
    // A null factor stands for 1 in all four channels. Factor and mask are stored even when the
    // state itself is null.
    for (int i = 0; i < 4; ++i) mBlendFactor[i] = factor ? factor[i] : 1.0f;
    mSampleMask = sampleMask;
}

void ContextImpl::setDepthStencilState(DepthStencilState* state, uint32_t stencilRef) {
    CallScope scope(mDevice, Call::SetDepthStencilState, mId);
    DepthStencilStateImpl* s = static_cast<DepthStencilStateImpl*>(state);
    if (scope.injected() || !mDevice->check(scope, s, true)) return;
    scope.arg(0, s ? s->mId : 0);
    scope.arg(1, stencilRef);
    rebind(mDevice, mDepthStencil, s);
    // The reference belongs to the context and not to the state object, so the same state can be
    // bound again with another value.
    mStencilRef = stencilRef;
}

void ContextImpl::setRenderTargets(uint32_t count, TargetView* const* targets, DepthView* depth) {
    CallScope scope(mDevice, Call::SetRenderTargets, mId);
    if (!slotCount(scope, count, targets, kTargetSlots)) return;
    DepthViewImpl* d = static_cast<DepthViewImpl*>(depth);
    // Targets and depth are checked in full before the bindings are touched. A null entry is
    // allowed and leaves its slot empty.
    for (uint32_t i = 0; i < count; ++i)
        if (!mDevice->check(scope, static_cast<const TargetViewImpl*>(targets[i]), true)) return;
    if (!mDevice->check(scope, d, true)) return;
    scope.arg(1, d ? d->mId : 0);

    // Every bound target must have one size and one sample count.
    bool have = false;
    uint32_t width = 0, height = 0, samples = 0;
    // The first view that is present sets the size and sample count, and the later ones are held
    // against it. With a 1280 x 720 target and a 640 x 360 depth view, the depth view records
    // TargetSize. The mismatch is only recorded: the targets are bound all the same.
    const auto take = [&](const TextureImpl* t, uint32_t mip) {
        // The size is that of the level the view draws into, not of the whole texture, so level 1
        // of a 512 texture goes with level 0 of a 256 one.
        const Level& l = t->mLevels[mip];
        if (!have) {
            have = true;
            width = l.width;
            height = l.height;
            samples = targetSamples(t);
            return;
        }
        if (l.width != width || l.height != height) scope.misuse(Misuse::TargetSize);
        if (targetSamples(t) != samples) scope.misuse(Misuse::TargetSamples);
    };
    for (uint32_t i = 0; i < count; ++i) {
        const TargetViewImpl* t = static_cast<const TargetViewImpl*>(targets[i]);
        if (t) take(t->mTexture, t->mFirstMip);
    }
    if (d) take(d->mTexture, d->mFirstMip);

    // Runs over all slots and not just count of them, so that setting one target after four also
    // releases slots 1 to 3.
    for (uint32_t i = 0; i < kTargetSlots; ++i)
        rebind(mDevice, mTargets[i], i < count ? static_cast<TargetViewImpl*>(targets[i]) : nullptr);
    rebind(mDevice, mDepth, d);
    // Targets, depth and count must be in place before the loop below, since boundAsTarget reads
    // them to find the conflicts.
    mTargetCount = count;

    // A texture drawn into cannot stay bound for reading: its shader views
    // are unbound, as the binding of a target does.
    for (StageBindings& stage : mStages) {
        for (ShaderViewImpl*& v : stage.views) {
            if (v && boundAsTarget(v)) {
                scope.misuse(Misuse::TargetAndShaderView);
                rebind<ShaderViewImpl>(mDevice, v, nullptr);
            }
        }
    }
}

namespace {

// Whether two views of one texture share a subresource: a level and a
// slice in both ranges.
template <class A, class B>
bool overlaps(const A* a, const B* b) {
    // Empty slots come in as null and overlap with nothing, which spares the callers a check.
    if (!a || !b || a->mTexture != b->mTexture) return false;
    // Ranges run from first up to, but not including, first + count. A view of level 0 alone and a
    // target on level 1 give 0 < 2 but not 1 < 1, so they do not overlap: a level can be drawn
    // while the one above it is read.
    const bool levels = a->mFirstMip < b->mFirstMip + b->mMipCount && b->mFirstMip < a->mFirstMip + a->mMipCount;
    const bool slices =
        a->mFirstSlice < b->mFirstSlice + b->mSliceCount && b->mFirstSlice < a->mFirstSlice + a->mSliceCount;
    return levels && slices;
}

}  // namespace

bool ContextImpl::boundAsTarget(const ShaderViewImpl* view) const {
    // Depth counts as a target too, so a depth texture being drawn into cannot be read either.
    if (overlaps(view, mDepth)) return true;
    for (uint32_t t = 0; t < mTargetCount; ++t)
        if (overlaps(view, mTargets[t])) return true;
    return false;
}

// ---- Drawing ----

namespace {

// The checks every draw makes of what is bound.
void checkDraw(ContextImpl* c, CallScope& scope, bool indexed) {
    // Only the vertex stage is looked at. A shader that lists no inputs needs no layout and
    // passes.
    const ShaderImpl* vs = c->mStages[static_cast<uint32_t>(ShaderStage::Vertex)].shader;
    if (vs && !vs->mInputs.empty()) {
        if (!c->mLayout) {
            scope.misuse(Misuse::MissingInputLayout);
        } else if (vs != c->mCheckedShader || c->mLayout != c->mCheckedLayout) {
            bool fits = true;
            // Every input of the shader needs an element with the same index and the same name,
            // letter case aside: TEXCOORD 0 is met by texcoord 0 but not by TEXCOORD 1. Elements
            // the shader does not read do no harm.
            for (const platform::shader::StageInput& input : vs->mInputs) {
                bool found = false;
                for (const LayoutElement& e : c->mLayout->mElements)
                    found = found ||
                        (e.semanticIndex == input.semanticIndex &&
                         strcasecmp(e.semantic.c_str(), input.semantic.c_str()) == 0);
                fits = fits && found;
            }
            // Only a pair that fits is remembered, which spares repeated draws the name search. A
            // pair that does not fit is searched and reported again at each draw.
            if (fits) {
                c->mCheckedShader = vs;
                c->mCheckedLayout = c->mLayout;
            } else {
                scope.misuse(Misuse::LayoutMismatch);
            }
        }
    }
    // An indexed draw has nothing to read its indices from without a buffer. This is tested apart
    // from the layout, so one draw can record both.
    if (indexed && !c->mIndexBuffer) scope.misuse(Misuse::BadArgument);
}

}  // namespace

void ContextImpl::draw(uint32_t vertexCount, uint32_t startVertex) {
    CallScope scope(mDevice, Call::Draw, mId);
    scope.arg(0, vertexCount);
    scope.arg(1, startVertex);
    // Nothing is rendered: a draw consists of its logged arguments and these checks, and the
    // targets keep their contents.
    if (!scope.injected()) checkDraw(this, scope, false);
}

void ContextImpl::drawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
    CallScope scope(mDevice, Call::DrawIndexed, mId);
    scope.arg(0, indexCount);
    scope.arg(1, startIndex);
    // The log holds unsigned values, so a negative base vertex appears wrapped: -1 as 0xFFFFFFFF.
    scope.arg(2, static_cast<uint32_t>(baseVertex));
    if (!scope.injected()) checkDraw(this, scope, true);
}

void ContextImpl::drawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertex,
                                uint32_t startInstance) {
    CallScope scope(mDevice, Call::DrawInstanced, mId);
    scope.arg(0, vertexCountPerInstance);
    scope.arg(1, instanceCount);
    scope.arg(2, startVertex);
    scope.arg(3, startInstance);
    if (!scope.injected()) checkDraw(this, scope, false);
}

void ContextImpl::drawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndex,
                                       int32_t baseVertex, uint32_t startInstance) {
    // The log takes the first four arguments; startInstance is left out of it.
    CallScope scope(mDevice, Call::DrawIndexedInstanced, mId);
    scope.arg(0, indexCountPerInstance);
    scope.arg(1, instanceCount);
    scope.arg(2, startIndex);
    scope.arg(3, static_cast<uint32_t>(baseVertex));
    (void)startInstance;
    if (!scope.injected()) checkDraw(this, scope, true);
}

void ContextImpl::clearTarget(TargetView* target, const float colour[4]) {
    CallScope scope(mDevice, Call::ClearTarget, mId);
    TargetViewImpl* v = static_cast<TargetViewImpl*>(target);
    if (scope.injected() || !mDevice->check(scope, v, false)) return;
    scope.arg(0, v->mId);
    // Sixteen bytes hold the largest colour texel, four 32-bit channels.
    uint8_t texel[16];
    // The format is the view's and not the texture's, because the texture may be typeless and such
    // a format cannot be encoded.
    if (!colour || !encodeColour(v->mDesc.format, colour, texel)) {
        scope.misuse(Misuse::BadArgument);
        return;
    }
    // One mapped subresource is enough to refuse the clear, even if the view covers another one.
    if (v->mTexture->mMappedCount) {
        scope.misuse(Misuse::ResourceMapped);
        return;
    }
    const uint32_t bytes = formatInfo(v->mDesc.format).bytes;
    // The colour is encoded once and its bytes are copied into each texel. They replace the texel
    // completely, so the clear is passed as whole and can stay a pending fill.
    fillView(
        v, [&](uint8_t* p) { memcpy(p, texel, bytes); }, true);
}

void ContextImpl::clearDepth(DepthView* depth, uint32_t flags, float depthValue, uint8_t stencil) {
    CallScope scope(mDevice, Call::ClearDepth, mId);
    DepthViewImpl* v = static_cast<DepthViewImpl*>(depth);
    if (scope.injected() || !mDevice->check(scope, v, false)) return;
    scope.arg(0, v->mId);
    scope.arg(1, flags);
    // Bits other than the two clear flags are refused. Flags of 0 pass, and then no texel changes.
    if ((flags & ~(kClearDepth | kClearStencil)) != 0) {
        scope.misuse(Misuse::BadArgument);
        return;
    }
    if (v->mTexture->mMappedCount) {
        scope.misuse(Misuse::ResourceMapped);
        return;
    }
    // The texel is encoded once; each texel then takes the cleared bytes
    // only (depth in bytes 0-2, stencil in byte 3), the others kept.
    uint8_t texel[4] = {};
    if (!encodeDepthStencil(v->mDesc.format, flags, depthValue, stencil, texel)) return;
    const bool wantDepth = (flags & kClearDepth) != 0;
    const bool wantStencil = (flags & kClearStencil) != 0;
    // Only a clear of both parts sets the whole texel. Clearing depth alone must leave each
    // texel's own stencil byte, so rows cannot be copied from the first one.
    fillView(
        v,
        [&](uint8_t* p) {
            if (wantDepth) memcpy(p, texel, 3);
            if (wantStencil) p[3] = texel[3];
        },
        wantDepth && wantStencil);
}

// ---- Copies and uploads ----

namespace {

// For a texture this asks whether at least one subresource is mapped, so a single mapped level
// blocks copies and updates of all the others. The resource must not be null.
bool mapped(const Resource* r) {
    if (r->kind() == ResourceKind::Buffer) return static_cast<const BufferImpl*>(r)->mMapped;
    return static_cast<const TextureImpl*>(r)->mMappedCount != 0;
}

// Gives the device check the common base of both kinds. Null stays null, so this can be called
// before the resource has been checked.
const Base* baseOf(const Resource* r) {
    if (!r) return nullptr;
    if (r->kind() == ResourceKind::Buffer) return static_cast<const BufferImpl*>(r);
    return static_cast<const TextureImpl*>(r);
}

}  // namespace

void ContextImpl::copyResource(Resource* dest, Resource* source) {
    CallScope scope(mDevice, Call::CopyResource, mId);
    // Both resources must pass before kind is called on them below, as null is not allowed here.
    if (scope.injected() || !mDevice->check(scope, baseOf(dest), false) ||
        !mDevice->check(scope, baseOf(source), false))
        return;
    scope.arg(0, idOf(dest));
    scope.arg(1, idOf(source));
    // Copying a resource onto itself is refused too, so the memcpy of buffers below never has
    // overlapping ranges.
    if (dest == source || dest->kind() != source->kind()) {
        scope.misuse(Misuse::CopyMismatch);
        return;
    }
    if (mapped(dest) || mapped(source)) {
        scope.misuse(Misuse::ResourceMapped);
        return;
    }
    if (dest->kind() == ResourceKind::Buffer) {
        BufferImpl* d = static_cast<BufferImpl*>(dest);
        const BufferImpl* s = static_cast<const BufferImpl*>(source);
        if (d->mBytes.size() != s->mBytes.size()) {
            scope.misuse(Misuse::CopyMismatch);
            return;
        }
        memcpy(d->mBytes.data(), s->mBytes.data(), d->mBytes.size());
        return;
    }
    TextureImpl* d = static_cast<TextureImpl*>(dest);
    const TextureImpl* s = static_cast<const TextureImpl*>(source);
    const TextureDesc &dd = d->mDesc, &sd = s->mDesc;
    // With equal dimensions, levels and array size, a subresource number means the same place in
    // both textures, which the loop at the end relies on. The formats need only share a family.
    if (dd.dimension != sd.dimension || dd.width != sd.width || dd.height != sd.height || dd.depth != sd.depth ||
        dd.mipLevels != sd.mipLevels || dd.arraySize != sd.arraySize || dd.sampleCount != sd.sampleCount ||
        !copyFormatsFit(dd.format, sd.format)) {
        scope.misuse(Misuse::CopyMismatch);
        return;
    }
    for (uint32_t sub = 0; sub < d->subresourceCount(); ++sub) d->copyFrom(*s, sub);
}

void ContextImpl::copySubresourceRegion(Resource* dest, uint32_t destSub, uint32_t x, uint32_t y, uint32_t z,
                                        Resource* source, uint32_t sourceSub, const Box* box) {
    CallScope scope(mDevice, Call::CopySubresourceRegion, mId);
    if (scope.injected() || !mDevice->check(scope, baseOf(dest), false) ||
        !mDevice->check(scope, baseOf(source), false))
        return;
    scope.arg(0, idOf(dest));
    scope.arg(1, destSub);
    scope.arg(2, idOf(source));
    scope.arg(3, sourceSub);
    if (dest->kind() != source->kind()) {
        scope.misuse(Misuse::CopyMismatch);
        return;
    }
    if (mapped(dest) || mapped(source)) {
        scope.misuse(Misuse::ResourceMapped);
        return;
    }
    if (dest->kind() == ResourceKind::Buffer) {
        BufferImpl* d = static_cast<BufferImpl*>(dest);
        const BufferImpl* s = static_cast<const BufferImpl*>(source);
        // A buffer is a single subresource, so 0 is the one valid number.
        if (destSub != 0 || sourceSub != 0) {
            scope.misuse(Misuse::SubresourceRange);
            return;
        }
        // Held in 64 bits so that x + length cannot wrap in the range test below.
        const uint64_t left = box ? box->left : 0, right = box ? box->right : s->mBytes.size();
        const bool boxOk = left < right && right <= s->mBytes.size() &&
            (!box || (box->top == 0 && box->bottom == 1 && box->front == 0 && box->back == 1));
        // For a reversed box this wraps to a huge number, but boxOk is already false then and is
        // tested first, so the length is not used.
        const uint64_t length = right - left;
        // Within one buffer the ranges must not overlap, as memcpy requires. Copying bytes 0 to 64
        // to offset 32 is refused, since 32 < 64; to offset 64 it is accepted.
        if (!boxOk || y != 0 || z != 0 || x + length > d->mBytes.size() || (d == s && left < x + length && x < right)) {
            scope.misuse(Misuse::BoxRange);
            return;
        }
        memcpy(d->mBytes.data() + x, s->mBytes.data() + left, length);
        return;
    }
    TextureImpl* d = static_cast<TextureImpl*>(dest);
    TextureImpl* s = static_cast<TextureImpl*>(source);
    if (destSub >= d->subresourceCount() || sourceSub >= s->subresourceCount()) {
        scope.misuse(Misuse::SubresourceRange);
        return;
    }
    // Within one texture, copying between two subresources is allowed, but not inside a single
    // one, even if the two areas are apart.
    if (!copyFormatsFit(d->mDesc.format, s->mDesc.format) || d->mDesc.sampleCount != s->mDesc.sampleCount ||
        (d == s && destSub == sourceSub)) {
        scope.misuse(Misuse::CopyMismatch);
        return;
    }
    const Box region = box ? *box : wholeBox(s, sourceSub);
    if (!boxFits(s, sourceSub, region)) {
        scope.misuse(Misuse::BoxRange);
        return;
    }
    // Where it lands: inside the destination level, on block edges.
    const uint32_t block = formatInfo(d->mDesc.format).block;
    const Extent de = physicalExtent(d, destSub);
    const uint32_t w = region.right - region.left, h = region.bottom - region.top, depth = region.back - region.front;
    // The area is rounded up to blocks to match physicalExtent: a 2 x 2 level of a format with 4 x
    // 4 blocks takes up 4 x 4 and fits a level of 2 x 2, whose extent is 4 x 4 as well.
    const uint32_t wBlocks = (w + block - 1) / block * block, hBlocks = (h + block - 1) / block * block;
    // The sums are made in 64 bits, so a huge x, y or z cannot wrap round and seem to fit.
    bool placeOk = x % block == 0 && y % block == 0 && static_cast<uint64_t>(x) + wBlocks <= de.width &&
        static_cast<uint64_t>(y) + hBlocks <= de.height && static_cast<uint64_t>(z) + depth <= de.depth;
    // A multisampled subresource is copied whole.
    if (s->mDesc.sampleCount > 1) {
        const Box whole = wholeBox(s, sourceSub);
        placeOk = placeOk && x == 0 && y == 0 && z == 0 && region.left == 0 && region.top == 0 &&
            region.right == whole.right && region.bottom == whole.bottom;
    }
    if (!placeOk) {
        scope.misuse(Misuse::BoxRange);
        return;
    }
    copyBox(d, destSub, x, y, z, s, sourceSub, region);
}

void ContextImpl::resolveSubresource(Texture* dest, uint32_t destSub, Texture* source, uint32_t sourceSub,
                                     Format format) {
    CallScope scope(mDevice, Call::ResolveSubresource, mId);
    TextureImpl* d = static_cast<TextureImpl*>(dest);
    TextureImpl* s = static_cast<TextureImpl*>(source);
    if (scope.injected() || !mDevice->check(scope, d, false) || !mDevice->check(scope, s, false)) return;
    scope.arg(0, d->mId);
    scope.arg(1, destSub);
    scope.arg(2, s->mId);
    scope.arg(3, sourceSub);
    if (destSub >= d->subresourceCount() || sourceSub >= s->subresourceCount()) {
        scope.misuse(Misuse::SubresourceRange);
        return;
    }
    if (d->mMappedCount || s->mMappedCount) {
        scope.misuse(Misuse::ResourceMapped);
        return;
    }
    const Level& dl = d->mLevels[d->levelOf(destSub)];
    const Level& sl = s->mLevels[s->levelOf(sourceSub)];
    // The source must be multisampled and the destination not. The given format must be typed and
    // share the family of both textures. Equal row pitches are needed because the rows are copied
    // in one block below.
    if (s->mDesc.sampleCount < 2 || d->mDesc.sampleCount != 1 || dl.width != sl.width || dl.height != sl.height ||
        formatInfo(format).typeless || !copyFormatsFit(format, d->mDesc.format) ||
        !copyFormatsFit(format, s->mDesc.format) || dl.rowPitch != sl.rowPitch) {
        scope.misuse(Misuse::CopyMismatch);
        return;
    }
    // Takes the first sample plane as the result, without averaging the samples. The planes follow
    // one another, so the first planeBytes bytes are sample 0.
    memcpy(d->bytes(destSub), s->bytes(sourceSub), d->planeBytes(destSub));
}

void ContextImpl::updateSubresource(Resource* dest, uint32_t sub, const Box* box, const void* data, uint32_t rowPitch,
                                    uint32_t depthPitch) {
    CallScope scope(mDevice, Call::UpdateSubresource, mId);
    if (scope.injected() || !mDevice->check(scope, baseOf(dest), false)) return;
    scope.arg(0, idOf(dest));
    scope.arg(1, sub);
    scope.arg(2, rowPitch);
    scope.arg(3, depthPitch);
    if (!data) {
        scope.misuse(Misuse::BadArgument);
        return;
    }
    if (mapped(dest)) {
        scope.misuse(Misuse::ResourceMapped);
        return;
    }
    if (dest->kind() == ResourceKind::Buffer) {
        BufferImpl* d = static_cast<BufferImpl*>(dest);
        if (sub != 0) {
            scope.misuse(Misuse::SubresourceRange);
            return;
        }
        // Only default buffers can be updated this way; the contents of dynamic and staging ones
        // are reached through map.
        if (d->mDesc.usage != Usage::Default) {
            scope.misuse(Misuse::BadArgument);
            return;
        }
        // Of a box, only left and right count for a buffer; without one the whole buffer is
        // written, so data must hold that many bytes.
        const uint64_t left = box ? box->left : 0, right = box ? box->right : d->mBytes.size();
        if (left >= right || right > d->mBytes.size()) {
            scope.misuse(Misuse::BoxRange);
            return;
        }
        memcpy(d->mBytes.data() + left, data, right - left);
        return;
    }
    TextureImpl* d = static_cast<TextureImpl*>(dest);
    if (sub >= d->subresourceCount()) {
        scope.misuse(Misuse::SubresourceRange);
        return;
    }
    // Multisampled and depth-stencil textures are refused, as are those whose usage is not
    // Default.
    if (d->mDesc.usage != Usage::Default || d->mDesc.sampleCount > 1 || (d->mDesc.bindFlags & kBindDepthStencil)) {
        scope.misuse(Misuse::BadArgument);
        return;
    }
    const Box region = box ? *box : wholeBox(d, sub);
    if (!boxFits(d, sub, region)) {
        scope.misuse(Misuse::BoxRange);
        return;
    }
    const FormatInfo& f = formatInfo(d->mDesc.format);
    const Level& l = d->mLevels[d->levelOf(sub)];
    const uint32_t bx0 = region.left / f.block, bx1 = (region.right + f.block - 1) / f.block;
    const uint32_t by0 = region.top / f.block, by1 = (region.bottom + f.block - 1) / f.block;
    const uint32_t rowBytes = (bx1 - bx0) * f.bytes, rows = by1 - by0, slices = region.back - region.front;
    // A pitch matters only when there is a second row or slice, so a single row may come with 0.
    // The last row needs no padding: three rows of 24 bytes at a pitch of 32 need a depth pitch of
    // 2 * 32 + 24 = 88, not 96.
    if ((rows > 1 && rowPitch < rowBytes) ||
        (slices > 1 && depthPitch < static_cast<uint64_t>(rowPitch) * (rows - 1) + rowBytes)) {
        scope.misuse(Misuse::PitchTooSmall);
        return;
    }
    const uint8_t* from = static_cast<const uint8_t*>(data);
    uint8_t* to = d->bytes(sub);
    // The data begins at the corner of the box, not at the origin of the level, so the box offsets
    // are added on the destination side only.
    for (uint32_t slice = 0; slice < slices; ++slice)
        for (uint32_t row = 0; row < rows; ++row)
            memcpy(to + static_cast<size_t>(region.front + slice) * l.depthPitch +
                       static_cast<size_t>(by0 + row) * l.rowPitch + static_cast<size_t>(bx0) * f.bytes,
                   from + static_cast<size_t>(slice) * depthPitch + static_cast<size_t>(row) * rowPitch, rowBytes);
}

Result ContextImpl::map(Resource* resource, uint32_t sub, MapType type, MappedSubresource* out) {
    CallScope scope(mDevice, Call::Map, mId);
    // The result is emptied right after this test, so a call that fails later leaves no stale
    // pointer with the caller.
    if (!out) return scope.misuse(Misuse::BadArgument);
    *out = MappedSubresource{};
    if (!mDevice->check(scope, baseOf(resource), false)) return scope.result();
    scope.arg(0, idOf(resource));
    scope.arg(1, sub);
    scope.arg(2, static_cast<uint32_t>(type));
    const bool isBuffer = resource->kind() == ResourceKind::Buffer;
    BufferImpl* b = isBuffer ? static_cast<BufferImpl*>(resource) : nullptr;
    TextureImpl* t = isBuffer ? nullptr : static_cast<TextureImpl*>(resource);
    // A buffer counts as having one subresource, which also keeps the index into mMapped below in
    // range for textures.
    if (sub >= (isBuffer ? 1u : t->subresourceCount())) return scope.misuse(Misuse::SubresourceRange);
    const Usage usage = isBuffer ? b->mDesc.usage : t->mDesc.usage;
    const uint32_t access = isBuffer ? b->mDesc.cpuAccess : t->mDesc.cpuAccess;
    bool allowed = false;
    // The discarding and non-overwriting writes need a dynamic resource; the other types need a
    // staging one with the matching CPU access. A value outside the list leaves allowed false.
    switch (type) {
        case MapType::WriteDiscard:
        case MapType::WriteNoOverwrite: allowed = usage == Usage::Dynamic; break;
        case MapType::Read: allowed = usage == Usage::Staging && (access & kCpuRead); break;
        case MapType::Write: allowed = usage == Usage::Staging && (access & kCpuWrite); break;
        case MapType::ReadWrite:
            allowed = usage == Usage::Staging && (access & kCpuRead) && (access & kCpuWrite);
            break;
    }
    if (!allowed) return scope.misuse(Misuse::MapNotAllowed);
    // Each subresource of a texture is mapped on its own, so two levels can be mapped at once, but
    // the same one not twice.
    if (isBuffer ? b->mMapped : t->mMapped[sub] != 0) return scope.misuse(Misuse::AlreadyMapped, Result::InvalidCall);
    // Tested only after the checks, so misuse is reported even when a failure is injected, and
    // before the state changes, so a failed map needs no unmap.
    if (scope.injected()) return scope.result();
    if (isBuffer) {
        b->mMapped = true;
        // The caller gets the stored bytes themselves, not a copy, so writes take effect at once.
        // WriteDiscard does not clear them first.
        out->data = b->mBytes.data();
        out->rowPitch = out->depthPitch = static_cast<uint32_t>(b->mBytes.size());
    } else {
        t->mMapped[sub] = 1;
        // The count must stay equal to the number of set flags in mMapped: clears and copies look
        // at the count alone. unmap takes both back together.
        ++t->mMappedCount;
        const Level& l = t->mLevels[t->levelOf(sub)];
        out->data = t->bytes(sub);
        out->rowPitch = l.rowPitch;
        out->depthPitch = l.depthPitch;
    }
    return Result::Ok;
}

void ContextImpl::unmap(Resource* resource, uint32_t sub) {
    CallScope scope(mDevice, Call::Unmap, mId);
    if (scope.injected() || !mDevice->check(scope, baseOf(resource), false)) return;
    scope.arg(0, idOf(resource));
    scope.arg(1, sub);
    if (resource->kind() == ResourceKind::Buffer) {
        BufferImpl* b = static_cast<BufferImpl*>(resource);
        // A wrong subresource is reported before a missing map, so the two mistakes are told
        // apart.
        if (sub != 0 || !b->mMapped) {
            scope.misuse(sub != 0 ? Misuse::SubresourceRange : Misuse::NotMapped);
            return;
        }
        b->mMapped = false;
        return;
    }
    TextureImpl* t = static_cast<TextureImpl*>(resource);
    // Must come before mMapped is read at this index.
    if (sub >= t->subresourceCount()) {
        scope.misuse(Misuse::SubresourceRange);
        return;
    }
    // Without this test a second unmap would take the count below zero, and as a nonzero count it
    // would block the texture for clears and copies.
    if (!t->mMapped[sub]) {
        scope.misuse(Misuse::NotMapped);
        return;
    }
    t->mMapped[sub] = 0;
    --t->mMappedCount;
}

// ---- Queries ----

void ContextImpl::begin(Query* query) {
    CallScope scope(mDevice, Call::Begin, mId);
    QueryImpl* q = static_cast<QueryImpl*>(query);
    if (scope.injected() || !mDevice->check(scope, q, false)) return;
    scope.arg(0, q->mId);
    // A timestamp marks a single moment and has no beginning. Other queries cannot be begun twice
    // without an end between; beginning an ended one starts it over and makes its old result
    // unavailable.
    if (q->mKind == QueryKind::Timestamp || q->mState == QueryImpl::State::Begun) {
        scope.misuse(Misuse::QueryState);
        return;
    }
    q->mState = QueryImpl::State::Begun;
}

void ContextImpl::end(Query* query) {
    CallScope scope(mDevice, Call::End, mId);
    QueryImpl* q = static_cast<QueryImpl*>(query);
    if (scope.injected() || !mDevice->check(scope, q, false)) return;
    scope.arg(0, q->mId);
    // A timestamp can be ended from whatever state it is in, and each time takes a new reading.
    // The other kinds must have been begun.
    if (q->mKind != QueryKind::Timestamp && q->mState != QueryImpl::State::Begun) {
        scope.misuse(Misuse::QueryState);
        return;
    }
    // Nothing is drawn, so no sample passes; time is the platform clock's.
    q->mValue = q->mKind == QueryKind::Timestamp ? platform::performanceCounter() : 0;
    q->mState = QueryImpl::State::Ended;
}

Result ContextImpl::getData(Query* query, void* data, uint32_t size) {
    CallScope scope(mDevice, Call::GetData, mId);
    QueryImpl* q = static_cast<QueryImpl*>(query);
    if (!mDevice->check(scope, q, false)) return scope.result();
    scope.arg(0, q->mId);
    scope.arg(1, size);
    // The result is there as soon as end returns, so there is no waiting state: asking earlier
    // counts as misuse, not as a result still to come.
    if (q->mState != QueryImpl::State::Ended) return scope.misuse(Misuse::QueryState, Result::InvalidCall);
    // Null data with a size of 0 only asks whether the result is ready. With data, the size must
    // match that of the query kind exactly.
    if ((data && size != q->dataSize()) || (!data && size != 0)) return scope.misuse(Misuse::BadArgument);
    if (scope.injected()) return scope.result();
    if (!data) return Result::Ok;
    if (q->mKind == QueryKind::TimestampDisjoint) {
        TimestampDisjoint d;
        // Only the frequency is filled in, from the same platform clock that the timestamps are
        // read from; the rest keeps the defaults of TimestampDisjoint.
        d.frequency = platform::performanceFrequency();
        memcpy(data, &d, sizeof d);
    } else {
        memcpy(data, &q->mValue, sizeof q->mValue);
    }
    return Result::Ok;
}

}  // namespace platform::gpu::null
