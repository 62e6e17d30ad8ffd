// The layout builder: its layouts load and play, the same source gives the
// same bytes, and bad sources are refused with the line.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIInstNull.h"
#include "engine/gui/cGUIInstance.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "engine/math/VxConstants.h"
#include "engine/math/VxVector.h"
#include "tools/guibuild/GuiBuild.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class EventUnit : public uGUI {
public:
    void onEvent(u32 step, u32 event) override {
        mLastStep = step;
        mEvent = event;
        ++mEvents;
    }
    void onFlowEnd() override { ++mEnds; }
    u32 mLastStep = 0, mEvent = 99, mEvents = 0, mEnds = 0;
};

TEST(GuiBuild, TitleLayoutLoadsAndPlays) {
    sGUI gui(sGUI::Values{64, 4096, 4096, 1});
    const std::string source = readFile(std::string(QEL_CONTENT_GUI_SOURCE) + "/title.txt");
    ASSERT_FALSE(source.empty());
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(guibuild::build(source, &bytes, &error)) << error;

    // The file built at build time is the same.
    const std::string built = readFile(std::string(QEL_CONTENT_GUI_OUTPUT) + "/title.gui");
    EXPECT_EQ(built, std::string(bytes.begin(), bytes.end()));
    std::vector<u8> again;
    ASSERT_TRUE(guibuild::build(source, &again, &error));
    EXPECT_EQ(bytes, again);

    rGUI* layout = new rGUI();
    ::testing::internal::CaptureStderr();
    const bool loaded = layout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()));
    const std::string told = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << layout->getError();
    EXPECT_EQ(told.find("has no property"), std::string::npos) << told;  // every name is one of its class
    ASSERT_NE(layout->findAnimation(1), nullptr);
    EXPECT_EQ(layout->findAnimation(1)->mObjectCount, 2u);
    EXPECT_NE(layout->findTexture(1), nullptr);
    {
        EventUnit unit;
        unit.setResource(layout);
        unit.setPlay(1);
        for (int frame = 0; frame < 200 && unit.isPlaying(); ++frame) unit.stepFlow(unit.frameStep(30.0f));
        EXPECT_FALSE(unit.isPlaying());
        EXPECT_EQ(unit.mEnds, 1u);
        EXPECT_EQ(unit.mEvents, 1u);
        EXPECT_EQ(unit.mEvent, 0u);
        EXPECT_EQ(unit.mLastStep, 1u);
        unit.clear();
    }
    layout->release();
}

TEST(GuiBuild, BadSourcesNameTheirLine) {
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        {"instance name=a class=NoSuchClass parent=-", "line 1"},
        {"\nstep name=a kind=jump to=nowhere", "line 2"},
        {"step name=a kind=play sequence=none", "unknown sequence"},
        {"instance name=a class=cGUIInstRoot parent=zz", "unknown parent"},
        {"sequence name=s\ntrack sequence=s target=1 name=x type=int keys=5:step:1,4:step:2", "frame order"},
        {"layout width", "without '='"},
        {"part name=a\nbxo part=a", "line 2: unknown record bxo"},
        {"part name=a\nbox part=b x=0 y=0 w=9 h=9", "line 2: unknown part b"},
        {"part name=a\n\nbox part=a x=0 y=0 w=9 h=9 color=300,0,0", "line 3: a colour"},
        {"part name=a\nbox part=a x=0 y=0 w=9", "line 2: a box has w= and h="},
        {"part name=a\ntext part=a x=0 y=0 align=middle text=hi", "line 2: align"},
        {"box part=a x=0 y=0 w=9 h=9", "line 1: a box record belongs to a part"},
        {"digits name=d", "line 1: a digits record belongs to a part"},
        {"part name=a\nitem part=a name=setnum x=0 y=0", "line 2: an item has digits="},
        {"part name=a\nitem part=a name=setnum digits=none x=0 y=0", "unknown animation none"},
        {"part name=a\ndigits name=a", "line 2: the digits a are named like a part"},
        {"part name=a\nlooks name=l looks=7x:hi", "line 2: a look is sequence:text"},
        {"part name=a\nlooks name=l looks=:hi", "line 2: a look is sequence:text"},
        {"part name=a\nlooks name=l looks=hi", "line 2: a look is sequence:text"},
        {"\npart name=a length=10013", "line 2: a length is sequence:frames"},
        {"part name=a length=10013:0", "a length is sequence:frames"},
        {"part name=a length=10013:x", "a length is sequence:frames"},
        {"part name=a length=10020:16", "a length is sequence:frames"},
    };
    for (const Case& c : cases) {
        std::vector<u8> bytes;
        std::string error;
        EXPECT_FALSE(guibuild::build(c.source, &bytes, &error)) << c.source;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// A screen of parts, boxes and texts: the display's sequences on each
// part, an object per box and text under the part's root, the texts in the
// message source with the font and message file the layout names.
TEST(GuiBuild, ScreenRecordsMakeADisplayLayout) {
    sGUI gui(sGUI::Values{64, 4096, 4096, 1});
    const std::string source = "part name=insanm seq=10020\n"
                               "box  part=insanm x=0 y=0 w=1280 h=720 color=10,20,30\n"
                               "text part=insanm x=640 y=300 size=40 align=center text=HELLO  THERE # not a comment\n"
                               "box  part=insanm x=8 y=8 w=64 h=64 color=1,2,3,4 seqs=10020\n";
    std::vector<u8> bytes;
    std::string error, messages;
    EXPECT_FALSE(guibuild::build(source, &bytes, &error)) << "texts need a message file";
    ASSERT_TRUE(guibuild::build(source, &bytes, &error, "msg\\screen", &messages)) << error;
    EXPECT_EQ(messages, "t1 HELLO  THERE\n");
    rGUI* layout = new rGUI();
    ::testing::internal::CaptureStderr();
    const bool loaded = layout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()));
    const std::string told = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << layout->getError();
    EXPECT_EQ(told.find("has no property"), std::string::npos) << told;  // every name is one of its class
    ASSERT_NE(layout->findAnimation(1), nullptr);
    EXPECT_EQ(layout->findAnimation(1)->mObjectCount, 4u);  // the root, two boxes, the text
    EXPECT_EQ(layout->findAnimation(1)->mSequenceCount, 6u);  // 0 to start in, 1, 2, 3, 10013, 10020
    ASSERT_NE(layout->findFont(1), nullptr);
    EXPECT_STREQ(layout->findFont(1)->mpPath, "font\\main");
    ASSERT_NE(layout->findMessage(1), nullptr);
    EXPECT_STREQ(layout->findMessage(1)->mpPath, "msg\\screen");
    {
        uGUI unit;
        unit.setResource(layout);
        EXPECT_NE(unit.findNamedInstance("screen"), nullptr);
        EXPECT_NE(unit.findNamedInstance("insanm"), nullptr);
    }
    layout->release();
}

// A part's sequences end as they start; those its length= names last that
// many frames.
TEST(GuiBuild, APartsLengthIsHowLongItsSequencePlays) {
    sGUI gui(sGUI::Values{64, 4096, 4096, 1});
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(guibuild::build("part name=a seq=10020 length=10013:16,10020:40\n"
                                "box part=a x=0 y=0 w=9 h=9\n",
                                &bytes, &error))
        << error;
    rGUI* layout = new rGUI();
    ASSERT_TRUE(layout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << layout->getError();
    {
        uGUI unit;
        unit.setResource(layout);
        auto* a = static_cast<cGUIInstAnimation*>(unit.findNamedInstance("a"));
        ASSERT_TRUE(a && a->isKindOf(&cGUIInstAnimation::DTI));
        for (const auto& [sequence, frames] : {std::pair{10013, 16u}, {10020, 40u}, {2, 0u}, {1, 0u}}) {
            a->setSequence(sequence);
            EXPECT_EQ(a->getSequenceFrameCount(), frames) << sequence;
        }
        unit.clear();
    }
    layout->release();
}

}  // namespace

// A screen line with close=n: shown until its "flow" variable is n, then
// its flow ends (a caller that closes the screen waits for that); other
// values leave it shown. Bad values are refused.
TEST(GuiBuild, AScreenLineWithCloseEndsItsFlowOnThatValue) {
    sGUI gui(sGUI::Values{64, 4096, 4096, 1});
    std::string path, source, error;
    ASSERT_TRUE(guibuild::screenFromLine("st\\x\\gui\\board parts=insanm_base close=3 text=-", &path, &source, &error))
        << error;
    EXPECT_EQ(path, "st\\x\\gui\\board");
    std::vector<u8> bytes;
    ASSERT_TRUE(guibuild::build(source, &bytes, &error)) << error;
    rGUI* layout = new rGUI();
    ASSERT_TRUE(layout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << layout->getError();
    {
        EventUnit unit;
        unit.setResource(layout);
        ASSERT_NE(unit.findNamedInstance("insanm_base"), nullptr);
        auto* flow = dynamic_cast<cGUIVarInt*>(unit.findVariableByName("flow"));
        ASSERT_NE(flow, nullptr);
        unit.setPlay(1);
        const auto frames = [&](int n) {
            for (int i = 0; i < n && unit.isPlaying(); ++i) unit.stepFlow(unit.frameStep(30.0f));
        };
        frames(20);
        EXPECT_TRUE(unit.isPlaying());
        flow->wrapValue(1, false);
        frames(20);
        EXPECT_TRUE(unit.isPlaying()) << "another value leaves the screen shown";
        flow->wrapValue(3, false);
        frames(5);
        EXPECT_FALSE(unit.isPlaying());
        EXPECT_EQ(unit.mEnds, 1u);
        unit.clear();
    }
    {
        // Set before the flow begins: it ends at once.
        EventUnit unit;
        unit.setResource(layout);
        static_cast<cGUIVarInt*>(unit.findVariableByName("flow"))->wrapValue(3, false);
        unit.setPlay(1);
        for (int i = 0; i < 5 && unit.isPlaying(); ++i) unit.stepFlow(unit.frameStep(30.0f));
        EXPECT_FALSE(unit.isPlaying());
        unit.clear();
    }
    layout->release();

    for (const char* line :
         {"st\\x close=0 text=-", "st\\x close=256 text=-", "st\\x close=two text=-", "st\\x close= text=-"}) {
        EXPECT_FALSE(guibuild::screenFromLine(line, &path, &source, &error)) << line;
        EXPECT_NE(error.find("close"), std::string::npos) << error;
    }
}

namespace {

// Whether the item of a digit part shows a digit: the text object of its
// nested animation is visible (-1 when the part or item is missing).
int digitShown(uGUI& unit, const char* part, const char* item) {
    auto* p = dynamic_cast<cGUIInstAnimation*>(unit.findNamedInstance(part));
    if (!p || !p->getTree()) return -1;
    auto* root = dynamic_cast<cGUIObjChildAnimationRoot*>(p->getTree()->findObjectByName(item));
    if (!root || !root->mpChildRoot) return -1;
    cGUIObject* text = root->mpChildRoot->findObjectByName("digits/text");
    if (!text) return -1;
    return text->isVisible() ? 1 : 0;
}

}  // namespace

// A screen line with digits=n: the digit parts and their items the number
// widgets look up, each item showing the digit of its sequence (10000 + n)
// and nothing in 10010 or before it is set; the digit texts in the
// message source.
TEST(GuiBuild, AScreenLineWithDigitsHasTheItemsOfANumber) {
    sGUI gui(sGUI::Values{256, 16384, 16384, 1});
    std::string path, source, error, messages;
    ASSERT_TRUE(
        guibuild::screenFromLine("st\\x\\gui\\credit box=20,20,360,80 digits=3 text=CREDIT", &path, &source, &error))
        << error;
    std::vector<u8> bytes;
    ASSERT_TRUE(guibuild::build(source, &bytes, &error, "msg\\credit", &messages)) << error;
    for (const char* digit : {" 0\n", " 7\n", " 9\n"}) EXPECT_NE(messages.find(digit), std::string::npos) << messages;
    rGUI* layout = new rGUI();
    ::testing::internal::CaptureStderr();
    const bool loaded = layout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()));
    const std::string told = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << layout->getError();
    EXPECT_EQ(told.find("has no property"), std::string::npos) << told;
    {
        uGUI unit;
        unit.setResource(layout);
        for (const char* part : {"insanm", "insmlt", "insnum_1", "insnum_2", "insnum_3"})
            EXPECT_NE(unit.findNamedInstance(part), nullptr) << part;
        EXPECT_EQ(unit.findNamedInstance("insnum_4"), nullptr);
        EXPECT_EQ(digitShown(unit, "insnum_1", "setnum"), 0) << "no digit before one is set";
        auto* ones = dynamic_cast<cGUIInstAnimation*>(unit.findNamedInstance("insnum_1"));
        auto* tens = dynamic_cast<cGUIInstAnimation*>(unit.findNamedInstance("insnum_2"));
        auto item = [](cGUIInstAnimation* part) {
            return static_cast<cGUIObjChildAnimationRoot*>(part->getTree()->findObjectByName("setnum"));
        };
        item(ones)->setChildSequenceId(10007);
        item(tens)->setChildSequenceId(10000);
        EXPECT_EQ(digitShown(unit, "insnum_1", "setnum"), 1);
        EXPECT_EQ(digitShown(unit, "insnum_2", "setnum"), 1);
        EXPECT_EQ(digitShown(unit, "insnum_3", "setnum"), 0);
        item(ones)->setChildSequenceId(10010);
        EXPECT_EQ(digitShown(unit, "insnum_1", "setnum"), 0) << "10010 is blank";
        item(ones)->setChildSequenceId(10004);
        EXPECT_EQ(digitShown(unit, "insnum_1", "setnum"), 1);
        // Each item stands at its own place, the units at the right.
        EXPECT_GT(item(ones)->mPos[0], item(tens)->mPos[0]);
        unit.clear();
    }
    layout->release();

    // digitnames=PART:ITEM: the parts and the item of the counters that
    // look for other names.
    ASSERT_TRUE(guibuild::screenFromLine(
        "st\\x\\gui\\win parts=fig_win box=0,0,600,120 digits=3 digitnames=fig_num:num text=Won", &path, &source,
        &error))
        << error;
    ASSERT_TRUE(guibuild::build(source, &bytes, &error, "msg\\win", &messages)) << error;
    rGUI* named = new rGUI();
    ASSERT_TRUE(named->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << named->getError();
    {
        uGUI unit;
        unit.setResource(named);
        for (const char* part : {"fig_win", "fig_num1", "fig_num2", "fig_num3"})
            EXPECT_NE(unit.findNamedInstance(part), nullptr) << part;
        EXPECT_EQ(unit.findNamedInstance("insnum_1"), nullptr);
        EXPECT_EQ(digitShown(unit, "fig_num1", "num"), 0) << "the item num, blank until set";
        unit.clear();
    }
    named->release();
    for (const char* line : {"st\\x digits=2 digitnames=fig_num text=-", "st\\x digits=2 digitnames=:num text=-",
                             "st\\x digits=2 digitnames=a:b digitset=BLU text=-", "st\\x digitnames=a:b text=-"}) {
        EXPECT_FALSE(guibuild::screenFromLine(line, &path, &source, &error)) << line;
        EXPECT_NE(error.find("digitnames"), std::string::npos) << error;
    }

    for (const char* line : {"st\\x digits=0 text=-", "st\\x digits=7 text=-", "st\\x figure=1 text=-",
                             "st\\x digits=2 figure=1 close=3 text=-", "st\\x digits=2 start=x text=-"}) {
        EXPECT_FALSE(guibuild::screenFromLine(line, &path, &source, &error)) << line;
        EXPECT_FALSE(error.empty());
    }
}

// A screen line with turn=PART: a null instance "Null_rot" under the top
// holds every part, the digit parts too, and PART's objects stand under a
// null object "Null_rot", the first object of that name a caller finds;
// turning the instance turns every part about the screen's origin.
TEST(GuiBuild, AScreenLineWithTurnHoldsItsPartsUnderANullRot) {
    sGUI gui(sGUI::Values{256, 16384, 16384, 1});
    for (const char* line : {"ct\\x\\gui\\navi box=-100,200,200,60 turn=insmlt text=NAVI",
                             "ct\\x\\gui\\win parts=insmlt box=-100,200,200,60 digits=2 figure=1 turn=insmlt text=WIN",
                             "ct\\x\\gui\\end box=-100,200,200,60 close=2 turn=insmlt text=END"}) {
        SCOPED_TRACE(line);
        std::string path, source, error, messages;
        ASSERT_TRUE(guibuild::screenFromLine(line, &path, &source, &error)) << error;
        std::vector<u8> bytes;
        ASSERT_TRUE(guibuild::build(source, &bytes, &error, "msg\\x", &messages)) << error;
        rGUI* layout = new rGUI();
        ASSERT_TRUE(layout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << layout->getError();
        uGUI unit;
        unit.setResource(layout);
        cGUIInstance* rot = unit.findNamedInstance("Null_rot");
        ASSERT_NE(rot, nullptr);
        EXPECT_FALSE(rot->isKindOf(&cGUIInstAnimation::DTI));
        auto* null = dynamic_cast<cGUIInstNull*>(rot);
        ASSERT_NE(null, nullptr);
        std::vector<cGUIInstance*> parts;
        for (const char* name : {"insanm", "insmlt", "insnum_1", "insnum_2"})
            if (cGUIInstance* in = unit.findNamedInstance(name)) parts.push_back(in);
        EXPECT_GE(parts.size(), 1u);
        for (cGUIInstance* in : parts) EXPECT_EQ(in->mpParent, rot);
        // The object: in insmlt, holding its box and text.
        auto* shown = dynamic_cast<cGUIInstAnimation*>(unit.findNamedInstance("insmlt"));
        ASSERT_NE(shown, nullptr);
        cGUIObject* object = unit.findObjectByName("Null_rot");
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object, shown->getTree()->findObjectByName("Null_rot"));
        EXPECT_TRUE(object->isKindOf(&cGUIObjNull::DTI));
        EXPECT_EQ(shown->getTree()->mpChild, object);
        EXPECT_EQ(object->mpNext, nullptr);
        u32 held = 0;
        for (cGUIObject* o = object->mpChild; o; o = o->mpNext) ++held;
        EXPECT_GE(held, 2u) << "the box and the text";
        // Turned by 90 degrees, the box below the origin stands at its left
        // or right, at the same distance.
        unit.setPlay(1);
        for (int i = 0; i < 3; ++i) unit.stepFlow(unit.frameStep(30.0f));
        unit.getRoot()->updateMatrices(vxIdentity());
        cGUIObject* box = object->mpChild;
        const f32 x0 = box->mWorldMatrix.m[3][0], y0 = box->mWorldMatrix.m[3][1];
        EXPECT_NEAR(x0, -100.0f, 1e-3);
        EXPECT_NEAR(y0, 200.0f, 1e-3);
        null->mRotation[2] = 90.0f * kVxDegToRad;
        null->mFlags |= cGUIInstance::FLAG_MATRIX_DIRTY;
        unit.getRoot()->updateMatrices(vxIdentity());
        const f32 x1 = box->mWorldMatrix.m[3][0], y1 = box->mWorldMatrix.m[3][1];
        EXPECT_NEAR(std::fabs(x1), 200.0f, 1e-2);
        EXPECT_NEAR(std::fabs(y1), 100.0f, 1e-2);
        unit.clear();
        layout->release();
    }
    std::string path, source, error;
    for (const char* line : {"ct\\x turn=insnum_1 text=-", "ct\\x parts=insanm turn=insmlt text=-",
                             "ct\\x turn= text=-", "ct\\x turnobject=Null text=-",
                             "ct\\x turn=- turnobject=Null text=-", "ct\\x turn=insmlt turnobject= text=-"}) {
        EXPECT_FALSE(guibuild::screenFromLine(line, &path, &source, &error)) << line;
        EXPECT_NE(error.find("turn"), std::string::npos) << error;
    }
}

// turnobject=NAME gives the turned part's null object that name, for a
// caller that turns the object it finds by it; the instance keeps its own.
TEST(GuiBuild, ATurnedPartsObjectTakesTheNameItsCallerTurns) {
    sGUI gui(sGUI::Values{256, 16384, 16384, 1});
    std::string path, source, error, messages;
    ASSERT_TRUE(guibuild::screenFromLine("ct\\x\\gui\\get box=-100,200,200,60 turn=insanm turnobject=Null text=GET",
                                         &path, &source, &error))
        << error;
    std::vector<u8> bytes;
    ASSERT_TRUE(guibuild::build(source, &bytes, &error, "msg\\x", &messages)) << error;
    rGUI* layout = new rGUI();
    ASSERT_TRUE(layout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << layout->getError();
    uGUI unit;
    unit.setResource(layout);
    EXPECT_NE(unit.findNamedInstance("Null_rot"), nullptr);
    auto* shown = dynamic_cast<cGUIInstAnimation*>(unit.findNamedInstance("insanm"));
    ASSERT_NE(shown, nullptr);
    cGUIObject* object = unit.findObjectByName("Null");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object, shown->getTree()->findObjectByName("Null"));
    EXPECT_EQ(shown->getTree()->mpChild, object);
    EXPECT_EQ(unit.findObjectByName("Null_rot"), nullptr);
    unit.clear();
    layout->release();
}

// What a screen says is given and fits: a line without text=, a text
// wider or taller than its panel (its number's digits or its looks take
// their room too) and a touch area off the screen are refused with the
// reason; without the text checks the panel and the area are let through.
// A text's width as the GUI draws it in the layouts' font: capitals and
// digits wider than small letters, a letter's width growing with the size,
// a letter the font lacks unmeasured.
TEST(GuiBuild, ATextIsMeasuredInTheLayoutsFont) {
    const long capitals = guibuild::textWidth("WWWW", 32);
    const long small = guibuild::textWidth("iiii", 32);
    ASSERT_GT(small, 0);
    EXPECT_GT(capitals, 2 * small);
    EXPECT_GT(capitals, static_cast<long>(0.62 * 32 * 4));
    EXPECT_GT(guibuild::textWidth("0000", 32), static_cast<long>(0.62 * 32 * 4));
    EXPECT_EQ(guibuild::textWidth("", 32), 0);
    EXPECT_EQ(guibuild::textWidth("WWWW", 16) * 2, capitals + (capitals % 2));
    EXPECT_EQ(guibuild::textWidth("\xE4\xB8\x80", 32), -1);  // a CJK letter: not in the font
}

TEST(GuiBuild, AScreenLinesTextIsGivenAndFitsItsPanel) {
    struct Case {
        const char* line;
        const char* message;  // nullptr: accepted
        bool checked = true;
    } cases[] = {
        {"st\\x\\gui\\telop box=0,0,400,60", "has no text="},
        {"st\\x\\gui\\telop box=0,0,400,60 text=   ", "has no text="},
        {"st\\x\\gui\\telop box=0,0,400,60 text=-", nullptr},
        {"st\\x\\gui\\telop box=0,0,400,60 size=24 text=Please wait for the next game", "does not fit its panel"},
        {"st\\x\\gui\\telop box=0,0,400,60 size=24 text=Please wait for the next game", nullptr, false},
        {"st\\x\\gui\\telop box=0,0,400,60 size=24 text=Please wait", nullptr},
        {"st\\x\\gui\\telop box=0,0,400,20 size=24 text=Wait", "leaves 372 x 20"},
        {"st\\x\\gui\\credit box=0,0,200,60 size=24 digits=6 text=Credit", "does not fit its panel"},
        {"st\\x\\gui\\credit box=0,0,300,60 size=24 digits=6 text=Credit", nullptr},
        {"st\\x\\gui\\bet box=0,0,120,88 size=20 looks=10021:x10,10022:x500 text=Bet", "does not fit its panel"},
        {"st\\x\\gui\\bet box=0,0,120,88 size=16 looks=10021:x10,10022:x500 text=Bet", nullptr},
        {"st\\x\\gui\\telop box=0,0,0,60 text=-", "above 0"},
        {"st\\x\\gui\\btn box=1200,600,120,88 touch=1 text=Go", "the touch area 1200,600,120,88 lies off the"},
        {"st\\x\\gui\\btn box=-1,600,120,88 touch=1 text=Go", "lies off the 1280 x 720 screen"},
        {"st\\x\\gui\\btn box=1200,600,120,88 touch=1 text=Go", nullptr, false},
        {"st\\x\\gui\\btn box=1160,632,120,88 touch=1 text=Go", nullptr},
        {"st\\x\\gui\\btn box=0,0,120,88 touch=2 text=Go", "touch=1 marks"},
        {"st\\x\\gui\\btn sized=1 box=-60,-40,120,88 touch=1 text=Go", "touch=1 marks"},
        // '|' breaks a text into lines: each fits the width, all the height.
        {"st\\x\\gui\\telop box=0,0,290,70 size=24 text=Please wait|for the next game", nullptr},
        {"st\\x\\gui\\telop box=0,0,290,70 size=24 text=Please wait|for the very next game", "does not fit"},
        {"st\\x\\gui\\telop box=0,0,290,50 size=24 text=Please wait|for the next game",
         "(252 x 54 pixels) does not fit its panel, which leaves 262 x 50"},
        {"st\\x\\gui\\telop box=0,0,290,50 size=24 text=Please wait|for the next game", nullptr, false},
        {"st\\x\\gui\\telop box=0,0,260,90 size=24 text=Please wait||for the next game", "has an empty line"},
        {"st\\x\\gui\\telop box=0,0,260,90 size=24 text=Please wait| ", "has an empty line"},
        {"st\\x\\gui\\telop box=0,0,260,90 size=24 text=|Please wait", "has an empty line"},
        // Capitals are wider than the font's mean advance, and a line in the
        // panel's middle stands where its record puts it by that mean: this
        // first line runs past the panel's right end as drawn.
        {"ct\\x\\gui\\title box=-170,10,340,120 size=30 text=LUCKY CHALLENGE|A lucky pocket|wins!",
         "(359 x 104 pixels) does not fit its panel, which leaves 312 x 120"},
        {"ct\\x\\gui\\title box=-170,10,340,120 size=25 text=LUCKY CHALLENGE|A lucky pocket|wins!", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string path, source, error;
        const bool ok = guibuild::screenFromLine(c.line, &path, &source, &error, c.checked);
        if (!c.message) {
            EXPECT_TRUE(ok) << error;
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// A text in lines: each its own label, centred on the panel, the lines one
// below the other without overlapping and together within the panel's
// height, as the panel is turned.
TEST(GuiBuild, AScreenLinesTextInLinesStandsCentredWithinItsPanel) {
    sGUI gui(sGUI::Values{256, 16384, 16384, 1});
    std::string path, source, error, messages;
    ASSERT_TRUE(guibuild::screenFromLine("ct\\x\\gui\\sub parts=insanm box=-170,10,340,120 size=24 turn=insanm "
                                         "text=Light all 18 | pockets to win it!|now",
                                         &path, &source, &error))
        << error;
    std::vector<u8> bytes;
    ASSERT_TRUE(guibuild::build(source, &bytes, &error, "msg\\x", &messages, path)) << error;
    EXPECT_EQ(messages, "t1 Light all 18\nt2 pockets to win it!\nt3 now\n");
    rGUI* layout = new rGUI();
    ASSERT_TRUE(layout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << layout->getError();
    uGUI unit;
    unit.setResource(layout);
    unit.setPlay(1);
    for (int i = 0; i < 3; ++i) unit.stepFlow(unit.frameStep(30.0f));
    unit.getRoot()->updateMatrices(vxIdentity());
    cGUIObject* rot = unit.findObjectByName("Null_rot");
    ASSERT_NE(rot, nullptr);
    std::vector<cGUIObject*> texts;
    for (cGUIObject* o = rot->mpChild; o; o = o->mpNext)
        if (o->isKindOf(&cGUIObjMessage::DTI)) texts.push_back(o);
    ASSERT_EQ(texts.size(), 3u);
    const char* const kLines[] = {"Light all 18", "pockets to win it!", "now"};
    f32 below = 10.0f;  // the panel's top, then the last line's foot
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(kLines[i]);
        const f32 left = texts[i]->mWorldMatrix.m[3][0], top = texts[i]->mWorldMatrix.m[3][1];
        const f32 width = 0.62f * 24.0f * static_cast<f32>(std::strlen(kLines[i]));
        EXPECT_NEAR(left + width / 2.0f, 0.0f, 1.0f) << "centred on the panel";
        EXPECT_GE(top, below);
        below = top + 24.0f;
    }
    EXPECT_LE(below, 130.0f) << "the lines within the panel's height";
    const f32 topSpace = texts[0]->mWorldMatrix.m[3][1] - 10.0f;
    EXPECT_NEAR(topSpace, 130.0f - below, 1.0f) << "the lines together in the middle of its height";
    unit.clear();
    layout->release();
}

// A text that only repeats its layout's name is refused where the builder
// is given the layout's path: from a screen line and from a layout source,
// with the line; a part named twice is refused too.
TEST(GuiBuild, ATextThatIsItsLayoutsNameIsRefused) {
    struct Name {
        const char* text;
        bool isName;
    } names[] = {
        {"TELOP FULLOBI", true}, {"telop_fullobi", true}, {"TelopFullobi", true}, {"st\\cmn\\gui\\telop_fullobi", true},
        {"FULLOBI", false},      {"Please wait", false},  {"-", false},           {"TELOP FULL", false}};
    for (const Name& n : names)
        EXPECT_EQ(guibuild::textIsLayoutName(n.text, "st\\cmn\\gui\\telop_fullobi"), n.isName) << n.text;

    std::string path, source, error, messages;
    std::vector<u8> bytes;
    ASSERT_TRUE(guibuild::screenFromLine("st\\cmn\\gui\\history box=0,0,400,60 text=HISTORY", &path, &source, &error));
    EXPECT_TRUE(guibuild::build(source, &bytes, &error, "msg\\h", &messages)) << "no path given, none refused";
    EXPECT_FALSE(guibuild::build(source, &bytes, &error, "msg\\h", &messages, path));
    EXPECT_NE(error.find("the text \"HISTORY\" is the layout's own name (st\\cmn\\gui\\history)"), std::string::npos)
        << error;
    ASSERT_TRUE(
        guibuild::screenFromLine("st\\cmn\\gui\\history box=0,0,400,60 text=Last balls", &path, &source, &error));
    EXPECT_TRUE(guibuild::build(source, &bytes, &error, "msg\\h", &messages, path)) << error;

    const char* layout = "part name=insanm\n"
                         "box part=insanm x=0 y=0 w=100 h=40\n"
                         "text part=insanm x=0 y=0 text=Game over\n"
                         "text part=insanm x=0 y=20 text=STARTEND END\n";
    EXPECT_FALSE(guibuild::build(layout, &bytes, &error, "msg\\e", &messages, "st\\cmn\\gui\\startend_end"));
    EXPECT_NE(error.find("line 4: the text \"STARTEND END\""), std::string::npos) << error;

    ASSERT_TRUE(guibuild::screenFromLine("st\\x\\gui\\twice parts=insanm,insanm box=0,0,400,60 text=Hi", &path, &source,
                                         &error));
    EXPECT_FALSE(guibuild::build(source, &bytes, &error, "msg\\t", &messages, path));
    EXPECT_NE(error.find("the part insanm is given twice"), std::string::npos) << error;
}

// digitset=BLU,RED: two sets of digit parts in one place, the items
// setnum_BLU and setnum_RED; a style of 11 to 19 in "figure" shows the red
// set, any other the blue one, each up to the style's units digit.
TEST(GuiBuild, AScreenLineWithTwoDigitSetsShowsOneByTheStyle) {
    sGUI gui(sGUI::Values{256, 16384, 16384, 1});
    std::string path, source, error, messages;
    ASSERT_TRUE(guibuild::screenFromLine(
        "st\\x\\gui\\timer box=-130,-32,260,64 size=26 digits=2 digitset=BLU,RED figure=1 text=Bet time", &path,
        &source, &error))
        << error;
    // The counters' figure class is the game's; the flow reads any integer.
    const size_t figureClass = source.find("cExtGUIVarFigure");
    ASSERT_NE(figureClass, std::string::npos);
    source.replace(figureClass, std::strlen("cExtGUIVarFigure"), "cGUIVarInt");
    std::vector<u8> bytes;
    ASSERT_TRUE(guibuild::build(source, &bytes, &error, "msg\\timer", &messages, path)) << error;
    rGUI* layout = new rGUI();
    ASSERT_TRUE(layout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << layout->getError();
    {
        uGUI unit;
        unit.setResource(layout);
        const char* parts[] = {"insnum_BLU_1", "insnum_BLU_2", "insnum_RED_1", "insnum_RED_2"};
        for (const char* part : parts) ASSERT_NE(unit.findNamedInstance(part), nullptr) << part;
        auto* blueOnes = dynamic_cast<cGUIInstAnimation*>(unit.findNamedInstance("insnum_BLU_1"));
        auto* redOnes = dynamic_cast<cGUIInstAnimation*>(unit.findNamedInstance("insnum_RED_1"));
        EXPECT_NE(blueOnes->getTree()->findObjectByName("setnum_BLU"), nullptr);
        EXPECT_NE(redOnes->getTree()->findObjectByName("setnum_RED"), nullptr);
        auto* figure = dynamic_cast<cGUIVarInt*>(unit.findVariableByName("figure"));
        ASSERT_NE(figure, nullptr);
        unit.setPlay(1);
        const auto shown = [&](s32 style) {
            figure->wrapValue(style, false);
            for (int i = 0; i < 4; ++i) unit.stepFlow(unit.frameStep(30.0f));
            std::string out;
            for (const char* part : parts)
                out += (unit.findNamedInstance(part)->mFlags & cGUIInstance::FLAG_VISIBLE) ? '1' : '0';
            return out;
        };
        EXPECT_EQ(shown(2), "1100");
        EXPECT_EQ(shown(1), "1000");
        EXPECT_EQ(shown(11), "0010");
        EXPECT_EQ(shown(12), "0011");
        EXPECT_EQ(shown(2), "1100");
        unit.clear();
    }
    layout->release();
    for (const char* line : {"st\\x digits=2 digitset=BLU,RED,GRN text=-", "st\\x digits=2 digitset=BLU,BLU text=-",
                             "st\\x digits=2 digitset=BLU, text=-", "st\\x digits=2 digitset=A_B text=-"}) {
        EXPECT_FALSE(guibuild::screenFromLine(line, &path, &source, &error)) << line;
        EXPECT_NE(error.find("digitset"), std::string::npos) << error;
    }
}
