#pragma once
// The multi colour-correction filter: the colour-correction entries of many
// effect instances drawn through one unit per view, each entry a
// colour-correction block with its own tone-map texture. Threads as
// uMultiFilter; movePassB composes the submitted blocks' matrices.

#include "engine/postfx/uColorCorrectFilter.h"
#include "engine/postfx/uMultiFilter.h"

class uMultiColorCorrectFilter : public uMultiFilter {
    VX_DTI_DECLARE(uMultiColorCorrectFilter)

public:
    uMultiColorCorrectFilter() = default;
    ~uMultiColorCorrectFilter() override;

    // Each submitted block's matrix from its own corrector records.
    void movePassB() override;

protected:
    u32 getParamSize() const override { return sizeof(uColorCorrectFilter::Param); }
    void resetParam(void* param) override;
    void assignParam(void* to, const void* from) override;
    bool hasResources(const void* param) const override;
    void releaseParam(void* param) override;
    void createResources(void* param) override;
    // The distance fade (always), the angle and the screen-edge fades (when
    // on); the depth from the view plane.
    f32 rankParam(cDraw* draw, const EntryHeader& header, const void* param) override;
    s32 getEntryDepth(const VxVector4& plane, u32 index) override;
    void drawEntry(cDraw* draw, u32 index, f32 intensity) override;
};
