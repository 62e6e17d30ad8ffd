// The immediate context: every call is queued for the GL thread, except
// map, unmap and query reads, which answer at once.
//
// Index (its sections, in order):
//   State setting (queued)
//   Drawing (GL thread)
//   Clears
//   Copies
//   Maps (answer at once)
//   Queries
#include "platform/gpu/Format.h"
#include "platform/gpu/gl/GlInternal.h"

#include <string.h>

namespace platform::gpu::gl {

namespace {

// The enumerator's value is the index into the table, so the table must keep the order of
// BlendFactor: SrcAlpha is 4 and k[4] is GL_SRC_ALPHA. A new factor needs an entry here and a
// higher bound below.
GLenum glBlendFactor(BlendFactor f) {
    static const GLenum k[] = {GL_ZERO,
                               GL_ONE,
                               GL_SRC_COLOR,
                               GL_ONE_MINUS_SRC_COLOR,
                               GL_SRC_ALPHA,
                               GL_ONE_MINUS_SRC_ALPHA,
                               GL_DST_ALPHA,
                               GL_ONE_MINUS_DST_ALPHA,
                               GL_DST_COLOR,
                               GL_ONE_MINUS_DST_COLOR,
                               GL_SRC_ALPHA_SATURATE,
                               GL_CONSTANT_COLOR,
                               GL_ONE_MINUS_CONSTANT_COLOR,
                               GL_SRC1_COLOR,
                               GL_ONE_MINUS_SRC1_COLOR,
                               GL_SRC1_ALPHA,
                               GL_ONE_MINUS_SRC1_ALPHA};
    const auto i = static_cast<uint32_t>(f);
    // The bound keeps a value cast from outside the enum from reading past the 17 entries; it
    // blends as One.
    return i < 17 ? k[i] : GL_ONE;
}

// Indexed by value like glBlendFactor. With GL_MIN and GL_MAX, GL ignores the blend factors.
GLenum glBlendOp(BlendOp op) {
    static const GLenum k[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    const auto i = static_cast<uint32_t>(op);
    return i < 5 ? k[i] : GL_FUNC_ADD;
}

// The saturating forms come first in StencilOp (3 and 4) and match GL_INCR and GL_DECR, which
// clamp; the plain Incr and Decr (6 and 7) wrap round. Swapping the pairs would still compile.
GLenum glStencilOpOf(StencilOp op) {
    static const GLenum k[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    const auto i = static_cast<uint32_t>(op);
    return i < 8 ? k[i] : GL_KEEP;
}

// Maps a stage to its bit in a program pipeline. Zero means the stage has no part in drawing, and
// applyProgramGl skips it.
GLbitfield stageBit(ShaderStage s) {
    switch (s) {
        case ShaderStage::Vertex: return GL_VERTEX_SHADER_BIT;
        case ShaderStage::Pixel: return GL_FRAGMENT_SHADER_BIT;
        case ShaderStage::Geometry: return GL_GEOMETRY_SHADER_BIT;
        case ShaderStage::Hull: return GL_TESS_CONTROL_SHADER_BIT;
        case ShaderStage::Domain: return GL_TESS_EVALUATION_SHADER_BIT;
        case ShaderStage::Compute: return 0;
    }
    return 0;
}

// Splits a topology into GL's primitive mode and, for patches, the number of control points, which
// GL takes through a separate call. Returns false, with mode untouched, for Undefined and unknown
// values; drawGl then drops the draw.
bool modeOf(Topology t, GLenum* mode, GLint* patch) {
    *patch = 0;
    switch (t) {
        case Topology::PointList: *mode = GL_POINTS; return true;
        case Topology::LineList: *mode = GL_LINES; return true;
        case Topology::LineStrip: *mode = GL_LINE_STRIP; return true;
        case Topology::TriangleList: *mode = GL_TRIANGLES; return true;
        case Topology::TriangleStrip: *mode = GL_TRIANGLE_STRIP; return true;
        default: break;
    }
    // Patch lists lie in one run of values, so the count comes from the distance to the first: a
    // list of three points has the value 35, and 35 - 33 + 1 = 3.
    const auto v = static_cast<uint32_t>(t);
    if (v >= static_cast<uint32_t>(Topology::PatchList1) && v <= static_cast<uint32_t>(Topology::PatchList32)) {
        *mode = GL_PATCHES;
        *patch = static_cast<GLint>(v - static_cast<uint32_t>(Topology::PatchList1) + 1);
        return true;
    }
    return false;
}

// Puts an attachment on a framebuffer point, or clears the point when given null. Clearing matters
// for the shared framebuffer, which would otherwise keep a texture from the previous set of
// targets.
void attach(GLuint framebuffer, GLenum point, const Attachment* a) {
    if (!a) {
        glNamedFramebufferTexture(framebuffer, point, 0, 0);
        return;
    }
    // A layer of zero or more picks one slice. A negative layer attaches the level as a whole,
    // which for an array or 3D texture makes a layered attachment.
    if (a->layer >= 0)
        glNamedFramebufferTextureLayer(framebuffer, point, a->texture, a->level, a->layer);
    else
        glNamedFramebufferTexture(framebuffer, point, a->texture, a->level);
}

// The full extent of one subresource in texels, with left, top and front at Box's default of zero.
// Sizes are those of the mip level: level 1 of a 256 x 128 2D texture gives right 128, bottom 64
// and back 1.
Box wholeBox(const TextureImpl* t, uint32_t sub) {
    uint32_t level = 0, slice = 0;
    splitSubresource(t->mDesc, sub, &level, &slice);
    Box b;
    b.right = t->levelWidth(level);
    b.bottom = t->levelHeight(level);
    b.back = t->levelDepth(level);
    return b;
}

// Used by applyStatesGl when no state object is bound, so null means the defaults of the
// descriptions in Types.h: solid fill, back faces culled, depth test Less, no blending.
const RasterizerDesc kDefaultRaster{};
const DepthStencilDesc kDefaultDepth{};
const BlendDesc kDefaultBlend{};

}  // namespace

// Runs with the GL context current, since it deletes GL names. Clears still waiting are dropped,
// not carried out, and resetting mState lets go of the references it holds to bound objects.
void ContextImpl::destroyGl() {
    mPendingClearsGl.clear();
    // The exchange empties the device's pointer just when it still names this context, so another
    // context set in the meantime stays. It needs a local variable because a failed exchange
    // writes the current value into it.
    ContextImpl* self = this;
    device()->mContext.compare_exchange_strong(self, nullptr);
    if (mFramebufferGl) glDeleteFramebuffers(1, &mFramebufferGl);
    if (mPipelineGl) glDeleteProgramPipelines(1, &mPipelineGl);
    if (mEmptyVaoGl) glDeleteVertexArrays(1, &mEmptyVaoGl);
    mState = GlState{};
}

// ---- State setting (queued) ----

void ContextImpl::clearState() {
    // Queued like the other setters, so draws queued earlier still see the old state. The three
    // flags make the next draw send the defaults to GL, whose own state has not changed yet.
    device()->postKeepingClears([this] {
        mState = GlState{};
        mState.targetsDirty = mState.programDirty = mState.statesDirty = true;
    });
}

// Uses post, not postKeepingClears as the state setters do: a flush is a point where waiting
// clears should not be held back for a later draw.
void ContextImpl::flush() {
    device()->post([] { glFlush(); });
}

void ContextImpl::setInputLayout(InputLayout* layout) {
    // The queued call holds its own reference, so the caller may release the layout before the GL
    // thread gets to it. The other setters do the same with their objects.
    Ref<InputLayoutImpl> l(static_cast<InputLayoutImpl*>(layout));
    device()->postKeepingClears([this, l] {
        mState.layout = l;
        // A layout marks the program dirty because applyProgramGl is where its vertex array gets
        // bound.
        mState.programDirty = true;
    });
}

void ContextImpl::setTopology(Topology topology) {
    // No dirty flag: drawGl reads the topology afresh for each draw.
    device()->postKeepingClears([this, topology] { mState.topology = topology; });
}

// The format is not kept, because drawGl reads indices as 16-bit values. The offset is in bytes
// and is added to the buffer's own offset at the draw.
void ContextImpl::setIndexBuffer(Buffer* buffer, Format, uint32_t offset) {
    Ref<BufferImpl> b(static_cast<BufferImpl*>(buffer));
    device()->postKeepingClears([this, b, offset] {
        mState.indexBuffer = b;
        mState.indexOffset = offset;
    });
}

void ContextImpl::setVertexBuffers(uint32_t first, uint32_t count, Buffer* const* buffers, const uint32_t* strides,
                                   const uint32_t* offsets) {
    // Comparing with the slots left, not with first + count, cannot wrap round. With first 30 and
    // count 3, 3 is more than 32 - 30 = 2 and the whole call is ignored; nothing is bound in part.
    if (first >= kVertexBufferSlots || count > kVertexBufferSlots - first) return;
    // The caller's arrays may be gone by the time the GL thread runs the call, so their contents
    // are copied here. A null array stands for empty slots or zeros.
    std::vector<Ref<BufferImpl>> b(count);
    std::vector<uint32_t> s(count), o(count);
    for (uint32_t i = 0; i < count; ++i) {
        b[i] = buffers ? static_cast<BufferImpl*>(buffers[i]) : nullptr;
        s[i] = strides ? strides[i] : 0;
        o[i] = offsets ? offsets[i] : 0;
    }
    // Slots outside first to first + count - 1 keep their bindings. No flag is set, since
    // bindResourcesGl hands the vertex buffers to GL for each draw.
    device()->postKeepingClears([this, first, b = std::move(b), s = std::move(s), o = std::move(o)] {
        for (size_t i = 0; i < b.size(); ++i) {
            mState.vertexBuffers[first + i] = b[i];
            mState.strides[first + i] = s[i];
            mState.offsets[first + i] = o[i];
        }
    });
}

// A null shader empties the stage. Linking is left to applyProgramGl, so a shader that fails to
// link shows up at the next draw and not here.
void ContextImpl::setShader(ShaderStage stage, Shader* shader) {
    const auto s = static_cast<uint32_t>(stage);
    if (s >= kShaderStageCount) return;
    Ref<ShaderImpl> p(static_cast<ShaderImpl*>(shader));
    device()->postKeepingClears([this, s, p] {
        mState.stages[s].shader = p;
        mState.programDirty = true;
    });
}

// Views are stored per stage and reach GL in bindResourcesGl, which runs for each prepared draw;
// that is why neither this nor the sampler and constant buffer setters raise a dirty flag.
void ContextImpl::setShaderViews(ShaderStage stage, uint32_t first, uint32_t count, ShaderView* const* views) {
    const auto s = static_cast<uint32_t>(stage);
    if (s >= kShaderStageCount || first >= kShaderViewSlots || count > kShaderViewSlots - first) return;
    std::vector<Ref<ShaderViewImpl>> v(count);
    // A null views pointer unbinds the whole range, as does a null entry for its own slot.
    for (uint32_t i = 0; i < count; ++i) v[i] = views ? static_cast<ShaderViewImpl*>(views[i]) : nullptr;
    device()->postKeepingClears([this, s, first, v = std::move(v)] {
        for (size_t i = 0; i < v.size(); ++i) mState.stages[s].views[first + i] = v[i];
    });
}

// Same bounds rule and same treatment of null as setShaderViews.
void ContextImpl::setSamplers(ShaderStage stage, uint32_t first, uint32_t count, SamplerState* const* samplers) {
    const auto s = static_cast<uint32_t>(stage);
    if (s >= kShaderStageCount || first >= kSamplerSlots || count > kSamplerSlots - first) return;
    std::vector<Ref<SamplerImpl>> v(count);
    for (uint32_t i = 0; i < count; ++i) v[i] = samplers ? static_cast<SamplerImpl*>(samplers[i]) : nullptr;
    device()->postKeepingClears([this, s, first, v = std::move(v)] {
        for (size_t i = 0; i < v.size(); ++i) mState.stages[s].samplers[first + i] = v[i];
    });
}

// The buffer is stored, not its GL name or offset. Those are looked up at the draw, because a
// discarding map may have moved a dynamic buffer to another copy by then.
void ContextImpl::setConstantBuffers(ShaderStage stage, uint32_t first, uint32_t count, Buffer* const* buffers) {
    const auto s = static_cast<uint32_t>(stage);
    if (s >= kShaderStageCount || first >= kConstantBufferSlots || count > kConstantBufferSlots - first) return;
    std::vector<Ref<BufferImpl>> v(count);
    for (uint32_t i = 0; i < count; ++i) v[i] = buffers ? static_cast<BufferImpl*>(buffers[i]) : nullptr;
    device()->postKeepingClears([this, s, first, v = std::move(v)] {
        for (size_t i = 0; i < v.size(); ++i) mState.stages[s].constants[first + i] = v[i];
    });
}

void ContextImpl::setViewports(uint32_t count, const Viewport* viewports) {
    // A count of zero may come with a null pointer; any other count needs an array. Too many
    // viewports reject the call as a whole.
    if (count > kViewportSlots || (count && !viewports)) return;
    std::array<Viewport, kViewportSlots> v{};
    for (uint32_t i = 0; i < count; ++i) v[i] = viewports[i];
    device()->postKeepingClears([this, count, v] {
        mState.viewportCount = count;
        // The full array is replaced, so entries past count fall back to defaults; applyStatesGl
        // sends just the first count of them.
        mState.viewports = v;
        mState.statesDirty = true;
    });
}

// Stores the rectangles whether or not the rasterizer state has its scissor test on; the two meet
// in applyStatesGl.
void ContextImpl::setScissorRects(uint32_t count, const Rect* rects) {
    if (count > kViewportSlots || (count && !rects)) return;
    std::array<Rect, kViewportSlots> v{};
    for (uint32_t i = 0; i < count; ++i) v[i] = rects[i];
    device()->postKeepingClears([this, count, v] {
        mState.scissorCount = count;
        mState.scissors = v;
        mState.statesDirty = true;
    });
}

// Null is allowed and selects kDefaultRaster when the state is applied.
void ContextImpl::setRasterizerState(RasterizerState* state) {
    Ref<RasterImpl> r(static_cast<RasterImpl*>(state));
    device()->postKeepingClears([this, r] {
        mState.raster = r;
        mState.statesDirty = true;
    });
}

void ContextImpl::setBlendState(BlendState* state, const float factor[4], uint32_t sampleMask) {
    Ref<BlendImpl> b(static_cast<BlendImpl*>(state));
    std::array<float, 4> f{1, 1, 1, 1};
    // Without a factor the constant colour is 1, 1, 1, 1, so the Constant blend factors act like
    // One.
    if (factor) f = {factor[0], factor[1], factor[2], factor[3]};
    device()->postKeepingClears([this, b, f, sampleMask] {
        mState.blend = b;
        mState.blendFactor = f;
        mState.sampleMask = sampleMask;
        mState.statesDirty = true;
    });
}

// The reference value travels with the state object because GL takes both in one call,
// glStencilFuncSeparate.
void ContextImpl::setDepthStencilState(DepthStencilState* state, uint32_t stencilRef) {
    Ref<DepthStencilImpl> d(static_cast<DepthStencilImpl*>(state));
    device()->postKeepingClears([this, d, stencilRef] {
        mState.depthStencil = d;
        mState.stencilRef = stencilRef;
        mState.statesDirty = true;
    });
}

// Sets the complete list of targets, not a range: with count 1, slots 1 to 7 become empty. A null
// depth unbinds the depth view.
void ContextImpl::setRenderTargets(uint32_t count, TargetView* const* targets, DepthView* depth) {
    if (count > kTargetSlots) return;
    std::array<Ref<TargetViewImpl>, kTargetSlots> t;
    for (uint32_t i = 0; i < count; ++i) t[i] = targets ? static_cast<TargetViewImpl*>(targets[i]) : nullptr;
    Ref<DepthViewImpl> d(static_cast<DepthViewImpl*>(depth));
    device()->postKeepingClears([this, count, t, d] {
        mState.targetCount = count;
        mState.targets = t;
        mState.depth = d;
        // Attaching waits for the next draw, so several calls in a row cost one pass through
        // applyTargetsGl.
        mState.targetsDirty = true;
    });
}

// ---- Drawing (GL thread) ----

void ContextImpl::applyTargetsGl() {
    // One framebuffer, made on the first draw, serves all sets of targets: each change re-attaches
    // its points.
    if (!mFramebufferGl) {
        glCreateFramebuffers(1, &mFramebufferGl);
        // Draws with no target at all (occlusion tests) still rasterise.
        GLint w = 0, h = 0;
        glGetIntegerv(GL_MAX_FRAMEBUFFER_WIDTH, &w);
        glGetIntegerv(GL_MAX_FRAMEBUFFER_HEIGHT, &h);
        glNamedFramebufferParameteri(mFramebufferGl, GL_FRAMEBUFFER_DEFAULT_WIDTH, w);
        glNamedFramebufferParameteri(mFramebufferGl, GL_FRAMEBUFFER_DEFAULT_HEIGHT, h);
    }
    // Target i is kept at draw buffer i even when slots before it are empty. With targets in slots
    // 0 and 2 the list begins attachment 0, none, attachment 2, so shader output 2 still lands in
    // slot 2 and foldClearsGl can use the slot as the draw buffer index.
    GLenum buffers[kTargetSlots];
    for (uint32_t i = 0; i < kTargetSlots; ++i) {
        TargetViewImpl* t = i < mState.targetCount ? mState.targets[i].get() : nullptr;
        attach(mFramebufferGl, GL_COLOR_ATTACHMENT0 + i, t ? t->attachmentGl() : nullptr);
        buffers[i] = t ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    }
    // Depth and stencil share one attachment point, so passing null here detaches both.
    attach(mFramebufferGl, GL_DEPTH_STENCIL_ATTACHMENT, mState.depth ? mState.depth->attachmentGl() : nullptr);
    glNamedFramebufferDrawBuffers(mFramebufferGl, kTargetSlots, buffers);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mFramebufferGl);
    const GLenum status = glCheckNamedFramebufferStatus(mFramebufferGl, GL_DRAW_FRAMEBUFFER);
    // Remembered for later draws: prepareGl refuses them until a change of targets brings control
    // back here.
    mFramebufferOk = status == GL_FRAMEBUFFER_COMPLETE;
    // Tells whether a target or depth view is bound at all. An incomplete framebuffer without one
    // is not reported as an error, though its draws are still refused.
    const bool anything = mState.depth || [this] {
        for (uint32_t i = 0; i < mState.targetCount; ++i)
            if (mState.targets[i]) return true;
        return false;
    }();
    if (!mFramebufferOk && anything) {
        char text[96];
        // The text holds the raw GL status, which tells a missing attachment from mismatched
        // sample counts. It is noted once per change of targets, not per draw.
        snprintf(text, sizeof text, "the targets make an incomplete framebuffer (status 0x%04x)",
                 static_cast<unsigned>(status));
        device()->noteError(Result::InvalidArg, text);
    }
    mState.targetsDirty = false;
}

// Sends the whole fixed-function state to GL in one go, with no comparison against what GL already
// has. It must run after clears, which change the scissor test and write masks behind the back of
// mState.
void ContextImpl::applyStatesGl() {
    const RasterizerDesc& r = mState.raster ? mState.raster->mDesc : kDefaultRaster;
    // GL has no cull mode for none, so that case turns culling off; the face choice is left as it
    // was.
    if (r.cull == CullMode::None) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(r.cull == CullMode::Front ? GL_FRONT : GL_BACK);
    }
    // With the upper-left origin GL judges the winding as it is seen on
    // the screen, as the device interface does.
    glFrontFace(r.frontCounterClockwise ? GL_CCW : GL_CW);
    glPolygonMode(GL_FRONT_AND_BACK, r.fill == FillMode::Wireframe ? GL_LINE : GL_FILL);
    // Either bias is enough to switch the offset on. Fill and line are enabled together because
    // wireframe triangles are drawn in line mode and take the line switch.
    if (r.depthBias != 0 || r.slopeScaledDepthBias != 0.0f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_POLYGON_OFFSET_LINE);
        // The clamping entry point is a pointer that may be null, hence the test; the plain call
        // has no argument for a clamp.
        if (gPolygonOffsetClamp)
            gPolygonOffsetClamp(r.slopeScaledDepthBias, static_cast<float>(r.depthBias), r.depthBiasClamp);
        else
            glPolygonOffset(r.slopeScaledDepthBias, static_cast<float>(r.depthBias));
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
    }
    // The two switches are opposites: clipping on means clamping off. With depthClip at 0,
    // geometry beyond the near and far planes is kept and its depth clamped to the range.
    if (r.depthClip)
        glDisable(GL_DEPTH_CLAMP);
    else
        glEnable(GL_DEPTH_CLAMP);
    if (r.scissor)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
    if (r.antialiasedLines)
        glEnable(GL_LINE_SMOOTH);
    else
        glDisable(GL_LINE_SMOOTH);

    const BlendDesc& b = mState.blend ? mState.blend->mDesc : kDefaultBlend;
    if (b.alphaToCoverage)
        glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    else
        glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    for (uint32_t i = 0; i < kTargetSlots; ++i) {
        // Without independent blending target 0's settings go to all eight draw buffers, so the
        // loop still visits each one and leaves no setting from an earlier state behind.
        const TargetBlend& t = b.independentBlend ? b.targets[i] : b.targets[0];
        if (t.enable)
            glEnablei(GL_BLEND, i);
        else
            glDisablei(GL_BLEND, i);
        glBlendFuncSeparatei(i, glBlendFactor(t.src), glBlendFactor(t.dest), glBlendFactor(t.srcAlpha),
                             glBlendFactor(t.destAlpha));
        glBlendEquationSeparatei(i, glBlendOp(t.op), glBlendOp(t.opAlpha));
        // One bit per channel from red upwards: a mask of 0x5 lets red and blue through and holds
        // back green and alpha.
        glColorMaski(i, t.writeMask & 1, (t.writeMask >> 1) & 1, (t.writeMask >> 2) & 1, (t.writeMask >> 3) & 1);
    }
    glBlendColor(mState.blendFactor[0], mState.blendFactor[1], mState.blendFactor[2], mState.blendFactor[3]);
    glEnable(GL_SAMPLE_MASK);
    // Word 0 covers samples 0 to 31, which is the full width of the stored mask.
    glSampleMaski(0, mState.sampleMask);

    const DepthStencilDesc& d = mState.depthStencil ? mState.depthStencil->mDesc : kDefaultDepth;
    if (d.depthEnable)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    // Set even when the depth test is off, and also needed after clearDepthGl, which forces the
    // mask to true.
    glDepthMask(d.depthWrite ? GL_TRUE : GL_FALSE);
    glDepthFunc(glComparison(d.depthFunc));
    if (d.stencilEnable)
        glEnable(GL_STENCIL_TEST);
    else
        glDisable(GL_STENCIL_TEST);
    // A clockwise (front) face on the screen is GL's front as set above.
    const auto ref = static_cast<GLint>(mState.stencilRef);
    // Both faces share the reference value and the read mask; the comparison and the three
    // operations below are set per face.
    glStencilFuncSeparate(GL_FRONT, glComparison(d.front.func), ref, d.stencilReadMask);
    glStencilFuncSeparate(GL_BACK, glComparison(d.back.func), ref, d.stencilReadMask);
    glStencilOpSeparate(GL_FRONT, glStencilOpOf(d.front.fail), glStencilOpOf(d.front.depthFail),
                        glStencilOpOf(d.front.pass));
    glStencilOpSeparate(GL_BACK, glStencilOpOf(d.back.fail), glStencilOpOf(d.back.depthFail),
                        glStencilOpOf(d.back.pass));
    // Undoes the 0xFF that clearDepthGl sets, and applies to both faces.
    glStencilMask(d.stencilWriteMask);

    for (uint32_t i = 0; i < mState.viewportCount; ++i) {
        const Viewport& v = mState.viewports[i];
        glViewportIndexedf(i, v.x, v.y, v.width, v.height);
        glDepthRangeIndexed(i, v.minDepth, v.maxDepth);
    }
    for (uint32_t i = 0; i < mState.scissorCount; ++i) {
        const Rect& s = mState.scissors[i];
        // GL raises an error for a negative size, so an inverted rectangle becomes an empty one:
        // left 10 and right 4 give width 0, and nothing passes.
        glScissorIndexed(i, s.left, s.top, s.right > s.left ? s.right - s.left : 0,
                         s.bottom > s.top ? s.bottom - s.top : 0);
    }
    mState.statesDirty = false;
}

// Assembles the pipeline from the bound shaders, one program per stage, and binds the vertex
// array. The pipeline object is made once and refilled on each change.
void ContextImpl::applyProgramGl() {
    if (!mPipelineGl) glCreateProgramPipelines(1, &mPipelineGl);
    glBindProgramPipeline(mPipelineGl);
    // Starts true and turns false if a bound shader fails to link. The loop goes on after a
    // failure, so the other stages are still updated, and draws stay refused until a shader or
    // layout change, or clearState, runs this again.
    mProgramsOk = true;
    for (uint32_t s = 0; s < kShaderStageCount; ++s) {
        const GLbitfield bit = stageBit(static_cast<ShaderStage>(s));
        if (!bit) continue;
        ShaderImpl* p = mState.stages[s].shader.get();
        if (p && !device()->linkGl(p)) mProgramsOk = false;
        // Program 0 takes out whatever an empty stage had before; without it a geometry shader
        // unbound by the caller would go on running.
        glUseProgramStages(mPipelineGl, bit, p ? p->mProgram : 0);
    }
    // The core profile does not draw without a bound vertex array, so a draw without a layout gets
    // this empty one.
    if (!mEmptyVaoGl) glCreateVertexArrays(1, &mEmptyVaoGl);
    glBindVertexArray(mState.layout ? mState.layout->mVao : mEmptyVaoGl);
    mState.programDirty = false;
}

// Hands the objects bound to each stage to GL. It runs for each draw that gets this far, with no
// dirty flag, and so picks up a new copy of a dynamic buffer even if the caller bound nothing
// again.
void ContextImpl::bindResourcesGl() {
    for (uint32_t s = 0; s < kShaderStageCount; ++s) {
        const StageBindings& st = mState.stages[s];
        // The shader's reflection lists what it uses, so a stage without a shader has nothing to
        // bind.
        if (!st.shader) continue;
        for (const platform::shader::TexturePair& pair : st.shader->mReflection.texturePairs) {
            ShaderViewImpl* v = st.views[pair.unit].get();
            const SamplerImpl* smp = st.samplers[pair.unit].get();
            glBindTextureUnit(pair.unit, v ? v->nameGl() : 0);
            glBindSampler(pair.unit, smp ? smp->mName : 0);
        }
        for (const platform::shader::ConstantBlock& block : st.shader->mReflection.constantBlocks) {
            const BufferImpl* b = st.constants[block.binding].get();
            if (b)
                glBindBufferRange(GL_UNIFORM_BUFFER, block.binding, b->nameGl(), b->offsetGl(),
                                  static_cast<GLsizeiptr>(b->mDesc.byteWidth));
            else
                glBindBufferBase(GL_UNIFORM_BUFFER, block.binding, 0);
        }
    }
    // Without a layout the empty array is bound: it takes the index buffer
    // too, so that an indexed draw never reads indices from client memory.
    const GLuint vao = mState.layout ? mState.layout->mVao : mEmptyVaoGl;
    if (mState.layout) {
        for (uint32_t slot = 0; slot < kVertexBufferSlots; ++slot) {
            // mSlotsUsed has one bit per vertex buffer slot: for a layout reading slots 0 and 3 it
            // is 0x9, and the other 30 slots are passed over.
            if (!(mState.layout->mSlotsUsed & (1u << slot))) continue;
            const BufferImpl* b = mState.vertexBuffers[slot].get();
            // The start is the buffer's current offset plus the caller's own. A slot the layout
            // reads but the caller left empty is bound to buffer 0, which removes the buffer of an
            // earlier draw.
            glVertexArrayVertexBuffer(vao, slot, b ? b->nameGl() : 0, b ? b->offsetGl() + mState.offsets[slot] : 0,
                                      static_cast<GLsizei>(mState.strides[slot]));
        }
    }
    if (vao) glVertexArrayElementBuffer(vao, mState.indexBuffer ? mState.indexBuffer->nameGl() : 0);
}

// Brings GL in line with mState before a draw and tells whether the draw can go ahead. The order
// matters: targets first, since folding looks for the cleared view among them; then clears, which
// mark the states dirty; then the states, which put back what the clears changed.
bool ContextImpl::prepareGl() {
    if (mState.targetsDirty) applyTargetsGl();
    if (!mFramebufferOk) {
        // The bound framebuffer cannot take the clears here, so each is carried out through its
        // view's own framebuffer and is not lost with the draw.
        settleClearsGl();
        return false;
    }
    if (!mPendingClearsGl.empty()) foldClearsGl();
    if (mState.statesDirty) applyStatesGl();
    if (mState.programDirty) applyProgramGl();
    if (!mProgramsOk) return false;
    bindResourcesGl();
    // A draw needs a vertex shader; the other stages may be empty. This is tested last, so clears
    // and state have already been applied when such a draw is refused.
    return mState.stages[static_cast<uint32_t>(ShaderStage::Vertex)].shader.get() != nullptr;
}

// The common end of the four draw calls, on the GL thread. A draw that cannot be made is dropped
// without a result, since the caller has long returned.
void ContextImpl::drawGl(uint32_t count, uint32_t instances, uint32_t first, int32_t baseVertex, uint32_t startInstance,
                         bool indexed) {
    GLenum mode = 0;
    GLint patch = 0;
    // The topology is tested first, so an undefined one leaves waiting clears and dirty flags for
    // the next draw.
    if (!modeOf(mState.topology, &mode, &patch) || !prepareGl()) return;
    if (patch) glPatchParameteri(GL_PATCH_VERTICES, patch);
    if (indexed) {
        if (!mState.indexBuffer) return;
        // GL wants the index position as a byte offset in pointer form. Each index takes two
        // bytes: with a buffer offset of 0, an index offset of 32 and first 6, reading starts at
        // byte 32 + 12 = 44.
        const auto offset = static_cast<uintptr_t>(mState.indexBuffer->offsetGl()) + mState.indexOffset + 2u * first;
        glDrawElementsInstancedBaseVertexBaseInstance(mode, static_cast<GLsizei>(count), GL_UNSIGNED_SHORT,
                                                      reinterpret_cast<const void*>(offset),
                                                      static_cast<GLsizei>(instances), baseVertex, startInstance);
    } else {
        glDrawArraysInstancedBaseInstance(mode, static_cast<GLint>(first), static_cast<GLsizei>(count),
                                          static_cast<GLsizei>(instances), startInstance);
    }
}

void ContextImpl::draw(uint32_t vertexCount, uint32_t startVertex) {
    // A plain draw is one instance with base vertex 0. Waiting clears are kept because prepareGl
    // deals with them itself.
    device()->postKeepingClears([this, vertexCount, startVertex] { drawGl(vertexCount, 1, startVertex, 0, 0, false); });
}

void ContextImpl::drawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
    device()->postKeepingClears(
        [this, indexCount, startIndex, baseVertex] { drawGl(indexCount, 1, startIndex, baseVertex, 0, true); });
}

void ContextImpl::drawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertex,
                                uint32_t startInstance) {
    device()->postKeepingClears(
        [=, this] { drawGl(vertexCountPerInstance, instanceCount, startVertex, 0, startInstance, false); });
}

void ContextImpl::drawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndex,
                                       int32_t baseVertex, uint32_t startInstance) {
    device()->postKeepingClears(
        [=, this] { drawGl(indexCountPerInstance, instanceCount, startIndex, baseVertex, startInstance, true); });
}

// ---- Clears ----

namespace {

// Gives a view a framebuffer of its own, made at its first clear outside the bound targets and
// kept in the view from then on. Works for both view types, which share attachmentGl and
// mFramebuffer.
template <class View>
GLuint framebufferOf(View* v, GLenum point) {
    if (!v->mFramebuffer) {
        glCreateFramebuffers(1, &v->mFramebuffer);
        attach(v->mFramebuffer, point, v->attachmentGl());
        if (point != GL_DEPTH_STENCIL_ATTACHMENT) glNamedFramebufferDrawBuffer(v->mFramebuffer, point);
    }
    return v->mFramebuffer;
}

}  // namespace

// Clears one target view, either in slot of the given framebuffer or, when fb is 0, through the
// view's own framebuffer at slot 0. The slot is a draw buffer index and not an attachment name.
void ContextImpl::clearTargetGl(TargetViewImpl* t, const std::array<float, 4>& c, GLuint fb, GLint slot) {
    if (!fb) {
        fb = framebufferOf(t, GL_COLOR_ATTACHMENT0);
        slot = 0;
    }
    // Clears ignore the scissor and the write mask.
    glDisable(GL_SCISSOR_TEST);
    glColorMaski(static_cast<GLuint>(slot), GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // GL has a separate clear call for each component kind, and the wrong one leaves undefined
    // values. For integer formats the colour is cast and not scaled: 3.7 clears to 3. Normalised
    // and float formats take the default branch.
    switch (formatComponentKind(t->mDesc.format)) {
        case ComponentKind::Uint: {
            const GLuint u[4] = {static_cast<GLuint>(c[0]), static_cast<GLuint>(c[1]), static_cast<GLuint>(c[2]),
                                 static_cast<GLuint>(c[3])};
            glClearNamedFramebufferuiv(fb, GL_COLOR, slot, u);
            break;
        }
        case ComponentKind::Sint: {
            const GLint i[4] = {static_cast<GLint>(c[0]), static_cast<GLint>(c[1]), static_cast<GLint>(c[2]),
                                static_cast<GLint>(c[3])};
            glClearNamedFramebufferiv(fb, GL_COLOR, slot, i);
            break;
        }
        default: glClearNamedFramebufferfv(fb, GL_COLOR, slot, c.data()); break;
    }
    // The scissor test and colour mask were changed in GL but not in mState; the flag makes the
    // next draw set them again.
    mState.statesDirty = true;
}

// Clears depth, stencil or both. The callers pass at least one of the two flags, since clearDepth
// turns away the rest, which is why the last branch needs no test of its own.
void ContextImpl::clearDepthGl(DepthViewImpl* d, uint32_t flags, float depthValue, uint8_t stencil, GLuint fb) {
    if (!fb) fb = framebufferOf(d, GL_DEPTH_STENCIL_ATTACHMENT);
    glDisable(GL_SCISSOR_TEST);
    // GL's clears obey the depth and stencil write masks, so both are opened first; a state with
    // depth writes off would otherwise block the clear.
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    // Kept within 0 to 1: -0.5 clears to 0 and 1.5 to 1.
    const float value = depthValue < 0.0f ? 0.0f : depthValue > 1.0f ? 1.0f : depthValue;
    const GLint s = stencil;
    // When both parts are wanted, one call clears them together.
    if ((flags & kClearDepth) && (flags & kClearStencil))
        glClearNamedFramebufferfi(fb, GL_DEPTH_STENCIL, 0, value, s);
    else if (flags & kClearDepth)
        glClearNamedFramebufferfv(fb, GL_DEPTH, 0, &value);
    else
        glClearNamedFramebufferiv(fb, GL_STENCIL, 0, &s);
    mState.statesDirty = true;
}

// Carries out the waiting clears without regard to the bound targets, passing framebuffer 0 so
// that each view uses its own. They run in the order they were asked for, so the last clear of a
// view wins.
void ContextImpl::settleClearsGl() {
    if (mPendingClearsGl.empty()) return;
    for (const PendingClear& c : mPendingClearsGl) {
        if (c.target)
            clearTargetGl(c.target.get(), c.colour, 0, 0);
        else
            clearDepthGl(c.depth.get(), c.flags, c.depthValue, c.stencil, 0);
    }
    mPendingClearsGl.clear();
}

namespace {

// Two view objects count as the same when they show the same texture, level and layer, so a clear
// through one view finds its target bound through another. Null matches nothing.
bool sameAttachment(const Attachment* a, const Attachment* b) {
    return a && b && a->texture == b->texture && a->level == b->level && a->layer == b->layer;
}

}  // namespace

// Carries out the waiting clears at the start of a draw, in the bound framebuffer where the view
// is part of it. Needs mFramebufferGl to match mState.targets, so applyTargetsGl must have run
// after any change of targets.
void ContextImpl::foldClearsGl() {
    for (const PendingClear& c : mPendingClearsGl) {
        if (c.target) {
            GLint slot = -1;
            const Attachment* a = c.target->attachmentGl();
            // Stops at the first matching slot; slot stays -1 if the view is not bound, and the
            // clear then goes through the view's own framebuffer.
            for (uint32_t i = 0; i < mState.targetCount && slot < 0; ++i)
                if (mState.targets[i] && sameAttachment(mState.targets[i]->attachmentGl(), a))
                    slot = static_cast<GLint>(i);
            clearTargetGl(c.target.get(), c.colour, slot >= 0 ? mFramebufferGl : 0, slot >= 0 ? slot : 0);
        } else {
            const bool bound = mState.depth && sameAttachment(mState.depth->attachmentGl(), c.depth->attachmentGl());
            clearDepthGl(c.depth.get(), c.flags, c.depthValue, c.stencil, bound ? mFramebufferGl : 0);
        }
    }
    mPendingClearsGl.clear();
}

// Puts the clear on a list instead of making it at once; foldClearsGl or settleClearsGl carries it
// out later. The colour is copied because the caller's array may not outlive the call.
void ContextImpl::clearTarget(TargetView* target, const float colour[4]) {
    if (!target || !colour) return;
    Ref<TargetViewImpl> t(static_cast<TargetViewImpl*>(target));
    const std::array<float, 4> c{colour[0], colour[1], colour[2], colour[3]};
    device()->postKeepingClears([this, t, c] {
        PendingClear p;
        p.target = t;
        p.colour = c;
        mPendingClearsGl.push_back(std::move(p));
    });
}

void ContextImpl::clearDepth(DepthView* depth, uint32_t flags, float depthValue, uint8_t stencil) {
    // Flags with neither bit set would leave nothing to clear, and clearDepthGl relies on this
    // test.
    if (!depth || !(flags & (kClearDepth | kClearStencil))) return;
    Ref<DepthViewImpl> d(static_cast<DepthViewImpl*>(depth));
    device()->postKeepingClears([this, d, flags, depthValue, stencil] {
        PendingClear p;
        p.depth = d;
        p.flags = flags;
        p.depthValue = depthValue;
        p.stencil = stencil;
        mPendingClearsGl.push_back(std::move(p));
    });
}

// ---- Copies ----

namespace {

// A texture subresource region copied between any two textures of one
// family; staging ones through their CPU bytes (GL thread).
void copyTextureGl(TextureImpl* dst, uint32_t dstSub, uint32_t x, uint32_t y, uint32_t z, TextureImpl* src,
                   uint32_t srcSub, const Box& box) {
    uint32_t dl = 0, ds = 0, sl = 0, ss = 0;
    splitSubresource(dst->mDesc, dstSub, &dl, &ds);
    splitSubresource(src->mDesc, srcSub, &sl, &ss);
    Box to;
    to.left = x, to.top = y, to.front = z;
    // The destination box has the size of the source box, moved to x, y, z: columns 8 to 24 copied
    // to x 16 land in 16 to 32.
    to.right = x + box.right - box.left, to.bottom = y + box.bottom - box.top, to.back = z + box.back - box.front;
    // Staging textures live in mCpu, one byte array per subresource, and the others in GL. The
    // four pairings each take their own path below.
    const bool srcCpu = src->mDesc.usage == Usage::Staging, dstCpu = dst->mDesc.usage == Usage::Staging;
    if ((!srcCpu && !src->storageGl()) || (!dstCpu && !dst->storageGl())) return;
    if (!srcCpu && !dstCpu) {
        auto layerOf = [](const TextureImpl* t, uint32_t slice, uint32_t zz) {
            return t->mTarget == GL_TEXTURE_3D ? zz : slice;
        };
        const bool oneD = src->mTarget == GL_TEXTURE_1D_ARRAY;
        glCopyImageSubData(src->mName, src->mTarget, static_cast<GLint>(sl), static_cast<GLint>(box.left),
                           static_cast<GLint>(oneD ? ss : box.top),
                           static_cast<GLint>(oneD ? 0 : layerOf(src, ss, box.front)), dst->mName, dst->mTarget,
                           static_cast<GLint>(dl), static_cast<GLint>(x),
                           static_cast<GLint>(dst->mTarget == GL_TEXTURE_1D_ARRAY ? ds : y),
                           static_cast<GLint>(dst->mTarget == GL_TEXTURE_1D_ARRAY ? 0 : layerOf(dst, ds, z)),
                           static_cast<GLsizei>(box.right - box.left), static_cast<GLsizei>(box.bottom - box.top),
                           static_cast<GLsizei>(box.back - box.front));
        return;
    }
    const Format f = src->mDesc.format;
    // Compressed formats store rows of blocks, so texel rows are divided by the block size to find
    // the stored row: y 8 in a format with 4 x 4 blocks is row 2.
    const uint32_t bx = formatInfo(f).block;
    if (srcCpu && dstCpu) {
        // Each start address is depth slice times slice pitch, plus stored row times row pitch,
        // plus the bytes of the texels to the left. For Rgba8 with x 10 the last part is 40 bytes.
        copyRows(dst->mCpu[dstSub].data() + static_cast<size_t>(z) * dst->slicePitch(dl) +
                     static_cast<size_t>(y / bx) * dst->rowPitch(dl) + formatRowBytes(f, x),
                 dst->rowPitch(dl), dst->slicePitch(dl),
                 src->mCpu[srcSub].data() + static_cast<size_t>(box.front) * src->slicePitch(sl) +
                     static_cast<size_t>(box.top / bx) * src->rowPitch(sl) + formatRowBytes(f, box.left),
                 src->rowPitch(sl), src->slicePitch(sl), formatRowBytes(f, box.right - box.left),
                 formatRows(f, box.bottom - box.top), box.back - box.front);
        return;
    }
    if (dstCpu) {
        uint8_t* out =
            dst->mCpu[dstSub].data() + z * dst->slicePitch(dl) + (y / bx) * dst->rowPitch(dl) + formatRowBytes(f, x);
        // The bytes are written straight into the staging copy with its own pitches, so a later
        // map finds them in place.
        readTextureGl(src, srcSub, box, out, dst->rowPitch(dl), dst->slicePitch(dl));
    } else {
        const uint8_t* in = src->mCpu[srcSub].data() + box.front * src->slicePitch(sl) +
            (box.top / bx) * src->rowPitch(sl) + formatRowBytes(f, box.left);
        // Here the box is the destination's, while the pitches describe the source bytes.
        writeTextureGl(dst, dstSub, to, in, src->rowPitch(sl), src->slicePitch(sl));
    }
}

// The same four pairings for buffers. Offsets are relative to the buffer; offsetGl adds where its
// current copy begins inside the GL buffer. The callers have checked the ranges.
void copyBufferGl(BufferImpl* dst, uint32_t dstOffset, BufferImpl* src, uint32_t srcOffset, uint32_t size) {
    const bool srcCpu = src->mDesc.usage == Usage::Staging, dstCpu = dst->mDesc.usage == Usage::Staging;
    if (srcCpu && dstCpu) {
        // memmove also copes with source and destination ranges that overlap.
        memmove(dst->mCpu.data() + dstOffset, src->mCpu.data() + srcOffset, size);
    } else if (dstCpu) {
        glGetNamedBufferSubData(src->nameGl(), src->offsetGl() + srcOffset, size, dst->mCpu.data() + dstOffset);
    } else if (srcCpu) {
        if (dst->mDesc.usage == Usage::Default)
            glNamedBufferSubData(dst->mName, dstOffset, size, src->mCpu.data() + srcOffset);
    } else {
        glCopyNamedBufferSubData(src->nameGl(), dst->nameGl(), src->offsetGl() + srcOffset, dst->offsetGl() + dstOffset,
                                 size);
    }
}

// A queued call that touches staging bytes counts itself in their pending
// counter until it is done.
template <class T>
void pend(T* r) {
    // Called on the caller's thread before the work is queued. Counting inside the queued call
    // would let a map that follows at once see zero and read old bytes.
    if (r && r->mDesc.usage == Usage::Staging) r->mPending.fetch_add(1);
}
// Called on the GL thread as the last step of the queued call, after the bytes are in place. Each
// pend needs its unpend: a count left above zero would make each later map of that resource wait.
template <class T>
void unpend(T* r) {
    if (r && r->mDesc.usage == Usage::Staging) r->mPending.fetch_sub(1);
}

}  // namespace

void ContextImpl::copyResource(Resource* dest, Resource* source) {
    // Copying a resource onto itself or between a buffer and a texture is ignored, as are the
    // mismatches below.
    if (!dest || !source || dest == source || dest->kind() != source->kind()) return;
    if (dest->kind() == ResourceKind::Buffer) {
        Ref<BufferImpl> d(static_cast<BufferImpl*>(dest)), s(static_cast<BufferImpl*>(source));
        if (d->mDesc.byteWidth != s->mDesc.byteWidth) return;
        pend(d.get()), pend(s.get());
        device()->post([d, s] {
            copyBufferGl(d.get(), 0, s.get(), 0, s->mDesc.byteWidth);
            unpend(d.get()), unpend(s.get());
        });
        return;
    }
    Ref<TextureImpl> d(static_cast<TextureImpl*>(dest)), s(static_cast<TextureImpl*>(source));
    const TextureDesc &dd = d->mDesc, &sd = s->mDesc;
    // A full copy needs the same shape on both sides, because the loop below uses the source's
    // subresource numbers for both textures. The formats may differ as long as copyFormatsFit
    // accepts them.
    if (dd.width != sd.width || dd.height != sd.height || dd.depth != sd.depth || dd.mipLevels != sd.mipLevels ||
        dd.arraySize != sd.arraySize || dd.sampleCount != sd.sampleCount || !copyFormatsFit(dd.format, sd.format))
        return;
    pend(d.get()), pend(s.get());
    device()->post([d, s] {
        for (uint32_t i = 0; i < s->subresources(); ++i)
            copyTextureGl(d.get(), i, 0, 0, 0, s.get(), i, wholeBox(s.get(), i));
        unpend(d.get()), unpend(s.get());
    });
}

void ContextImpl::copySubresourceRegion(Resource* dest, uint32_t destSub, uint32_t x, uint32_t y, uint32_t z,
                                        Resource* source, uint32_t sourceSub, const Box* box) {
    if (!dest || !source || dest->kind() != source->kind()) return;
    if (dest->kind() == ResourceKind::Buffer) {
        Ref<BufferImpl> d(static_cast<BufferImpl*>(dest)), s(static_cast<BufferImpl*>(source));
        // For buffers just left and right of the box count, in bytes; no box means the whole
        // source.
        const uint32_t left = box ? box->left : 0, right = box ? box->right : s->mDesc.byteWidth;
        // The room left in the destination is found by subtraction, after x is known to be within
        // it: a 256-byte buffer with x 200 takes at most 56 bytes. An empty range is refused too.
        if (destSub || sourceSub || right <= left || right > s->mDesc.byteWidth || x > d->mDesc.byteWidth ||
            right - left > d->mDesc.byteWidth - x)
            return;
        pend(d.get()), pend(s.get());
        device()->post([d, s, x, left, right] {
            copyBufferGl(d.get(), x, s.get(), left, right - left);
            unpend(d.get()), unpend(s.get());
        });
        return;
    }
    Ref<TextureImpl> d(static_cast<TextureImpl*>(dest)), s(static_cast<TextureImpl*>(source));
    if (destSub >= d->subresources() || sourceSub >= s->subresources() ||
        !copyFormatsFit(d->mDesc.format, s->mDesc.format) || d->mDesc.sampleCount != s->mDesc.sampleCount)
        return;
    const Box b = box ? *box : wholeBox(s.get(), sourceSub);
    // The full extent is worked out apart from b, so that a box given by the caller is checked
    // against it.
    const Box whole = wholeBox(s.get(), sourceSub);
    if (b.right <= b.left || b.bottom <= b.top || b.back <= b.front || b.right > whole.right ||
        b.bottom > whole.bottom || b.back > whole.back)
        return;
    const Box dw = wholeBox(d.get(), destSub);
    if (x + (b.right - b.left) > dw.right || y + (b.bottom - b.top) > dw.bottom || z + (b.back - b.front) > dw.back)
        return;
    pend(d.get()), pend(s.get());
    device()->post([=] {
        copyTextureGl(d.get(), destSub, x, y, z, s.get(), sourceSub, b);
        unpend(d.get()), unpend(s.get());
    });
}

void ContextImpl::resolveSubresource(Texture* dest, uint32_t destSub, Texture* source, uint32_t sourceSub, Format) {
    if (!dest || !source) return;
    Ref<TextureImpl> d(static_cast<TextureImpl*>(dest)), s(static_cast<TextureImpl*>(source));
    // Both sides must be textures held by GL. The width and height compared are those of level 0,
    // not of the chosen subresources.
    if (d->mDesc.usage == Usage::Staging || s->mDesc.usage == Usage::Staging || destSub >= d->subresources() ||
        sourceSub >= s->subresources() || d->mDesc.width != s->mDesc.width || d->mDesc.height != s->mDesc.height)
        return;
    device()->post([this, d, s, destSub, sourceSub] {
        if (!d->storageGl() || !s->storageGl()) return;
        uint32_t dl = 0, ds = 0, sl = 0, ss = 0;
        splitSubresource(d->mDesc, destSub, &dl, &ds);
        splitSubresource(s->mDesc, sourceSub, &sl, &ss);
        // The resolve is a blit between two framebuffers that live just for this call; GL averages
        // or picks samples when the source is multisampled and the target is not.
        GLuint fb[2];
        glCreateFramebuffers(2, fb);
        // R24G8Typeless is named on its own because it is storage without a type, yet it is what
        // depth targets are made of and needs the depth attachment point.
        const bool depth = formatInfo(s->mDesc.format).depth || s->mDesc.format == Format::R24G8Typeless;
        const GLenum point = depth ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0;
        Attachment a;
        a.texture = s->mName;
        // Just an array needs a layer; -1 makes attach take the whole texture. No level is set, as
        // multisampled textures have a single one.
        a.layer = s->mTarget == GL_TEXTURE_2D_MULTISAMPLE_ARRAY ? static_cast<GLint>(ss) : -1;
        attach(fb[0], point, &a);
        Attachment b;
        b.texture = d->mName;
        b.level = static_cast<GLint>(dl);
        b.layer = d->mTarget == GL_TEXTURE_2D ? -1 : static_cast<GLint>(ds);
        attach(fb[1], point, &b);
        if (!depth) {
            glNamedFramebufferReadBuffer(fb[0], GL_COLOR_ATTACHMENT0);
            glNamedFramebufferDrawBuffer(fb[1], GL_COLOR_ATTACHMENT0);
        }
        // A blit obeys the scissor test, so a scissor left on from a draw would cut the resolved
        // area.
        glDisable(GL_SCISSOR_TEST);
        glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The region has the size of the destination level and is the same on both sides, so
        // nothing is scaled. GL accepts no filter but GL_NEAREST for depth and stencil.
        const auto w = static_cast<GLint>(d->levelWidth(dl)), h = static_cast<GLint>(d->levelHeight(dl));
        glBlitNamedFramebuffer(fb[0], fb[1], 0, 0, w, h, 0, 0, w, h,
                               depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glDeleteFramebuffers(2, fb);
        // Scissor and colour mask were changed above, so the next draw applies the states, and the
        // targets as well, once more.
        mState.statesDirty = true;
        mState.targetsDirty = true;
    });
}

void ContextImpl::updateSubresource(Resource* dest, uint32_t subresource, const Box* box, const void* data,
                                    uint32_t rowPitch, uint32_t depthPitch) {
    if (!dest || !data) return;
    if (dest->kind() == ResourceKind::Buffer) {
        Ref<BufferImpl> b(static_cast<BufferImpl*>(dest));
        const uint32_t left = box ? box->left : 0, right = box ? box->right : b->mDesc.byteWidth;
        // Default buffers are the ones updated this way; dynamic and staging ones are written
        // through map.
        if (subresource || right <= left || right > b->mDesc.byteWidth || b->mDesc.usage != Usage::Default) return;
        // The data begins with the byte meant for left, not with byte 0 of the buffer. It is
        // copied so that the caller may reuse its memory on return.
        std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data),
                                   static_cast<const uint8_t*>(data) + (right - left));
        // A buffer: nothing a clear is waiting for.
        device()->postKeepingClears([b, left, bytes = std::move(bytes)] {
            glNamedBufferSubData(b->mName, left, static_cast<GLsizeiptr>(bytes.size()), bytes.data());
        });
        return;
    }
    Ref<TextureImpl> t(static_cast<TextureImpl*>(dest));
    // Multisampled textures are refused, as GL cannot upload texels to them.
    if (subresource >= t->subresources() || t->mDesc.usage != Usage::Default || t->mDesc.sampleCount > 1) return;
    const Box whole = wholeBox(t.get(), subresource);
    const Box b = box ? *box : whole;
    if (b.right <= b.left || b.bottom <= b.top || b.back <= b.front || b.right > whole.right ||
        b.bottom > whole.bottom || b.back > whole.back)
        return;
    const Format f = t->mDesc.format;
    const uint32_t rows = formatRows(f, b.bottom - b.top), rowBytes = formatRowBytes(f, b.right - b.left);
    const uint32_t depth = b.back - b.front;
    // The copy is packed without gaps, whatever pitches the caller used. A 16 x 8 box of Rgba8 has
    // 64 bytes a row and 8 rows, so 512 bytes a slice.
    std::vector<uint8_t> bytes(static_cast<size_t>(rowBytes) * rows * depth);
    copyRows(bytes.data(), rowBytes, rowBytes * rows, static_cast<const uint8_t*>(data), rowPitch, depthPitch, rowBytes,
             rows, depth);
    // Goes through post, unlike the buffer case, because a waiting clear may be for this very
    // texture and has to land before the new texels.
    device()->post([t, subresource, b, rowBytes, rows, bytes = std::move(bytes)] {
        writeTextureGl(t.get(), subresource, b, bytes.data(), rowBytes, rowBytes * rows);
    });
}

// ---- Maps (answer at once) ----

Result ContextImpl::map(Resource* resource, uint32_t sub, MapType type, MappedSubresource* out) {
    // Gives the caller a pointer to write or read. Dynamic buffers get a copy the GPU is not
    // using, staging resources their CPU bytes once queued work on them is done, and dynamic
    // textures a CPU copy that unmap sends on. A refused call leaves out zeroed, unless out itself
    // or resource was null.
    if (!resource || !out) return Result::InvalidArg;
    *out = MappedSubresource{};
    DeviceImpl* dev = device();
    if (resource->kind() == ResourceKind::Buffer) {
        auto* b = static_cast<BufferImpl*>(resource);
        if (sub != 0) return Result::InvalidArg;
        // One map at a time per buffer; unmap clears the flag.
        if (b->mMapped) return Result::InvalidCall;
        if (b->mDesc.usage == Usage::Dynamic) {
            if (type != MapType::WriteDiscard && type != MapType::WriteNoOverwrite) return Result::InvalidArg;
            if (type == MapType::WriteDiscard) {
                // A free copy, or a new chunk of them when the GL thread
                // still uses every one.
                auto take = [b](uint32_t* slot) {
                    const uint32_t n = b->mChunkCount.load(std::memory_order_acquire);
                    // Copies are numbered through all chunks, so the last chunk gives the total:
                    // one that starts at 4 and holds 8 makes 12.
                    const uint32_t total = b->mChunks[n - 1].first + b->mChunks[n - 1].count;
                    for (uint32_t k = 1; k <= total; ++k) {
                        // The search starts after the copy in hand and wraps round, trying that
                        // one last: with mSlot 2 and 4 copies the order is 3, 0, 1, 2.
                        const uint32_t s = (b->mSlot + k) % total;
                        uint8_t expected = 1;
                        // The exchange takes the copy by turning 1 into 0 in one step, as the GL
                        // thread may be freeing copies meanwhile. expected is set anew for each
                        // try because a failed exchange overwrites it.
                        if (b->mSlotFree[s].compare_exchange_strong(expected, 0)) {
                            *slot = s;
                            return true;
                        }
                    }
                    return false;
                };
                uint32_t slot = 0;
                if (!take(&slot)) {
                    // Every copy is in use: the GL thread fences what it
                    // left and frees what has passed, or makes more copies.
                    // A thread that hangs uses none of them any more: the
                    // copy in hand is written again.
                    dev->mMapWaits.fetch_add(1);
                    dev->run([&] {
                        // The fences go in before the flush, so that the GPU is sure to receive
                        // them and can pass them.
                        dev->fenceRetiringGl();
                        glFlush();
                        dev->pollFencesGl(false);
                    });
                    if (!take(&slot)) {
                        // The second try asks for more copies first and falls back to
                        // pollFencesGl(true) if none could be made.
                        dev->run([&] {
                            if (!dev->growDynamicGl(b)) dev->pollFencesGl(true);
                        });
                        if (!take(&slot)) {
                            // With a working device, no copy after all this is reported as out of
                            // memory; after a hang the current copy is handed out again.
                            if (!dev->hung()) return Result::OutOfMemory;
                            slot = b->mSlot;
                        }
                    }
                }
                // mSlot belongs to the calling thread and mSlotGl to the GL thread. They differ
                // until the queued call below runs, so draws queued before this map still read the
                // old contents.
                b->mSlot = slot;
                Ref<BufferImpl> r(b);
                dev->postKeepingClears([dev, r, slot] {
                    // The old copy is fenced before mSlotGl changes, because afterwards its number
                    // would be lost and it could not be freed.
                    dev->fenceSlotGl(r.get(), r->mSlotGl);
                    r->mSlotGl = slot;
                });
            }
            const BufferImpl::Chunk* c = nullptr;
            uint32_t index = 0;
            // Finds the chunk that holds the copy and its place inside. A WriteNoOverwrite map
            // comes here directly and gets the copy of the last discard.
            if (!b->slotOf(b->mSlot, &c, &index)) return Result::Fail;
            // Copies lie mSlotStride bytes apart in a chunk: index 3 with a stride of 256 starts
            // at byte 768.
            out->data = c->data + static_cast<size_t>(index) * b->mSlotStride;
        } else if (b->mDesc.usage == Usage::Staging) {
            const bool read = type == MapType::Read || type == MapType::ReadWrite;
            const bool write = type == MapType::Write || type == MapType::ReadWrite;
            // The map type must ask for something and may ask for no more than the access flags
            // given at creation: ReadWrite needs both kCpuRead and kCpuWrite.
            if ((!read && !write) || (read && !(b->mDesc.cpuAccess & kCpuRead)) ||
                (write && !(b->mDesc.cpuAccess & kCpuWrite)))
                return Result::InvalidArg;
            if (b->mPending.load() != 0) {
                dev->mMapWaits.fetch_add(1);
                // An empty call that is waited for: when it returns, the copies queued before it
                // have run and the bytes are complete. A count of zero skips this wait.
                dev->run([] {});
            }
            out->data = b->mCpu.data();
        } else {
            return Result::InvalidArg;
        }
        // A buffer is a single row, so both pitches are its full size.
        out->rowPitch = b->mDesc.byteWidth;
        out->depthPitch = b->mDesc.byteWidth;
        b->mMapped = true;
        return Result::Ok;
    }
    auto* t = static_cast<TextureImpl*>(resource);
    if (sub >= t->subresources()) return Result::InvalidArg;
    if (t->mDesc.usage == Usage::Default) return Result::InvalidArg;
    // Textures keep one flag per subresource, so different levels or slices may be mapped at the
    // same time.
    if (t->mMapped[sub]) return Result::InvalidCall;
    if (t->mDesc.usage == Usage::Dynamic) {
        // A dynamic texture is written as a whole subresource, since unmap uploads all of it; the
        // caller must fill it completely. No wait is needed, as queued uploads carry their own
        // bytes.
        if (type != MapType::WriteDiscard) return Result::InvalidArg;
    } else {
        const bool read = type == MapType::Read || type == MapType::ReadWrite;
        const bool write = type == MapType::Write || type == MapType::ReadWrite;
        if ((!read && !write) || (read && !(t->mDesc.cpuAccess & kCpuRead)) ||
            (write && !(t->mDesc.cpuAccess & kCpuWrite)))
            return Result::InvalidArg;
        if (t->mPending.load() != 0) {
            dev->mMapWaits.fetch_add(1);
            dev->run([] {});
        }
    }
    uint32_t level = 0, slice = 0;
    splitSubresource(t->mDesc, sub, &level, &slice);
    out->data = t->mCpu[sub].data();
    out->rowPitch = t->rowPitch(level);
    // Distance between depth slices. Rows may be wider than the texels need, so callers should
    // step by these pitches and not by width.
    out->depthPitch = t->slicePitch(level);
    t->mMapped[sub] = 1;
    return Result::Ok;
}

void ContextImpl::unmap(Resource* resource, uint32_t sub) {
    if (!resource) return;
    if (resource->kind() == ResourceKind::Buffer) {
        // Nothing is queued for a buffer: the map already chose the copy, and later draws use it.
        static_cast<BufferImpl*>(resource)->mMapped = false;
        return;
    }
    auto* t = static_cast<TextureImpl*>(resource);
    // An unmap without a map is ignored; without this test it would upload the texture again.
    if (sub >= t->subresources() || !t->mMapped[sub]) return;
    t->mMapped[sub] = 0;
    // Staging bytes stay in mCpu until a copy reads them.
    if (t->mDesc.usage != Usage::Dynamic) return;
    // The bytes go with the call: the CPU copy is free again at once.
    uint32_t level = 0, slice = 0;
    splitSubresource(t->mDesc, sub, &level, &slice);
    Ref<TextureImpl> r(t);
    device()->post([r, sub, level, bytes = t->mCpu[sub]] {
        writeTextureGl(r.get(), sub, wholeBox(r.get(), sub), bytes.data(), r->rowPitch(level), r->slicePitch(level));
    });
}

// ---- Queries ----

void ContextImpl::begin(Query* query) {
    auto* q = static_cast<QueryImpl*>(query);
    // Timestamp kinds have no start, so begin does nothing for them.
    if (!q || q->mKind != QueryKind::Occlusion) return;
    Ref<QueryImpl> r(q);
    device()->postKeepingClears([r] { glBeginQuery(GL_SAMPLES_PASSED, r->mName); });
}

void ContextImpl::end(Query* query) {
    auto* q = static_cast<QueryImpl*>(query);
    if (!q) return;
    // Set on the caller's side at once so getData accepts the query, while mEndedGl below tells
    // the GL thread that the GL call has been made.
    q->mEnded = true;
    Ref<QueryImpl> r(q);
    device()->post([r] {
        // A TimestampDisjoint query needs no GL call; getData answers it by itself.
        if (r->mKind == QueryKind::Occlusion) glEndQuery(GL_SAMPLES_PASSED);
        if (r->mKind == QueryKind::Timestamp) glQueryCounter(r->mName, GL_TIMESTAMP);
        r->mEndedGl = true;
    });
}

// Never waits for the GPU's result, but does wait for the GL thread to look. NotReady leaves data
// untouched, and a null data just asks whether the result is there.
Result ContextImpl::getData(Query* query, void* data, uint32_t size) {
    auto* q = static_cast<QueryImpl*>(query);
    if (!q || !q->mEnded || (data && size != q->dataSize())) return Result::InvalidCall;
    if (q->mKind == QueryKind::TimestampDisjoint) {
        // GL's timestamps count nanoseconds and never jump.
        TimestampDisjoint d;
        // Ticks are nanoseconds, so a difference of 2500000 between two timestamps is 2.5 ms.
        d.frequency = 1000000000ull;
        d.disjoint = 0;
        if (data) memcpy(data, &d, sizeof d);
        return Result::Ok;
    }
    Result r = Result::NotReady;
    uint64_t value = 0;
    device()->run([&] {
        if (!q->mEndedGl) return;
        GLuint available = 0;
        glGetQueryObjectuiv(q->mName, GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available) {
            // Without the flush the commands the result depends on might sit in the driver, and a
            // caller polling in a loop could wait for ever.
            glFlush();
            return;
        }
        glGetQueryObjectui64v(q->mName, GL_QUERY_RESULT, &value);
        r = Result::Ok;
    });
    // Both remaining kinds give one 64-bit value, a sample count or a time.
    if (r == Result::Ok && data) memcpy(data, &value, sizeof value);
    return r;
}

}  // namespace platform::gpu::gl
