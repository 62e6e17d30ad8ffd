// A layout written by the layout builder that sets the placed objects' and
// the texts' properties by name, drawn on OpenGL (llvmpipe, headless) into
// a 1280 x 720 target: turned, tilted, corner-tinted, tiled and held
// objects, placement under a scaled parent without its position or its
// x scale, shrunk, monospaced and ruby texts, and a subtitle shown and
// hidden through its entry. QEL_PROPS_SHOT=<file.png> keeps the picture.
// Skips where EGL offers no 4.5 context.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRegistry.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUISubtitles.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/shader/sShader2.h"
#include "engine/render/texture/rTexture.h"
#include "engine/render/texture/rTextureWriter.h"
#include "engine/scene/sUnit.h"
#include "platform/gpu/gl/GlDevice.h"
#include "platform/time/Clock.h"
#include "testing/GlRenderFixture.h"
#include "testing/GuiFrame.h"
#include "testing/PngImage.h"
#include "testing/TempTree.h"
#include "tools/guibuild/GuiBuild.h"
#include "tools/text_content/TextContent.h"

namespace props_gl_test {

using namespace platform::gpu;
using namespace testing_image;

// Builds a layout from text, loads it beside a tile texture and a message file made in memory, and
// draws it off screen on OpenGL. The fixture brings up the engine singletons around a device that
// createGl makes and records; the test body reads properties back by name and then probes texels
// of the last picture. The helpers reduce that picture to a leading channel or to the bounds of
// white text. The target has the layout's 1280 x 720 size, so the positions in kSource can be used
// directly as texel coordinates, and the two sizes must change together.
constexpr u32 kW = 1280, kH = 720;

// Every object and text below names the properties it shows by name.
const char* const kSource = R"(layout width=1280 height=720 framerate=0 basez=1 language=0
texture id=1 kind=4 path=test\props\tile second=tile
part name=panel
instance name=sub id=50 class=cGUIInstMessage parent=screen
param target=sub name=Font type=int value=1
param target=sub name=FontSize type=vec value=32|32|0|0
param target=sub name=PosX type=float value=100
param target=sub name=PosY type=float value=650

# Turned a quarter about its centre.
box part=panel name=turned x=200 y=130 w=200 h=60 color=255,0,0
oparam object=turned sequence=- name=ControlPoint type=int value=5
oparam object=turned sequence=- name=RotationZ type=float value=90
# Tilted about x and about y: half as high, half as wide.
box part=panel name=tiltx x=450 y=150 w=100 h=100 color=0,255,0
oparam object=tiltx sequence=- name=ControlPoint type=int value=5
oparam object=tiltx sequence=- name=RotationX type=float value=60
box part=panel name=tilty x=450 y=320 w=100 h=100 color=0,255,255
oparam object=tilty sequence=- name=ControlPoint type=int value=5
oparam object=tilty sequence=- name=RotationY type=float value=60
oparam object=tilty sequence=- name=PosZ type=float value=0.25
# Corners.
box part=panel name=corners x=600 y=100 w=100 h=100 color=255,255,255
oparam object=corners sequence=- name=VertexColorLT type=vec value=255|0|0|255
oparam object=corners sequence=- name=VertexColorRT type=vec value=0|255|0|255
oparam object=corners sequence=- name=VertexColorLB type=vec value=0|0|255|255
oparam object=corners sequence=- name=VertexColorRB type=vec value=255|255|255|255
# A 32-texel rectangle (red left half, blue right half) over 128 x 32.
object animation=panel name=tiled id=40 class=cGUIObjTexture parent=panel/root
oparam object=tiled sequence=- name=Texture type=int value=1
oparam object=tiled sequence=- name=Size type=vec value=128|32|0|0
oparam object=tiled sequence=- name=Tiling type=int value=1
oparam object=tiled sequence=- name=PosX type=float value=800
oparam object=tiled sequence=- name=PosY type=float value=100
# The colour track moves the free box to green at frame 1; the held one
# stays at frame 0 in the sequence it holds in.
box part=panel name=held x=1000 y=100 w=60 h=60 color=255,0,0
oparam object=held sequence=1 name=FixFrame type=bool value=1
otrack object=held sequence=1 name=VertexColor type=vec keys=0:step:255|0|0|255,1:step:0|255|0|255
box part=panel name=free x=1100 y=100 w=60 h=60 color=255,0,0
otrack object=free sequence=1 name=VertexColor type=vec keys=0:step:255|0|0|255,1:step:0|255|0|255
# A parent at (100, 300) scaled twice in x; one child without the
# parent's position, one without its x scale.
object animation=panel name=holder id=41 class=cGUIObjNull parent=panel/root
oparam object=holder sequence=- name=PosX type=float value=100
oparam object=holder sequence=- name=PosY type=float value=300
oparam object=holder sequence=- name=SclX type=float value=2
object animation=panel name=nopos id=42 class=cGUIObjPolygon parent=holder
oparam object=nopos sequence=- name=ReferencePosition type=bool value=0
oparam object=nopos sequence=- name=PosX type=float value=20
oparam object=nopos sequence=- name=PosY type=float value=400
oparam object=nopos sequence=- name=Size type=vec value=50|20|0|0
oparam object=nopos sequence=- name=VertexColor type=vec value=255|255|0|255
object animation=panel name=noscale id=43 class=cGUIObjPolygon parent=holder
oparam object=noscale sequence=- name=ReferenceScaleX type=int value=0
oparam object=noscale sequence=- name=PosX type=float value=200
oparam object=noscale sequence=- name=Size type=vec value=50|20|0|0
oparam object=noscale sequence=- name=VertexColor type=vec value=255|0|255|255
# Texts: a ruby group, the plain base beside it, a long line shrunk into
# a 120-wide box and the same line free, narrow letters monospaced and not.
text part=panel name=ruby x=100 y=480 size=32 text=<RUBY><RB>BASE</RB><RT>ruby</RT></RUBY>
oparam object=ruby sequence=- name=UseRuby type=bool value=1
oparam object=ruby sequence=- name=LetterVAlign type=int value=1
text part=panel name=plain x=300 y=480 size=32 text=BASE
text part=panel name=shrunk x=600 y=480 size=32 text=ABCDEFGHIJKLMNOP
oparam object=shrunk sequence=- name=Size type=vec value=120|40|0|0
oparam object=shrunk sequence=- name=AutoScale type=bool value=1
text part=panel name=long x=600 y=560 size=32 text=ABCDEFGHIJKLMNOP
oparam object=long sequence=- name=Size type=vec value=120|40|0|0
text part=panel name=mono x=100 y=560 size=32 text=iiiiiiii
oparam object=mono sequence=- name=Monospace type=bool value=1
oparam object=mono sequence=- name=LetterHAlign type=int value=1
text part=panel name=narrow x=400 y=560 size=32 text=iiiiiiii
)";

// Whether a texel is near white (the texts' colour).
bool whitish(const Image& p, u32 x, u32 y) {
    // All three channels must pass 150, so saturated boxes such as yellow (255, 255, 0) never
    // count as text, and faint antialiased glyph edges drop out as well.
    const u8* c = p.at(x, y);
    return c[0] > 150 && c[1] > 150 && c[2] > 150;
}

// The box x0, y0, x1, y1 of the whitish texels inside a region; x1 < x0
// when there are none.
struct Extent {
    // The start values are reversed on purpose: the first texel found replaces all four through
    // min and max. If none is found, x1 stays -1 below x0 and empty() holds; width() and height()
    // are then negative, so check empty() before relying on them.
    s32 x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    s32 width() const { return x1 - x0 + 1; }
    s32 height() const { return y1 - y0 + 1; }
    bool empty() const { return x1 < x0; }
};
// Scans the region row by row and widens the extent at each whitish texel. The region's x1 and y1
// are exclusive, while those of the returned extent are inclusive: one lone texel at (100, 480)
// gives x0 = x1 = 100 and a width of 1.
Extent whiteExtent(const Image& p, u32 x0, u32 y0, u32 x1, u32 y1) {
    Extent e;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x)
            if (whitish(p, x, y)) {
                e.x0 = std::min(e.x0, static_cast<s32>(x));
                e.y0 = std::min(e.y0, static_cast<s32>(y));
                e.x1 = std::max(e.x1, static_cast<s32>(x));
                e.y1 = std::max(e.y1, static_cast<s32>(y));
            }
    return e;
}

// The dominant channel of a texel: 0 red, 1 green, 2 blue, 3 all alike.
int dominant(const Image& p, u32 x, u32 y) {
    const u8* c = p.at(x, y);
    const int m = std::max({c[0], c[1], c[2]});
    const int n = std::min({c[0], c[1], c[2]});
    // A spread below 40 counts as no leading channel, so black background and white both give 3,
    // and a check for 0, 1 or 2 also proves that something coloured was drawn there.
    if (m - n < 40) return 3;
    // Ties go to the earlier channel: yellow (255, 255, 0) gives 0 and cyan (0, 255, 255) gives 1.
    // The mixed-colour boxes are better checked with isColour.
    return c[0] == m ? 0 : c[1] == m ? 1 : 2;
}

// Owns the engine singletons and every resource made for a test. The clock and the device source
// are members that the engine reaches by pointer, so TearDown detaches both before the fixture is
// destroyed.
class PropsGl : public ::testing::Test {
protected:
    // Has the signature DeviceSource::create expects and forwards to GlDevice::create. It is
    // static, with no fixture to write to, so it leaves the concrete device in the static sDevice,
    // where drawFrame finds it for the read-back.
    static Result createGl(const FeatureLevel* levels, u32 count, const SwapChainDesc* desc, Device** device,
                           Context** context, SwapChain** chain) {
        GlDevice* made = nullptr;
        const Result r = GlDevice::create(levels, count, desc, &made, context, chain);
        *device = made;
        sDevice = made;
        return r;
    }
    // Tries to make a device with no swap chain and drops it again at once. The static local runs
    // the probe on the first call only; later calls return the stored answer.
    static bool glAvailable() {
        static const bool available = [] {
            const FeatureLevel level = FeatureLevel::Level11_0;
            GlDevice* device = nullptr;
            Context* context = nullptr;
            if (GlDevice::create(&level, 1, nullptr, &device, &context, nullptr) != Result::Ok) return false;
            context->release();
            device->release();
            return true;
        }();
        return available;
    }

    void SetUp() override {
        // The skip leaves SetUp before anything is changed or created, but GoogleTest still runs
        // TearDown; resources is then null, which is how TearDown knows there is nothing to undo.
        if (!glAvailable()) GTEST_SKIP() << "no EGL OpenGL 4.5 context here";
        platform::installClock(&clock);
        // The registry is a process-wide singleton, so its path is kept here and put back in
        // TearDown; in between it points into the temporary tree.
        mPathBefore = VxRegistry::getInstance().getPath();
        VxRegistry::getInstance().setPath(VxRegistry::PATH_EXPLICIT, (tree.root() + "/config.ini").c_str(), 0);
        source.create = &PropsGl::createGl;
        // Set before sRender is constructed, so that the renderer's device comes from createGl and
        // sDevice gets filled.
        sRender::setDeviceSource(&source);
        resources = new sResource();
        resources->setRootDirectory(QEL_CONTENT_ROOT);
        // A GL context is current on one thread at a time. Without a rendering thread, the drawing
        // and the later read-back stay on the test's own thread.
        render = new sRender(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD, sRender::kDefaultCommandMemory,
                             sRender::kDefaultCommandMemory, 0x100000, 0x100000, 0, 0, sRender::kDefaultSceneAttribute);
        shader = new sShader2(sShader2::kDefaultPath, true);
        // A failure here ends SetUp with gui, units and both targets still null. TearDown copes
        // with that, since deleting a null pointer and resetting an empty unique_ptr do nothing.
        ASSERT_NE(shader->getPackage(), nullptr);
        gui = new sGUI(sGUI::Values{4096, 0xC0000, 0x10000, 1});
        units = sUnit::create<sUnit>();
        colour = new nDraw::Texture(kW, kH, 1, 1, 7, 2, 0, nullptr, nullptr);
        depth = new nDraw::Texture(kW, kH, 1, 1, 15, 5, 0, nullptr, nullptr);
    }

    // Order matters: the units go first, then the resources held by the test, then the targets and
    // the gui, shader and renderer. The resource manager goes last of the engine objects, after
    // everything that was created on top of it.
    void TearDown() override {
        if (!resources) return;
        units.reset();
        for (cResource* r : mMade) r->release();
        delete colour;
        delete depth;
        delete gui;
        delete shader;
        delete render;
        // Cleared only once the renderer is gone, and before the fixture that holds source is
        // destroyed.
        sRender::setDeviceSource(nullptr);
        delete resources;
        VxRegistry::getInstance().setPath(VxRegistry::PATH_EXPLICIT, mPathBefore.c_str(), 0);
        platform::installClock(nullptr);
    }

    // A resident resource made from bytes, held until the tear-down.
    cResource* make(const VxDTI* dti, const char* path, std::vector<u8> bytes) {
        // The stream reads straight from bytes, the by-value parameter, which lives only until
        // this call returns.
        VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), 1);
        cResource* r = resources->createFromStream(&stream, dti, path, 0);
        // A failed creation returns null and is not recorded, so mMade holds only valid pointers,
        // each released once in TearDown. Callers must not release the result themselves.
        if (r) mMade.push_back(r);
        return r;
    }

    // One frame of the units into the target, cleared to black first.
    Image drawFrame() {
        // The tag buffer is reused from frame to frame. The callback tests mpUnit because it stays
        // null until a test has set up its unit.
        testing_gui::drawGuiFrame(*render, *gui, *units, *colour, *depth, tags, kW, kH, 0, [&](cDraw* draw) {
            if (mpUnit) mpUnit->draw(draw);
        });
        return glrender::readBackTexture(sDevice, render->getDeviceContext(), colour->getHandle());
    }

    static inline GlDevice* sDevice = nullptr;
    platform::ManualClock clock{1000000};
    testing_fs::TempTree tree;
    sRender::DeviceSource source;
    sResource* resources = nullptr;
    sRender* render = nullptr;
    sShader2* shader = nullptr;
    sGUI* gui = nullptr;
    std::unique_ptr<sUnit> units;
    nDraw::Texture* colour = nullptr;
    nDraw::Texture* depth = nullptr;
    std::vector<nDraw::CommandTag> tags = std::vector<nDraw::CommandTag>(4096);
    std::string mPathBefore;
    // A plain pointer to the unit handed to units; TearDown does not delete it separately, and it
    // must not be used after units is reset.
    uGUISubtitles* mpUnit = nullptr;
    std::vector<cResource*> mMade;
};

TEST_F(PropsGl, PropertiesSetByNameShowInThePicture) {
    // The tile: 32 x 32, the left half red, the right half blue.
    rTextureWriter::Description d;
    d.width = d.height = 32;
    // The vector starts zeroed, so the green channel, which the loop never writes, stays 0.
    std::vector<u8> texels(rTextureWriter::levelBytes(d, 0));
    for (u32 y = 0; y < 32; ++y)
        for (u32 x = 0; x < 32; ++x) {
            // Four bytes per texel in rows of 32: the first blue texel of row 1 (x = 16, y = 1)
            // starts at byte (32 + 16) * 4 = 192.
            u8* t = &texels[(y * 32 + x) * 4];
            t[0] = x < 16 ? 255 : 0;
            t[2] = x < 16 ? 0 : 255;
            t[3] = 255;
        }
    std::vector<u8> tile;
    ASSERT_TRUE(rTextureWriter::write(d, {texels}, &tile));
    // Made before the layout, whose texture line names this same path.
    ASSERT_NE(make(&rTexture::DTI, "test\\props\\tile", tile), nullptr);

    // The font and the message file's font come with the system archive.
    cResource* archive = resources->getResource(&rArchive::DTI, "arch\\st\\system", sResource::REQ_LOAD_NOW);
    ASSERT_NE(archive, nullptr);
    // Joins the resources released in TearDown, so the fonts it brings stay loaded while the
    // frames are drawn.
    mMade.push_back(archive);
    std::vector<u8> layoutBytes;
    std::string error, messages;
    // Besides the layout bytes, the build returns the messages for the layout's texts as source
    // lines. The message path given here has to match the one the message resource is made under
    // below.
    ASSERT_TRUE(guibuild::build(kSource, &layoutBytes, &error, "test\\props\\msg", &messages)) << error;
    // Adds one entry that belongs to no text of the layout. Its name, subtitle, is what the
    // IndexName property selects further down.
    messages += "subtitle SUBTITLE\n";
    std::vector<u8> gmd;
    ASSERT_TRUE(textcontent::buildMessages(messages, "props", &gmd, &error)) << error;
    ASSERT_NE(make(&rGUIMessage::DTI, "test\\props\\msg", gmd), nullptr);
    ::testing::internal::CaptureStderr();
    // Only the creation of the layout runs with stderr captured, because a property name its class
    // lacks is reported there rather than by a failed load. The capture is ended before the null
    // check, so a failed assertion cannot leave it open.
    auto* layout = static_cast<rGUI*>(make(&rGUI::DTI, "test\\props\\gui\\props", layoutBytes));
    const std::string told = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(told.find("has no property"), std::string::npos) << told;  // every name is one of its class

    auto* unit = new uGUISubtitles();
    unit->setResource(layout);
    mpUnit = unit;
    ASSERT_TRUE(units->addUnit(0, unit, 0));
    unit->setPlay(1);
    auto* panel = dynamic_cast<cGUIInstAnimation*>(unit->findNamedInstance("panel"));
    ASSERT_NE(panel, nullptr);
    // The colour tracks of held and free, and held's FixFrame, are written for sequence 1, so the
    // panel must play that one for them to show.
    panel->setSequence(1);

    // The subtitle entry, written by name as a timeline writes it.
    VxPropertyList unitList;
    unit->registerProperties(&unitList);
    unitList.findByName("MessageResourcePath")->setCString("test\\props\\msg");
    // 50 is the id of the sub instance in kSource, the one placed at (100, 650) with its own font
    // and size.
    unitList.findByName("MessageInstanceId")->setU32(50);
    ASSERT_NE(unit->getMessage(), nullptr);
    VxProperty* entries = unitList.findByName("Subtitles");
    // Subtitles is an array property: the index chooses the element that getObject then returns,
    // so it has to be set first.
    entries->setIndex(0);
    VxPropertyList entryList;
    entries->getObject()->registerProperties(&entryList);
    entryList.findByName("Language")->setU32(1);
    entryList.findByName("IndexName")->setCString("subtitle");

    Image picture;
    // One frame would not do: the free box is red at frame 0 and turns green only at its key on
    // frame 1. Only the last picture is kept for the checks.
    for (int i = 0; i < 3; ++i) picture = drawFrame();
    ASSERT_EQ(picture.width, kW);
    writePng(tree.root() + "/props.png", picture);
    if (const char* keep = std::getenv("QEL_PROPS_SHOT")) writePng(keep, picture);

    // Every property reads back through its object's list as the layout
    // set it.
    struct Read {
        const char* object;
        const char* name;
        // Ints and bools are compared as floats too, so that one table serves all types; the small
        // values used here convert exactly.
        f32 value;
    };
    // These values repeat those written in kSource, so a change there needs the same change here.
    const Read reads[] = {
        {"turned", "RotationZ", 90.0f},
        {"turned", "ControlPoint", 5.0f},
        {"tiltx", "RotationX", 60.0f},
        {"tilty", "RotationY", 60.0f},
        {"tilty", "PosZ", 0.25f},
        {"tiled", "Tiling", 1.0f},
        {"held", "FixFrame", 1.0f},
        {"nopos", "ReferencePosition", 0.0f},
        {"noscale", "ReferenceScaleX", 0.0f},
        {"ruby", "UseRuby", 1.0f},
        {"ruby", "LetterVAlign", 1.0f},
        {"shrunk", "AutoScale", 1.0f},
        {"mono", "Monospace", 1.0f},
        {"mono", "LetterHAlign", 1.0f},
    };
    for (const Read& r : reads) {
        cGUIObject* o = unit->findObjectByName(r.object);
        ASSERT_NE(o, nullptr) << r.object;
        VxPropertyList list;
        o->registerProperties(&list);
        VxProperty* p = list.findByName(r.name);
        ASSERT_NE(p, nullptr) << r.object << " " << r.name;
        // The getter has to suit the property's declared type. What is neither float nor bool is
        // read as an unsigned integer, which fits the enumerations in the table.
        const u32 type = p->getType();
        const f32 got = type == VX_TYPE_F32 ? p->getF32()
            : type == VX_TYPE_BOOL          ? static_cast<f32>(p->getU8())
                                            : static_cast<f32>(p->getU32());
        EXPECT_FLOAT_EQ(got, r.value) << r.object << " " << r.name;
        list.release();
    }
    cGUIObject* corners = unit->findObjectByName("corners");
    VxPropertyList cornerList;
    corners->registerProperties(&cornerList);
    // Colours are packed with red in the lowest byte and alpha in the highest: 255|0|0|255 in the
    // layout reads back as 0xFF0000FF, and the blue 0|0|255|255 as 0xFFFF0000.
    EXPECT_EQ(cornerList.findByName("VertexColorLT")->getColor(), 0xFF0000FFu);
    EXPECT_EQ(cornerList.findByName("VertexColorRT")->getColor(), 0xFF00FF00u);
    EXPECT_EQ(cornerList.findByName("VertexColorLB")->getColor(), 0xFFFF0000u);
    EXPECT_EQ(cornerList.findByName("VertexColorRB")->getColor(), 0xFFFFFFFFu);
    cornerList.release();

    // Turned: the 200 x 60 box about (200, 130) stands 60 wide, 200 high.
    EXPECT_EQ(dominant(picture, 200, 45), 0);
    // The unturned box would span x 100 to 300 and cover this point; turned, it spans only 170 to
    // 230.
    EXPECT_TRUE(isColour(picture, 120, 130, 0, 0, 0, 255, 3));
    // Tilted: 100 x 50 and 50 x 100 about their centres.
    EXPECT_EQ(dominant(picture, 450, 150), 1);
    // The cosine of 60 degrees is 0.5, so the box covers y 125 to 175 instead of 100 to 200. Both
    // 115 and 185 would be green if it were not tilted.
    EXPECT_TRUE(isColour(picture, 450, 115, 0, 0, 0, 255, 3));
    EXPECT_TRUE(isColour(picture, 450, 185, 0, 0, 0, 255, 3));
    EXPECT_TRUE(isColour(picture, 415, 320, 0, 0, 0, 255, 3));
    // Tilting about y must leave the height alone: y 280 lies inside the full 270 to 370.
    EXPECT_TRUE(isColour(picture, 450, 280, 0, 255, 255, 255, 3));
    // Corners: each one's colour leads near it.
    EXPECT_EQ(dominant(picture, 603, 103), 0);
    EXPECT_EQ(dominant(picture, 696, 103), 1);
    EXPECT_EQ(dominant(picture, 603, 196), 2);
    // Two texels in from the corner the neighbouring corners still blend in a little, hence a
    // tolerance of 16 instead of 3.
    EXPECT_TRUE(isColour(picture, 698, 198, 255, 255, 255, 255, 16));
    // Tiled: red and blue halves four times over.
    for (u32 t = 0; t < 4; ++t) {
        // Offsets 8 and 24 are the middles of the red and blue halves, well away from the seams
        // where filtering could mix them. For t = 3 they are x 904 and 920.
        EXPECT_EQ(dominant(picture, 800 + 32 * t + 8, 116), 0) << t;
        EXPECT_EQ(dominant(picture, 800 + 32 * t + 24, 116), 2) << t;
    }
    // The rectangle ends at 800 + 128 = 928, so the tiling must stop before this texel.
    EXPECT_TRUE(isColour(picture, 930, 116, 0, 0, 0, 255, 3));
    // Held at frame 0, free past frame 1.
    EXPECT_EQ(dominant(picture, 1030, 130), 0);
    EXPECT_EQ(dominant(picture, 1130, 130), 1);
    // Without the parent's position: at 2 x 20 = 40 to 140, not 140 to
    // 240; without its x scale: at 100 + 200, 50 wide.
    EXPECT_TRUE(isColour(picture, 60, 410, 255, 255, 0, 255, 3));
    EXPECT_TRUE(isColour(picture, 200, 410, 0, 0, 0, 255, 3));
    // The box spans x 300 to 350. The next check, at 370, would fail if its width were doubled,
    // since it would then reach 400.
    EXPECT_TRUE(isColour(picture, 340, 310, 255, 0, 255, 255, 3));
    EXPECT_TRUE(isColour(picture, 370, 310, 0, 0, 0, 255, 3));

    // Ruby: letters above the base as tall as the plain one's.
    const Extent ruby = whiteExtent(picture, 80, 430, 290, 540);
    const Extent plain = whiteExtent(picture, 290, 430, 500, 540);
    ASSERT_FALSE(ruby.empty());
    ASSERT_FALSE(plain.empty());
    // Height is compared because the ruby letters sit above the same word at the same size; the
    // margin of 8 keeps small differences in glyph edges from passing as ruby.
    EXPECT_GT(ruby.height(), plain.height() + 8);
    // Shrunk into its box; the free line runs past it.
    const Extent shrunk = whiteExtent(picture, 590, 470, 1280, 540);
    const Extent free = whiteExtent(picture, 590, 550, 1280, 620);
    // Without this check a missing text would pass the next line, as an empty extent has x1 = -1.
    // The free line needs no such check: -1 already fails its lower bound.
    ASSERT_FALSE(shrunk.empty());
    // The box ends at 600 + 120; the other 4 texels are slack for glyph edges. The scanned region
    // runs on to the right border, so any overrun would be seen.
    EXPECT_LE(shrunk.x1, 600 + 124);
    EXPECT_GT(free.x1, 600 + 200);
    // Monospaced narrow letters take more room than proportional ones.
    const Extent mono = whiteExtent(picture, 80, 550, 390, 620);
    const Extent narrow = whiteExtent(picture, 390, 550, 590, 620);
    ASSERT_FALSE(mono.empty());
    ASSERT_FALSE(narrow.empty());
    EXPECT_GT(mono.width(), narrow.width() + 20);
    // The subtitle shows, and its entry hides it.
    EXPECT_FALSE(whiteExtent(picture, 90, 640, 600, 710).empty());
    // Written through the list filled before the first frame, which is why that list is released
    // only at the end. The region checked after the redraw holds no other text, so it must come
    // out empty.
    entryList.findByName("Visible")->setU8(0);
    picture = drawFrame();
    EXPECT_TRUE(whiteExtent(picture, 90, 640, 600, 710).empty());
    entryList.release();
    unitList.release();
}

}  // namespace props_gl_test
