#pragma once
// The filters' tests: the null-device recorder with the built package, a
// scene of the given targets, and what a filter recorded and executed.

#include <vector>

#include "engine/render/device/Scene.h"
#include "testing/DrawFixture.h"

namespace filtertest {

class FilterFixture : public drawtest::DrawFixture {
protected:
    nDraw::Scene* scene(u32 w, u32 h, u32 flags) {
        auto* s = new nDraw::Scene(w, h, 1, 0, flags, 0.0f, 0, 1, 1, 0);
        owned.push_back(s);
        return s;
    }
    // Right-handed perspective, near 1, far 100, looking along -z.
    static VxMatrix testProjection() {
        VxMatrix p{};
        p.m[0][0] = 1.0f;
        p.m[1][1] = 1.0f;
        p.m[2][2] = -100.0f / 99.0f;
        p.m[2][3] = -1.0f;
        p.m[3][2] = -100.0f / 99.0f;
        return p;
    }
    // A render and a scene of w x h, drawn through the test projection from
    // the origin over the whole viewport.
    void sceneView(u32 w, u32 h, u32 flags) {
        render->mScreenSize = {w, h};
        draw->setScene(scene(w, h, flags));
        const s32 viewport[4] = {0, 0, static_cast<s32>(w), static_cast<s32>(h)};
        draw->setView(vxIdentity(), testProjection(), viewport, 1.0f);
        draw->mTargetSize = w | h << 16;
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
