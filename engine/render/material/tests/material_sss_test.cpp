// The subsurface material: textures from its settings, the weight kernel,
// its pass count and the blur of its levels.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/material/MaterialSSS.h"
#include "testing/MaterialFixture.h"

namespace material_sss_test {

using namespace materialtest;
using Parameter = nDraw::Material::Parameter;

namespace {

// Fixture with one material whose lifetime lies inside the base fixture's: built after its SetUp
// and released before its TearDown, so what the base sets up is there for as long as the material
// is.
class MaterialSubsurface : public MaterialDrawFixture {
protected:
    void SetUp() override {
        MaterialDrawFixture::SetUp();
        material = std::make_unique<nDraw::MaterialSSS>();
    }
    void TearDown() override {
        material.reset();
        MaterialDrawFixture::TearDown();
    }

    // Settings (levels, size) and the kernel weights w_j = (j + 1) x (1, 2, 3).
    void configure(f32 levels, f32 size) {
        // The 32 words hold both blocks: the settings from word 0, with the level count at 3 and
        // the size at 4, and six kernel entries of four words from word 8, the fourth word of each
        // left zero.
        data.assign(32, 0);
        f32 settings[5] = {0, 0, 0, levels, size};
        std::memcpy(data.data(), settings, sizeof settings);
        for (u32 j = 0; j < 6; ++j)
            for (u32 c = 0; c < 3; ++c) {
                const f32 w = static_cast<f32>((j + 1) * (c + 1));
                // For j = 1 and c = 2 the weight is 2 x 3 = 6, stored in word 14.
                std::memcpy(&data[8 + 4 * j + c], &w, 4);
            }
        Parameter p[2];
        p[0].mWord0 = kSSSSettings << 20 | nDraw::Material::PARAM_CONSTANT;
        p[0].mValue = reinterpret_cast<uintptr_t>(data.data());
        p[1].mWord0 = kSSSKernel << 20 | nDraw::Material::PARAM_CONSTANT;
        p[1].mValue = reinterpret_cast<uintptr_t>(data.data() + 8);
        ASSERT_TRUE(material->setParameters(p, 2, reinterpret_cast<const u8*>(data.data()), 128, true));
        // Has to follow setParameters, so that the textures the tests read next come from the new
        // settings.
        material->update(0.0f);
    }

    // Reads the kernel bound in the recorder, not the one in data, so setupDraw has to run first.
    // Entry 2, channel 1 is word 9, at byte 36.
    f32 kernel(u32 entry, u32 channel) const {
        f32 v;
        std::memcpy(&v, reinterpret_cast<const u8*>(draw->getBinding(kSSSKernel).mValue) + 4 * (4 * entry + channel),
                    4);
        return v;
    }

    std::unique_ptr<nDraw::MaterialSSS> material;
    std::vector<u32> data;
};

}  // namespace

TEST_F(MaterialSubsurface, OneLevelTakesTheWholeKernelAndBlursInPlace) {
    configure(1, 16);
    ASSERT_NE(material->getLevel(0), nullptr);
    EXPECT_EQ(material->getLevel(1), nullptr);
    EXPECT_EQ(material->getLevel(0)->getWidth(), 16u);
    // View mask 1: the ordinary pass and the distance and irradiance passes.
    EXPECT_EQ(material->setupDraw(draw.get(), 12), 3u);
    for (u32 c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(kernel(0, c), 1.0f);
        for (u32 j = 1; j < 6; ++j) EXPECT_EQ(kernel(j, c), 0.0f);
    }
    // The binding index is the low twelve bits of the id, here 0x37D.
    EXPECT_EQ(draw->getBinding(0x47A6437Du & 0xFFF).mValue, reinterpret_cast<uintptr_t>(material->getLevel(0)));

    // The blur of level 0 alone reads no distortion texture.
    for (const s32 levels : {1, 2}) {
        SCOPED_TRACE(levels);
        configure(static_cast<f32>(levels), 16);
        ASSERT_EQ(material->setupDraw(draw.get(), 12), 3u);
        // Set to -1 so that a value of 0 or more afterwards shows that this blur used the texture.
        // Both are fetched anew after configure, which may have replaced them.
        material->getDistortion()->setRefFrame(-1);
        material->getTemp()->setRefFrame(-1);
        const u32 depth = draw->getSectionDepth();
        ASSERT_TRUE(material->beginPass(draw.get(), 1));
        material->endPass(draw.get(), 1);
        EXPECT_EQ(draw->getSectionDepth(), depth);
        EXPECT_GE(material->getTemp()->getRefFrame(), 0);
        EXPECT_EQ(material->getDistortion()->getRefFrame() >= 0, levels == 2);
    }
}

TEST_F(MaterialSubsurface, KernelEntriesPastTheLevelCountGoToTheLastLevel) {
    configure(3, 16);
    ASSERT_GT(material->setupDraw(draw.get(), 12), 0u);
    // Sum of w_j per channel = 21 x (c + 1).
    for (u32 c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(kernel(0, c), 1.0f / 21.0f);
        EXPECT_FLOAT_EQ(kernel(1, c), 2.0f / 21.0f);
        // Entries 2 to 5 fold into the last level: 3 + 4 + 5 + 6 = 18. The channel factor cancels,
        // so each channel gives the same shares, which add up to 1.
        EXPECT_FLOAT_EQ(kernel(2, c), 18.0f / 21.0f);
        EXPECT_EQ(kernel(3, c), 0.0f);
    }
}

TEST_F(MaterialSubsurface, PassCountsFollowTheViewMask) {
    configure(2, 16);
    const std::pair<u16, u32> cases[] = {{0x0101, 4}, {0x0001, 3}, {0x0004, 2}, {0x0800, 1}};
    for (const auto& [mask, passes] : cases) {
        SCOPED_TRACE(mask);
        draw->beginSection(mask, "view");
        EXPECT_EQ(material->setupDraw(draw.get(), 12), passes);
        draw->endSection();
    }
}

TEST_F(MaterialSubsurface, SettingsChangesRebuildTheTexturesWithinLimits) {
    configure(3, 16);
    const nDraw::Texture* mask = material->getLightMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(material->getLevel(3), nullptr);
    configure(4, 16);  // only the level count
    EXPECT_NE(material->getLevel(3), nullptr);
    EXPECT_EQ(material->getLevelCount(), 4);

    struct Case {
        f32 levels, size;
        s32 levelCount;
        bool textures;
    };
    // Nine levels are cut to six and -1 to 0. A size of 0 or 20000 gives no textures yet keeps the
    // level count. The last row has to stay last, as the check after the loop needs its level
    // count of 0.
    const Case cases[] = {{9, 16, 6, true}, {2, 0, 2, false}, {2, 20000, 2, false}, {-1, 8, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        configure(c.levels, c.size);
        EXPECT_EQ(material->getLevelCount(), c.levelCount);
        EXPECT_EQ(material->getLightMask() != nullptr, c.textures);
    }
    // Level count 0 draws nothing.
    EXPECT_EQ(material->setupDraw(draw.get(), 12), 0u);
}

}  // namespace material_sss_test
