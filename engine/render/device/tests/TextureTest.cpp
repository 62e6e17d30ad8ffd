// Textures: descriptions from engine codes, pitches, views of every
// subresource, initial data, and the map paths.
#include <algorithm>
#include <cstring>

#include "RenderFixture.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/TextureView.h"

using namespace rendertest;

namespace {

// Creates textures from engine format, usage and misc codes on a null device, then compares what
// the device was asked for with tables of expected values. Descriptions, pitches and views are
// checked through the getters and the device's own records. Data goes in through the constructor
// or a map and unmap pair, and is read back from the device texture to prove that it landed in the
// right subresource. Several tests clear the call log after creating their textures, so that the
// log holds just the calls of the step being tested.
class Textures : public RenderFixture {};

// The texture reports its device format as a plain number, so the enum values of the tables are
// converted before comparing.
u32 fmt(Format f) { return static_cast<u32>(f); }

}  // namespace

TEST_F(Textures, DescriptionsFromEngineCodes) {
    struct Case {
        const char* what;
        u32 width, height, levels, format;
        s32 usage;
        u32 misc;
        u32 expectLevels;
        Format gpu;
        u32 expectMisc;
        bool srgb;
        Format shaderView;  // Unknown: none
    };
    // Asking for 0 levels gives the full chain: 300, 150, 75, 37, 18, 9, 4, 2, 1 makes 9. For sRGB
    // targets the encode mode is mapped, not simply combined: 0 becomes 5, 2 becomes 7 and 6 stays
    // 6, with 0x80000 added. An OR with 5 would have turned 6 into 7.
    const Case cases[] = {
        {"full chain of 300x200", 300, 200, 0, 7, 0, 0, 9, Format::Rgba8Unorm, 0, false, Format::Rgba8Unorm},
        {"sRGB target", 64, 64, 1, 9, 2, 0, 1, Format::Rgba8Unorm, 0x580000, true, Format::Rgba8Unorm},
        {"sRGB target, encode 2", 64, 64, 1, 9, 2, 0x200000, 1, Format::Rgba8Unorm, 0x780000, true, Format::Rgba8Unorm},
        {"sRGB target, encode 6", 64, 64, 1, 9, 2, 0x600000, 1, Format::Rgba8Unorm, 0x680000, true, Format::Rgba8Unorm},
        {"BGRA sRGB target", 64, 64, 1, 40, 2, 0, 1, Format::Bgra8Unorm, 0x580000, true, Format::Bgra8Unorm},
        {"sRGB image", 64, 64, 1, 9, 0, 0, 1, Format::Rgba8UnormSrgb, 0, true, Format::Rgba8UnormSrgb},
        {"sRGB blocks", 64, 64, 1, 24, 0, 0, 1, Format::Bc3UnormSrgb, 0, true, Format::Bc3UnormSrgb},
        {"BC4 decodes 4", 64, 64, 1, 25, 0, 0, 1, Format::Bc4Unorm, 0x4000, false, Format::Bc4Unorm},
        {"format 37 decodes 15, encodes 11", 64, 64, 1, 37, 0, 0, 1, Format::Bc3Unorm, 0xB0F000, false,
         Format::Bc3Unorm},
        {"given decode kept", 64, 64, 1, 47, 0, 0x3000, 1, Format::Bc3UnormSrgb, 0x3000, true, Format::Bc3UnormSrgb},
        {"readable depth", 64, 64, 1, 15, 5, 0x80, 1, Format::R24G8Typeless, 0x80, false, Format::R24UnormX8Typeless},
        {"readable stencil", 64, 64, 1, 15, 5, 0x10080, 1, Format::R24G8Typeless, 0x10080, false,
         Format::X24TypelessG8Uint},
        {"depth only", 64, 64, 1, 15, 5, 0, 1, Format::R24G8Typeless, 0, false, Format::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nDraw::Texture* t =
            new nDraw::Texture(c.width, c.height, c.levels, 1, c.format, c.usage, c.misc, nullptr, nullptr);
        EXPECT_EQ(t->getLevelCount(), c.expectLevels);
        EXPECT_EQ(t->getGPUFormat(), fmt(c.gpu));
        EXPECT_EQ(t->getMiscFlags(), c.expectMisc);
        // Despite its name the field holds the eight decode bits of the final misc flags: 0xB0F000
        // gives 0x0F and 0x580000 gives 0x80.
        EXPECT_EQ(t->mCRC, (c.expectMisc >> 12) & 0xFF);
        EXPECT_EQ(t->isSRGB(), c.srgb);
        // Usage 5 is a depth target, whose device texture is reached through getDepthStencil. Its
        // getHandle is null unless the texture can also be read.
        Texture* made = c.usage == 5 ? t->getDepthStencil() : t->getHandle();
        ASSERT_NE(made, nullptr);
        TextureDesc d;
        made->getDesc(&d);
        EXPECT_EQ(d.mipLevels, c.expectLevels);
        EXPECT_EQ(d.format, c.gpu);
        // A depth target without the readable bit 0x80 has neither a shader view nor a texture
        // handle, so callers have to expect null from both.
        if (c.shaderView == Format::Unknown) {
            EXPECT_EQ(t->getShaderView(), nullptr);
            EXPECT_EQ(t->getHandle(), nullptr);
        } else {
            ASSERT_NE(t->getShaderView(), nullptr);
            ViewDesc v;
            t->getShaderView()->getDesc(&v);
            // The view's format can differ from the texture's: readable depth is stored typeless,
            // and the view picks the depth or the stencil part of it.
            EXPECT_EQ(v.format, c.shaderView);
        }
        t->release();
    }
}

TEST_F(Textures, PitchesOfEveryKindOfFormat) {
    struct Case {
        u32 width, height, level, format;
        u32 rowPitch, rows;
    };
    // Block formats count whole 4x4 blocks: 6x6 takes 2 by 2 blocks, so BC3 has 2 * 16 = 32 bytes
    // a row and 2 rows. The 12-bit format drops fractions: 10 pixels are 15 bytes, and the single
    // pixel of level 4 is 1 byte. The 8-bit and 16-bit rows are rounded up to 4 bytes, so 3 pixels
    // of 16 bits take 8 instead of 6.
    const Case cases[] = {
        {256, 256, 0, 19, 512, 64},  // BC1: 8-byte blocks
        {256, 256, 8, 19, 8, 1},  // its 1x1 tail: one block
        {6, 6, 0, 23, 32, 2},  // BC3: 16-byte blocks, partial blocks counted
        {256, 64, 10, 23, 16, 1},  // a tail past both sizes
        {10, 3, 0, 50, 15, 3},  // 12 bits a pixel, not rounded
        {10, 3, 4, 50, 1, 1},       {3, 2, 0, 7, 12, 2},  // 32 bits
        {1, 1, 0, 18, 4, 1},  // 8 bits, rounded up to 4 bytes
        {3, 1, 0, 10, 8, 1},  // 16 bits
        {5, 1, 0, 1, 80, 1},  // 128 bits
        {3, 1, 0, 99, 12, 1},  // past the table: 32 bits
    };
    for (const Case& c : cases) {
        const nDraw::Texture::Pitch p = nDraw::Texture::getSubresourcePitch(c.width, c.height, c.level, c.format);
        EXPECT_EQ(p.rowPitch, c.rowPitch) << c.format << " " << c.width << "x" << c.height << " level " << c.level;
        EXPECT_EQ(p.rows, c.rows) << c.format << " " << c.width << "x" << c.height << " level " << c.level;
    }
    EXPECT_EQ(nDraw::Texture::formatBitsPerPixel(99), 32u);
    // An unknown code still gets a usable pixel size, but no device format, so a pitch can be
    // worked out for it while a texture cannot be described.
    EXPECT_EQ(nDraw::Texture::formatDeviceFormat(99), Format::Unknown);
}

TEST_F(Textures, RenderTargetsHaveAViewOfEverySubresource) {
    struct Case {
        const char* what;
        // The kinds differ in the number of constructor arguments, so a case carries a function
        // that builds its texture instead of a row of numbers.
        nDraw::Texture* (*make)();
        u32 views;
        ViewDimension dimension;
    };
    // The view count is levels times slices: 3 * 1, 2 * 3, 2 * 6 for the cube's faces, 2 * 2, and
    // 2 * 4 for the volume. The cube is drawn to as a 2D array, one face a slice.
    const Case cases[] = {
        {"2D, 3 levels", [] { return new nDraw::Texture(64, 32, 3, 1, 7, 2, 0, nullptr, nullptr); }, 3,
         ViewDimension::Texture2D},
        {"2D array", [] { return new nDraw::Texture(16, 16, 2, 3, 7, 2, 0, nullptr, nullptr); }, 6,
         ViewDimension::Texture2DArray},
        {"cube", [] { return new nDraw::Texture(16, 16, 2, 6, 7, 2, 0x8, nullptr, nullptr); }, 12,
         ViewDimension::Texture2DArray},
        {"1D array", [] { return new nDraw::Texture(16, 2, 2, 7, 2, 0, nullptr, nullptr); }, 4,
         ViewDimension::Texture1DArray},
        {"volume", [] { return new nDraw::Texture(8, 8, 4, 2, 1, 7, 2, 0, nullptr, nullptr); }, 8,
         ViewDimension::Texture3D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nDraw::Texture* t = c.make();
        ASSERT_EQ(t->getViewCount(), c.views);
        const u32 levels = t->getLevelCount();
        for (u32 i = 0; i < c.views; ++i) {
            SCOPED_TRACE(testing::Message() << "view " << i);
            nDraw::RenderTargetView* view = t->getRenderTargetView(i);
            ASSERT_NE(view, nullptr);
            // Views run through the levels of one slice before the next slice starts. With 2
            // levels, view 5 is level 1 of slice 2.
            const u32 level = i % levels, slice = i / levels;
            EXPECT_EQ(view->getWidth(), t->getWidth() >> level);
            // A height stops at 1 when halved, as in the 1D array, which has no rows to lose. The
            // widths chosen here never shrink that far.
            EXPECT_EQ(view->getHeight(), std::max(1u, t->getHeight() >> level));
            EXPECT_EQ(view->getIndex(), i);
            // A volume level has fewer slices than the volume: those past
            // its depth have no view.
            if (t->getKind() == nDraw::Texture::KIND_3D && slice >= (t->getDepth() >> level)) {
                EXPECT_EQ(view->getHandle(), nullptr);
                continue;
            }
            ASSERT_NE(view->getHandle(), nullptr);
            ViewDesc d;
            view->getHandle()->getDesc(&d);
            EXPECT_EQ(d.dimension, c.dimension);
            EXPECT_EQ(d.firstMip, level);
            EXPECT_EQ(d.firstSlice, c.dimension == ViewDimension::Texture2D ? 0 : slice);
        }
        t->release();
    }
}

TEST_F(Textures, DepthTargetsHaveDepthViewsAndReadThroughTheirTexture) {
    nDraw::Texture* depth = new nDraw::Texture(32, 32, 2, 2, 15, 5, 0x80, nullptr, nullptr);
    EXPECT_EQ(depth->getKind(), nDraw::Texture::KIND_2D_ARRAY);
    ASSERT_EQ(depth->getViewCount(), 4u);
    // Without multisampling a readable depth target is one device texture under both handles, so
    // nothing has to be copied before reading it.
    EXPECT_EQ(depth->getHandle(), depth->getDepthStencil());
    for (u32 i = 0; i < 4; ++i) {
        nDraw::DepthStencilView* view = depth->getDepthStencilView(i);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->getHandle(), nullptr);
        ViewDesc d;
        view->getHandle()->getDesc(&d);
        // The texture itself is typeless; it is the view that gives it a depth format for drawing.
        EXPECT_EQ(d.format, Format::D24UnormS8Uint);
        EXPECT_EQ(d.firstMip, i % 2);
        EXPECT_EQ(d.firstSlice, i / 2);
        EXPECT_EQ(view->getWidth(), 32u >> (i % 2));
    }
    // A depth target answers null when asked for a colour view, and does not hand out its depth
    // view under the wrong type.
    EXPECT_EQ(depth->getRenderTargetView(0), nullptr);
    depth->release();

    // A readable multisampled depth buffer is read through a colour companion.
    device->setSampleLevels(Format::R24G8Typeless, 4, 1);
    // 0x280 is the readable bit 0x80 plus multisample mode 2 (0x200), which means 4 samples.
    // Support for the typeless format has to be set before this line, because the constructor
    // settles the sample count.
    nDraw::Texture* ms = new nDraw::Texture(32, 32, 1, 1, 15, 5, 0x280, nullptr, nullptr);
    EXPECT_EQ(ms->getKind(), nDraw::Texture::KIND_2D_MS);
    ASSERT_NE(ms->getHandle(), nullptr);
    EXPECT_NE(ms->getHandle(), ms->getDepthStencil());
    TextureDesc d;
    ms->getHandle()->getDesc(&d);
    EXPECT_EQ(d.format, Format::Rgba8Unorm);
    // The companion has the same number of samples as the depth buffer, so the depth of each
    // sample can have its own place in it.
    EXPECT_EQ(d.sampleCount, 4u);
    ms->release();
}

TEST_F(Textures, VolumeLevelsTakeTheirWholeDepthOfInitialData) {
    // 4x4x4 and 2x2x2 RGBA8: 256 bytes, then 32.
    const std::vector<uint8_t> data = pattern(256 + 32, 5);
    nDraw::Texture* t = new nDraw::Texture(4, 4, 4, 2, 1, 7, 0, 0, nullptr, data.data());
    ASSERT_NE(t->getHandle(), nullptr);
    // In a volume a subresource is a whole level with all its slices, so index 1 is the second
    // level and not the second slice.
    EXPECT_EQ(readBack(t->getHandle(), 0), std::vector<uint8_t>(data.begin(), data.begin() + 256));
    EXPECT_EQ(readBack(t->getHandle(), 1), std::vector<uint8_t>(data.begin() + 256, data.end()));
    t->release();
}

TEST_F(Textures, ArraysTakeInitialDataSliceBySlice) {
    // Two slices of 4x4 and 2x2 RGBA8 levels: 64 + 16 bytes each.
    const std::vector<uint8_t> data = pattern(160, 9);
    nDraw::Texture* t = new nDraw::Texture(4, 4, 2, 2, 7, 0, 0, nullptr, data.data());
    // The data holds slice 0 with both its levels, then slice 1. Slice 1 therefore starts at 64 +
    // 16 = 80; ordered level by level it would start at 64. The subresource index follows the same
    // order.
    const size_t at[4] = {0, 64, 80, 144};
    const size_t size[4] = {64, 16, 64, 16};
    for (u32 sub = 0; sub < 4; ++sub)
        EXPECT_EQ(readBack(t->getHandle(), sub),
                  std::vector<uint8_t>(data.begin() + at[sub], data.begin() + at[sub] + size[sub]))
            << sub;
    t->release();
}

TEST_F(Textures, WriteOnlyMapOfAStaticTextureIsOneUpdate) {
    nDraw::Texture* t = new nDraw::Texture(8, 4, 2, 1, 7, 0, 0, nullptr, nullptr);
    device->clearLog();
    const nDraw::Texture::Mapped m = t->map(1, 3, nullptr);
    ASSERT_NE(m.data, nullptr);
    // Level 1 of an 8x4 texture is 4x2 pixels: 16 bytes a row and 32 in all.
    EXPECT_EQ(m.rowPitch, 16u);
    EXPECT_EQ(m.depthPitch, 32u);
    // Mapping a static texture for writing hands out ordinary memory; the device hears nothing
    // until unmap sends the block over.
    EXPECT_EQ(device->callTotal(), 0u);
    const std::vector<uint8_t> written = pattern(32, 3);
    memcpy(m.data, written.data(), written.size());
    t->unmap(1);
    EXPECT_EQ(calls(), std::vector<Call>{Call::UpdateSubresource});
    EXPECT_EQ(readBack(t->getHandle(), 1), written);

    // A writer that fills only the first row leaves the others zero, even
    // in a block the allocator handed out before with other bytes in it.
    for (int round = 0; round < 2; ++round) {
        const nDraw::Texture::Mapped again = t->map(1, 3, nullptr);
        ASSERT_NE(again.data, nullptr);
        // The first round fills all 32 bytes with 0xEE, the second just one row of 16 with 0x11.
        // If the block were not zeroed on mapping, the 0xEE bytes could reappear in the second
        // row.
        memset(again.data, round ? 0x11 : 0xEE, round ? 16 : 32);
        t->unmap(1);
    }
    std::vector<uint8_t> firstRow(32, 0);
    memset(firstRow.data(), 0x11, 16);
    EXPECT_EQ(readBack(t->getHandle(), 1), firstRow);
    t->release();
}

TEST_F(Textures, StagedMapsKeepTheCopyOnlyForReadBack) {
    const std::vector<uint8_t> initial = pattern(8 * 8 * 4, 1);
    // Usage 4 gets its staging copy at creation and keeps it from map to map. Usage 2 makes one
    // when it is mapped and gives it up at unmap.
    nDraw::Texture* kept = new nDraw::Texture(8, 8, 1, 1, 7, 4, 0, nullptr, initial.data());
    nDraw::Texture* target = new nDraw::Texture(8, 8, 1, 1, 7, 2, 0, nullptr, nullptr);
    ASSERT_NE(kept->getStaging(), nullptr);
    ASSERT_EQ(target->getStaging(), nullptr);

    nDraw::Texture::Mapped m = kept->map(0, 0, nullptr);
    ASSERT_NE(m.data, nullptr);
    // Compares one row of 8 pixels. The rows in mapped memory may lie further apart than in the
    // source data, so a longer comparison could run into padding.
    EXPECT_EQ(memcmp(m.data, initial.data(), 32), 0);
    kept->unmap(0);
    EXPECT_NE(kept->getStaging(), nullptr);

    device->clearLog();
    m = target->map(0, 0, nullptr);
    ASSERT_NE(m.data, nullptr);
    EXPECT_NE(target->getStaging(), nullptr);
    memset(m.data, 0x5A, m.rowPitch * 8);
    target->unmap(0);
    EXPECT_EQ(target->getStaging(), nullptr);
    // The order is fixed: the staging copy is filled from the texture before it is mapped, so
    // pixels the writer leaves alone survive, and it is copied back after Unmap and before its
    // release.
    EXPECT_EQ(calls(),
              (std::vector<Call>{Call::CreateTexture2D, Call::CopyResource, Call::Map, Call::Unmap,
                                 Call::CopySubresourceRegion, Call::Release}));
    EXPECT_EQ(readBack(target->getHandle(), 0), std::vector<uint8_t>(8 * 8 * 4, 0x5A));
    kept->release();
    target->release();
}

TEST_F(Textures, ReadBackBoxIsWrittenBackInPlace) {
    const std::vector<uint8_t> initial = pattern(8 * 8 * 4, 1);
    nDraw::Texture* t = new nDraw::Texture(8, 8, 1, 1, 7, 4, 0, nullptr, initial.data());
    // Left, top, right, bottom, with right and bottom excluded: columns 2 to 5 of rows 3 and 4.
    const nDraw::Texture::Box box{2, 3, 6, 5};
    const nDraw::Texture::Mapped m = t->map(0, 0, &box);
    ASSERT_NE(m.data, nullptr);
    // Fills the whole level and not just the box, to show that unmap writes back nothing outside
    // it. The pointer is that of the level's first pixel, so the box's first pixel lies in row 3
    // at byte 8.
    for (u32 y = 0; y < 8; ++y) memset(static_cast<uint8_t*>(m.data) + y * m.rowPitch, 0xC0 + y, 32);
    t->unmap(0);
    std::vector<uint8_t> expected = initial;
    // Rows 3 and 4 change in bytes 8 to 23, to 0xC3 and 0xC4, and the rest keeps its initial data.
    for (u32 y = box.top; y < box.bottom; ++y)
        memset(expected.data() + y * 32 + box.left * 4, 0xC0 + y, (box.right - box.left) * 4);
    EXPECT_EQ(readBack(t->getHandle(), 0), expected);
    t->release();
}

TEST_F(Textures, FailedMapsAnswerNullAndTheirUnmapDoesNothing) {
    nDraw::Texture* t = new nDraw::Texture(8, 8, 1, 1, 7, 0, 0, nullptr, nullptr);
    nDraw::Texture* dynamic = new nDraw::Texture(8, 8, 1, 1, 7, 1, 0, nullptr, nullptr);
    device->clearLog();
    {
        // The refusal lasts as long as this object, so the block keeps it away from the dynamic
        // texture below, whose map is to fail in the device instead.
        RefusingAllocator refusing(1);
        EXPECT_EQ(t->map(0, 3, nullptr).data, nullptr);
        t->unmap(0);
    }
    device->injectFailure(Call::Map, 1, Result::InvalidCall);
    EXPECT_EQ(dynamic->map(0, 3, nullptr).data, nullptr);
    dynamic->unmap(0);
    // The refused Map is the one call logged. An unmap after a failed map must send neither an
    // Unmap nor an update, as there is no data to send.
    EXPECT_EQ(calls(), std::vector<Call>{Call::Map});
    t->release();
    dynamic->release();
}

TEST_F(Textures, RegistryCreationMakesAnEmptyTexture) {
    const VxDTI* dti = VxDTI::findByName("nDraw::Texture");
    ASSERT_NE(dti, nullptr);
    nDraw::Texture* t = static_cast<nDraw::Texture*>(dti->newInstance());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getUsageType(), 0);
    EXPECT_EQ(t->getHandle(), nullptr);
    // A texture without a device resource answers a map with null, as a failed one does, so
    // callers need a single check.
    EXPECT_EQ(t->map(0, 0, nullptr).data, nullptr);
    t->release();
    // Covers creation, the refused map and the release: an empty texture never touches the device.
    EXPECT_EQ(device->callTotal(), 0u);
}
