#pragma once
// Run-time instance of a zone resource: live copies of its elements, a
// contents pool, one in-game group manager per stored group, and the
// dynamic trees that hold the elements that move, fed through per-thread
// registration queues and flushed once per frame.

#include <memory>
#include <vector>

#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/core/VxArray.h"
#include "engine/core/VxObject.h"
#include "engine/math/VxVector.h"
#include "engine/zone/rZone.h"

namespace nZone {
class cLayoutElement;
class cContentsPool;
}  // namespace nZone

class cZoneLayout : public VxObject {
    VX_DTI_DECLARE(cZoneLayout)

public:
    static constexpr u32 kNoIndex = 0x7FFFFFFFu;
    static constexpr u32 kQueueCount = 16;

    class cDynamicBVHMaster : public VxObject {
        VX_DTI_DECLARE(cDynamicBVHMaster)

    public:
        cDynamicBVHMaster() = default;
        // Files the element on the calling worker's queue.
        void push(nZone::cLayoutElement* element, u32 queue);
        // Processes the queues in order; `source` gives the stored shapes.
        void flush(const rZone* source);

        cDynamicBVHCollision mDynamicBVH;
        s32 mPending = 0;
        std::vector<nZone::cLayoutElement*> mQueue[kQueueCount];
    };

    class cInGameGroupManager : public VxObject {
        VX_DTI_DECLARE(cInGameGroupManager)

    public:
        cInGameGroupManager() = default;
        void registerProperties(VxPropertyList* list) override;
        virtual void flush();
        // Called once the layout has filled the manager in.
        virtual void onSetup() {}
        // Sets the enable flag of every member of the stored group.
        void setGroupElementsEnable(bool flag);

        u32 mIndex = kNoIndex;
        void* mpUserOwner = nullptr;
        cZoneLayout* mpSystemOwner = nullptr;
        rZone::cGroupManager* mpResourceGroupManager = nullptr;
        bool mFlgEnable = true;
        std::unique_ptr<cDynamicBVHMaster> mpDynamicBvhMaster;
    };

    // A record that is not the in-game group manager or derived from it
    // gives the in-game group manager.
    explicit cZoneLayout(const VxDTI* groupManagerClass = nullptr);
    ~cZoneLayout() override;
    cZoneLayout(const cZoneLayout&) = delete;
    cZoneLayout& operator=(const cZoneLayout&) = delete;
    void registerProperties(VxPropertyList* list) override;

    // Null does nothing; otherwise the layout is (re)built from the zone.
    void setResource(rZone* zone);
    rZone* getResource() const { return mpNativeResource; }
    // Queues an element whose dynamic state may have changed.
    void registerElement(nZone::cLayoutElement* element);
    // Once per frame: processes the registration queues.
    void update();
    void shiftOrigin(const VxVector4& shift, const VxVector4& origin);

    u32 getElementCount() const { return static_cast<u32>(mLayoutElementArray.size()); }
    nZone::cLayoutElement* getElement(u32 index) const;
    u32 getGroupCount() const { return mGroupManagerArray.getLength(); }
    cInGameGroupManager* getGroup(u32 index) const;
    cInGameGroupManager* getGroupById(s32 id) const;
    nZone::cContentsPool* getContentsPool() const { return mpContentsPool; }
    u32 getPartitionMode() const { return mpNativeResource ? mpNativeResource->mPartitionMode : 0u; }
    cDynamicBVHMaster* getTreeMaster() const { return mpTreeMaster.get(); }
    // Whether the stored grids still describe every element.
    bool canUseLayoutGrid() const;
    bool canUseGroupGrid(const cInGameGroupManager& group) const;

    u32 mIndex = kNoIndex;
    rZone* mpNativeResource = nullptr;
    VxVector4 mWorldOffset{0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<std::unique_ptr<nZone::cLayoutElement>> mLayoutElementArray;
    nZone::cContentsPool* mpContentsPool = nullptr;
    const VxDTI* mpGroupManagerClass = nullptr;
    VxArray mGroupManagerArray;
    std::unique_ptr<cDynamicBVHMaster> mpTreeMaster;
    u8 mFlag = 1;
    bool mFlgEnableApplyOffset = false;

private:
    void rebuild();
    std::unique_ptr<nZone::cContentsPool> mpPrivatePool;
};
