#pragma once
// The zone system: owns every zone layout and answers point queries for
// zone listeners: which layout elements contain the listener's position,
// filtered by the listener's priority rule and told to it one call per
// element. Every calling thread works in its own row of scratch state.

#include <mutex>
#include <vector>

#include "engine/core/VxArray.h"
#include "engine/core/cSystem.h"
#include "engine/zone/cBlockArray.h"
#include "engine/zone/cContentsPool.h"

class cDynamicBVHCollision;
class cZoneLayout;
class cZoneListener;
class rZone;
namespace nZone {
class cLayoutElement;
}

class sZone : public cSystem {
    VX_DTI_DECLARE(sZone)

public:
    static constexpr u32 kInvalid = 0x7FFFFFFFu;
    static constexpr u32 kRowCount = nZone::kThreadRowCount;

    sZone();
    ~sZone() override;
    sZone(const sZone&) = delete;
    sZone& operator=(const sZone&) = delete;
    static sZone* getInstance() { return sInstance; }

    void registerProperties(VxPropertyList* list) override;
    void reset() override;
    void update() override;
    void shiftOrigin(const VxVector4& offset, u32 extra) override;

    // The new layout's number, or 0x7FFFFFFF.
    u32 registerLayout(rZone* zone, const VxDTI* groupManagerClass);
    bool unregisterLayout(u32 number);
    bool bindListener(cZoneListener* listener, u32 number);
    bool query(cZoneListener* listener);

    cZoneLayout* getLayout(u32 number) const;
    u32 getLayoutCount() const { return static_cast<u32>(mLiveCount); }
    // 0 main thread, 1-15 job workers, delay-job threads 16 on, else 17.
    static u32 getThreadRow();

    VxArray mZoneLayoutArray;
    s32 mLiveCount = 0;
    std::vector<nZone::cLayoutElement*> mHitList[kRowCount];
    u32 mQueryCount[kRowCount] = {};

private:
    struct Query;
    static sZone* sInstance;
    void searchTree(Query& q, const cDynamicBVHCollision& tree);
    bool groupSearch(Query& q, VxObject* group);
    bool layoutSearch(Query& q);
    bool fullScan(Query& q);
    bool notify(Query& q);
    void collect(Query& q, nZone::cLayoutElement* e, const void* bounds);
    void globalScan(Query& q, const nZone::cBlockArray<u32>& list, const nZone::cBlockArray<u32>* members);
    std::mutex mRegisterMutex;
};
