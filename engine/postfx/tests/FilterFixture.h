#pragma once
// The filters' tests: the null-device recorder with the built package, a
// scene of the given targets, and what a filter recorded and executed.

#include <vector>

#include "engine/render/device/Scene.h"
#include "engine/render/draw/tests/DrawFixture.h"

namespace filtertest {

class FilterFixture : public drawtest::DrawFixture {
protected:
    nDraw::Scene* scene(u32 w, u32 h, u32 flags) {
        auto* s = new nDraw::Scene(w, h, 1, 0, flags, 0.0f, 0, 1, 1, 0);
        owned.push_back(s);
        return s;
    }
    // The tags of the draws recorded since `from`.
    std::vector<const nDraw::CommandTag*> drawTags(u32 from) const {
        std::vector<const nDraw::CommandTag*> out;
        for (u32 i = from; i < draw->getTagNum(); ++i) {
            const auto* r = static_cast<const nDraw::DrawRecord*>(draw->getTags()[i].record);
            if (r && nDraw::commandKind(r->header) == nDraw::CMD_DRAW) out.push_back(&draw->getTags()[i]);
        }
        return out;
    }
    // The bound block of an object.
    const f32* block(u32 index) const {
        return reinterpret_cast<const f32*>(draw->getBinding(index).mValue & ~uintptr_t{15});
    }
    // The list closed and run on the device: the draws made.
    u32 executedDraws() {
        u32 n = 0;
        for (const platform::gpu::CallRecord& r : execute(draw->getTags(), draw->finish()))
            if (r.call == platform::gpu::Call::Draw) ++n;
        return n;
    }
};

}  // namespace filtertest
