#pragma once
// The draw-command recorder. Every unit, system and filter that draws
// records its GPU work for the frame through one: it never touches the
// device, it writes command records into the render system's frame memory
// (4 KB command windows, 32 KB vertex chunks, 4096-index chunks of the
// dynamic buffers) and keeps beside them an array of tags {sort key, record}
// that say in which order the records run.
//
// Sort key: bits 27-31 the render-target set (low five bits of the sort
// value), bits 0-26 (sort value >> 5) + (draw bias >> 5). The finished list
// runs set by set, by key, and equal keys keep their recording order.
//
// The tag array the render system hands in each frame is split in two: the
// first half is the recorder's (tags grow from the bottom, closed sections
// are stored down from the top), the second is shared out to forked
// recorders during the parallel unit pass and later serves as the sort
// scratch. Named sections nest; a closed section is one tag in its parent
// and runs its own tags in their own order.
//
// Beside the list the recorder keeps the drawing state (targets, viewports,
// states, technique, shader key, vertex formats) and its own copy of the
// shader system's binding table, and turns them into the four blocks a draw
// record names (render state, output merger, resource binding, vertex
// binding), each written only when it changed. Draw sites follow one order:
// set the state, commitState, record draws, endDraw.
//
// Limits (five section and push levels, 256 branches, 256 sort jobs, 1024
// state-change log entries, the tag range): what does not fit is dropped and
// counted (getDroppedNum), never written over something else.
//
// Threads: a recorder is used by one thread at a time; recorders never lock
// (frame memory is taken by atomic add). finish() runs its sorts on the job
// workers and waits for them.

#include <memory>
#include <vector>

#include "engine/core/VxObject.h"
#include "engine/math/VxVector.h"
#include "engine/render/device/CommandList.h"

class cDraw;

namespace nDraw {
class Texture;
class Scene;
class CommandCache;

// Something that sets up the draw state for its batches over one or more
// passes: a material, or any object with these three operations.
class ShaderObject {
public:
    virtual ~ShaderObject() = default;
    // Sets up the first pass for the pass kind (low five bits of the draw
    // bias); the number of passes (0: the object does not draw here).
    virtual u32 beginShaderObject(cDraw* draw, u32 passKind) = 0;
    // Sets up extra pass i (0 = the object's second pass); false to skip it.
    virtual bool beginExtraPass(cDraw* draw, u32 pass) = 0;
    virtual void endExtraPass(cDraw* draw, u32 pass) = 0;
};
}  // namespace nDraw

class cDraw : public VxObject {
    VX_DTI_DECLARE(cDraw)

public:
    static constexpr u32 kSectionDepth = 5;
    static constexpr u32 kMaxBranches = 256;
    static constexpr u32 kMaxSortJobs = 256;
    static constexpr u32 kLogSize = 1024;
    static constexpr u32 kMaxObjects = 4096;
    static constexpr u32 kCommandWindow = 4096;
    static constexpr u32 kVertexChunk = 32768;
    static constexpr u32 kIndexChunk = 4096;
    static constexpr u32 kMaxWorkers = 16;
    // Batches of one multi-pass shader object that its extra passes copy.
    static constexpr u32 kMaxObjectBatches = 256;

    // Status flags.
    static constexpr u32 STATUS_BATCH = 0x08;
    static constexpr u32 STATUS_BATCH_FAILED = 0x10;
    static constexpr u32 STATUS_SINGLE_PASS = 0x20;
    static constexpr u32 STATUS_NO_PASS = 0x40;
    static constexpr u32 STATUS_MULTI_PASS = 0x80;
    static constexpr u32 STATUS_CAPTURE = 0x100;

    // Shader-key word.
    static constexpr u32 KEY_CONSTANTS = 0x1;
    static constexpr u32 KEY_SELECTION = 0x2;
    static constexpr u32 KEY_ALPHA_TO_COVERAGE = 0x4;
    static constexpr u32 KEY_ROP_TEST = 0x100000;

    // View status word.
    static constexpr u32 VIEW_OCCLUDER_INFO = 0x7F;
    static constexpr u32 VIEW_OCCLUSION = 0x80;
    static constexpr u32 VIEW_DEPTH_DUPLICATES = 0x100;
    static constexpr u32 VIEW_CLIP_DROPPED = 0x800;
    static constexpr u32 VIEW_SHADER_FAILED = 0x1000;

    // Bind flags (bits 4-15 of the target word hold them shifted by 4).
    static constexpr u32 BIND_DEPTH_DUPLICATE = 0x1;
    static constexpr u32 BIND_DEPTH_DUPLICATE2 = 0x2;
    static constexpr u32 BIND_HALF_RESOLUTION = 0x20;
    static constexpr u32 BIND_BACK_FACE = 0x40;

    // State-word bit of a depth duplicate's output-merger block: the batch it
    // duplicates is drawn opaque (see dropOpaquePrepass). The executor reads
    // no such bit.
    static constexpr u32 OM_OPAQUE_SOURCE = 0x200;

    // Objects of the shader package the recorder addresses by index.
    static constexpr u32 OBJ_VIEW = 349;
    static constexpr u32 OBJ_SCREEN = 350;
    static constexpr u32 OBJ_CULL = 352;
    static constexpr u32 OBJ_SCENE_COMMON = 353;
    static constexpr u32 OBJ_SCENE_EXTRA = 357;
    static constexpr u32 OBJ_ROP_TEST = 358;
    static constexpr u32 OBJ_BLEND_ALL = 371;
    static constexpr u32 OBJ_BLEND_NONE = 385;
    static constexpr u32 OBJ_BLEND_STENCIL_ZERO = 386;
    static constexpr u32 OBJ_BLEND_STENCIL_INCREMENT = 387;
    static constexpr u32 OBJ_BLEND_STENCIL_DECREMENT = 388;
    static constexpr u32 OBJ_BLEND_STENCIL_INVERT = 389;
    static constexpr u32 OBJ_BLEND_STENCIL_KEEP = 390;
    static constexpr u32 OBJ_DEPTH_SCREEN = 422;
    static constexpr u32 OBJ_DEPTH_COPY = 429;
    static constexpr u32 OBJ_RESOLVE_SLOT = 985;
    static constexpr u32 OBJ_ROP_SLOT = 1034;
    static constexpr u32 OBJ_ROP_ALPHA_TO_COVERAGE = 1044;

    // One binding-table slot, as the shader system keeps its defaults.
    struct Binding {
        uintptr_t mValue;
        u32 mKey;
    };

    // The drawing state: what the blocks are made of, and the bookkeeping
    // of the blocks last written. Sections and pushes save it whole.
    struct State {
        nDraw::RenderStateBlock renderState;
        nDraw::OutputMergerBlock outputMerger;
        nDraw::VertexBindingBlock unitVertices;
        u32 shaderKey;
        u32 techniqueWord;  // bits 0-15 technique index, 16-23 pass
        const nDraw::ShaderCombination* combination;
        u32 outputEncode;  // 4 bits per colour slot
        u32 drawBias;  // bits 0-4 pass kind, 5-31 added priority
        f32 ropFactor;
        u8 clipActive;
        u32 clipLow;
        u32 clipHigh;
        f32 eye[3];
        u32 viewStatus;
        bool outputMergerChanged;
        bool unitVerticesChanged;
        // Options of the unit draws' shaders (bit 10: velocities of the
        // reconstructing motion blur).
        u32 shaderOptions;
        const nDraw::RenderStateBlock* lastRenderState;
        const nDraw::OutputMergerBlock* lastOutputMerger;
        const nDraw::ResourceBindingRecord* lastResources;
        const nDraw::VertexBindingBlock* lastUnitVertices;
        const nDraw::RenderStateBlock* dupRenderState;
        const nDraw::OutputMergerBlock* dupOutputMerger;
        const nDraw::ResourceBindingRecord* dupResources;
        const nDraw::RenderStateBlock* backRenderState;
        const nDraw::OutputMergerBlock* backOutputMerger;
        const nDraw::ResourceBindingRecord* backResources;
        u32 formats[4];
        u32 technique;  // object id
        u32 fallback;  // object id
        nDraw::Scene* scene;
        nDraw::RenderTargetView* mainColour;
        nDraw::DepthStencilView* mainDepth;
        uintptr_t saved[6];
        // Symmetry: the two sources the scene offers and the one that the
        // symmetry model draws bound for their material (changed: the
        // binding differs from what the renderer last took).
        uintptr_t symmetrySource[2];
        uintptr_t symmetryBinding;
        bool symmetryChanged;
    };

    cDraw();
    ~cDraw() override;
    cDraw(const cDraw&) = delete;
    cDraw& operator=(const cDraw&) = delete;

    void registerProperties(VxPropertyList* list) override;

    // A word list for checking which recorder drew what (tests and tools;
    // not part of the frame's list).
    void record(u32 word) { mCommands.push_back(word); }
    const std::vector<u32>& getCommands() const { return mCommands; }
    void clearCommands() { mCommands.clear(); }

    // ---- Frame and memory ----
    // Starts the frame's recording into tags (n of them) and resets the state.
    void beginFrame(nDraw::CommandTag* tags, u32 n);
    // Reloads the shader-system links and the frame memory bases; forgets
    // windows, tags, sections and branches.
    void resetRecording();
    // Space for a record (16-byte aligned) in the command window, or null
    // when frame memory is used up.
    void* allocCommand(u32 size);
    // Tags a record at the current sort key (at `key`). False when the tag
    // range is full or there is no record: the command is dropped and
    // counted.
    bool tagCommand(const void* record);
    bool tagCommand(const void* record, u32 key);

    // ---- Sections ----
    void beginSection(u16 viewMask, const char* name);
    // Closes the innermost section into one section record tagged at the
    // parent level. The branch number, or -1 when no section is open or the
    // record could not be made.
    s32 endSection();
    s32 closeSection() { return endSection(); }
    // The open section's tags [first, end) prepare render-target set `set`
    // (its clear and the like) and its tags [readFirst, readEnd) only read
    // that set back: when the section closes with no other tag of the set,
    // in it or in a section within it, both runs are dropped (their records
    // run as nothing), as what they would draw is the set's untouched
    // clear. One such set per section; false when no section is open.
    bool dropSetUnlessDrawn(u32 set, u32 first, u32 end, u32 readFirst, u32 readEnd);
    // The open section's tags [first, end) only make `textures` (up to two;
    // null ones are skipped) for whatever reads them later in the section:
    // when the section closes and nothing recorded since this call bound one
    // of them (as a shader input, a target or a copy's destination), in it
    // or in a section within it, the run is dropped (its records run as
    // nothing), as its result would go unread. Up to kUnboundRuns such runs
    // per section (the scene passes mark a clear of a target and the
    // reductions); false when no section is open or the section has as many.
    static constexpr u32 kUnboundRuns = 2;
    bool dropUnlessBound(nDraw::Texture* const* textures, u32 count, u32 first, u32 end);
    // The open section's depth pre-pass: the main pass's depth duplicates
    // (set 3, one for each depth-writing batch of sets 12 and 13) fill the
    // depth that the sets 4-11 and the main pass test against, and the tags
    // [copyFirst, copyEnd) copy it into `copies` (up to two; null ones are
    // skipped) for what binds them before the main pass copies its depth
    // again. The section's own passes in tags [ownFirst, ownEnd) (the sets'
    // clears, that copy) read nothing of it. When the section closes, the
    // duplicates of the batches the main pass draws opaque go, with the
    // copy, unless something could see the difference: a tag of sets 4-11
    // outside the own passes, a bind of a copy since this call, or in sets
    // 3-13 (in the section or in a section within it) a query, a copy, a
    // clear of depth or stencil, a draw with stencil, or a draw that tests
    // the pre-pass's depth other than less (or equal) or into another
    // colour target than the main one. The main pass then draws the same
    // picture over the depth the kept duplicates leave: what the cut
    // duplicates hid is drawn and then drawn over by their own opaque
    // batches, which write the same depth. The depth duplicates of blended
    // or stencilled batches, or of batches tested other than less or equal
    // or with an alpha test, stay. One such pre-pass per section; false when
    // no section is open.
    bool dropOpaquePrepass(u32 ownFirst, u32 ownEnd, u32 copyFirst, u32 copyEnd, nDraw::Texture* const* copies,
                           u32 count);
    // The open section's scene composite: the tags [compositeFirst,
    // compositeEnd) lay the scene image over the final target, and the tags
    // [clearFirst, clearEnd) clear that target to what the composite makes
    // of the scene's untouched clear; the tags [ownFirst, ownEnd) are the
    // scene passes' own (the main clear, the copies the composite reads).
    // When the section closes and nothing outside those wrote into
    // `written` (up to two textures, null ones skipped: the main target and
    // the image the composite reads), as a colour target or a copy's
    // destination, in it or in a section within it, the composite goes;
    // else the clear. One per section; false when no section is open.
    bool dropCompositeUnlessDrawn(const nDraw::Texture* const* written, u32 count, u32 ownFirst, u32 ownEnd,
                                  u32 clearFirst, u32 clearEnd, u32 compositeFirst, u32 compositeEnd);
    // The runs of tags of the scene passes that holdToReadRect names (each
    // first and end): the passes' own, the composite laid over the read
    // rectangle alone, the composite over the whole view, and the passes
    // that read around a pixel (the reduced image laid over the scene),
    // which go as the section closes when nothing feeds them.
    struct ReadRuns {
        u32 own[2];
        u32 band[2];
        u32 whole[2];
        u32 around[2];
    };
    // The open section draws `scene` over the viewport `view`, and what
    // reads the scene's output reads it only within `rect` (pixels of its
    // targets, inside `view`). When the section closes with the passes
    // that read around a pixel gone and nothing of it but the passes' own
    // could carry a pixel outside `rect` into one inside it (in it or in a
    // section within it: no query, no copy but into the scene's output, no
    // draw that samples one of the scene's targets, and every draw into
    // one of them over `view` alone, at full resolution), the draws into
    // the scene's targets are held to `rect` by their scissor, the copies
    // of the whole view (the passes' own and the one into the output) copy
    // `rect` alone and the whole composite goes; else the one over `rect`.
    // Clears stay whole. One per section; false when no section is open or
    // `rect` is empty.
    bool holdToReadRect(const nDraw::Scene* scene, const s32 rect[4], const s32 view[4], const ReadRuns& runs);

    // ---- Parallel recording ----
    // Prepares the first n (at most 16) recorders to record for the context.
    static void fork(cDraw& context, cDraw* recorders, u32 n);
    // Appends what they recorded to the context, recorder 0 first.
    static void join(cDraw& context, cDraw* recorders, u32 n);

    // ---- Queries ----
    void beginQuery(nDraw::Query* query);
    void endQuery(nDraw::Query* query);

    // ---- Command-cache capture ----
    void beginCommandCache();
    // Ends the capture: the captured tags (count in *count) leave this
    // frame's list. Null when nothing was captured or a shader fetch failed
    // during the capture.
    const nDraw::CommandTag* endCommandCache(u32* count);
    bool isCapturing() const { return (mStatus & STATUS_CAPTURE) != 0; }
    // Appends a cache's draws (nDraw::CommandCache::replay); false when
    // there is no cache or it cannot be replayed here.
    bool drawCommandCache(nDraw::CommandCache* cache);

    // ---- Clip range ----
    void setClipRange(u32 loSet, u32 loPriority, u32 hiSet, u32 hiPriority);
    // Deactivates the range; whether a command was dropped by it.
    bool endClipRange();
    // False (and the dropped bit set) when the clip range refuses a command
    // recorded now.
    bool passClipRange();

    // ---- Closing the list ----
    // Sorts every branch and the top level; the top-level tag count.
    u32 finish();
    // Stable merge sort by key of n tags with scratch of n; the array that
    // holds the result.
    static nDraw::CommandTag* sortTags(nDraw::CommandTag* tags, u32 n, nDraw::CommandTag* scratch);
    // One draw a unit recorded: its tag's place in the list, its depth
    // (the larger the farther) and whether it was drawn opaque
    // (drawsOpaque just after it).
    struct OpaqueDraw {
        u32 tag;
        f32 depth;
        bool opaque;
    };
    // Orders a unit's draws (`draws`, in the order it recorded them) front
    // to back within each run of consecutive ones that were all drawn
    // opaque with one key and have no other tag of that key between them
    // (a material's further passes), nearest first, equal depths as they
    // came: the run's tags change places among themselves, every other tag
    // stays. Call it once nothing reads the draws' tags by their places
    // any more (a material's further passes copy them as it ends). An
    // opaque draw hides the same pixels whatever its place among them, so
    // the picture stays but where two meet at the very same depth, and what
    // lies behind a nearer one is no longer shaded first.
    static void orderOpaqueRuns(nDraw::CommandTag* tags, u32 tagNum, OpaqueDraw* draws, u32 n);
    // Whether the batch being recorded (or, just after a draw, the batch
    // recorded last) is drawn opaque into the main targets: no blending, no
    // alpha test or alpha to coverage, no stencil, depth tested less or
    // equal and written (see depthDuplicates).
    bool drawsOpaque() const;
    // Jobs of finish (argument: a piece or a branch of this recorder).
    void sortChunk(uintptr_t piece);
    void mergeBranchJob(uintptr_t branch);
    // Pieces the last finish cut each branch into (for checking).
    u32 getSortJobNum() const { return mPieceNum; }
    u32 getSortJobLength(u32 i) const { return i < mPieceNum ? mPieces[i].count : 0; }

    // ---- Drawing state ----
    void resetState();
    // Saves the state (full: and the whole binding table) on the section
    // stack; false (dropped and counted) when the stack is full.
    bool pushState(bool full);
    void popState(bool full);
    void setROPTestFactor(f32 value);

    // Targets and viewports.
    // Selects render-target set `set` (0-31): the low five bits of the sort
    // value (the priority bits are kept), and binds the current scene's
    // targets of the set with their bind flags. Nothing when the set is
    // current and not forced; only the index without a scene or past the
    // scene's table.
    void setRenderTargetSet(u32 set, bool force);
    // One colour target (or none) and a depth target with bind flags:
    // nothing when all of it is current. A new colour target 0 resets the
    // objects that depend on it; the target size follows the targets.
    void setRenderTarget(nDraw::RenderTargetView* colour, nDraw::DepthStencilView* depth, u32 flags);
    // count (0-4) colour targets and a depth target with bind flags.
    void setRenderTargets(u32 count, nDraw::RenderTargetView* const* colours, nDraw::DepthStencilView* depth,
                          u32 flags);
    // The scene current for the target sets (null: set indices only).
    void setScene(nDraw::Scene* scene) { mState.scene = scene; }
    nDraw::Scene* getScene() const { return mState.scene; }
    // The bind flags set `set` of the scene is bound with.
    static u32 setBindFlagsFor(const nDraw::Scene& scene, u32 set);
    // Binds colour target `slot` (0-3) with its output encoding; the colour
    // target count follows the highest bound slot.
    void setRenderTarget(u32 slot, nDraw::RenderTargetView* view, u32 encode = 0);
    void setDepthTarget(nDraw::DepthStencilView* view);
    void setTargetSize(u32 width, u32 height);
    // Bind flags (BIND_*), bits 4-15 of the target word.
    void setBindFlags(u32 flags);
    u32 getBindFlags() const { return (mState.renderState.targetWord >> 4) & 0xFFF; }
    // Viewport `index` (0-3) {x0, y0, x1, y1}; count = the viewports in use.
    void setViewport(u32 index, s32 x0, s32 y0, s32 x1, s32 y1);
    void setViewportCount(u32 count);
    // The main colour and depth target the depth duplicates draw into.
    void setMainTargets(nDraw::RenderTargetView* colour, nDraw::DepthStencilView* depth);

    // Output merger.
    void setBlendState(nDraw::BlendState* state);
    void setDepthStencilState(nDraw::DepthStencilState* state);
    void setRasterizerState(nDraw::RasterizerState* state);
    void setStencilRef(u32 ref);
    void setBlendFactor(u32 rgba);
    // Shader selection.
    void setTechnique(u32 id, u32 pass);
    void setVertexFormat(u32 slot, u32 id);
    void setPrimitive(u32 code);
    void setDrawBias(u32 bias) { mState.drawBias = bias; }
    // Raster-operation test: comparison 0-7, alpha reference 0-255.
    void setROPTest(bool on, u32 comparison, u32 alphaRef);
    // Bound values: any object's value (texture, sampler, state); a
    // function slot bound to a function (0 or the slot itself: its own
    // default); a constant block, copied from its current data into frame
    // memory and bound, answered for the caller to write (null when frame
    // memory is used up).
    void setBoundValue(u32 index, uintptr_t value);
    // Any object's value with its key word (logged under a multi-pass
    // object); a change sets shader-key bits 0 and 1, an equal binding
    // changes nothing.
    void setBinding(u32 index, uintptr_t value, u32 key);
    void setFunction(u32 slot, u32 functionId);
    f32* writeConstantBlock(u32 index);
    // A constant block of at least minWords, from the block's defaults (the
    // rest zero); null when frame memory is used up or the package has no
    // such block.
    f32* writeConstantBlockSized(u32 index, u32 minWords) { return writeBlock(index, minWords, true); }
    // The words of a constant block object (0 for other objects).
    u32 getBlockWords(u32 index) const { return objectWords(index); }
    // writeConstantBlock for a writer of `words` words: null, nothing
    // written, when the package's block is smaller.
    f32* writeConstantBlock(u32 index, u32 words) {
        return objectWords(index) >= words ? writeConstantBlock(index) : nullptr;
    }
    // A texture object: the texture (null clears it) with the object's name
    // hash in its key; the texture is stamped used.
    void bindTexture(u32 index, nDraw::Texture* texture);
    // An object back at the shader system's default binding of `from`.
    void bindDefault(u32 index, u32 from);
    // Fixed state objects of the package as the current states.
    void useBlendObject(u32 index);
    void useDepthStencilObject(u32 index);
    void useRasterizerObject(u32 index);
    // The package's id of an object index (0 without a shader system).
    static u32 shaderObjectId(u32 index);
    const Binding& getBinding(u32 index) const { return mpBindings[index & (kMaxObjects - 1)]; }
    // The shader system's default binding of an object (null past the table).
    const Binding* getDefaultBinding(u32 index) const { return index < mObjectNum ? &mpDefaults[index] : nullptr; }

    // ---- View and culling ----
    // Takes a camera: the view block (view-projection, eye, depth ratio,
    // view direction, the caller's value, the matrices and their inverses),
    // the cull block (six planes, inner side non-negative: right, left, top,
    // bottom, far, near) and viewport 0 with its screen block.
    void setView(const VxMatrix& view, const VxMatrix& projection, const s32 viewport[4], f32 value);
    // Viewport 0 = rect (viewports 1-3 the default rectangle, count 1), the
    // scissor rectangle = rect and a new screen block when it differs from
    // the current one.
    void setViewport(const s32 rect[4]);
    // The first n (1-4) rectangles when any of the four differs.
    void setViewports(u32 n, const s32 (*rects)[4]);
    // Scissor rectangle 0 = rect (1-3 the default rectangle, count 1) with
    // its half-resolution copy, when it differs from the current one; the
    // rasterizer state decides whether it clips.
    void setScissorRect(const s32 rect[4]);
    // A new cull block (from the block's defaults) whose six planes bound
    // the volume that the inverse view-projection gives between depth 0 and
    // farDepth, facing inward for either handedness (mirrored: a projection
    // whose [2][2] is negative).
    void writeCullBlock(const VxMatrix& inverseViewProjection, f32 farDepth, bool mirrored);
    // Reads of the current view block (its defaults when none was written).
    const VxMatrix* getViewProjectionMatrix() const { return matrixAt(0); }
    const f32* getEyePosition() const { return viewBlock() + 16; }
    f32 getNearClip() const { return viewBlock()[19]; }
    const f32* getViewDirection() const { return viewBlock() + 20; }
    f32 getViewParam() const { return viewBlock()[23]; }
    const VxMatrix* getViewMatrix() const { return matrixAt(28); }
    const VxMatrix* getInverseViewMatrix() const { return matrixAt(44); }
    const VxMatrix* getProjectionMatrix() const { return matrixAt(60); }
    const VxMatrix* getViewMatrix4() const { return matrixAt(76); }  // inverse projection
    const VxMatrix* getViewMatrix5() const { return matrixAt(92); }  // inverse view-projection
    // The six planes of the current cull block, or null.
    const f32* getCullBlock() const;
    const f32* getScreenBlock() const;
    // Screen position of a point relative to viewport 0: x, y in pixels, z
    // and w after the projection.
    void projectToScreen(VxVector4* out, const VxVector4& point) const;
    // -1 when the volume lies wholly outside a plane, else bit i set for
    // every plane i it lies wholly inside (0 without a cull block). The
    // masked forms skip the planes of `mask` and start from it.
    s32 cullSphere(const VxVector4& sphere) const { return cullSphereMasked(sphere, 0); }
    s32 cullAABB(const VxVector4 box[2]) const { return cullAABBMasked(box, 0); }
    s32 cullOBB(const VxMatrix& box, const VxVector4& extent) const { return cullOBBMasked(box, extent, 0); }
    s32 cullSphereMasked(const VxVector4& sphere, u32 mask) const;
    s32 cullAABBMasked(const VxVector4 box[2], u32 mask) const;
    s32 cullOBBMasked(const VxMatrix& box, const VxVector4& extent, u32 mask) const;
    // Occlusion: when the occluder system's section kinds share a bit with
    // this section's view mask, its info for the view goes into bits 0-6 of
    // the view status word; else those bits become 0. The tests answer true
    // when the volume lies wholly inside one occluder volume of that info,
    // false without one or while the occluder system is off.
    void setOccluderView(const VxMatrix& viewProjection, const VxMatrix& inverse);
    u32 getOccluderInfo() const { return mState.viewStatus & VIEW_OCCLUDER_INFO; }
    bool isOccludedSphere(const VxVector4& sphere) const;
    bool isOccludedAABB(const VxVector4 box[2]) const;
    bool isOccludedOBB(const VxMatrix& box, const VxVector4& extent) const;

    // ---- Batches ----
    void commitState();
    bool resolveShader(u32 technique, u32 pass);
    void endDraw();
    // count vertices of `stride` bytes, drawn as one Draw record: the
    // vertex address for the caller to fill, or null.
    void* allocVertexData(u32 count, u32 stride);
    // The same with indexCount 16-bit indices (address in *indices).
    void* allocVertexDataFormat(s32 baseVertex, u32 vertexCount, u32 indexCount, u32 stride, u16** indices);
    // Records the caller's draw record (kinds 0-3, header filled in) with
    // the current blocks and tags it; false when dropped.
    bool recordDraw(nDraw::DrawBlocks* record);
    void recordBackFaceDepth();

    // Clears, copies.
    void clear(u32 flags, const f32 colour[4], f32 depth, u32 stencil);
    void clearOutsideViewport(u32 flags, const f32 colour[4], f32 depth, u32 stencil);
    void copyTargetRect(const s32 box[4], const s32 point[2], nDraw::Texture* texture, u32 slot, u32 subresource);
    void copyTargetToTexture(nDraw::Texture* texture, u32 slot, u32 subresource);
    // Copies `texture`'s level 0 whole into colour target 0 at (0, 0), as a
    // device copy: the caller sees that the two hold the same format and
    // that the target takes the texture whole. False when not recorded.
    bool copyTextureToTarget(nDraw::Texture* texture);

    // Shader objects.
    void setShaderObject(nDraw::ShaderObject* object);
    void endShaderObject();

    // ---- Reading ----
    nDraw::CommandTag* getTags() const { return mpTags; }
    u32 getTagNum() const { return mTagNum; }
    u32 getMaxTag() const { return mMaxTag; }
    u32 getBranchNum() const { return mBranchNum; }
    const nDraw::SectionRecord* getBranch(u32 i) const { return i < mBranchNum ? mBranches[i] : nullptr; }
    u32 getSectionDepth() const { return mSectionDepth; }
    u32 getTotalTagNum() const { return mTotalTagNum; }
    u32 getDroppedNum() const { return mDroppedNum; }
    u32 getStatus() const { return mStatus; }
    u32 getWorkerIndex() const { return mWorkerIndex; }
    const State& getState() const { return mState; }
    State& editState() { return mState; }
    u32 getLogPosition() const { return mLogPos; }
    // The sort key of a command recorded now.
    u32 getSortKey() const {
        return ((mSortWord & 0x1F) << 27) | (((mSortWord >> 5) + (mState.drawBias >> 5)) & 0x7FFFFFF);
    }

    // The fields other systems read and set directly.
    // Draw layer: 0-11 the camera viewports, 12 the overlay, 13 the common
    // section.
    u8 mView = 0;
    // Sort value: render-target set in bits 0-4, priority in bits 5 and up.
    u32 mSortWord = 0;
    // A unit is drawn when its draw mode M meets the view mask (A & M != 0)
    // and the match (K & M == E).
    u16 mDrawModeAny = 0xFFFF;
    u16 mDrawModeMask = 0;
    u16 mDrawModeValue = 0;
    u32 mViewKey = 0;
    // Render-target size: width in the low 16 bits, height in the next 15.
    u32 mTargetSize = 0;
    // Technique pass index (255 counts as 0).
    u8 mTechniquePass = 0;
    // Pass flags of the renderer's passes; the edge anti-aliasing pass
    // clears bit 8 while it draws.
    static constexpr u32 PASS_EDGE_SMOOTHING = 0x100;
    u32 mPassFlags = PASS_EDGE_SMOOTHING;

private:
    static constexpr u32 kNoDropSet = 32;
    struct Fields {
        u8 view;
        u32 sortWord;
        u16 any, mask, value;
        u32 viewKey, targetSize;
        u8 pass;
    };
    struct Frame {
        State state;
        Fields fields;
        const char* name;
        u32 firstTag;
        u8 kind;  // 0 section, 1 light push, 2 full push
        // dropSetUnlessDrawn's set (32: none) and its two runs of tags.
        u32 dropSet;
        u32 dropRuns[2][2];
        // dropUnlessBound's runs: the textures of each (null: none), their
        // bind counts when it was called and its tags.
        struct UnboundRun {
            nDraw::Texture* textures[2];
            u32 counts[2];
            u32 tags[2];
        };
        UnboundRun unbound[kUnboundRuns];
        u32 unboundNum;
        // dropOpaquePrepass's runs (own passes, the copy; prepassOn false:
        // none), the copies and their bind counts when it was called.
        bool prepassOn;
        u32 prepassOwn[2];
        u32 prepassCopy[2];
        nDraw::Texture* prepassCopies[2];
        u32 prepassCounts[2];
        // dropCompositeUnlessDrawn's targets and runs (compositeOn false:
        // none): the scene passes' own, the clear, the composite.
        bool compositeOn;
        const nDraw::Texture* compositeWritten[2];
        u32 compositeRuns[3][2];
        // holdToReadRect's scene (null: none), its rectangle, view and runs.
        const nDraw::Scene* readScene;
        s32 readRect[4];
        s32 readView[4];
        ReadRuns readRuns;
    };
    // dropSetUnlessDrawn's work as section s closes.
    void dropUnusedSet(const Frame& s);
    // dropUnlessBound's work as section s closes, for each of its runs.
    void dropUnboundRuns(const Frame& s);
    // dropOpaquePrepass's work as section s closes.
    void dropUnreadPrepass(const Frame& s);
    // dropCompositeUnlessDrawn's work as section s closes.
    void dropUndrawnComposite(const Frame& s);
    // holdToReadRect's work as section s closes.
    void holdDrawsToReadRect(const Frame& s);
    struct LogEntry {
        u32 tag;  // bit 31: vertex-format slot
        uintptr_t value;
        u32 key;
    };
    struct Piece {
        cDraw* owner;
        nDraw::CommandTag* tags;
        u32 count;
        nDraw::CommandTag* scratch;
    };
    struct Merge {
        u32 first;  // first piece
        u32 pieces;
        nDraw::CommandTag* dest;
    };
    struct Range {
        u32 first, end;
    };

    Fields saveFields() const;
    void restoreFields(const Fields& f);
    void loadShaderLinks();
    void copyShaderLinks(const cDraw& from);
    // The frame memory bases, windows, tags, sections and branches.
    void resetWindows();
    void rebuildFrameVertices();
    void* allocVertices(u32 bytes);
    u16* allocIndices(u32 count);
    u32 header(u32 kind);
    void recordQuery(nDraw::Query* query, u32 mark);
    bool drawsDropped() const { return (mStatus & (STATUS_BATCH_FAILED | STATUS_NO_PASS)) != 0; }
    const nDraw::VertexBindingBlock* frameVertexBinding(u32 stride, const u8* at);
    nDraw::DrawRecord* newDraw(u32 kind, const nDraw::VertexBindingBlock* vertices);

    // Binding-table changes, logged under a multi-pass object.
    void logChange(u32 tag, uintptr_t value, u32 key);
    void bind(u32 index, uintptr_t value, u32 key);
    void undo(const LogEntry& e);
    const void* objectData(u32 index) const;
    u32 objectWords(u32 index) const;
    bool passRecord(u32 technique, u32 pass, u32* stateWord) const;

    // Blocks.
    const nDraw::RenderStateBlock* writeRenderState(const nDraw::RenderStateBlock& block);
    const nDraw::OutputMergerBlock* writeOutputMerger(const nDraw::OutputMergerBlock& block);
    const nDraw::ResourceBindingRecord* writeResources(const nDraw::ShaderCombination* c,
                                                       const nDraw::ResourceBindingRecord* previous);
    void setupROPTest(f32 stencil, f32 bias, bool always);
    // A constant block of at least minWords, copied from its defaults (or
    // its current data) and bound; null when frame memory is used up.
    f32* writeBlock(u32 index, u32 minWords, bool fromDefaults);
    const f32* blockData(u32 index) const;
    const f32* viewBlock() const;
    const VxMatrix* matrixAt(u32 word) const { return reinterpret_cast<const VxMatrix*>(viewBlock() + word); }
    // The planes of the current occluder info (count in *count), or null.
    const VxVector4* occluderPlanes(u32* count) const;
    void writeScreenBlock(bool fromDefaults, bool rect, bool size);
    void resetTargetObjects(const nDraw::RenderTargetView* colour);
    void takeTargetSize(u32 width, u32 height, bool fromDefaults);
    const nDraw::RenderStateBlock* writeMainTargetState();
    // The bound value of an object as a device object (null past the table).
    template <class T>
    T* boundAs(u32 index) const {
        return reinterpret_cast<T*>(index < mObjectNum ? mpBindings[index].mValue : 0);
    }
    const nDraw::ShaderCombination* fetch(u32 technique, u32 pass, u32 encode);
    bool resolve(u32 technique, u32 pass, bool passStates);
    void depthDuplicates(u32 batchFirst, u32 batchEnd);
    void copyBatch(u32 first, u32 end, const nDraw::RenderStateBlock* rs, const nDraw::OutputMergerBlock* om,
                   const nDraw::ResourceBindingRecord* rb, u32 set, u32 addBias, bool full);
    bool quadOperation(u32 flags, const f32* colour, f32 depth, u32 stencil, nDraw::Texture* dest, u32 slot,
                       u32 subresource, const s32* box, const s32* point);
    void replayPasses();

    std::vector<u32> mCommands;

    // Shader-system links.
    u32 mObjectNum = 0;
    const Binding* mpDefaults = nullptr;
    u32 mTechniqueClear = 0;
    u32 mFormatClear = 0;
    uintptr_t mClearBlend[16] = {};
    uintptr_t mClearDepth[4] = {};
    uintptr_t mClearRaster = 0;

    // Windows.
    u8* mpCommandPt = nullptr;
    u8* mpCommandEnd = nullptr;
    u8* mpVertexPt = nullptr;
    u8* mpVertexBase = nullptr;
    u8* mpVertexEnd = nullptr;
    u16* mpIndexPt = nullptr;
    u16* mpIndexBase = nullptr;
    u16* mpIndexEnd = nullptr;

    // Tags.
    nDraw::CommandTag* mpTags = nullptr;
    u32 mTagNum = 0;
    u32 mMaxTag = 0;
    u32 mScratchSize = 0;
    nDraw::CommandTag* mpScratch = nullptr;
    u32 mWorkerIndex = 0;
    u32 mStatus = 0;

    // Batches and shader objects.
    u32 mBatchFirst = 0;
    u32 mObjectFirst = 0;
    u32 mObjectPasses = 0;
    u32 mLogPos = 0;
    bool mLogOverflow = false;
    Range mObjectBatches[kMaxObjectBatches] = {};
    u32 mObjectBatchNum = 0;
    bool mObjectBatchOverflow = false;
    u32 mCaptureFirst = 0;
    bool mCaptureFailed = false;
    u32 mSequence = 0;
    nDraw::ShaderObject* mpObject = nullptr;
    bool mReplaying = false;

    // Frame vertex binding.
    nDraw::VertexBindingBlock mFrameVertices = {};
    u32 mStride = 0;
    u32 mVertexOffset = 0;
    u32 mVerticesSinceBinding = 0;
    const nDraw::VertexBindingBlock* mpFrameBinding = nullptr;

    State mState = {};
    std::unique_ptr<Binding[]> mpBindings;

    // Section and push stack.
    Frame mFrames[kSectionDepth] = {};
    std::unique_ptr<Binding[]> mpFrameBindings;
    u32 mSectionDepth = 0;
    u32 mSkippedDepth = 0;

    nDraw::SectionRecord* mBranches[kMaxBranches] = {};
    u32 mBranchNum = 0;

    LogEntry mLog[kLogSize] = {};

    // Sort jobs of finish.
    Piece mPieces[kMaxSortJobs] = {};
    u32 mPieceNum = 0;
    Merge mMerges[kMaxBranches] = {};

    u32 mTotalTagNum = 0;
    u32 mDroppedNum = 0;
};
