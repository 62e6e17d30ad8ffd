// Resources of the null device: maps by usage, exact bytes through updates,
// copies, clears and resolves, pitches, and the limits every call checks.
#include "testing/NullFixture.h"

#include <algorithm>

using namespace gputest;

namespace {

// Distinct bytes for each position and seed.
std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> b(size);
    // Multiplying by 7, an odd number, makes the bytes within a run of 256 differ from each other,
    // and i >> 8 moves the next run on by one so the data does not simply repeat. With seed 3,
    // byte 0 is 93, byte 1 is 100 and byte 256 is 94, so a row or slice read from the wrong place
    // shows up.
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(seed * 31 + i * 7 + (i >> 8));
    return b;
}

class NullResources : public NullFixture {};

}  // namespace

TEST_F(NullResources, MapsFollowTheUsage) {
    struct Case {
        Usage usage;
        uint32_t cpu;
        MapType type;
        Result expected;
    };
    // Dynamic takes just the two write modes that never wait for old contents, staging takes plain
    // modes whose directions its CPU flags all cover, and default takes none. The row with
    // kCpuRead alone shows that ReadWrite is refused when half of it is missing.
    const Case cases[] = {
        {Usage::Dynamic, kCpuWrite, MapType::WriteDiscard, Result::Ok},
        {Usage::Dynamic, kCpuWrite, MapType::WriteNoOverwrite, Result::Ok},
        {Usage::Dynamic, kCpuWrite, MapType::ReadWrite, Result::InvalidArg},
        {Usage::Dynamic, kCpuWrite, MapType::Read, Result::InvalidArg},
        {Usage::Dynamic, kCpuWrite, MapType::Write, Result::InvalidArg},
        {Usage::Staging, kCpuRead | kCpuWrite, MapType::ReadWrite, Result::Ok},
        {Usage::Staging, kCpuRead | kCpuWrite, MapType::Read, Result::Ok},
        {Usage::Staging, kCpuRead, MapType::ReadWrite, Result::InvalidArg},
        {Usage::Staging, kCpuRead | kCpuWrite, MapType::WriteDiscard, Result::InvalidArg},
        {Usage::Staging, kCpuRead | kCpuWrite, MapType::WriteNoOverwrite, Result::InvalidArg},
        {Usage::Default, 0, MapType::WriteDiscard, Result::InvalidArg},
        {Usage::Default, 0, MapType::WriteNoOverwrite, Result::InvalidArg},
        {Usage::Default, 0, MapType::ReadWrite, Result::InvalidArg},
    };
    for (const Case& c : cases) {
        // Both kinds of resource go through the same rows, since the rule hangs on usage and CPU
        // flags and not on the kind.
        for (const bool isBuffer : {true, false}) {
            SCOPED_TRACE(testing::Message() << "usage " << static_cast<int>(c.usage) << " type "
                                            << static_cast<int>(c.type) << (isBuffer ? " buffer" : " texture"));
            // The 64 bytes fill either resource exactly: a 64-byte buffer, or 4 rows of 4
            // four-byte texels, which gives the pitches 16 and 64 below.
            const std::vector<uint8_t> initial = pattern(64, 3);
            SubresourceData data{initial.data(), 16, 64};
            Ref<Buffer> buffer;
            Ref<Texture> texture;
            if (isBuffer) {
                // Staging resources get no bind flags, because a staging description with bindings
                // is itself refused and the test would stop before reaching map.
                BufferDesc d{64, c.usage, c.usage == Usage::Staging ? 0u : kBindVertexBuffer, c.cpu};
                ASSERT_EQ(device->createBuffer(d, &data, buffer.out()), Result::Ok);
            } else {
                TextureDesc d =
                    texture2D(4, 4, Format::Rgba8Unorm, c.usage == Usage::Staging ? 0u : kBindShaderResource);
                d.usage = c.usage;
                d.cpuAccess = c.cpu;
                ASSERT_EQ(device->createTexture(d, &data, texture.out()), Result::Ok);
            }
            Resource* resource = isBuffer ? static_cast<Resource*>(buffer.get()) : texture.get();
            const uint64_t refusedBefore = misuses(Misuse::MapNotAllowed);
            MappedSubresource m;
            // A junk pointer that is not null goes in, so the null check below proves that a
            // refused map overwrites it rather than leaving it as it was.
            m.data = reinterpret_cast<void*>(1);
            EXPECT_EQ(context->map(resource, 0, c.type, &m), c.expected);
            if (c.expected == Result::Ok) {
                ASSERT_NE(m.data, nullptr);
                // A read map is left unwritten; for the other accepted types a write through the
                // pointer shows that it leads to usable memory.
                if (c.type != MapType::Read) memset(m.data, 0xEE, 4);
                context->unmap(resource, 0);
            } else {
                // Refused and reported; nothing can be written through it.
                EXPECT_EQ(m.data, nullptr);
                EXPECT_EQ(misuses(Misuse::MapNotAllowed), refusedBefore + 1);
                EXPECT_EQ(last().misuse, Misuse::MapNotAllowed);
            }
        }
    }
    // Each resource is new and mapped at most once, so no refusal above may be put down to an
    // earlier map.
    EXPECT_EQ(misuses(Misuse::AlreadyMapped), 0u);
}

TEST_F(NullResources, OneDimensionalArrayRoundTrip) {
    TextureDesc d;
    d.dimension = TextureDimension::Texture1D;
    d.width = 16;
    d.mipLevels = 0;  // 16, 8, 4, 2, 1
    d.arraySize = 3;
    d.format = Format::Rgba8Unorm;
    d.bindFlags = kBindShaderResource;
    Ref<Texture> a, b;
    ASSERT_EQ(device->createTexture(d, nullptr, a.out()), Result::Ok);
    ASSERT_EQ(device->createTexture(d, nullptr, b.out()), Result::Ok);
    TextureDesc got;
    a->getDesc(&got);
    // Asking for 0 levels means the full chain, and the description read back holds the real
    // count, on which the subresource numbers below depend.
    ASSERT_EQ(got.mipLevels, 5u);

    // Every subresource of a gets its own bytes.
    std::vector<std::vector<uint8_t>> bytes;
    // There are 3 slices of 5 levels, numbered slice * 5 + level, so sub % 5 is the level.
    // Subresource 11 is slice 2, level 1: 16 >> 1 = 8 texels, or 32 bytes.
    for (uint32_t sub = 0; sub < 15; ++sub) {
        const uint32_t width = 16u >> (sub % 5);
        bytes.push_back(pattern(width * 4, static_cast<uint8_t>(sub)));
        // The row and depth pitches may be 0 here because each subresource is a single row, so no
        // step to a next row is ever needed.
        context->updateSubresource(a, sub, nullptr, bytes.back().data(), 0, 0);
    }
    // Reading starts only once all 15 are written, so an update that spilled into a neighbour
    // would be caught.
    for (uint32_t sub = 0; sub < 15; ++sub) EXPECT_EQ(readBack(a, sub), bytes[sub]) << sub;

    // A box of slice 2, level 1 (texels 2-5) lands at texel 1 of b's slice 0, level 1.
    Box box;
    // The right edge is exclusive: 2 to 6 takes texels 2, 3, 4 and 5. The other edges stay at
    // Box's defaults.
    box.left = 2;
    box.right = 6;
    context->copySubresourceRegion(b, 1, 1, 0, 0, a, 2 * 5 + 1, &box);
    std::vector<uint8_t> expected(8 * 4, 0);
    // Four bytes per texel: the target offset 4 is texel 1, the source offset 8 is texel 2, and 16
    // bytes are the four texels. The rest of b was never written and so must still be zero.
    memcpy(expected.data() + 4, bytes[11].data() + 8, 16);
    EXPECT_EQ(readBack(b, 1), expected);
    EXPECT_EQ(device->misuseTotal(), 0u);
}

TEST_F(NullResources, VolumeWithLevelsRoundTrip) {
    TextureDesc d;
    d.dimension = TextureDimension::Texture3D;
    d.width = 8;
    d.height = 4;
    d.depth = 4;
    d.mipLevels = 3;  // 8x4x4, 4x2x2, 2x1x1
    d.format = Format::Rgba16Float;
    d.bindFlags = kBindShaderResource;
    // Texels are 8 bytes, so level 0 has rows of 64 bytes, 4 rows to a slice and 4 slices, 1024
    // bytes in all; level 1 has 128 and level 2 has 16.
    const std::vector<uint8_t> level0 = pattern(8 * 8 * 4 * 4, 1), level1 = pattern(4 * 8 * 2 * 2, 2),
                               level2 = pattern(2 * 8, 3);
    // Initial data with padded rows and slices.
    std::vector<uint8_t> padded0(400 * 4, 0);
    // The slice pitch of 400 is deliberately not 4 rows of 96 (384), so a device that worked it
    // out from the row pitch would read the wrong bytes. Row 2 of slice 1 goes to 400 + 192 = 592
    // and comes from tight offset 6 * 64 = 384.
    for (uint32_t z = 0; z < 4; ++z)
        for (uint32_t y = 0; y < 4; ++y) memcpy(&padded0[z * 400 + y * 96], &level0[(z * 4 + y) * 64], 64);
    // One entry per level, in level order. Levels 1 and 2 are tightly packed, so padded and tight
    // sources are both covered in one creation.
    const SubresourceData init[] = {{padded0.data(), 96, 400}, {level1.data(), 32, 64}, {level2.data(), 16, 16}};
    Ref<Texture> v, w;
    ASSERT_EQ(device->createTexture(d, init, v.out()), Result::Ok);
    EXPECT_EQ(readBack(v, 0), level0);
    EXPECT_EQ(readBack(v, 1), level1);
    EXPECT_EQ(readBack(v, 2), level2);

    // Level 1: update a 2x1x2 box at (1, 1, 0).
    const std::vector<uint8_t> patch = pattern(2 * 8 * 2, 9);
    // The order is left, top, front, right, bottom, back, with the last three exclusive: x 1-2, y
    // 1, z 0-1.
    Box box{1, 1, 0, 3, 2, 2};
    // Each slice of the patch is one row of two 8-byte texels, so the row pitch and the slice
    // pitch are both 16.
    context->updateSubresource(v, 1, &box, patch.data(), 16, 16);
    std::vector<uint8_t> expected1 = level1;
    // In level 1 a slice is 64 bytes and a row 32, so the box starts at z * 64 + 32 + 8: bytes 40
    // and 104.
    for (uint32_t z = 0; z < 2; ++z) memcpy(&expected1[z * 64 + 1 * 32 + 8], &patch[z * 16], 16);
    EXPECT_EQ(readBack(v, 1), expected1);

    // Depth slices 1-2 of level 0 copied to slices 2-3 of w.
    ASSERT_EQ(device->createTexture(d, nullptr, w.out()), Result::Ok);
    Box slices{0, 0, 1, 8, 4, 3};
    // The 2 is the depth at which the copy lands, not a subresource; all depth slices of a
    // volume's level belong to one subresource.
    context->copySubresourceRegion(w, 0, 0, 0, 2, v, 0, &slices);
    std::vector<uint8_t> expected0(level0.size(), 0);
    // A slice of level 0 is 4 rows of 64 = 256 bytes, so two slices move from byte 256 to byte
    // 512. Slices 0 and 1 of w stay zero.
    memcpy(&expected0[2 * 256], &level0[1 * 256], 512);
    EXPECT_EQ(readBack(w, 0), expected0);
    EXPECT_EQ(device->misuseTotal(), 0u);
}

TEST_F(NullResources, CubeFacesRoundTripAndOneFaceClears) {
    TextureDesc d = texture2D(8, 8, Format::Rgba8Unorm, kBindShaderResource | kBindRenderTarget);
    d.arraySize = 6;
    d.mipLevels = 2;
    d.flags = kTextureCube;
    Ref<Texture> cube;
    ASSERT_EQ(device->createTexture(d, nullptr, cube.out()), Result::Ok);
    std::vector<std::vector<uint8_t>> faces;
    for (uint32_t face = 0; face < 6; ++face) {
        faces.push_back(pattern(8 * 8 * 4, static_cast<uint8_t>(face)));
        // With two levels per face, level 0 of a face is subresource face * 2: face 3 is
        // subresource 6. Level 1 is left alone.
        context->updateSubresource(cube, face * 2, nullptr, faces.back().data(), 32, 0);
    }
    for (uint32_t face = 0; face < 6; ++face) EXPECT_EQ(readBack(cube, face * 2), faces[face]) << face;

    // The whole cube reads as one view; face 3, level 0 is a target of its own.
    Ref<ShaderView> all;
    // Without a view description the device derives one from the texture, and the cube flag must
    // make it a cube view rather than an array of six slices.
    ASSERT_EQ(device->createShaderView(cube, nullptr, all.out()), Result::Ok);
    ViewDesc vd;
    all->getDesc(&vd);
    EXPECT_EQ(vd.dimension, ViewDimension::TextureCube);
    // After the format and dimension come first level 0, one level, first slice 3 and one slice,
    // which narrows the target to a single face.
    ViewDesc face3{Format::Rgba8Unorm, ViewDimension::Texture2DArray, 0, 1, 3, 1};
    Ref<TargetView> target;
    ASSERT_EQ(device->createTargetView(cube, &face3, target.out()), Result::Ok);
    const float red[4] = {1, 0, 0, 1};
    context->clearTarget(target, red);
    for (uint32_t face = 0; face < 6; ++face) {
        std::vector<uint8_t> expected = faces[face];
        // The clear must turn face 3 into the bytes 255, 0, 0, 255 and leave the other five with
        // their own patterns, so a clear that ignored the view's slice range would fail here.
        if (face == 3)
            for (size_t i = 0; i < expected.size(); i += 4)
                expected[i] = 255, expected[i + 1] = 0, expected[i + 2] = 0, expected[i + 3] = 255;
        EXPECT_EQ(readBack(cube, face * 2), expected) << face;
    }
    EXPECT_EQ(device->misuseTotal(), 0u);
}

TEST_F(NullResources, ClearedMultisampledTargetResolves) {
    TextureDesc d = texture2D(8, 6, Format::Rgba8Unorm, kBindRenderTarget);
    d.sampleCount = 4;
    Ref<Texture> target, resolved;
    ASSERT_EQ(device->createTexture(d, nullptr, target.out()), Result::Ok);
    ASSERT_EQ(device->createTexture(texture2D(8, 6, Format::Rgba8Unorm), nullptr, resolved.out()), Result::Ok);
    Ref<TargetView> view;
    // A view made without a description must take the multisampled dimension from the texture's
    // sample count.
    ASSERT_EQ(device->createTargetView(target, nullptr, view.out()), Result::Ok);
    ViewDesc vd;
    view->getDesc(&vd);
    EXPECT_EQ(vd.dimension, ViewDimension::Texture2DMS);
    const float colour[4] = {1.0f, 0.5f, 0.0f, 0.25f};
    context->clearTarget(view, colour);
    context->resolveSubresource(resolved, 0, target, 0, Format::Rgba8Unorm);
    std::vector<uint8_t> expected;
    // Clear colours become bytes by rounding to nearest, not by cutting off: 0.5 * 255 = 127.5
    // gives 128 and 0.25 * 255 = 63.75 gives 64. All samples of a pixel are equal after a clear,
    // so the resolve must keep these values.
    for (int i = 0; i < 8 * 6; ++i) expected.insert(expected.end(), {255, 128, 0, 64});
    EXPECT_EQ(readBack(resolved, 0), expected);

    // Resolving into a multisampled texture, or at another size, is refused.
    Ref<Texture> small;
    ASSERT_EQ(device->createTexture(texture2D(4, 4, Format::Rgba8Unorm), nullptr, small.out()), Result::Ok);
    context->resolveSubresource(small, 0, target, 0, Format::Rgba8Unorm);
    context->resolveSubresource(target, 0, target, 0, Format::Rgba8Unorm);
    // Exactly two reports also means that the valid resolve above added none of its own.
    EXPECT_EQ(misuses(Misuse::CopyMismatch), 2u);
}

TEST_F(NullResources, DepthClearsWriteDepthAndStencilApart) {
    // The typeless format lets the same bits be seen through a depth view and through a shader
    // view of the depth part; each view names its own typed format.
    TextureDesc d = texture2D(4, 4, Format::R24G8Typeless, kBindDepthStencil | kBindShaderResource);
    Ref<Texture> depth;
    ASSERT_EQ(device->createTexture(d, nullptr, depth.out()), Result::Ok);
    ViewDesc dv{Format::D24UnormS8Uint, ViewDimension::Texture2D, 0, 1, 0, 1};
    ViewDesc sv{Format::R24UnormX8Typeless, ViewDimension::Texture2D, 0, 0, 0, 1};
    Ref<DepthView> view;
    Ref<ShaderView> read;
    ASSERT_EQ(device->createDepthView(depth, &dv, view.out()), Result::Ok);
    ASSERT_EQ(device->createShaderView(depth, &sv, read.out()), Result::Ok);
    context->clearDepth(view, kClearDepth | kClearStencil, 1.0f, 0x5A);
    // Only the stencil flag is given, so the depth value 0.0 must be ignored and the 1.0 from the
    // first clear must survive.
    context->clearDepth(view, kClearStencil, 0.0f, 0x11);
    Ref<Texture> copy;
    ASSERT_EQ(device->createTexture(texture2D(4, 4, Format::R24G8Typeless), nullptr, copy.out()), Result::Ok);
    context->copyResource(copy, depth);
    const std::vector<uint8_t> bytes = readBack(copy, 0);
    ASSERT_EQ(bytes.size(), 64u);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        // The low three bytes are the 24-bit depth, where 1.0 is all ones; the fourth byte is the
        // stencil, which must hold 0x11 from the second clear and not 0x5A.
        EXPECT_EQ(bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16), 0xFFFFFF);
        EXPECT_EQ(bytes[i + 3], 0x11);
    }
}

// Rows in storage are padded to multiples of 64 bytes, so the storage's pitch and the tight row
// length differ in most cases and code that mixes them up fails. The rest of the configuration
// stays at its defaults.
class NullResourcesPadded : public NullFixture {
protected:
    NullConfig config() override {
        NullConfig c = defaultNullConfig();
        c.rowAlignment = 64;
        return c;
    }
};

TEST_F(NullResourcesPadded, BlockCompressedPitchesAndRoundTrip) {
    struct Case {
        Format format;
        uint32_t blockBytes;
    };
    for (const Case c : {Case{Format::Bc1Unorm, 8}, Case{Format::Bc3Unorm, 16}}) {
        SCOPED_TRACE(formatName(c.format));
        // 12x8, 6x4, 3x2, 1x1: 3x2, 2x1, 1x1 and 1x1 blocks.
        TextureDesc d = texture2D(12, 8, c.format, 0);
        d.mipLevels = 0;
        d.usage = Usage::Staging;
        d.cpuAccess = kCpuRead | kCpuWrite;
        // Width and height in blocks, each rounded up to whole 4x4 blocks: level 1 is 6 texels
        // wide and so takes 2 blocks, and levels smaller than a block still take one.
        const uint32_t blocks[4][2] = {{3, 2}, {2, 1}, {1, 1}, {1, 1}};
        std::vector<std::vector<uint8_t>> levels;
        std::vector<std::vector<uint8_t>> padded;
        std::vector<SubresourceData> init;
        for (const auto& b : blocks) {
            // The size is read before the push, so the levels get seeds 5, 6, 7 and 8.
            levels.push_back(pattern(b[0] * b[1] * c.blockBytes, static_cast<uint8_t>(levels.size() + 5)));
            // The data's own pitch: one block more than the row.
            const uint32_t pitch = (b[0] + 1) * c.blockBytes;
            padded.emplace_back(pitch * b[1], 0);
            for (uint32_t y = 0; y < b[1]; ++y)
                memcpy(&padded.back()[y * pitch], &levels.back()[y * b[0] * c.blockBytes], b[0] * c.blockBytes);
            // The pointer stays good while padded grows: growth moves the inner vectors, and a
            // moved vector keeps its heap block. Both vectors must outlive createTexture.
            init.push_back({padded.back().data(), pitch, pitch * b[1]});
        }
        Ref<Texture> t;
        ASSERT_EQ(device->createTexture(d, init.data(), t.out()), Result::Ok);
        TextureDesc got;
        t->getDesc(&got);
        ASSERT_EQ(got.mipLevels, 4u);
        for (uint32_t level = 0; level < 4; ++level) {
            MappedSubresource m;
            ASSERT_EQ(context->map(t, level, MapType::Read, &m), Result::Ok);
            // Rows of blocks, padded to the storage's 64-byte rows.
            EXPECT_EQ(m.rowPitch, 64u) << level;
            // The depth pitch counts rows of blocks, not of texels: level 0 is 8 texels high but
            // has 2 rows, giving 128.
            EXPECT_EQ(m.depthPitch, 64u * blocks[level][1]) << level;
            // Only the used part of each row is compared, since the bytes after it are padding.
            for (uint32_t y = 0; y < blocks[level][1]; ++y)
                EXPECT_EQ(memcmp(static_cast<const uint8_t*>(m.data) + y * m.rowPitch,
                                 &levels[level][y * blocks[level][0] * c.blockBytes], blocks[level][0] * c.blockBytes),
                          0)
                    << level << " row " << y;
            context->unmap(t, level);
        }
        // The format helpers take texels and must agree with the layout just read: 12 texels are 3
        // blocks and 8 rows of texels are 2 rows of blocks.
        EXPECT_EQ(formatRowBytes(c.format, 12), 3 * c.blockBytes);
        EXPECT_EQ(formatRows(c.format, 8), 2u);
    }
    EXPECT_EQ(device->misuseTotal(), 0u);
}

// A texture nothing has written holds zero bytes, its rows' padding
// included, and a whole copy of it makes another texture so, whatever that
// one held; its levels and slices each read back alike.
TEST_F(NullResourcesPadded, AnUnwrittenTextureCopiesZeroBytesOverAWrittenOne) {
    // The formats differ in how much of a 64-byte row they use at level 0: Rgba8 fills it with 16
    // * 4 bytes, R8 uses 16 and Bc1 uses 4 blocks of 8 = 32. At level 1 all three leave padding.
    for (const Format format : {Format::Rgba8Unorm, Format::R8Unorm, Format::Bc1Unorm}) {
        SCOPED_TRACE(formatName(format));
        TextureDesc d = texture2D(16, 8, format, 0);
        d.mipLevels = 2;
        d.arraySize = 2;
        d.usage = Usage::Staging;
        d.cpuAccess = kCpuRead | kCpuWrite;
        Ref<Texture> blank, written;
        ASSERT_EQ(device->createTexture(d, nullptr, blank.out()), Result::Ok);
        ASSERT_EQ(device->createTexture(d, nullptr, written.out()), Result::Ok);
        // Two slices of two levels each.
        const uint32_t subs = 4;
        std::vector<uint32_t> sizes;
        for (uint32_t sub = 0; sub < subs; ++sub) {
            MappedSubresource m;
            ASSERT_EQ(context->map(written, sub, MapType::Write, &m), Result::Ok);
            // The depth pitch spans all rows of the subresource with their padding, so no byte of
            // it starts out as zero and each later zero must come from the copy.
            memset(m.data, 0xAB, m.depthPitch);  // the padding too
            sizes.push_back(m.depthPitch);
            context->unmap(written, sub);
        }
        context->copyResource(written, blank);
        // The source is checked as well as the destination, so a copy that ran the wrong way or
        // disturbed the blank texture is found.
        for (Texture* t : {written.get(), blank.get()}) {
            for (uint32_t sub = 0; sub < subs; ++sub) {
                MappedSubresource m;
                ASSERT_EQ(context->map(t, sub, MapType::Read, &m), Result::Ok);
                ASSERT_EQ(m.depthPitch, sizes[sub]);
                const uint8_t* p = static_cast<const uint8_t*>(m.data);
                // The whole mapped range is counted, padding included; readBack is not used
                // because the padding itself is under test.
                EXPECT_EQ(std::count(p, p + m.depthPitch, 0), static_cast<std::ptrdiff_t>(m.depthPitch))
                    << "texture " << (t == blank.get() ? "blank" : "written") << ", subresource " << sub;
                context->unmap(t, sub);
            }
        }
    }
    EXPECT_EQ(device->misuseTotal(), 0u);
}

TEST_F(NullResources, CallsOutsideTheResourceAreRefusedAndWriteNothing) {
    TextureDesc d = texture2D(8, 8, Format::Bc1Unorm);
    d.mipLevels = 2;
    // Level 0 is 2x2 blocks of 8 bytes, 32 in all. The update data is all 0xAB while the textures
    // start as zero, so any byte let through would be visible.
    const std::vector<uint8_t> zero(2 * 2 * 8, 0), data(512, 0xAB);
    Ref<Texture> t, other;
    ASSERT_EQ(device->createTexture(d, nullptr, t.out()), Result::Ok);
    ASSERT_EQ(device->createTexture(d, nullptr, other.out()), Result::Ok);
    BufferDesc bd{64, Usage::Default, kBindVertexBuffer, 0};
    Ref<Buffer> buffer;
    ASSERT_EQ(device->createBuffer(bd, nullptr, buffer.out()), Result::Ok);

    struct Case {
        const char* name;
        Misuse expected;
    };
    const Box outside{0, 0, 0, 12, 8, 1};
    // The box lies inside the 8x8 level, but 2 and 6 are not multiples of the 4-texel block, so
    // alignment alone is the reason for the refusal.
    const Box offEdge{2, 0, 0, 6, 4, 1};
    // Left equals right, so the box holds no texels.
    const Box inverted{4, 0, 0, 4, 4, 1};
    const Box bufferOutside{60, 0, 0, 70, 1, 1};
    const Case cases[] = {
        {"update: subresource past the last", Misuse::SubresourceRange},
        {"update: box outside", Misuse::BoxRange},
        {"update: box off block edges", Misuse::BoxRange},
        {"update: empty box", Misuse::BoxRange},
        {"update: pitch shorter than a row", Misuse::PitchTooSmall},
        {"copy: destination subresource past the last", Misuse::SubresourceRange},
        {"copy: box outside the source", Misuse::BoxRange},
        {"copy: lands past the destination", Misuse::BoxRange},
        {"copy: one subresource onto itself", Misuse::CopyMismatch},
        {"map: subresource past the last", Misuse::SubresourceRange},
        {"buffer update: box past the end", Misuse::BoxRange},
        {"buffer copy: past the end", Misuse::BoxRange},
    };
    // The index ties each row of the table to the switch below: a case added, removed or moved in
    // one must be changed in the other too.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        // Counted anew for each case, because several cases expect the same kind; the check is
        // that this call adds exactly one report.
        const uint64_t before = misuses(c.expected);
        MappedSubresource m;
        switch (i) {
            case 0: context->updateSubresource(t, 2, nullptr, data.data(), 16, 0); break;
            case 1: context->updateSubresource(t, 0, &outside, data.data(), 16, 0); break;
            case 2: context->updateSubresource(t, 0, &offEdge, data.data(), 16, 0); break;
            case 3: context->updateSubresource(t, 0, &inverted, data.data(), 16, 0); break;
            // A row of level 0 is two blocks of 8 = 16 bytes, so a pitch of 8 would make rows
            // overlap.
            case 4: context->updateSubresource(t, 0, nullptr, data.data(), 8, 0); break;
            case 5: context->copySubresourceRegion(other, 7, 0, 0, 0, t, 0, nullptr); break;
            case 6: context->copySubresourceRegion(other, 0, 0, 0, 0, t, 0, &outside); break;
            // Level 1 is only 4 texels wide, so its whole width placed at x = 4 ends at 8.
            case 7: context->copySubresourceRegion(other, 1, 4, 0, 0, t, 1, nullptr); break;
            case 8: context->copySubresourceRegion(t, 0, 0, 0, 0, t, 0, nullptr); break;
            case 9: EXPECT_EQ(context->map(t, 9, MapType::Read, &m), Result::InvalidArg); break;
            case 10: context->updateSubresource(buffer, 0, &bufferOutside, data.data(), 0, 0); break;
            // The whole 64 bytes placed at 32 would end at 96. Source and destination are the same
            // buffer here, yet the range is what must be reported.
            case 11: context->copySubresourceRegion(buffer, 0, 32, 0, 0, buffer, 0, nullptr); break;
        }
        EXPECT_EQ(misuses(c.expected), before + 1) << c.name;
        EXPECT_EQ(last().misuse, c.expected) << c.name;
    }
    // Nothing reached the bytes.
    EXPECT_EQ(readBack(t, 0), zero);
    EXPECT_EQ(readBack(other, 0), zero);
    EXPECT_EQ(readBack(other, 1), std::vector<uint8_t>(8, 0));
}

TEST_F(NullResources, CallsOnReleasedObjectsAreReportedNotFollowed) {
    // A raw pointer instead of a Ref, so that the test decides when the last reference goes and
    // can keep calling through the pointer afterwards.
    Texture* t = nullptr;
    ASSERT_EQ(device->createTexture(texture2D(4, 4, Format::Rgba8Unorm), nullptr, &t), Result::Ok);
    // Taken while the object lives, to compare with the id in the reports made after its release.
    const uint32_t id = device->objectId(t);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(t->release(), 0u);
    EXPECT_EQ(device->memoryInUse(), 0u);

    const std::vector<uint8_t> data(64, 1);
    context->updateSubresource(t, 0, nullptr, data.data(), 16, 0);
    EXPECT_EQ(last().misuse, Misuse::ReleasedObject);
    MappedSubresource m;
    EXPECT_EQ(context->map(t, 0, MapType::Read, &m), Result::InvalidCall);
    ShaderView* view = nullptr;
    EXPECT_EQ(device->createShaderView(t, nullptr, &view), Result::InvalidCall);
    EXPECT_EQ(view, nullptr);
    // Counts on a released object stay at 0: release does not wrap below zero and addRef does not
    // bring the object back.
    EXPECT_EQ(t->release(), 0u);
    EXPECT_EQ(t->addRef(), 0u);
    // The five are the update, the map, the view creation, the second release and the addRef.
    EXPECT_EQ(misuses(Misuse::ReleasedObject), 5u);
    EXPECT_EQ(last().object, id);
}

TEST_F(NullResources, ViewsAndBindingsKeepTheirTextureAlive) {
    Texture* t = nullptr;
    ASSERT_EQ(device->createTexture(texture2D(4, 4, Format::Rgba8Unorm), nullptr, &t), Result::Ok);
    Ref<ShaderView> view;
    ASSERT_EQ(device->createShaderView(t, nullptr, view.out()), Result::Ok);
    EXPECT_EQ(t->release(), 1u);  // the view still holds it
    EXPECT_EQ(view->texture(), t);
    ShaderView* views[] = {view};
    context->setShaderViews(ShaderStage::Pixel, 0, 1, views);
    EXPECT_EQ(device->misuseTotal(), 0u);
    // Empties the slot, so that the view is not left bound when its Ref gives up its reference at
    // the end of the test.
    context->clearState();
}

// A slot bound to one object after another: each object lives while the
// program or a slot holds it, and the device's count is that of the
// references held, whichever way a slot changed.
TEST_F(NullResources, ASlotBoundAgainLetsTheFirstObjectGoAndHoldsTheSecond) {
    // Reads the device's count without changing it: release returns what is left after the addRef
    // just made is undone.
    const auto deviceRefs = [&] {
        device->addRef();
        return device->release();
    };
    // All later counts are compared with this one, since the fixture already holds references
    // whose number does not matter here.
    const uint32_t alone = deviceRefs();
    Buffer* a = nullptr;
    Buffer* b = nullptr;
    ASSERT_EQ(device->createBuffer(BufferDesc{256, Usage::Default, kBindConstantBuffer, 0}, nullptr, &a), Result::Ok);
    ASSERT_EQ(device->createBuffer(BufferDesc{512, Usage::Default, kBindConstantBuffer, 0}, nullptr, &b), Result::Ok);
    // Each live buffer accounts for one reference on the device.
    EXPECT_EQ(deviceRefs(), alone + 2);

    context->setConstantBuffers(ShaderStage::Vertex, 0, 1, &a);
    EXPECT_EQ(deviceRefs(), alone + 3);
    context->setConstantBuffers(ShaderStage::Vertex, 0, 1, &b);
    // The slot dropped a and took b in one call, so the sum is unchanged. Had a been kept, or b
    // not counted, this would be 4 or 2 above the start.
    EXPECT_EQ(deviceRefs(), alone + 3);
    // The program's reference was the last, so a goes at once: its 256 bytes are given back and
    // only the 512 of b remain.
    EXPECT_EQ(a->release(), 0u);  // no slot holds it any more
    EXPECT_EQ(device->memoryInUse(), 512u);
    EXPECT_EQ(device->liveObjects(), 1u);
    EXPECT_EQ(deviceRefs(), alone + 2);

    EXPECT_EQ(b->release(), 1u);  // the slot still holds it
    EXPECT_EQ(device->memoryInUse(), 512u);
    Buffer* none = nullptr;
    context->setConstantBuffers(ShaderStage::Vertex, 0, 1, &none);
    // Binding null drops the last reference to b, which frees it. From here b must not be used.
    EXPECT_EQ(device->memoryInUse(), 0u);
    EXPECT_EQ(device->liveObjects(), 0u);
    EXPECT_EQ(deviceRefs(), alone);
    EXPECT_EQ(device->misuseTotal(), 0u);
}

class NullResourcesSmall : public NullFixture {
protected:
    NullConfig config() override {
        NullConfig c = defaultNullConfig();
        // One mebibyte, 1,048,576 bytes, small enough for two modest textures to cross it.
        c.memoryLimit = 1 << 20;
        return c;
    }
};

TEST_F(NullResourcesSmall, CreationPastTheMemoryLimitIsOutOfMemory) {
    Ref<Texture> fits, over;
    // 384 * 384 * 4 is 589,824 bytes: one such texture fits, while two need 1,179,648.
    ASSERT_EQ(device->createTexture(texture2D(384, 384, Format::Rgba8Unorm), nullptr, fits.out()), Result::Ok);
    EXPECT_EQ(device->createTexture(texture2D(384, 384, Format::Rgba8Unorm), nullptr, over.out()), Result::OutOfMemory);
    EXPECT_EQ(over.get(), nullptr);
    TextureDesc huge;
    huge.dimension = TextureDimension::Texture3D;
    // At 16 bytes a texel this is 2^33 texels and 2^37 bytes. The low 32 bits of that size are all
    // zero, so a size computed in 32 bits would look like nothing and pass the limit.
    huge.width = huge.height = huge.depth = 2048;
    huge.format = Format::Rgba32Float;
    huge.bindFlags = kBindShaderResource;
    EXPECT_EQ(device->createTexture(huge, nullptr, over.out()), Result::OutOfMemory);
    // Only the first texture is counted; a creation that fails must not leave its size in the
    // total.
    EXPECT_EQ(device->memoryInUse(), 384u * 384 * 4);
}

TEST_F(NullResources, DescriptionsTheDeviceCannotMakeAreRefused) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*patch)(TextureDesc&);
    };
    // Each patch breaks a description that is otherwise valid. An 8x8 texture has levels 8, 4, 2
    // and 1, so 5 is one too many; a width of 6 is not a multiple of the 4-texel block; 5 slices
    // do not make a cube's 6 faces. The staging row sets no bind flags, because the base
    // description already has one.
    const Case cases[] = {
        {"zero width", [](TextureDesc& d) { d.width = 0; }},
        {"too wide", [](TextureDesc& d) { d.width = 16385; }},
        {"more levels than the chain", [](TextureDesc& d) { d.mipLevels = 5; }},
        {"block texture not in whole blocks", [](TextureDesc& d) { d.format = Format::Bc1Unorm, d.width = 6; }},
        {"cube of 5 slices", [](TextureDesc& d) { d.flags = kTextureCube, d.arraySize = 5; }},
        {"multisampled with levels", [](TextureDesc& d) { d.sampleCount = 4, d.mipLevels = 2; }},
        {"16 samples the format lacks", [](TextureDesc& d) { d.sampleCount = 16; }},
        {"quality past the levels", [](TextureDesc& d) { d.sampleCount = 4, d.sampleQuality = 1; }},
        {"depth binding on a colour format", [](TextureDesc& d) { d.bindFlags = kBindDepthStencil; }},
        {"target binding on a block format",
         [](TextureDesc& d) { d.format = Format::Bc3Unorm, d.bindFlags = kBindRenderTarget; }},
        {"staging with bindings", [](TextureDesc& d) { d.usage = Usage::Staging, d.cpuAccess = kCpuRead; }},
        {"dynamic without CPU writes", [](TextureDesc& d) { d.usage = Usage::Dynamic; }},
        {"unknown format", [](TextureDesc& d) { d.format = Format::Count; }},
    };
    for (const Case& c : cases) {
        TextureDesc d = texture2D(8, 8, Format::Rgba8Unorm, kBindShaderResource);
        c.patch(d);
        Ref<Texture> t;
        EXPECT_EQ(device->createTexture(d, nullptr, t.out()), Result::InvalidArg) << c.name;
        EXPECT_EQ(t.get(), nullptr) << c.name;
    }
    // One report per refused description, so no case passes silently or is reported twice.
    EXPECT_EQ(misuses(Misuse::BadArgument), sizeof cases / sizeof cases[0]);
}

namespace null_fill_test {

// What the device must hold: 8 x 4 texels of four bytes each, row by row.
using Picture = std::vector<uint32_t>;
// A tight row is 32 bytes, half of the fixture's 64-byte storage row.
constexpr uint32_t kWidth = 8, kHeight = 4;

std::vector<uint8_t> bytesOf(const Picture& p) {
    // Gives the tight bytes, without padding, in the form readBack returns them. The order within
    // a texel is the host's, so on a little-endian machine the lowest byte, red, comes first.
    std::vector<uint8_t> b(p.size() * 4);
    memcpy(b.data(), p.data(), b.size());
    return b;
}

// One step on the two targets (0 and 1) of a case.
struct Step {
    // A copy names only its destination; its source is the other target, 1 - target.
    enum Kind { Clear, Update, Copy } kind;
    uint32_t target;  // cleared, updated or copied into
    uint32_t colour = 0;  // of a clear: bytes r, g, b, a from the lowest
    Box box = {};  // updated, or copied from the other target
    uint32_t x = 0, y = 0;  // where a copy lands
};

Box box(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
    Box b;
    b.left = left, b.top = top, b.right = right, b.bottom = bottom;
    return b;
}

}  // namespace null_fill_test

// Clears, partial updates and whole or partial copies between targets, in
// the orders a frame makes them, read back byte for byte (rows padded, so
// that each texel's place in memory counts).
TEST_F(NullResourcesPadded, ClearedAndCopiedTargetsReadBackExact) {
    using namespace null_fill_test;
    const Box whole = box(0, 0, kWidth, kHeight);
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The third case copies a 4x2 box to (1, 0), leaving the update visible around it. In the
    // fifth, target 0 is cleared again after being copied out, so the copy back must bring the
    // first colour, not the newer one; its 3x2 box at (5, 2) ends exactly at the lower right
    // corner. The last clears over a mix of copied and unwritten texels.
    const Case cases[] = {
        {"clear, then copied whole", {{Step::Clear, 0, 0x40302010}, {Step::Copy, 1, 0, whole}}},
        {"a clear over a clear",
         {{Step::Clear, 0, 0x01020304}, {Step::Clear, 0, 0xFF00FF00}, {Step::Copy, 1, 0, whole}}},
        {"copied in part over an update",
         {{Step::Update, 1, 0, whole}, {Step::Clear, 0, 0x11223344}, {Step::Copy, 1, 0, box(2, 1, 6, 3), 1, 0}}},
        {"updated in part after the clear",
         {{Step::Clear, 0, 0x0A0B0C0D}, {Step::Update, 0, 0, box(1, 1, 3, 4)}, {Step::Copy, 1, 0, whole}}},
        {"copied whole, then back in part",
         {{Step::Clear, 0, 0xC0C0C0C0},
          {Step::Copy, 1, 0, whole},
          {Step::Clear, 0, 0x00000099},
          {Step::Copy, 0, 0, box(0, 0, 3, 2), 5, 2}}},
        {"cleared after a partial copy",
         {{Step::Update, 0, 0, whole}, {Step::Copy, 1, 0, box(0, 0, 4, 4), 4, 0}, {Step::Clear, 1, 0x7F7F0000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Texture> textures[2];
        Ref<TargetView> views[2];
        // The model starts as zeros because an unwritten texture holds zero bytes. Each step below
        // is applied both to the device and to the model.
        Picture model[2] = {Picture(kWidth * kHeight, 0), Picture(kWidth * kHeight, 0)};
        for (uint32_t i = 0; i < 2; ++i) {
            ASSERT_EQ(device->createTexture(
                          texture2D(kWidth, kHeight, Format::Rgba8Unorm, kBindRenderTarget | kBindShaderResource),
                          nullptr, textures[i].out()),
                      Result::Ok);
            ASSERT_EQ(device->createTargetView(textures[i], nullptr, views[i].out()), Result::Ok);
        }
        uint8_t seed = 1;
        for (const Step& s : c.steps) {
            Picture& to = model[s.target];
            if (s.kind == Step::Clear) {
                // Each byte divided by 255 must round back to the same byte: 0x40302010 gives red
                // 16 / 255 and alpha 64 / 255, which are stored as 0x10 and 0x40 again.
                const float colour[4] = {
                    static_cast<float>(s.colour & 0xFF) / 255.0f, static_cast<float>((s.colour >> 8) & 0xFF) / 255.0f,
                    static_cast<float>((s.colour >> 16) & 0xFF) / 255.0f, static_cast<float>(s.colour >> 24) / 255.0f};
                context->clearTarget(views[s.target], colour);
                std::fill(to.begin(), to.end(), s.colour);
            } else if (s.kind == Step::Update) {
                const uint32_t w = s.box.right - s.box.left, h = s.box.bottom - s.box.top;
                // The data covers just the box, tightly packed: box(1, 1, 3, 4) is 2x3 texels, so
                // 24 bytes with a pitch of 8. The seed moves on so that two updates never write
                // the same bytes.
                const std::vector<uint8_t> data = pattern(w * h * 4, seed++);
                Box b = s.box;
                b.back = 1;
                context->updateSubresource(textures[s.target], 0, &b, data.data(), w * 4, 0);
                for (uint32_t y = 0; y < h; ++y)
                    memcpy(&to[(s.box.top + y) * kWidth + s.box.left], &data[y * w * 4], w * 4);
            } else {
                const Picture from = model[1 - s.target];
                Box b = s.box;
                b.back = 1;
                context->copySubresourceRegion(textures[s.target], 0, s.x, s.y, 0, textures[1 - s.target], 0, &b);
                // The box's corner lands at (s.x, s.y): in the third case texel (2, 1), index 10,
                // goes to (1, 0), index 1. Adding before subtracting keeps the unsigned sums from
                // going below zero.
                for (uint32_t y = s.box.top; y < s.box.bottom; ++y)
                    for (uint32_t x = s.box.left; x < s.box.right; ++x)
                        to[(s.y + y - s.box.top) * kWidth + s.x + x - s.box.left] = from[y * kWidth + x];
            }
        }
        // Both targets are compared, so a step that changed its source or the wrong target is
        // caught too.
        for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(readBack(textures[i], 0), bytesOf(model[i])) << "target " << i;
        EXPECT_EQ(device->misuseTotal(), 0u);
    }
}
