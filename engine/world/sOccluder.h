#pragma once
// The occluder system: occlusion culling with occluder quads. Registered
// occluder units each give one quad; whenever the renderer sets a view that
// asks for occlusion, every quad usable from that view becomes an occluder
// volume of five planes (the quad's plane facing the eye, and one plane
// through each edge and the eye). The volumes of one view form an "info":
// a numbered run of planes in the table below. The recorder keeps the
// info's number with its view and reads the planes directly to ask whether
// a box or sphere lies wholly inside one of the volumes.
//
// A point x is on the inner side of a plane (n, d) when dot(n, x) <= d; it
// is inside a volume when it is on the inner side of all five planes.
//
// Threads: addInfo runs on whichever thread sets a view (the frame thread
// or a draw job), addOccluder and removeOccluder where units are made and
// ended; these and reset take the system lock. setTransform and the
// renderer's reads of infos it was given take none.

#include <atomic>

#include "engine/core/cSystem.h"
#include "engine/math/VxVector.h"

class cResource;
class rOccluder;
class uOccluder;

class sOccluder : public cSystem {
    VX_DTI_DECLARE(sOccluder)

public:
    static constexpr u32 kMaxPlanes = 2048;
    static constexpr u32 kMaxInfos = 320;
    static constexpr u32 kMaxUnits = 32;
    // Candidates of one view; the planes of one occluder.
    static constexpr u32 kMaxCandidates = 32;
    static constexpr u32 kPlanesPerOccluder = 5;

    sOccluder();
    ~sOccluder() override;

    // The occluder system, or null while none exists.
    static sOccluder* getInstance() { return sInstance.load(std::memory_order_acquire); }

    void registerProperties(VxPropertyList* list) override;
    // Forgets the infos of the frame (the table itself is left; entry 0
    // stays (0, 0)). Called before a display's viewports are set up.
    void reset() override;

    // Registers an occluder unit; false when 32 are registered, or when the
    // units and the resource's quads already make 32.
    bool addOccluder(uOccluder* unit);
    // Unregisters it: the last unit moves into its place. An unknown unit
    // changes nothing.
    void removeOccluder(uOccluder* unit);
    u32 getOccluderNum() const { return mOccluderUnitNum; }
    uOccluder* getOccluder(u32 i) const { return i < mOccluderUnitNum ? mpOccluderUnit[i] : nullptr; }
    // The transform of all occluder corners (an occluder mover's world matrix).
    void setTransform(const VxMatrix& m) { mTransform = m; }
    // The origin matrix: the identity with `origin` as its translation row;
    // it applies to the corners while the transform is the identity.
    void setOrigin(const VxVector4& origin);
    // The main system's origin shift, whose origin is zero: the origin
    // matrix becomes the identity (the offset is not used).
    void shiftOrigin(const VxVector4& offset, u32 extra) override;

    // The occluder resource, whose quads follow the units' in every view;
    // the system holds a reference. Null clears it.
    rOccluder* getOccluderResource() const { return mpOccluder; }
    void setOccluderResource(rOccluder* resource);

    // Builds the info of one view from its view-projection matrix and its
    // inverse: its index (1-319), or 0 when the system is off, the matrix
    // is the identity, no quad is usable or the table is full.
    u32 addInfo(const VxMatrix& viewProjection, const VxMatrix& inverse);
    // The five planes of one quad seen through a view: false when a corner
    // lies nearer than the near plane or the quad is seen edge-on.
    static bool buildPlanes(const VxMatrix& viewProjection, const VxMatrix& inverse, const VxVector4 corners[4],
                            VxVector4 planes[kPlanesPerOccluder]);
    // Bit k set when corner k lies on the inner side of all five planes.
    static u32 cornerMask(const VxVector4 corners[4], const VxVector4 planes[kPlanesPerOccluder]);
    // Pushes the corners of one occluder's working quad that lie inside
    // another's volume (two adjacent or three, as `mask` says) out along
    // their edges until they leave it, and rebuilds the edge planes between
    // them. Any other mask, or a check that fails, changes nothing.
    static void extendOccluder(const VxVector4 other[kPlanesPerOccluder], u32 mask, VxVector4 corners[4],
                               VxVector4 planes[kPlanesPerOccluder]);

    // First plane and end plane (exclusive) of info k.
    static u32 infoFirst(u32 info) { return info & 0xFFFFu; }
    static u32 infoEnd(u32 info) { return info >> 16; }

    // Read by the renderer without a call.
    bool mUseOccluder = true;
    // Builds infos with occluders extended across the volumes they reach
    // into (buildInfoFused) instead of the plain build.
    bool mFusion = false;
    bool mDebug = false;
    f32 mDiv = 1000.0f;
    // Section kinds (the view mask a recorder's section is opened with) in
    // which views use occlusion.
    u32 mDrawMode = 0x1135;
    u32 mInfoCount = 0;
    // (nx, ny, nz, d) each.
    alignas(16) VxVector4 mPlane[kMaxPlanes] = {};
    // Bits 0-15 the first plane, 16-31 the end plane.
    u32 mInfo[kMaxInfos] = {};
    VxMatrix mTransform = vxIdentity();
    VxMatrix mOriginMatrix = vxIdentity();

private:
    static std::atomic<sOccluder*> sInstance;

    struct Candidate {
        VxVector4 corners[4];
        VxVector4 planes[kPlanesPerOccluder];
    };
    cResource* getOccluderProperty() const;
    void setOccluderProperty(cResource* const* resource);
    // The quads usable from the view, units first, at most 32.
    u32 gatherCandidates(const VxMatrix& viewProjection, const VxMatrix& inverse, Candidate* out) const;
    u32 buildInfo(const VxMatrix& viewProjection, const VxMatrix& inverse);
    u32 buildInfoFused(const VxMatrix& viewProjection, const VxMatrix& inverse);
    // Starts info mInfoCount + 1 at the end of the last; false when the
    // table is full.
    bool openInfo(u32* start);
    // Closes the open info at `end`: its index, or 0 (and the info given
    // back) when nothing was kept.
    u32 closeInfo(u32 start, u32 end);
    // Appends five planes at `end` while the plane table has room.
    bool appendPlanes(const VxVector4 planes[kPlanesPerOccluder], u32* end);

    rOccluder* mpOccluder = nullptr;

    u32 mOccluderUnitNum = 0;
    uOccluder* mpOccluderUnit[kMaxUnits] = {};
};
