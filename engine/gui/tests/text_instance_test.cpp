// Message and text instances: texts set and cleared, the typing states
// stepped by hand with layout frames, requests, ruby text and relayout.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/gui/cGUIInstMessage.h"
#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIWriter.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/tests/text_support.h"
#include "engine/gui/uGUI.h"
#include "engine/render/device/Texture.h"
#include "testing/TempTree.h"

namespace text_instance_test {

namespace {

using nGUI::MTag;
using T = cGUIInstText;
using K = cGUIMessageAnalyzer;

// Records what a text instance reports to its unit: the number passed with each typing event, and
// each state change as a pair of new and old state.
class StateGUI : public uGUI {
public:
    void onInstTyping(cGUIInstText*, u32 n) override { typed.push_back(n); }
    void onInstTypingState(cGUIInstText*, u32 s, u32 old) override { states.emplace_back(s, old); }
    std::vector<u32> typed;
    std::vector<std::pair<u32, u32>> states;
};

// Puts a font with three glyphs in slot 0. Their advances are 13, 12 and 12, so widths can be
// checked by hand: AB is 25 and C is 12.
class TextInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = new nDraw::Texture();
        glyphs[0] = {'A', rGUIFont::makePlace(0, 10, 20), rGUIFont::makeSize(1, 12, 14), 13};
        glyphs[1] = {'B', rGUIFont::makePlace(0, 30, 20), rGUIFont::makeSize(0, 12, 14), 12};
        glyphs[2] = {'C', rGUIFont::makePlace(0, 50, 20), rGUIFont::makeSize(0, 12, 14), 12};
        font.mFontSize = 16;
        font.mMaxAscent = 13.0f;
        font.mMaxDescent = 3.0f;
        font.setTables(glyphs, 3, &page, 1);
        gui.setFontSlot(&font, 0);
    }
    void TearDown() override {
        // The slot is emptied while the font still exists: members are destroyed in reverse order,
        // so font goes before gui.
        gui.setFontSlot(nullptr, 0);
        page->release();
    }
    // Runs from the page start up to the cursor, as characters.
    static std::string shown(const T& t) {
        std::string s;
        // The run at the cursor is not included. With a null cursor the walk goes on to the end of
        // the chain.
        for (const MTag* r = t.mpPageStart; r && r != t.mpTypingCursor; r = r->mpNext)
            if (r->mKind == K::KIND_CHAR && r->mpValue)
                s.push_back(static_cast<char>(static_cast<const rGUIFont::Glyph*>(r->mpValue)->mCode));
        return s;
    }
    // Makes a request through the registered event, as a property user would. The name has to be
    // one the class registers; the list is built for this call and released after it.
    void fire(T& t, const char* event) {
        VxPropertyList list;
        t.registerEventProperties(&list);
        list.findByName(event)->invoke();
        list.release();
    }

    sGUI gui{sGUI::Values{4096, 786432, 65536, 0}};
    rGUIFont font;
    rGUIFont::Glyph glyphs[3];
    nDraw::Texture* page = nullptr;
};

}  // namespace

TEST_F(TextInstanceTest, SettingAndClearingTexts) {
    cGUIInstMessage m;
    m.setText("AB", 2);
    ASSERT_NE(m.mpRuns, nullptr);
    EXPECT_EQ(m.mpRuns->mKind, K::KIND_PAGE);
    EXPECT_EQ(m.mTextWidth, 25.0f);  // advances 13 + 12
    EXPECT_EQ(m.mTextHeight, 16.0f);
    EXPECT_STREQ(m.getText(), "AB");
    m.setText(nullptr, 0);
    EXPECT_EQ(m.mpRuns, nullptr);
    EXPECT_EQ(m.mTextWidth, 0.0f);
    EXPECT_STREQ(m.getText(), "");
    // Clearing gives the whole chain back: as many tags are free as the pool has.
    EXPECT_EQ(gui.getTagFree(), gui.getTagCount());
    // Font numbers beyond the eight slots resolve to nothing: no characters.
    m.mFont = 9;
    m.setText("AB", 2);
    EXPECT_EQ(m.mTextWidth, 0.0f);
}

TEST_F(TextInstanceTest, FontSizeLaysTheRunsOutAgainAtTheNextUpdate) {
    cGUIInstMessage m;
    m.setText("AB", 2);
    VxPropertyList list;
    m.registerProperties(&list);
    list.findByName("FontSize")->setPoint(nGUI::Size2{32, 32});
    EXPECT_TRUE(m.mTextFlags & cGUIInstMessage::TEXT_RELAYOUT);
    // The property write only sets the flag. The width stays at 25 until update lays the runs out
    // at size 32 instead of 16, which doubles it to 50.
    EXPECT_EQ(m.mTextWidth, 25.0f);
    m.update(1.0f);
    EXPECT_FALSE(m.mTextFlags & cGUIInstMessage::TEXT_RELAYOUT);
    EXPECT_EQ(m.mTextWidth, 50.0f);
    // Colour writes keep alpha or RGB apart.
    list.findByName("Color")->setColor(0x80112233u);
    list.findByName("RGB")->setColor(0xFF445566u);
    // The RGB write leaves the stored alpha 0x80 in place and drops the 0xFF that came with it.
    EXPECT_EQ(m.mColor, 0x80445566u);
    list.findByName("Alpha")->setU8(0x10);
    EXPECT_EQ(m.mColor, 0x10445566u);
    list.release();
}

TEST_F(TextInstanceTest, TypingSpeeds) {
    StateGUI unit;
    T t;
    t.mpGUI = &unit;
    t.mTypingFlags |= T::TYPING_EVENT;
    t.setTypingSpeed(10.0f);
    t.setText("ABC", 3);
    EXPECT_EQ(t.mTypingState, T::STATE_TYPING);
    // A speed of 10 means ten frames per character: frame 9 still shows nothing, frame 10 shows A,
    // frame 20 shows B, and C is not due before the loop ends.
    for (u32 frame = 1; frame <= 20; ++frame) {
        t.update(1.0f);
        EXPECT_EQ(t.mTypedCount, frame / 10) << frame;
    }
    EXPECT_EQ(shown(t), "AB");
    EXPECT_EQ(unit.typed, (std::vector<u32>{1, 1}));
    // Speed 0: everything up to the next control at the first update.
    t.setTypingSpeed(0.0f);
    t.setText("AB<TIME 5>C", 0xFFFFFFFFu);
    t.update(1.0f);
    EXPECT_EQ(shown(t), "AB");
    EXPECT_EQ(t.mTypingState, T::STATE_WAIT);
    t.clearText();
    EXPECT_EQ(t.mTypingState, T::STATE_IDLE);
    // The first change is from idle (0) to typing (1), the last from the wait (2) to idle through
    // clearText.
    EXPECT_EQ(unit.states.front(), std::make_pair(1u, 0u));
    EXPECT_EQ(unit.states.back(), std::make_pair(0u, 2u));
}

TEST_F(TextInstanceTest, WaitKeepsTheFramesBeyondItsCount) {
    T t;
    t.setTypingSpeed(1.0f);
    t.setText("A<TIME 30>BC", 0xFFFFFFFFu);
    // This frame types A, and the same update reaches the wait without counting toward its 30
    // frames.
    t.update(1.0f);
    EXPECT_EQ(t.mTypingState, T::STATE_WAIT);
    t.update(29.0f);
    EXPECT_EQ(t.mTypingState, T::STATE_WAIT);
    t.update(3.5f);  // 32.5 frames: 2.5 carry over
    EXPECT_EQ(t.mTypingState, T::STATE_TYPING);
    EXPECT_FLOAT_EQ(t.mTypingTime, 2.5f);
    // No new frames are needed: the 2.5 carried over pay for B and C at one frame each.
    t.update(0.0f);
    EXPECT_EQ(shown(t), "ABC");
    EXPECT_EQ(t.mTypingState, T::STATE_IDLE);
}

TEST_F(TextInstanceTest, PagesStayAndDisplay) {
    T t;
    t.setTypingSpeed(0.0f);
    t.setText("A<PAGE>\nB<STAY>C<DISP 60>", 0xFFFFFFFFu);
    const MTag* first = t.mpRuns;
    t.update(1.0f);
    EXPECT_EQ(t.mTypingState, T::STATE_PAGE_END);
    EXPECT_EQ(shown(t), "A");
    t.update(100.0f);  // no request: stays
    EXPECT_EQ(t.mTypingState, T::STATE_PAGE_END);
    fire(t, "NextPage");
    // This update only turns the page. Nothing is typed until the next one, even at speed 0.
    t.update(1.0f);
    EXPECT_EQ(t.mTypingState, T::STATE_TYPING);
    EXPECT_EQ(t.mTypedCount, 0u);
    EXPECT_NE(t.mpPageStart, first);
    t.update(1.0f);
    EXPECT_EQ(t.mTypingState, T::STATE_STAY);
    EXPECT_EQ(shown(t), "B");  // the line feed after the tag is swallowed
    fire(t, "StayCancel");
    // The first update leaves the stay, the second types C and reaches DISP.
    t.update(1.0f);
    t.update(1.0f);
    EXPECT_EQ(t.mTypingState, T::STATE_DISP);
    EXPECT_EQ(shown(t), "BC");
    t.update(59.0f);
    EXPECT_EQ(t.mTypingState, T::STATE_DISP);
    EXPECT_TRUE(t.mFlags & cGUIInstance::FLAG_VISIBLE);
    t.update(1.0f);
    EXPECT_EQ(t.mTypingState, T::STATE_IDLE);
    EXPECT_FALSE(t.mFlags & cGUIInstance::FLAG_VISIBLE);  // the hold is released
    EXPECT_NE(t.mpRuns, nullptr);  // bit 6 clear: the text stays
    // The end of the hold cleared the visible flag, so it is set again, together with bit 6,
    // before the text is hidden.
    t.mFlags |= cGUIInstance::FLAG_VISIBLE | 0x40u;
    t.setVisible(false);  // with bit 6 a stop clears the text
    EXPECT_EQ(t.mpRuns, nullptr);
}

TEST_F(TextInstanceTest, EarlyRequestsReleaseTheControlWhenReachedAndANewTextClearsThem) {
    T t;
    t.setTypingSpeed(1.0f);
    t.setText("AB<STAY>C", 0xFFFFFFFFu);
    // The request is made before the stay is reached and waits as a flag. The update that gets
    // there still stops in the stay; the next one lets typing go on, even with 0 frames.
    fire(t, "StayCancel");
    t.update(2.0f);  // types A and B, reaches the stay
    EXPECT_EQ(t.mTypingState, T::STATE_STAY);
    t.update(0.0f);
    EXPECT_EQ(t.mTypingState, T::STATE_TYPING);

    fire(t, "StayCancel");
    fire(t, "NextPage");
    t.setText("A<STAY>", 0xFFFFFFFFu);
    EXPECT_EQ(t.mTypingFlags & T::kRequests, 0u);
}

TEST_F(TextInstanceTest, RubyTextShowsWithTheLastCharacterOfItsBase) {
    T t;
    t.setTypingSpeed(10.0f);
    t.setText("<RUBY><RB>AB</RB><RT>C</RT></RUBY>A", 0xFFFFFFFFu);
    // Each base character costs ten frames. After 20 frames B is due and brings the ruby C along
    // without a count of its own, so three characters show while the typed count is 2.
    t.update(10.0f);
    EXPECT_EQ(shown(t), "A");
    t.update(10.0f);
    EXPECT_EQ(shown(t), "ABC");
    EXPECT_EQ(t.mTypedCount, 2u);
}

TEST_F(TextInstanceTest, NoRunsMeansNoTyping) {
    T t;
    t.setText("", 0);
    t.clearText();
    // The state says typing although the chain is empty. The update must leave state and time
    // alone, so that the 100 frames do not pile up.
    t.mTypingState = T::STATE_TYPING;  // as after an analysis that ran out of records
    t.update(100.0f);
    EXPECT_EQ(t.mTypingState, T::STATE_TYPING);
    EXPECT_EQ(t.mTypingTime, 0.0f);
}

TEST_F(TextInstanceTest, HitTestsGrowTheBoxByHalfItsSizePerSide) {
    cGUIInstMessage m;
    m.mWorldMatrix = vxIdentity();
    m.mWorldMatrix.m[3][0] = 100.0f;
    m.mWorldMatrix.m[3][1] = 50.0f;
    EXPECT_FALSE(m.hitTest(VxVector4{100, 50, 0, 1}, 1.0f, nullptr, nullptr));  // no box
    m.mBoxSize[0] = 40.0f;
    m.mBoxSize[1] = 20.0f;
    // At scale 1 the box covers x 100 to 140 and y 50 to 70, with the far corner included. Scale 2
    // adds half the size on each side, 20 and 10, giving 80 to 160 and 40 to 80: x 79 misses and
    // 81 hits.
    const struct {
        f32 x, y, scale;
        bool hit;
    } flat[] = {{100, 50, 1, true}, {140, 70, 1, true}, {141, 60, 1, false}, {120, 49, 1, false},
                {79, 40, 2, false}, {81, 41, 2, true},  {159, 79, 2, true},  {161, 60, 2, false}};
    for (const auto& c : flat)
        EXPECT_EQ(m.hitTest(VxVector4{c.x, c.y, 0, 1}, c.scale, nullptr, nullptr), c.hit) << c.x << " " << c.y;

    // 3D: y grows upwards, the box spans y from -20 to 0 in its plane.
    m.mFlags |= cGUIInstance::FLAG_3D;
    m.mWorldMatrix = vxIdentity();
    // The ray starts at z 10 and the box lies in the plane z = 0, so dz -1 reaches it, while dz 0
    // runs parallel to it and misses.
    auto ray = [](f32 x, f32 y, f32 dz) { return nGUI::Ray{VxVector4{x, y, 10, 1}, VxVector4{0, 0, dz, 0}}; };
    // At scale 1 the box covers x 0 to 40 and y -20 to 0, at scale 2 x -20 to 60 and y -30 to 10.
    // So y 5 hits at scale 2, and x -21 lies just outside.
    const struct {
        nGUI::Ray r;
        f32 scale;
        bool hit;
    } deep[] = {{ray(10, -10, -1), 1, true},  {ray(10, 10, -1), 1, false},   {ray(10, 5, -1), 2, true},
                {ray(-19, -29, -1), 2, true}, {ray(-21, -10, -1), 2, false}, {ray(10, -10, 0), 1, false}};
    for (const auto& c : deep) EXPECT_EQ(m.hitTest(VxVector4{}, c.scale, &c.r, nullptr), c.hit);
    EXPECT_FALSE(m.hitTest(VxVector4{}, 1.0f, nullptr, nullptr));  // 3D without a ray
}

TEST_F(TextInstanceTest, MessageIndexShowsALabelsTextOnce) {
    testing_fs::TempTree tree;
    ASSERT_TRUE(tree.write("nativeDX11/msg/talk.gmd", text_test::messageFile({"AB", "C"}, {{"hello", 0}, {"bye", 1}})));
    sResource manager;
    manager.setRootDirectory(tree.root().c_str());
    rGUIWriter w;
    w.message(3, "msg\\talk");
    rGUI layout;
    const std::vector<u8> bytes = w.build();
    ASSERT_TRUE(layout.loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << layout.getError();
    gui.setUseSystemFont(true);
    T t;
    t.setTypingSpeed(1.0f);
    t.mpLayout = &layout;
    VxPropertyList list;
    t.registerProperties(&list);
    list.findByName("MessageIndex")->setCString("hello");  // no message id yet
    EXPECT_EQ(t.mpRuns, nullptr);
    list.findByName("MessageId")->setU32(3);
    list.findByName("MessageIndex")->setCString("hello");
    EXPECT_EQ(t.mTextWidth, 25.0f);
    t.update(1.0f);
    // Kept to see that setting the same label again builds no new chain.
    const MTag* runs = t.mpRuns;
    list.findByName("MessageIndex")->setCString("hello");  // the same label: typing goes on
    EXPECT_EQ(t.mpRuns, runs);
    EXPECT_EQ(t.mTypedCount, 1u);
    list.findByName("MessageIndex")->setCString("unknown");
    EXPECT_STREQ(t.mpLabel, "hello");
    // Another known label does restart the typing: the new text is measured and the count goes
    // back to 0.
    list.findByName("MessageIndex")->setCString("bye");
    EXPECT_EQ(t.mTextWidth, 12.0f);
    EXPECT_EQ(t.mTypedCount, 0u);
    list.release();
    t.clearText();
    // The text gives up its pointer to the layout before the layout unloads.
    t.mpLayout = nullptr;
    layout.unload();
    gui.setUseSystemFont(false);
}

}  // namespace text_instance_test
