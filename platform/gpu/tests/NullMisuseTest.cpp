// Misuse the null device reports in its call log and counts, without
// following it into a fault.
#include "testing/NullFixture.h"

using namespace gputest;
using platform::shader::StageInput;

namespace {

// Adds a helper for the tests that need one texture both drawn into and read.
class NullMisuse : public NullFixture {
protected:
    void target(uint32_t width, uint32_t height, Ref<Texture>& texture, Ref<TargetView>& view) {
        // Both bind flags are set, so that a conflict reported later comes from binding the
        // texture twice at once and not from a missing flag.
        TextureDesc d = texture2D(width, height, Format::Rgba8Unorm, kBindRenderTarget | kBindShaderResource);
        ASSERT_EQ(device->createTexture(d, nullptr, texture.out()), Result::Ok);
        ASSERT_EQ(device->createTargetView(texture, nullptr, view.out()), Result::Ok);
    }
};

}  // namespace

TEST_F(NullMisuse, TargetsOfDifferentSizesOrSampleCountsBoundTogether) {
    // Only widths and sample counts vary; both textures are 8 high.
    struct Case {
        const char* name;
        uint32_t colourWidth, colourSamples, depthWidth, depthSamples;
        Misuse expected;
    };
    // The first two cases each differ in one property alone, so the misuse reported can have only
    // one cause. The last shows that four samples are accepted as long as both targets have them.
    const Case cases[] = {
        {"sizes", 8, 1, 4, 1, Misuse::TargetSize},
        {"sample counts", 8, 4, 8, 1, Misuse::TargetSamples},
        {"alike", 8, 4, 8, 4, Misuse::None},
    };
    for (const Case& c : cases) {
        Ref<Texture> colour, depth;
        TextureDesc cd = texture2D(c.colourWidth, 8, Format::Rgba8Unorm, kBindRenderTarget);
        cd.sampleCount = c.colourSamples;
        // The storage is typeless, so the depth view needs a description that names the depth
        // format; the colour view can do with null.
        TextureDesc dd = texture2D(c.depthWidth, 8, Format::R24G8Typeless, kBindDepthStencil);
        dd.sampleCount = c.depthSamples;
        ASSERT_EQ(device->createTexture(cd, nullptr, colour.out()), Result::Ok) << c.name;
        ASSERT_EQ(device->createTexture(dd, nullptr, depth.out()), Result::Ok) << c.name;
        // The view's dimension must follow the texture: Texture2DMS for 4 samples, Texture2D for
        // 1.
        ViewDesc dv{Format::D24UnormS8Uint,
                    c.depthSamples > 1 ? ViewDimension::Texture2DMS : ViewDimension::Texture2D,
                    0,
                    1,
                    0,
                    1};
        Ref<TargetView> rt;
        Ref<DepthView> ds;
        ASSERT_EQ(device->createTargetView(colour, nullptr, rt.out()), Result::Ok) << c.name;
        ASSERT_EQ(device->createDepthView(depth, &dv, ds.out()), Result::Ok) << c.name;
        // Taken after the creations, so the difference checked below belongs to setRenderTargets
        // alone.
        const uint64_t before = device->misuseTotal();
        TargetView* targets[] = {rt};
        context->setRenderTargets(1, targets, ds);
        EXPECT_EQ(last().call, Call::SetRenderTargets) << c.name;
        EXPECT_EQ(last().misuse, c.expected) << c.name;
        // One bad binding must count exactly once, and a good one not at all.
        EXPECT_EQ(device->misuseTotal(), before + (c.expected == Misuse::None ? 0 : 1)) << c.name;
        // Unbinds the targets before this round's references end, so the next case starts with
        // nothing bound.
        context->setRenderTargets(0, nullptr, nullptr);
    }
    EXPECT_EQ(misuses(Misuse::TargetSize), 1u);
    EXPECT_EQ(misuses(Misuse::TargetSamples), 1u);
}

TEST_F(NullMisuse, TextureBoundAsShaderResourceAndTargetAtOnce) {
    Ref<Texture> texture;
    Ref<TargetView> rt;
    target(8, 8, texture, rt);
    Ref<ShaderView> sv;
    ASSERT_EQ(device->createShaderView(texture, nullptr, sv.out()), Result::Ok);
    ShaderView* views[] = {sv};
    TargetView* targets[] = {rt};

    // Read, then drawn into: the read binding goes.
    context->setShaderViews(ShaderStage::Pixel, 0, 1, views);
    // The binding made last wins here: the target is bound and the pixel stage loses its view,
    // which counts as the first misuse.
    context->setRenderTargets(1, targets, nullptr);
    EXPECT_EQ(last().misuse, Misuse::TargetAndShaderView);
    // Drawn into, then read: the read binding is not made.
    context->setShaderViews(ShaderStage::Vertex, 3, 1, views);
    // The stage and slot differ from those used before, so the conflict is found by the texture
    // and not by where it is bound.
    EXPECT_EQ(last().misuse, Misuse::TargetAndShaderView);
    EXPECT_EQ(misuses(Misuse::TargetAndShaderView), 2u);

    // Unbinding the reads first, as the renderer does, is sound.
    ShaderView* none[] = {nullptr};
    // The target is still bound from above. Left there, the next setShaderViews would be refused
    // as well and the count would rise to 3.
    context->setRenderTargets(0, nullptr, nullptr);
    context->setShaderViews(ShaderStage::Pixel, 0, 1, views);
    // A null entry empties the slot; with it gone the target binds without a new misuse.
    context->setShaderViews(ShaderStage::Pixel, 0, 1, none);
    context->setRenderTargets(1, targets, nullptr);
    EXPECT_EQ(misuses(Misuse::TargetAndShaderView), 2u);
    // Drops the bindings before the local references end.
    context->clearState();
}

// A view of one level reads while another level of the same texture is
// drawn into; a view that takes in the target's level may not.
TEST_F(NullMisuse, ALevelReadWhileAnotherLevelIsDrawnInto) {
    Ref<Texture> texture;
    TextureDesc d = texture2D(16, 16, Format::Rgba8Unorm, kBindRenderTarget | kBindShaderResource);
    // Three levels: 16x16, 8x8 and 4x4. The target takes the middle one, which leaves a level free
    // on either side.
    d.mipLevels = 3;
    ASSERT_EQ(device->createTexture(d, nullptr, texture.out()), Result::Ok);
    ViewDesc level1;
    level1.format = Format::Rgba8Unorm;
    level1.firstMip = 1;
    Ref<TargetView> rt;
    ASSERT_EQ(device->createTargetView(texture, &level1, rt.out()), Result::Ok);
    // Whether a case conflicts depends on its range reaching level 1. {2, 1} covers level 2 alone
    // and passes; {0, 2} covers levels 0 and 1 and does not. A mipCount of 0 is not an empty
    // range: {0, 0} is expected to reach level 1 too.
    struct Case {
        uint32_t firstMip, mipCount;
        Misuse expected;
    } cases[] = {{0, 1, Misuse::None},
                 {2, 1, Misuse::None},
                 {1, 1, Misuse::TargetAndShaderView},
                 {0, 0, Misuse::TargetAndShaderView},
                 {0, 2, Misuse::TargetAndShaderView}};
    TargetView* targets[] = {rt};
    ShaderView* none[] = {nullptr};
    for (const Case& c : cases) {
        // Copies the target's description to keep the format, then replaces the range of levels.
        ViewDesc v = level1;
        v.firstMip = c.firstMip;
        v.mipCount = c.mipCount;
        Ref<ShaderView> sv;
        ASSERT_EQ(device->createShaderView(texture, &v, sv.out()), Result::Ok);
        ShaderView* views[] = {sv};
        // Either order: the target bound first, or the view.
        context->setRenderTargets(1, targets, nullptr);
        context->setShaderViews(ShaderStage::Pixel, 0, 1, views);
        EXPECT_EQ(last().misuse, c.expected) << c.firstMip << " " << c.mipCount;
        // Takes the target away so that the view can now be bound first, without a conflict; the
        // misuse, if any, must then come from binding the target.
        context->setRenderTargets(0, nullptr, nullptr);
        context->setShaderViews(ShaderStage::Pixel, 0, 1, views);
        context->setRenderTargets(1, targets, nullptr);
        EXPECT_EQ(last().misuse, c.expected) << c.firstMip << " " << c.mipCount;
        // Both slots are emptied, or the next case would meet this one's view.
        context->setShaderViews(ShaderStage::Pixel, 0, 1, none);
        context->setRenderTargets(0, nullptr, nullptr);
    }
    context->clearState();
}

TEST_F(NullMisuse, IndexBufferThatIsNot16Bit) {
    BufferDesc d{64, Usage::Default, kBindIndexBuffer, 0};
    Ref<Buffer> indices, vertices;
    ASSERT_EQ(device->createBuffer(d, nullptr, indices.out()), Result::Ok);
    // The buffer itself is fit for indices, so the format is the only thing to object to: this
    // device accepts 16-bit indices alone.
    context->setIndexBuffer(indices, Format::R32Uint, 0);
    EXPECT_EQ(last().misuse, Misuse::IndexFormat);
    context->setIndexBuffer(indices, Format::R16Uint, 0);
    EXPECT_EQ(last().misuse, Misuse::None);
    // A buffer made for vertices is not an index buffer either.
    d.bindFlags = kBindVertexBuffer;
    ASSERT_EQ(device->createBuffer(d, nullptr, vertices.out()), Result::Ok);
    context->setIndexBuffer(vertices, Format::R16Uint, 0);
    // The format is right this time, so the misuse can only come from the buffer's bind flags, and
    // the count for IndexFormat stays at 1.
    EXPECT_EQ(last().misuse, Misuse::BindFlags);
    EXPECT_EQ(misuses(Misuse::IndexFormat), 1u);
    context->clearState();
}

TEST_F(NullMisuse, ViewFormatTheTextureCannotTake) {
    Ref<Texture> colour, depth;
    ASSERT_EQ(device->createTexture(texture2D(8, 8, Format::Rgba8Unorm, kBindShaderResource | kBindRenderTarget),
                                    nullptr, colour.out()),
              Result::Ok);
    // Typeless storage lets one texture be written as depth and read by shaders, each through a
    // view format of its own.
    ASSERT_EQ(device->createTexture(texture2D(8, 8, Format::R24G8Typeless, kBindShaderResource | kBindDepthStencil),
                                    nullptr, depth.out()),
              Result::Ok);
    struct Case {
        const char* name;
        // Borrowed from the two references above, which outlive the table.
        Texture* texture;
        int kind;  // 0 shader, 1 target, 2 depth
        Format format;
        Result expected;
    };
    // A typed texture takes its own format and nothing else, not even the sRGB twin. The typeless
    // one takes formats of its family, but they depend on the use: D24UnormS8Uint for a depth
    // view, R24UnormX8Typeless or X24TypelessG8Uint for reading depth or stencil in a shader.
    const Case cases[] = {
        {"other family", colour, 0, Format::Rgba16Float, Result::InvalidArg},
        {"sRGB of a typed texture", colour, 1, Format::Rgba8UnormSrgb, Result::InvalidArg},
        {"its own format", colour, 0, Format::Rgba8Unorm, Result::Ok},
        {"depth read as depth", depth, 0, Format::D24UnormS8Uint, Result::InvalidArg},
        {"typeless storage as such", depth, 0, Format::R24G8Typeless, Result::InvalidArg},
        {"depth of the family", depth, 2, Format::D24UnormS8Uint, Result::Ok},
        {"depth read as depth values", depth, 0, Format::R24UnormX8Typeless, Result::Ok},
        {"stencil read", depth, 0, Format::X24TypelessG8Uint, Result::Ok},
        {"colour target of a depth format", colour, 1, Format::D24UnormS8Uint, Result::InvalidArg},
    };
    // Counts the cases the table expects to fail, five of the nine; the total at the end then
    // shows that the four good views raised no ViewFormat misuse.
    uint64_t refused = 0;
    for (const Case& c : cases) {
        ViewDesc v{c.format, ViewDimension::Texture2D, 0, 0, 0, 1};
        Ref<ShaderView> sv;
        Ref<TargetView> tv;
        Ref<DepthView> dv;
        Result r;
        if (c.kind == 0)
            r = device->createShaderView(c.texture, &v, sv.out());
        else if (c.kind == 1)
            r = device->createTargetView(c.texture, &v, tv.out());
        else
            r = device->createDepthView(c.texture, &v, dv.out());
        EXPECT_EQ(r, c.expected) << c.name;
        // Each case calls one of the three creations, so at most one of these references can be
        // filled.
        const bool made = sv.get() || tv.get() || dv.get();
        if (c.expected != Result::Ok) {
            ++refused;
            EXPECT_EQ(last().misuse, Misuse::ViewFormat) << c.name;
            EXPECT_FALSE(made) << c.name;
        }
    }
    EXPECT_EQ(misuses(Misuse::ViewFormat), refused);
}

TEST_F(NullMisuse, MapOfAMappedResource) {
    BufferDesc d{256, Usage::Dynamic, kBindVertexBuffer, kCpuWrite};
    Ref<Buffer> buffer;
    ASSERT_EQ(device->createBuffer(d, nullptr, buffer.out()), Result::Ok);
    MappedSubresource first, second;
    ASSERT_EQ(context->map(buffer, 0, MapType::WriteDiscard, &first), Result::Ok);
    // WriteNoOverwrite is a proper way to map a dynamic vertex buffer, so the refusal is due to
    // the first mapping being open.
    EXPECT_EQ(context->map(buffer, 0, MapType::WriteNoOverwrite, &second), Result::InvalidCall);
    EXPECT_EQ(second.data, nullptr);
    EXPECT_EQ(last().misuse, Misuse::AlreadyMapped);
    // One unmap is enough, since the refused map did not add to any nesting; the second unmap
    // finds nothing mapped and is reported.
    context->unmap(buffer, 0);
    context->unmap(buffer, 0);
    EXPECT_EQ(last().misuse, Misuse::NotMapped);
    // Mapped resources are not the device's to use meanwhile.
    ASSERT_EQ(context->map(buffer, 0, MapType::WriteDiscard, &first), Result::Ok);
    Ref<Buffer> other;
    // Same size as the mapped buffer, so nothing but the mapping stands against the copy.
    ASSERT_EQ(device->createBuffer(BufferDesc{256, Usage::Default, kBindVertexBuffer, 0}, nullptr, other.out()),
              Result::Ok);
    // The mapped buffer is the source here: even reading from it counts as use by the device.
    context->copyResource(other, buffer);
    EXPECT_EQ(last().misuse, Misuse::ResourceMapped);
    context->unmap(buffer, 0);
    EXPECT_EQ(misuses(Misuse::AlreadyMapped), 1u);
}

TEST_F(NullMisuse, DrawsCheckTheProgramsInputsAgainstTheLayout) {
    const std::vector<uint8_t> vsBlob = vertexBlob({{"POSITION", 0, 0}, {"TEXCOORD", 0, 1}});
    const std::vector<uint8_t> psBlob = pixelBlob();
    Ref<Shader> vs, ps;
    ASSERT_EQ(device->createShader(ShaderStage::Vertex, vsBlob.data(), vsBlob.size(), vs.out()), Result::Ok);
    ASSERT_EQ(device->createShader(ShaderStage::Pixel, psBlob.data(), psBlob.size(), ps.out()), Result::Ok);
    context->setShader(ShaderStage::Vertex, vs);
    context->setShader(ShaderStage::Pixel, ps);

    // Setting the shaders without a layout is no misuse yet; the check happens at the draw. The
    // instanced indexed draw goes through it as well, which makes two.
    context->draw(3, 0);
    EXPECT_EQ(last().misuse, Misuse::MissingInputLayout);
    context->drawIndexedInstanced(6, 2, 0, 0, 0);
    EXPECT_EQ(misuses(Misuse::MissingInputLayout), 2u);

    // The lower-case "position" has to match the program's "POSITION", as semantic names ignore
    // case. The second element starts at byte 12, after three floats of 4 bytes.
    const InputElementDesc elements[] = {{"position", 0, Format::Rgb32Float, 0, 0, InputRate::PerVertex, 0},
                                         {"TEXCOORD", 0, Format::Rg32Float, 0, 12, InputRate::PerVertex, 0}};
    Ref<InputLayout> layout, partial;
    ASSERT_EQ(device->createInputLayout(elements, 2, vsBlob.data(), vsBlob.size(), layout.out()), Result::Ok);
    context->setInputLayout(layout);
    context->draw(3, 0);
    EXPECT_EQ(last().misuse, Misuse::None);

    // A layout made for a program with fewer inputs lacks one of these.
    const std::vector<uint8_t> smallBlob = vertexBlob({{"POSITION", 0, 0}});
    // Only the first element is passed, and the small program asks for no more, so creation
    // succeeds. The gap shows at the draw, where the bound program also wants TEXCOORD.
    ASSERT_EQ(device->createInputLayout(elements, 1, smallBlob.data(), smallBlob.size(), partial.out()), Result::Ok);
    context->setInputLayout(partial);
    context->draw(3, 0);
    EXPECT_EQ(last().misuse, Misuse::LayoutMismatch);
    // Made for this program it is refused outright.
    Ref<InputLayout> refused;
    // The same single element is checked against the larger program here, so the missing TEXCOORD
    // is found at creation.
    EXPECT_EQ(device->createInputLayout(elements, 1, vsBlob.data(), vsBlob.size(), refused.out()), Result::InvalidArg);
    EXPECT_EQ(last().misuse, Misuse::LayoutMismatch);
    // A program without inputs draws without a layout.
    const std::vector<uint8_t> noInputs = vertexBlob({});
    Ref<Shader> bare;
    ASSERT_EQ(device->createShader(ShaderStage::Vertex, noInputs.data(), noInputs.size(), bare.out()), Result::Ok);
    // The partial layout must go first, so that the draw shows that no layout at all is needed.
    context->setInputLayout(nullptr);
    context->setShader(ShaderStage::Vertex, bare);
    context->draw(4, 0);
    EXPECT_EQ(last().misuse, Misuse::None);
    context->clearState();
}

TEST_F(NullMisuse, ProgramsAreCheckedAgainstTheirBlobs) {
    const std::vector<uint8_t> vsBlob = vertexBlob({{"POSITION", 0, 0}});
    std::vector<uint8_t> broken = vsBlob;
    // Changes the first byte and leaves the size alone, so the contents are what gets the blob
    // refused.
    broken[0] = 'X';
    Ref<Shader> s;
    // The blob is sound but belongs to a vertex program; at creation the wrong stage counts as
    // BadBlob, together with the altered blob and the empty one.
    EXPECT_EQ(device->createShader(ShaderStage::Pixel, vsBlob.data(), vsBlob.size(), s.out()), Result::InvalidArg);
    EXPECT_EQ(device->createShader(ShaderStage::Vertex, broken.data(), broken.size(), s.out()), Result::InvalidArg);
    EXPECT_EQ(device->createShader(ShaderStage::Vertex, nullptr, 0, s.out()), Result::InvalidArg);
    EXPECT_EQ(misuses(Misuse::BadBlob), 3u);
    ASSERT_EQ(device->createShader(ShaderStage::Vertex, vsBlob.data(), vsBlob.size(), s.out()), Result::Ok);
    EXPECT_EQ(s->stage(), ShaderStage::Vertex);
    // Bound to another stage than its own: refused.
    context->setShader(ShaderStage::Geometry, s);
    // The same mistake made at binding has a code of its own, WrongStage.
    EXPECT_EQ(last().misuse, Misuse::WrongStage);
}

// The default configuration with a log of eight entries, small enough for a short loop to overflow
// it.
class NullSmallLog : public NullFixture {
protected:
    NullConfig config() override {
        NullConfig c = defaultNullConfig();
        c.logCapacity = 8;
        return c;
    }
};

TEST_F(NullSmallLog, TheLogKeepsTheNewestEntriesAndCountsAll) {
    // Clears what was logged before the test, since the totals below expect exactly the 20 draws.
    device->clearLog();
    // The vertex count doubles as a serial number: it becomes the first argument of the entry and
    // tells which draws were kept.
    for (uint32_t i = 0; i < 20; ++i) context->draw(i, 0);
    const std::vector<CallRecord> log = device->callLog();
    // The loop below indexes eight entries, so a shorter log must stop the test here.
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(device->callTotal(), 20u);
    // 20 calls less the 8 kept. The counts cover dropped entries too, so they stay right after an
    // overflow.
    EXPECT_EQ(device->callsDropped(), 12u);
    EXPECT_EQ(device->callCount(Call::Draw), 20u);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(log[i].call, Call::Draw);
        // The log comes back oldest first: draws 0 to 11 are gone, log[0] holds draw 12 and log[7]
        // draw 19.
        EXPECT_EQ(log[i].args[0], 12 + i);
        if (i) {
            // Sequence numbers run on without a gap through the entries kept, so a reader can rely
            // on their order.
            EXPECT_EQ(log[i].sequence, log[i - 1].sequence + 1);
        }
    }
    EXPECT_STREQ(callName(Call::DrawIndexed), "DrawIndexed");
}
