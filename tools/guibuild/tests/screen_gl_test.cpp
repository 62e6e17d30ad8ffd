// The built screens draw on OpenGL (llvmpipe, headless): the boot title of
// the system archive, with its font and message file, drawn by its unit
// into a 1280 x 720 target: its panels in their colours, its text in
// letters. QEL_SCREEN_SHOT=<file.png> keeps the picture. Skips where EGL
// offers no 4.5 context.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/VxRegistry.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIInstMessage.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/render/device/Texture.h"
#include "engine/render/device/sRender.h"
#include "engine/render/draw/cDraw.h"
#include "engine/render/shader/sShader2.h"
#include "engine/render/texture/rTexture.h"
#include "engine/scene/sUnit.h"
#include "platform/gpu/gl/GlDevice.h"
#include "platform/time/Clock.h"
#include "testing/GlRenderFixture.h"
#include "testing/GuiFrame.h"
#include "testing/PngImage.h"
#include "testing/TempTree.h"

using namespace platform::gpu;
using namespace testing_image;

namespace {

constexpr u32 kW = 1280, kH = 720;

class ScreenGl : public ::testing::Test {
protected:
    static Result createGl(const FeatureLevel* levels, u32 count, const SwapChainDesc* desc, Device** device,
                           Context** context, SwapChain** chain) {
        GlDevice* made = nullptr;
        const Result r = GlDevice::create(levels, count, desc, &made, context, chain);
        *device = made;
        sDevice = made;
        return r;
    }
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
        if (!glAvailable()) GTEST_SKIP() << "no EGL OpenGL 4.5 context here";
        platform::installClock(&clock);
        mPathBefore = VxRegistry::getInstance().getPath();
        VxRegistry::getInstance().setPath(VxRegistry::PATH_EXPLICIT, (tree.root() + "/config.ini").c_str(), 0);
        source.create = &ScreenGl::createGl;
        sRender::setDeviceSource(&source);
        resources = new sResource();
        resources->setRootDirectory(QEL_CONTENT_ROOT);
        render = new sRender(sRender::kDefaultFlags | sRender::FLAG_NO_RENDERING_THREAD, sRender::kDefaultCommandMemory,
                             sRender::kDefaultCommandMemory, 0x100000, 0x100000, 0, 0, sRender::kDefaultSceneAttribute);
        shader = new sShader2(sShader2::kDefaultPath, true);
        ASSERT_NE(shader->getPackage(), nullptr);
        gui = new sGUI(sGUI::Values{4096, 0xC0000, 0x10000, 1});
        units = sUnit::create<sUnit>();
        colour = new nDraw::Texture(kW, kH, 1, 1, 7, 2, 0, nullptr, nullptr);
        depth = new nDraw::Texture(kW, kH, 1, 1, 15, 5, 0, nullptr, nullptr);
    }

    void TearDown() override {
        if (!resources) return;
        for (auto at = mHeld.rbegin(); at != mHeld.rend(); ++at) (*at)->release();
        units.reset();
        delete colour;
        delete depth;
        delete gui;
        delete shader;
        delete render;
        sRender::setDeviceSource(nullptr);
        delete resources;
        VxRegistry::getInstance().setPath(VxRegistry::PATH_EXPLICIT, mPathBefore.c_str(), 0);
        platform::installClock(nullptr);
    }

    Image readBack(Texture* texture) { return glrender::readBackTexture(sDevice, render->getDeviceContext(), texture); }

    // One frame of the units into the target, cleared to black first.
    Image drawFrame() {
        testing_gui::drawGuiFrame(*render, *gui, *units, *colour, *depth, tags, kW, kH, 0, [&](cDraw* draw) {
            if (mpUnit) mpUnit->draw(draw);
        });
        return readBack(colour->getHandle());
    }

    // Texels of the rectangle [x0, x1) x [y0, y1) that pass the test.
    template <class Test>
    static u32 count(const Image& picture, u32 x0, u32 y0, u32 x1, u32 y1, Test test) {
        u32 n = 0;
        for (u32 y = y0; y < y1; ++y)
            for (u32 x = x0; x < x1; ++x) n += test(&picture.rgba[(static_cast<size_t>(y) * kW + x) * 4]) ? 1 : 0;
        return n;
    }
    static bool nearWhite(const u8* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

    // Sets the item of a digit part to its sequence (10000 + digit, 10010
    // blank), as the number widgets do.
    static void setDigit(uGUI* unit, const char* part, const char* item, u32 sequence) {
        auto* p = dynamic_cast<cGUIInstAnimation*>(unit->findNamedInstance(part));
        ASSERT_NE(p, nullptr) << part;
        auto* root = dynamic_cast<cGUIObjChildAnimationRoot*>(p->getTree()->findObjectByName(item));
        ASSERT_NE(root, nullptr) << part << " " << item;
        root->setChildSequenceId(sequence);
    }

    // The layout `path` of the satellite's archive `archive` (with its
    // system archive, which holds the font) in a unit of its own, drawn by
    // drawFrame() and not yet played; null, with the failure told, when a
    // resource is missing. The resources are released with the fixture.
    uGUI* showLayout(const char* archive, const char* path) {
        for (const char* name : {"arch\\st\\system", archive}) {
            cResource* loaded = resources->getResource(&rArchive::DTI, name, sResource::REQ_LOAD_NOW);
            if (!loaded) {
                ADD_FAILURE() << name << " is not loaded";
                return nullptr;
            }
            mHeld.push_back(loaded);
        }
        cResource* layout = resources->getResource(&rGUI::DTI, path, sResource::REQ_LOOKUP);
        if (!layout) {
            ADD_FAILURE() << path << " is not found";
            return nullptr;
        }
        mHeld.push_back(layout);
        auto* unit = new uGUI();
        unit->setResource(static_cast<rGUI*>(layout));
        if (!units->addUnit(0, unit, 0)) {
            ADD_FAILURE() << path << ": the unit is not added";
            delete unit;
            return nullptr;
        }
        mpUnit = unit;
        return unit;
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
    uGUI* mpUnit = nullptr;
    std::vector<cResource*> mHeld;
};

TEST_F(ScreenGl, TheBootTitleDrawsItsPanelsAndText) {
    cResource* archive = resources->getResource(&rArchive::DTI, "arch\\st\\system", sResource::REQ_LOAD_NOW);
    ASSERT_NE(archive, nullptr);
    cResource* layout = resources->getResource(&rGUI::DTI, "st\\adv\\gui\\boot_title", sResource::REQ_LOOKUP);
    ASSERT_NE(layout, nullptr);
    auto* unit = new uGUI();
    unit->setResource(static_cast<rGUI*>(layout));
    mpUnit = unit;
    ASSERT_TRUE(units->addUnit(0, unit, 0));
    unit->setPlay(1);
    auto* part = dynamic_cast<cGUIInstAnimation*>(unit->findNamedInstance("insanm"));
    ASSERT_NE(part, nullptr);
    part->setSequence(1);
    Image picture;
    for (int i = 0; i < 3; ++i) picture = drawFrame();
    ASSERT_EQ(picture.width, kW);
    writePng(tree.root() + "/boot_title.png", picture);
    if (const char* keep = std::getenv("QEL_SCREEN_SHOT")) writePng(keep, picture);
    // The background, the frame and the inner panel of the source.
    EXPECT_TRUE(isColour(picture, 100, 100, 10, 40, 70, 255, 3));
    EXPECT_TRUE(isColour(picture, 245, 360, 250, 190, 40, 255, 3));
    EXPECT_TRUE(isColour(picture, 300, 470, 20, 60, 110, 255, 3));
    // The white subtitle: some texels in its row are near white.
    u32 white = 0;
    for (u32 y = 390; y < 430; ++y)
        for (u32 x = 400; x < 880; ++x) {
            const u8* p = &picture.rgba[(static_cast<size_t>(y) * kW + x) * 4];
            white += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    EXPECT_GT(white, 200u) << "the subtitle's text is not drawn";
    EXPECT_LT(white, 40u * 480u / 3u) << "the subtitle is drawn as blocks, not letters";
    layout->release();
    archive->release();
}

// The error screen as the seats show it: its panel under the kind of the
// error (sequence 10020 of the part "base").
TEST_F(ScreenGl, TheErrorScreenDrawsItsPanel) {
    uGUI* unit = showLayout("arch\\st\\error", "st\\sys\\error\\gui\\error");
    ASSERT_NE(unit, nullptr);
    unit->setPlay(1);
    auto* base = dynamic_cast<cGUIInstAnimation*>(unit->findNamedInstance("base"));
    ASSERT_NE(base, nullptr);
    base->setSequence(10020);
    Image picture;
    for (int i = 0; i < 3; ++i) picture = drawFrame();
    if (const char* keep = std::getenv("QEL_SCREEN_SHOT_ERROR")) writePng(keep, picture);
    EXPECT_TRUE(isColour(picture, 50, 50, 70, 10, 10, 255, 3));
    EXPECT_TRUE(isColour(picture, 160, 480, 20, 20, 24, 255, 3));
}

// The cockpit's jackpot gauge as the seats show it, drawn at the layout's
// own place: a bronze panel with the bar filled to the gauge's value; on a
// rise the bar's high look, the green cross and the gold sparks, which
// fade; with "flow" 1 the gauge slides away and its flow ends.
// QEL_SCREEN_SHOT_GAUGE=<prefix> keeps the three pictures.
TEST_F(ScreenGl, TheJackpotGaugeShowsARise) {
    uGUI* unit = showLayout("arch\\st\\cmn_cockpit", "st\\cmn\\gui\\jplv_gauge");
    ASSERT_NE(unit, nullptr);
    const auto part = [&](const char* name) {
        auto* p = dynamic_cast<cGUIInstAnimation*>(unit->findNamedInstance(name));
        EXPECT_NE(p, nullptr) << name;
        return p;
    };
    cGUIInstAnimation *base = part("base"), *name = part("name"), *bar = part("bar"), *plus = part("plus"),
                      *star = part("star");
    auto* gauge = dynamic_cast<cGUIVarFloat*>(unit->findVariableByName("gauge"));
    auto* flow = dynamic_cast<cGUIVarInt*>(unit->findVariableByName("flow"));
    ASSERT_TRUE(base && name && bar && plus && star && gauge && flow);
    unit->setPlay(1);
    base->setSequence(10021);
    name->setSequence(10021);
    bar->setSequence(10020);
    gauge->wrapValue(75.0f, false);
    const char* keep = std::getenv("QEL_SCREEN_SHOT_GAUGE");
    const auto frames = [&](int n, const char* shot) {
        Image picture;
        for (int i = 0; i < n; ++i) picture = drawFrame();
        if (keep) writePng(std::string(keep) + shot + ".png", picture);
        return picture;
    };
    Image shown = frames(20, "_shown");
    EXPECT_TRUE(isColour(shown, 200, 98, 140, 85, 40, 255, 3)) << "the bronze panel";
    EXPECT_TRUE(isColour(shown, 100, 77, 90, 190, 250, 255, 3)) << "the fill";
    EXPECT_TRUE(isColour(shown, 170, 77, 90, 190, 250, 255, 3)) << "the fill to half the bar";
    EXPECT_TRUE(isColour(shown, 190, 77, 8, 12, 24, 255, 3)) << "the bar's empty half";
    EXPECT_TRUE(isColour(shown, 317, 64, 8, 12, 24, 255, 3)) << "no cross before a rise";

    // The rise as the cockpit plays it: the marks' replay, then their shown
    // sequence, and the high look of the bar.
    bar->setSequence(10021);
    gauge->wrapValue(90.0f, false);
    plus->setSequence(10013);
    star->setSequence(10013);
    frames(1, "");
    plus->setSequence(1);
    star->setSequence(1);
    Image rise = frames(2, "_rise");
    EXPECT_TRUE(isColour(rise, 317, 64, 110, 240, 120, 255, 3)) << "the cross";
    EXPECT_TRUE(isColour(rise, 179, 75, 255, 235, 120, 255, 3)) << "the middle spark";
    EXPECT_TRUE(isColour(rise, 230, 77, 250, 120, 60, 255, 3)) << "the high fill";
    EXPECT_TRUE(isColour(rise, 290, 77, 8, 12, 24, 255, 3)) << "the fill ends at 90";
    Image after = frames(80, "_after");
    EXPECT_TRUE(isColour(after, 317, 64, 8, 12, 24, 255, 3)) << "the cross has faded";
    EXPECT_TRUE(isColour(after, 179, 75, 250, 120, 60, 255, 3)) << "the spark has faded";

    flow->wrapValue(1, false);
    Image gone = frames(30, "_closed");
    EXPECT_FALSE(unit->isPlaying());
    EXPECT_TRUE(isColour(gone, 200, 98, 0, 0, 0, 255, 3)) << "the gauge has slid away";
}

// A screen whose parts nobody has played yet (the credit's panel before its
// counter opens, the part of a two-part screen its widget leaves alone)
// shows nothing (not its objects as they were made, a white square at the
// layout's corner) and holds no text records, and its panel once a part
// plays.
TEST_F(ScreenGl, AScreenNobodyPlayedShowsNothingUntilAPartPlays) {
    uGUI* unit = showLayout("arch\\st\\cmn_cockpit", "st\\cmn\\gui\\mdlcredit");
    ASSERT_NE(unit, nullptr);
    unit->setPlay(1);
    Image picture;
    for (int i = 0; i < 3; ++i) picture = drawFrame();
    EXPECT_TRUE(isColour(picture, 4, 4, 0, 0, 0, 255, 3)) << "the corner";
    EXPECT_TRUE(isColour(picture, 14, 14, 0, 0, 0, 255, 3)) << "no panel yet";
    // Its texts hold none of the GUI's text records (a few thousand for all
    // of a satellite's screens) until a part shows them.
    EXPECT_EQ(gui->getTagFree(), gui->getTagCount());
    auto* part = dynamic_cast<cGUIInstAnimation*>(unit->findNamedInstance("insmlt"));
    ASSERT_NE(part, nullptr);
    part->setSequence(1);
    for (int i = 0; i < 3; ++i) picture = drawFrame();
    EXPECT_LT(gui->getTagFree(), gui->getTagCount());
    EXPECT_TRUE(isColour(picture, 4, 4, 0, 0, 0, 255, 3)) << "the corner";
    EXPECT_TRUE(isColour(picture, 14, 14, 20, 50, 110, 255, 3)) << "the panel";
}

// The error screen as a seat's error unit shows it: the unit plays none
// of the base's sequences, writes the error's text in black into
// "Message" and sets the code's digits; the panel, its title, the text
// and the code all show. QEL_SCREEN_SHOT_ERROR_TEXT=<file.png> keeps it.
TEST_F(ScreenGl, TheErrorScreenShowsItsTextAndCodeUnplayed) {
    uGUI* unit = showLayout("arch\\st\\error", "st\\sys\\error\\gui\\error");
    ASSERT_NE(unit, nullptr);
    auto* message = dynamic_cast<cGUIInstMessage*>(unit->findNamedInstance("Message"));
    ASSERT_NE(message, nullptr);
    const char text[] = "BOARD NOT ANSWERING";
    message->setText(text, sizeof text - 1);
    message->setColor(0xFF000000);
    message->setCharSize(24, 24);
    static const char* const kCode[4] = {"setnum_code_1", "setnum_code_2", "setnum_code_3", "setnum_code_4"};
    for (u32 i = 0; i < 4; ++i) setDigit(unit, "code", kCode[i], i < 3 ? 10000 + 3 - i : 10010);  // 123
    // As the screen does: its parts and digits set, then its playback.
    unit->setPlay(1);
    Image picture;
    for (int i = 0; i < 3; ++i) picture = drawFrame();
    if (const char* keep = std::getenv("QEL_SCREEN_SHOT_ERROR_TEXT")) writePng(keep, picture);
    EXPECT_TRUE(isColour(picture, 50, 50, 70, 10, 10, 255, 3)) << "the panel";
    const auto bright = [](const u8* p) { return p[0] > 200 && p[1] > 180 && p[2] > 150; };
    EXPECT_GT(count(picture, 440, 250, 840, 294, bright), 150u) << "the title";
    const auto dark = [](const u8* p) { return p[0] < 90 && p[1] < 90 && p[2] < 90; };
    EXPECT_GT(count(picture, 200, 400, 600, 434, dark), 150u) << "the error's text on its strip";
    const auto gold = [](const u8* p) { return p[0] > 200 && p[1] > 170 && p[2] < 170; };
    EXPECT_GT(count(picture, 1040, 456, 1110, 496, gold), 40u) << "the code's digits";
    EXPECT_EQ(count(picture, 1000, 456, 1040, 496, gold), 0u) << "the code's blank thousands";
}

// The credit's counter as the cockpit plays it: its panel and label, and
// the value's digits at the right with the leading ones blank.
// QEL_SCREEN_SHOT_CREDIT=<file.png> keeps the picture.
TEST_F(ScreenGl, TheCreditShowsItsDigits) {
    uGUI* unit = showLayout("arch\\st\\cmn_cockpit", "st\\cmn\\gui\\mdlcredit");
    ASSERT_NE(unit, nullptr);
    unit->setPlay(1);
    static const char* const kParts[6] = {"insanm", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5"};
    for (const char* name : kParts) {
        auto* part = dynamic_cast<cGUIInstAnimation*>(unit->findNamedInstance(name));
        ASSERT_NE(part, nullptr) << name;
        part->setSequence(1);
    }
    auto* sixth = dynamic_cast<cGUIInstAnimation*>(unit->findNamedInstance("insnum_6"));
    ASSERT_NE(sixth, nullptr);
    sixth->setSequence(1);
    const u32 shown[6] = {10004, 10003, 10002, 10001, 10010, 10010};  // 1234
    for (u32 i = 0; i < 6; ++i) setDigit(unit, ("insnum_" + std::to_string(i + 1)).c_str(), "setnum", shown[i]);
    Image picture;
    for (int i = 0; i < 3; ++i) picture = drawFrame();
    if (const char* keep = std::getenv("QEL_SCREEN_SHOT_CREDIT")) writePng(keep, picture);
    // The panel at the top left, 8,8 to 308,72.
    EXPECT_TRUE(isColour(picture, 14, 14, 20, 50, 110, 255, 3)) << "the panel";
    EXPECT_TRUE(isColour(picture, 302, 66, 20, 50, 110, 255, 3)) << "the panel";
    EXPECT_FALSE(isColour(picture, 314, 40, 20, 50, 110, 255, 3)) << "the panel ends at its box";
    EXPECT_GT(count(picture, 20, 30, 160, 62, nearWhite), 100u) << "the label";
    // The digits stand at the panel's right, 19 texels apart, the units'
    // about 285: four of them, and nothing where the two blank ones go.
    EXPECT_GT(count(picture, 218, 30, 294, 62, nearWhite), 150u) << "the digits";
    for (u32 x0 : {218u, 237u, 256u, 275u})
        EXPECT_GT(count(picture, x0, 30, x0 + 19, 62, nearWhite), 20u) << "a digit at " << x0;
    EXPECT_EQ(count(picture, 180, 30, 216, 62, nearWhite), 0u) << "the blank digits";
}

// The station's medal stock: one part "insnum" whose items setnum_1 (the
// units) to setnum_6 the screen sets to the stock's digits, right-aligned
// at the panel's right, the places above the number blank.
TEST_F(ScreenGl, TheStockScreenShowsItsDigitsInItsOnePart) {
    uGUI* unit = showLayout("arch\\st\\game_control", "st\\sys\\credit\\gui\\credit_bet");
    ASSERT_NE(unit, nullptr);
    unit->setPlay(1);
    auto* part = dynamic_cast<cGUIInstAnimation*>(unit->findNamedInstance("insnum"));
    ASSERT_NE(part, nullptr);
    part->setSequence(1);
    const u32 shown[6] = {10004, 10003, 10002, 10001, 10010, 10010};  // 1234
    for (u32 i = 0; i < 6; ++i) setDigit(unit, "insnum", ("setnum_" + std::to_string(i + 1)).c_str(), shown[i]);
    Image picture;
    for (int i = 0; i < 3; ++i) picture = drawFrame();
    EXPECT_TRUE(isColour(picture, 330, 310, 60, 60, 90, 255, 3)) << "the panel";
    EXPECT_GT(count(picture, 340, 340, 640, 380, nearWhite), 200u) << "the label";
    for (u32 centre : {935u, 913u, 891u, 869u})
        EXPECT_GT(count(picture, centre - 9, 340, centre + 9, 380, nearWhite), 20u) << "a digit at " << centre;
    EXPECT_EQ(count(picture, 815, 340, 857, 380, nearWhite), 0u) << "the blank places";
}

// The sea battle's hits: each digit part plays 10000 + its digit and shows
// it, 10010 none (the tens of a number below ten).
TEST_F(ScreenGl, TheSeaBattlesHitsShowTheirDigitsByTheirPartsSequences) {
    uGUI* unit = showLayout("arch\\st\\emergency", "st\\rlt\\kinkyu\\gui\\result_hit");
    ASSERT_NE(unit, nullptr);
    unit->setPlay(1);
    const std::pair<const char*, s32> sequences[] = {{"insanm", 1}, {"insnum_1", 10007}, {"insnum_2", 10010}};
    for (const auto& [name, sequence] : sequences) {
        auto* part = dynamic_cast<cGUIInstAnimation*>(unit->findNamedInstance(name));
        ASSERT_NE(part, nullptr) << name;
        part->setSequence(sequence);
    }
    Image picture;
    for (int i = 0; i < 3; ++i) picture = drawFrame();
    EXPECT_TRUE(isColour(picture, 350, 270, 150, 40, 20, 255, 3)) << "the panel";
    EXPECT_GT(count(picture, 360, 280, 440, 320, nearWhite), 100u) << "the label";
    EXPECT_GT(count(picture, 900, 280, 921, 320, nearWhite), 20u) << "the units";
    EXPECT_EQ(count(picture, 860, 280, 899, 320, nearWhite), 0u) << "no tens";
}

// A touch button of a station's test mode as the station shows it: its
// panel of 108 x 108 centred where it is put (on its touch area; the right
// column stands at x 1154) and the label of its switch, DOWN, inside it.
// QEL_SCREEN_SHOT_TEST_BUTTON=<file.png> keeps the picture.
TEST_F(ScreenGl, ATestButtonShowsItsSwitchsLabelInsideItsPanel) {
    uGUI* unit = showLayout("arch\\st\\testmode", "st\\sys\\test\\gui\\testmode_btn");
    ASSERT_NE(unit, nullptr);
    unit->mPos = VxVector4(1154.0f, 502.0f, 0.0f, 0.0f);
    auto* look = dynamic_cast<cGUIInstAnimation*>(unit->findNamedInstance("insmlt"));
    ASSERT_NE(look, nullptr);
    look->setSequence(1);
    setDigit(unit, "insmlt", "setmlt", 10022);
    unit->setPlay(1);
    Image picture;
    for (int i = 0; i < 3; ++i) picture = drawFrame();
    if (const char* keep = std::getenv("QEL_SCREEN_SHOT_TEST_BUTTON")) writePng(keep, picture);
    EXPECT_TRUE(isColour(picture, 1104, 452, 60, 90, 150, 255, 3)) << "the panel's corner";
    EXPECT_TRUE(isColour(picture, 1204, 552, 60, 90, 150, 255, 3)) << "the panel's far corner";
    EXPECT_TRUE(isColour(picture, 1214, 502, 0, 0, 0, 255, 3)) << "right of the panel";
    EXPECT_GT(count(picture, 1110, 484, 1200, 520, nearWhite), 100u) << "the label";
    EXPECT_EQ(count(picture, 1000, 448, 1096, 556, nearWhite), 0u) << "nothing left of the panel";
}

// The center's count down as its counters show it: blue plays its own
// parts (the units' panel and digit, the tens blank), red none of its own;
// the digit stands in the panel's middle, round where the counter is put.
// QEL_SCREEN_SHOT_COUNT=<file.png> keeps the picture.
TEST_F(ScreenGl, TheCentersCountShowsItsDigitInItsOwnColour) {
    uGUI* unit = showLayout("arch\\ct\\cmn_notice", "ct\\cmn\\ntc\\gui\\startend_cnt");
    ASSERT_NE(unit, nullptr);
    unit->mPos = VxVector4(640.0f, 360.0f, 0.0f, 0.0f);
    for (const char* name : {"insnum_blue_1", "insnum_blue_2"}) {
        auto* part = dynamic_cast<cGUIInstAnimation*>(unit->findNamedInstance(name));
        ASSERT_NE(part, nullptr) << name;
        part->setSequence(1);
    }
    for (const char* name : {"insnum_red_1", "insnum_red_2"}) ASSERT_NE(unit->findNamedInstance(name), nullptr) << name;
    setDigit(unit, "insnum_blue_1", "setnum_blue", 10003);
    setDigit(unit, "insnum_blue_2", "setnum_blue", 10010);
    unit->setPlay(1);
    Image picture;
    for (int i = 0; i < 3; ++i) picture = drawFrame();
    if (const char* keep = std::getenv("QEL_SCREEN_SHOT_COUNT")) writePng(keep, picture);
    EXPECT_TRUE(isColour(picture, 570, 300, 20, 50, 130, 255, 3)) << "the blue panel";
    EXPECT_TRUE(isColour(picture, 500, 360, 0, 0, 0, 255, 3)) << "left of the panel";
    const auto light = [](const u8* p) { return p[0] > 180 && p[1] > 190 && p[2] > 200; };
    EXPECT_GT(count(picture, 610, 320, 670, 400, light), 100u) << "the digit";
    EXPECT_EQ(count(picture, 564, 300, 606, 420, light), 0u) << "the blank tens";
    const auto red = [](const u8* p) { return p[0] > 100 && p[1] < 40 && p[2] < 40; };
    EXPECT_EQ(count(picture, 0, 0, kW, kH, red), 0u) << "the red parts, not played";
}

}  // namespace
