#pragma once
// The grass system: what every grass field, grass mark and grass receiver
// shares. It keeps the registered grass field units and the live grass
// marks (at most 512; the 513th kills the oldest), scene-wide overrides of
// the fields' fade, visibility and detail settings, the shared 16-bit index
// buffers with the blade topologies every field draws with, the point map
// (a square colour and depth target the receivers render the fields into
// from above, shared by reference count) with the constants that map world
// positions onto it, and the gathering of the marks that overlap a box into
// one constant block of a grass draw.
//
// It has no per-frame work. The grass units reach it through getInstance,
// so it must exist before the first of them is made.
//
// Threads: addGrass, removeGrass, acquirePointMap, releasePointMap and the
// shared buffers take the system lock (when it is on, see cSystem).
// addMark and removeMark never lock: marks are made and ended by one thread
// at a time and not while a draw pass reads the list. getLOD and
// writeMarkConstants only read the system and may run on several draw
// workers at once.

#include <atomic>

#include "engine/core/VxArray.h"
#include "engine/core/VxString.h"
#include "engine/core/cSystem.h"
#include "engine/math/VxCurve.h"
#include "engine/math/VxVector.h"

class cDraw;
class cUnit;
class uGrassMark;
namespace nDraw {
class IndexBuffer;
class Texture;
class VertexBuffer;
}  // namespace nDraw

class sGrass : public cSystem {
    VX_DTI_DECLARE(sGrass)

public:
    static constexpr u32 kMaxMarks = 512;
    static constexpr u32 kMarksPerDraw = 8;
    static constexpr u32 kViewCount = 12;
    // The mark constant block and the two shader switches it sets.
    static constexpr u32 OBJ_MARK_BLOCK = 0x2e4;
    static constexpr u32 OBJ_MARK_POINT = 0x961;
    static constexpr u32 OBJ_MARK_LINE = 0x962;
    static constexpr u32 OBJ_MARK_OFF = 0x963;
    static constexpr u32 kMarkBlockVectors = 25;
    // Blades in each shared index list (all fit 16-bit indices).
    static constexpr u32 kBlades18 = 3640;
    static constexpr u32 kBlades12 = 5460;
    static constexpr u32 kBlades6 = 10921;
    static constexpr u32 kQuads = 10922;

    sGrass();
    ~sGrass() override;

    // The grass system, or null while none exists.
    static sGrass* getInstance() { return sInstance.load(std::memory_order_acquire); }

    void registerProperties(VxPropertyList* list) override;

    // Grass field units, in registration order.
    void addGrass(cUnit* unit);
    // The first occurrence; nothing when absent.
    void removeGrass(cUnit* unit);
    u32 getGrassNum() const { return mGrassArray.getLength(); }
    cUnit* getGrass(u32 i) const;

    // Appends a mark; with 512 listed the oldest is killed and dropped first.
    void addMark(uGrassMark* mark);
    void removeMark(uGrassMark* mark);
    u32 getMarkNum() const { return mMarkArray.getLength(); }
    uGrassMark* getMark(u32 i) const;

    // One reference to each point-map target, made when missing; the
    // mapping constants are recomputed.
    void acquirePointMap();
    // Gives one reference back; the last frees the target and clears it.
    void releasePointMap();

    // The detail level at a distance: mLOD when fixed (0-2); with 3, 0 up to
    // half way from the begin to the end distance, 1 from there, 2 only at
    // or beyond the end.
    u32 getLOD(f32 distance) const;

    // Binds a shared point list as the draw's index buffer.
    void bindBladePoints(cDraw* draw) const;
    void bindQuadPoints(cDraw* draw) const;

    // The marks that overlap the box (min, max), at most 8 by priority,
    // point marks first, into the draw's mark block and switches.
    void writeMarkConstants(cDraw* draw, const VxVector4 box[2]) const;
    // The marks writeMarkConstants takes for a box, in block order; their
    // number, with the point marks' number in *pointCount.
    u32 gatherMarks(const VxVector4 box[2], uGrassMark** out, u32* pointCount) const;

    VxArray mGrassArray;
    u32 mWindMask = 1;
    VxArray mMarkArray;
    bool mForcedFade = false;
    f32 mFadeBeginDistance = 1000.0f;
    f32 mFadeEndDistance = 30000.0f;
    bool mForcedFadeCurve = false;
    VxHermiteCurve mFadeCurve;
    bool mForcedVisiblePercent = false;
    f32 mVisiblePercent = 1.0f;
    bool mMoreSmoothFade = false;
    bool mResourceOverrideVisiblePercent = false;
    bool mResourceOverrideClusterSize = false;
    f32 mResourceVisiblePercent = 1.0f;
    f32 mResourceClusterSize = 1000.0f;

    nDraw::IndexBuffer* mpIndexBlade18 = nullptr;
    nDraw::IndexBuffer* mpIndexBlade12 = nullptr;
    nDraw::IndexBuffer* mpIndexBlade6 = nullptr;
    nDraw::IndexBuffer* mpIndexBladePoint = nullptr;
    nDraw::IndexBuffer* mpIndexQuad6 = nullptr;
    nDraw::IndexBuffer* mpIndexQuadPoint = nullptr;
    nDraw::VertexBuffer* mpVertexCorner = nullptr;

    u32 mLOD = 3;
    f32 mLODBeginDistance = 1000.0f;
    f32 mLODEndDistance = 8000.0f;
    bool mUseAlphaToCoverage = true;
    nDraw::Texture* mpTarget = nullptr;
    nDraw::Texture* mpPointMapDepth = nullptr;
    f32 mLightMaskMargine = 325.0f;
    f32 mPointMapScale = 100.0f;
    u32 mPointMapSize = 512;
    f32 mPointMapMapping[8] = {};
    f32 mLightMaskBlendFactor = 1.0f;
    VxMatrix mPointMapMatrices[kViewCount];
    bool mGrass2Disabled = true;
    VxString mOutputPath;
    VxVector4 mSBCOffset{0.0f, 0.0f, 0.0f, 0.0f};
    bool mNoCulling = false;

    // The index lists of the shared buffers, as they are uploaded.
    static void fillBlade18(u16* out);
    static void fillBlade12(u16* out);
    static void fillBlade6(u16* out);
    static void fillBladePoints(u16* out);
    static void fillQuad6(u16* out);
    static void fillQuadPoints(u16* out);

private:
    void createSharedBuffers();
    void releaseSharedBuffers();
    nDraw::Texture* getTargetProperty() const { return mpTarget; }

    static std::atomic<sGrass*> sInstance;
};
