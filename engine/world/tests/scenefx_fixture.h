#pragma once
// The scene render-effect units' tests: the null-device recorder on the
// built shader package, texture resources holding device targets, and the
// draws a unit recorded (inside its sections too).

#include <vector>

#include "engine/render/device/Buffer.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/device/Scene.h"
#include "engine/render/texture/rTexture.h"
#include "testing/DrawFixture.h"

namespace scenefxtest {

class SceneFxFixture : public drawtest::DrawFixture {
protected:
    void TearDown() override {
        for (rTexture* r : textures) r->release();
        textures.clear();
        drawtest::DrawFixture::TearDown();
    }

    // A texture resource over a render target (a cube map with cube set);
    // the test holds one reference until it ends.
    rTexture* targetResource(u32 w, u32 h, u32 levels, bool cube = false) {
        auto* r = new rTexture();
        r->mRefCount = 1;
        r->setTexture(new nDraw::Texture(w, h, levels, cube ? 6 : 1, 7, nDraw::Buffer::USAGE_RENDER_TARGET,
                                         cube ? nDraw::Texture::MISC_CUBE : 0, nullptr, nullptr));
        textures.push_back(r);
        return r;
    }
    // A volume texture resource.
    rTexture* volumeResource(u32 w, u32 h, u32 d) {
        auto* r = new rTexture();
        r->mRefCount = 1;
        r->setTexture(new nDraw::Texture(w, h, d, 1, 1, 7, nDraw::Buffer::USAGE_STATIC, 0, nullptr, nullptr));
        textures.push_back(r);
        return r;
    }

    nDraw::Scene* scene(u32 w, u32 h, u32 flags) {
        auto* s = new nDraw::Scene(w, h, 1, 0, flags, 0.0f, 0, 1, 1, 0);
        owned.push_back(s);
        return s;
    }

    // Every draw record under the tags, sections opened in place.
    static void collectDraws(const nDraw::CommandTag* list, u32 n, std::vector<const nDraw::DrawRecord*>* out) {
        for (u32 i = 0; i < n; ++i) {
            const auto* header = static_cast<const u32*>(list[i].record);
            if (!header) continue;
            const u32 kind = nDraw::commandKind(*header);
            if (kind == nDraw::CMD_SECTION) {
                const auto* s = static_cast<const nDraw::SectionRecord*>(list[i].record);
                collectDraws(s->tags, s->count, out);
            } else if (kind <= nDraw::CMD_DRAW_INDEXED_INSTANCED) {
                out->push_back(static_cast<const nDraw::DrawRecord*>(list[i].record));
            }
        }
    }
    std::vector<const nDraw::DrawRecord*> draws() const {
        std::vector<const nDraw::DrawRecord*> out;
        collectDraws(draw->getTags(), draw->getTagNum(), &out);
        return out;
    }
    // The sections recorded at the top level.
    std::vector<const nDraw::SectionRecord*> sections() const {
        std::vector<const nDraw::SectionRecord*> out;
        for (u32 i = 0; i < draw->getTagNum(); ++i) {
            const auto* header = static_cast<const u32*>(draw->getTags()[i].record);
            if (header && nDraw::commandKind(*header) == nDraw::CMD_SECTION)
                out.push_back(static_cast<const nDraw::SectionRecord*>(draw->getTags()[i].record));
        }
        return out;
    }
    // The bound constant block of an object.
    const f32* block(u32 index) const {
        return reinterpret_cast<const f32*>(draw->getBinding(index).mValue & ~uintptr_t{15});
    }
    // The list closed and run on the device: the draws made.
    u32 executedDraws() {
        u32 n = 0;
        for (const platform::gpu::CallRecord& r : execute(draw->getTags(), draw->finish()))
            if (r.call == platform::gpu::Call::Draw || r.call == platform::gpu::Call::DrawIndexed) ++n;
        return n;
    }
    bool shaderFailed() const { return (draw->getState().viewStatus & cDraw::VIEW_SHADER_FAILED) != 0; }

    std::vector<rTexture*> textures;
};

}  // namespace scenefxtest
