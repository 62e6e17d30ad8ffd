#pragma once
// The AI system's performance record of one task class: allowance,
// indicator, overload handling and its levels of detail. Held by the AI
// system, one per task class; read only through properties.

#include "engine/core/VxObject.h"

namespace nAI {

class TaskPerformanceInfo : public VxObject {
    VX_DTI_DECLARE(TaskPerformanceInfo)

public:
    class LOD : public VxObject {
        VX_DTI_DECLARE(LOD)

    public:
        void registerProperties(VxPropertyList* list) override;
        bool mEnablePerformanceManage = true;
        f32 mPerformanceIndicator = 1.0f;
        u32 mOverloadManageType = 0;
    };

    TaskPerformanceInfo() = default;
    ~TaskPerformanceInfo() override;
    TaskPerformanceInfo(const TaskPerformanceInfo&) = delete;
    TaskPerformanceInfo& operator=(const TaskPerformanceInfo&) = delete;

    // mName (the described class's name; writes ignored), mPerformanceIndicator,
    // mAllowTime, mOverloadManageType, LODList.
    void registerProperties(VxPropertyList* list) override;

    const char* getName() const;
    void setName(const char*) {}
    VxObject* getLOD(u32 index) const { return index < mLODCount ? mpLODs[index] : nullptr; }
    void setLOD(VxObject*, u32) {}
    u32 getLODCount() const { return mLODCount; }

    const VxDTI* mpClass = nullptr;
    u32 mOverloadManageType = 1;
    f32 mPerformanceIndicator = 1.0f;
    f32 mAllowTime = 3.4028235e38f;
    u32 mLODCount = 0;
    LOD** mpLODs = nullptr;
};

}  // namespace nAI
