#pragma once
// AI task performance settings as a resource ("ais"): per task class name its
// allowance, indicator, overload handling and levels of detail, read from an
// object file of the engine's binary object format (format id 1). The
// resource owns its records. Loaded and used on one thread.

#include <vector>

#include "engine/ai/TaskPerformanceInfo.h"
#include "engine/core/VxString.h"
#include "engine/core/cResource.h"

class rAI : public cResource {
    VX_DTI_DECLARE(rAI)

public:
    static constexpr u16 kFormatId = 1;
    // Reference arrays of this many elements or more are refused.
    static constexpr u32 kMaxElements = 1u << 30;

    class TaskPerformanceInfo : public VxObject {
        VX_DTI_DECLARE(TaskPerformanceInfo)

    public:
        // The same settings as the AI system's level records, under a class
        // record of its own.
        class LOD : public nAI::TaskPerformanceInfo::LOD {
            VX_DTI_DECLARE(LOD)
        };

        TaskPerformanceInfo() = default;
        ~TaskPerformanceInfo() override { resizeLODs(0); }
        TaskPerformanceInfo(const TaskPerformanceInfo&) = delete;
        TaskPerformanceInfo& operator=(const TaskPerformanceInfo&) = delete;

        // mDTIName, mPerformanceIndicator, mAllowTime, mOverloadManageType, mpLODList.
        void registerProperties(VxPropertyList* list) override;

        VxObject* getLOD(u32 index) const { return index < mLODs.size() ? mLODs[index] : nullptr; }
        // Ignored past the end; the slot takes ownership of a LOD record.
        void setLOD(VxObject* object, u32 index);
        u32 getLODCount() const { return static_cast<u32>(mLODs.size()); }
        // Deletes the current records and makes n empty slots.
        bool resizeLODs(u32 count);

        VxString mDTIName;
        u32 mOverloadManageType = 0;
        f32 mPerformanceIndicator = 1.0f;
        f32 mAllowTime = 3.4028235e38f;

    private:
        std::vector<LOD*> mLODs;
    };

    rAI();
    ~rAI() override;

    // The resource's properties, mTaskPerformanceIndicator, mpTaskPerformanceInfoList.
    void registerProperties(VxPropertyList* list) override;
    const char* getExtension() const override { return "ais"; }
    bool postLoad() override { return true; }
    // Reads the object file into this resource.
    bool load(VxStream* stream) override;
    bool save(VxStream*) override { return false; }
    // Deletes every record.
    void unload() override { resizeInfos(0); }

    VxObject* getInfo(u32 index) const { return index < mInfos.size() ? mInfos[index] : nullptr; }
    void setInfo(VxObject* object, u32 index);
    u32 getInfoCount() const { return static_cast<u32>(mInfos.size()); }
    bool resizeInfos(u32 count);

    f32 mTaskPerformanceIndicator = 0.0f;

private:
    std::vector<TaskPerformanceInfo*> mInfos;
};
