#pragma once
// The multi god-rays filter: the god-rays entries of many effect instances
// drawn through one unit per view, each entry a god-rays parameter block
// with its own work textures (named after this class). Threads as
// uMultiFilter.

#include "engine/postfx/uGodRaysFilter.h"
#include "engine/postfx/uMultiFilter.h"

class uMultiGodRaysFilter : public uMultiFilter {
    VX_DTI_DECLARE(uMultiGodRaysFilter)

public:
    uMultiGodRaysFilter() = default;
    ~uMultiGodRaysFilter() override;

protected:
    u32 getParamSize() const override { return sizeof(uGodRaysFilter::Param); }
    void resetParam(void* param) override;
    void assignParam(void* to, const void* from) override;
    // The textures the block's mode draws with all exist.
    bool hasResources(const void* param) const override;
    void releaseParam(void* param) override;
    void createResources(void* param) override;
    // A point light's intensity through its distance, angle and edge
    // fades; none for a light at the eye in modes 1 and 2.
    f32 rankParam(cDraw* draw, const EntryHeader& header, const void* param) override;
    s32 getEntryDepth(const VxVector4& plane, u32 index) override;
    void drawEntry(cDraw* draw, u32 index, f32 intensity) override;
};
