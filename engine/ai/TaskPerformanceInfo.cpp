#include "engine/ai/TaskPerformanceInfo.h"

#include "engine/core/VxPropertyList.h"

VX_DTI_DEFINE_NAMED(nAI::TaskPerformanceInfo, "nAI::TaskPerformanceInfo", VxObject, 0);
VX_DTI_DEFINE_NAMED(nAI::TaskPerformanceInfo::LOD, "nAI::TaskPerformanceInfo::LOD", VxObject, 0);

namespace nAI {

void TaskPerformanceInfo::LOD::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_BOOL>(this, "mEnablePerformanceManage", &mEnablePerformanceManage);
    list->addMember<VX_TYPE_F32>(this, "mPerformanceIndicator", &mPerformanceIndicator);
    list->addMember<VX_TYPE_U32>(this, "mOverloadManageType", &mOverloadManageType);
}

TaskPerformanceInfo::~TaskPerformanceInfo() {
    for (u32 i = 0; i < mLODCount; ++i) delete mpLODs[i];
    delete[] mpLODs;
}

const char* TaskPerformanceInfo::getName() const { return mpClass ? mpClass->getName() : ""; }

void TaskPerformanceInfo::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addAccessor<VX_TYPE_STRING, &TaskPerformanceInfo::getName, &TaskPerformanceInfo::setName>(this, "mName");
    list->addMember<VX_TYPE_F32>(this, "mPerformanceIndicator", &mPerformanceIndicator);
    list->addMember<VX_TYPE_F32>(this, "mAllowTime", &mAllowTime);
    list->addMember<VX_TYPE_U32>(this, "mOverloadManageType", &mOverloadManageType);
    list->addIndexedAccessor<VX_TYPE_CLASSREF, &TaskPerformanceInfo::getLOD, &TaskPerformanceInfo::setLOD,
                             &TaskPerformanceInfo::getLODCount>(this, "LODList");
}

}  // namespace nAI
