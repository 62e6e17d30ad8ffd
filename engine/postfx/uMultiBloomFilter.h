#pragma once
// The multi-bloom filter: the bloom entries of many effect instances drawn
// through one unit per view, each entry a bloom parameter block with its own
// work levels (sized by the render size). Threads as uMultiFilter.

#include "engine/postfx/uBloomFilter.h"
#include "engine/postfx/uMultiFilter.h"

class uMultiBloomFilter : public uMultiFilter {
    VX_DTI_DECLARE(uMultiBloomFilter)

public:
    uMultiBloomFilter() = default;
    ~uMultiBloomFilter() override;

protected:
    u32 getParamSize() const override { return sizeof(uBloomFilter::Param); }
    void resetParam(void* param) override;
    void assignParam(void* to, const void* from) override;
    bool hasResources(const void* param) const override;
    void releaseParam(void* param) override;
    void createResources(void* param) override;
    // The entry's intensity through the distance fade (always), the angle
    // and the screen-edge fades (when on); its depth from the view plane.
    f32 rankParam(cDraw* draw, const EntryHeader& header, const void* param) override;
    s32 getEntryDepth(const VxVector4& plane, u32 index) override;
    // The entry's bloom, when the context draws a scene.
    void drawEntry(cDraw* draw, u32 index, f32 intensity) override;
};
