#pragma once
// The multi blur filter: the radial blur entries of many effect instances
// drawn through one unit per view, each entry a radial blur parameter block
// with its own occlusion and linear-copy textures and its own mask
// reference. Threads as uMultiFilter.

#include "engine/postfx/uMultiFilter.h"
#include "engine/postfx/uRadialBlurFilter.h"

class cResource;

class uMultiBlurFilter : public uMultiFilter {
    VX_DTI_DECLARE(uMultiBlurFilter)

public:
    uMultiBlurFilter() = default;
    ~uMultiBlurFilter() override;

    // Submits an entry with its mask (null for none); the slot holds one
    // reference of the mask until another replaces it.
    bool addEntry(const void* source, cResource* mask);
    // The effect system's submission. Its 32-bit extra value cannot carry a
    // resource address in this build: the entry goes in without a mask.
    void addRequest(const void* request, u32 extra) override;

protected:
    u32 getParamSize() const override { return sizeof(uRadialBlurFilter::Param); }
    void resetParam(void* param) override;
    void assignParam(void* to, const void* from) override;
    bool hasResources(const void* param) const override;
    void releaseParam(void* param) override;
    void createResources(void* param) override;
    // Screen centres fade by their offset from the middle; world centres
    // by distance, angle and screen edge.
    f32 rankParam(cDraw* draw, const EntryHeader& header, const void* param) override;
    s32 getEntryDepth(const VxVector4& plane, u32 index) override;
    void drawEntry(cDraw* draw, u32 index, f32 intensity) override;
};
