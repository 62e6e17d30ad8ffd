// Message and text objects: setting and clearing texts, typing stepped by
// hand over code chains, and the glyph passes: quads, strips per font page,
// icon colours, filters and the pass limit.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <tuple>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/gui/GUIBytes.h"
#include "engine/gui/cGUIFontFilter.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/rGUIWriter.h"
#include "engine/gui/tests/text_support.h"
#include "engine/gui/uGUI.h"
#include "engine/render/device/CommandList.h"
#include "engine/render/device/Texture.h"
#include "engine/render/draw/cDraw.h"
#include "testing/TempTree.h"

namespace message_test {

// A filter (outside the unnamed namespace: its class record is linked) that draws the glyphs itself.
class ReplacingFilter : public cGUIFontFilter {
    VX_DTI_DECLARE(ReplacingFilter)

public:
    bool keepsBaseText() const override { return false; }
};
VX_DTI_DEFINE(ReplacingFilter, cGUIFontFilter, 0);

namespace {

using nGUI::MTag;
using M = cGUIObjMessage;

// A unit that keeps what its text hooks heard.
class RecordingGUI : public uGUI {
public:
    void onMessageEvent(u32 a, u32 b, u32 c) override { events.push_back({a, b, c}); }
    void onTyping(cGUIObjText*, u32 n) override { typed.push_back(n); }
    void onTypeCharacter(cGUIObjText*, u32 code) override { characters.push_back(code); }
    // Stored as (new state, old state), so {1, 0} reads as typing begun from idle.
    void onTypingState(cGUIObjText*, u32 s, u32 old) override { states.push_back({s, old}); }
    std::vector<std::tuple<u32, u32, u32>> events;
    std::vector<u32> typed;
    std::vector<u32> characters;
    std::vector<std::pair<u32, u32>> states;
};

class MessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        pages[0] = new nDraw::Texture();
        pages[1] = new nDraw::Texture();
        // A, B, C on page 0; D on page 1. Size 16, 12 x 14 images.
        glyphs[0] = {'A', rGUIFont::makePlace(0, 10, 20), rGUIFont::makeSize(1, 12, 14), 13};
        glyphs[1] = {'B', rGUIFont::makePlace(0, 30, 20), rGUIFont::makeSize(0, 12, 14), 12};
        glyphs[2] = {'C', rGUIFont::makePlace(0, 50, 20), rGUIFont::makeSize(0, 12, 14), 12};
        glyphs[3] = {'D', rGUIFont::makePlace(1, 4, 8), rGUIFont::makeSize(0, 12, 14), 12};
        font.mFontSize = 16;
        font.mMaxAscent = 13.0f;
        font.mMaxDescent = 3.0f;
        font.setTables(glyphs, 4, pages, 2);
        gui.setFontSlot(&font, 0);
    }
    void TearDown() override {
        // Emptied before the pages go, so that the GUI does not hold a font whose textures are
        // released.
        gui.setFontSlot(nullptr, 0);
        pages[0]->release();
        pages[1]->release();
    }

    // A code chain from (kind, flags, value) triples; glyph codes take the
    // glyph of the character in `value`.
    MTag* chain(std::initializer_list<std::tuple<u8, u8, u32>> codes) {
        MTag* first = nullptr;
        MTag* last = nullptr;
        for (const auto& [kind, flag, value] : codes) {
            MTag* t = gui.allocTag(kind);
            t->mFlag = flag;
            t->mValue = value;
            if (kind == M::CODE_GLYPH || kind == M::CODE_ICON_GLYPH) t->mpValue = font.findGlyph(value);
            if (kind == M::CODE_FONT) t->mpValue = &font;
            (last ? last->mpNext : first) = t;
            last = t;
        }
        return first;
    }
    // Does by hand what setText would do for typing: the page pointer and the typing pointer start
    // at the first code and the state is typing. The state is assigned directly, so no hook
    // reports it.
    void giveCodes(cGUIObjText& t, MTag* codes) {
        t.mpCode = codes;
        t.mpPageCode = t.mpTypingCode = codes;
        t.mTypingState = cGUIObjText::STATE_TYPING;
    }

    sGUI gui{sGUI::Values{4096, 786432, 65536, 0}};
    rGUIFont font;
    rGUIFont::Glyph glyphs[4];
    nDraw::Texture* pages[2] = {};
};

constexpr u8 V = nGUI::kTagVisible;

// field is the byte offset inside a 24-byte vertex: 0, 4 and 8 for the position, 16 and 20 for the
// texture coordinates; the colour sits at 12. Vertex 4, field 16 is byte 112.
f32 vertexFloat(const u8* v, u32 vertex, u32 field) { return std::bit_cast<f32>(nGUI::rd32(v + vertex * 24 + field)); }
u32 vertexColor(const u8* v, u32 vertex) { return nGUI::rd32(v + vertex * 24 + 12); }

}  // namespace

TEST_F(MessageTest, SettingAndClearingTexts) {
    cGUIObjRoot root;
    M m;
    root.setFirstChild(&m);
    m.setText("AB", 0xFFFFFFFFu, -1);
    ASSERT_NE(m.mpCode, nullptr);
    EXPECT_TRUE(m.isDrawable());
    EXPECT_EQ(m.mTextSize[0], 25.0f);  // advances 13 + 12
    EXPECT_EQ(m.mTextSize[1], 16.0f);
    const u32 used = gui.getTagCount() - gui.getTagFree();
    EXPECT_EQ(used, 6u);  // page, line, font, size, two characters

    // Flags set by the first setText are wiped, so that the dirty draw list seen below can come
    // from the clearing alone.
    root.mRootFlags = 0;
    m.setText(nullptr, 0, -1);
    EXPECT_EQ(m.mpCode, nullptr);
    EXPECT_FALSE(m.isDrawable());
    EXPECT_TRUE(root.isDrawListDirty());
    EXPECT_EQ(m.mTextSize[0], 0.0f);
    EXPECT_EQ(m.mTextSize[1], 0.0f);
    EXPECT_EQ(gui.getTagFree(), gui.getTagCount());

    // A byte limit cuts the text; a later page of plain text shows nothing.
    m.setText("ABC", 1, -1);
    EXPECT_EQ(m.mTextSize[0], 13.0f);  // 'A' alone
    m.setText("ABC", 0xFFFFFFFFu, 1);
    EXPECT_EQ(m.mTextSize[0], 0.0f);
    // A limited text need not be terminated; a sequence the limit cuts ends it.
    const char cut[3] = {'A', static_cast<char>(0xE3), static_cast<char>(0x81)};
    // 0xE3 opens a three-byte UTF-8 sequence, of which the limit leaves two. The array has no
    // terminator either, so looking for the third byte would read past its end. 13.0f is the width
    // of A alone.
    m.setText(cut, 3, -1);
    EXPECT_EQ(m.mTextSize[0], 13.0f);
    // m was declared after root and is destroyed first, so the root must not be left pointing at
    // it.
    root.mpChild = nullptr;
}

TEST_F(MessageTest, TypingStateReportsOfSetAndClear) {
    RecordingGUI unit;
    cGUIObjText t;
    t.mpGUI = &unit;
    t.setText("AB", 0xFFFFFFFFu, -1);
    EXPECT_EQ(unit.states, (std::vector<std::pair<u32, u32>>{{1, 0}}));
    unit.states.clear();
    t.setText("C", 0xFFFFFFFFu, -1);
    // Setting over a running text first clears it, 1 to 0, then starts the new one, 0 to 1; a
    // listener hears both.
    EXPECT_EQ(unit.states, (std::vector<std::pair<u32, u32>>{{0, 1}, {1, 0}}));
    EXPECT_EQ(t.mpPageCode, t.mpCode);
    unit.states.clear();
    t.setTypingState(0);
    // Going idle is itself reported; that report is dropped so that clearText is judged on its
    // own.
    unit.states.clear();
    t.clearText();  // idle: nothing to report
    EXPECT_TRUE(unit.states.empty());
    EXPECT_EQ(t.mTypingInterval, 10.0f);  // starts at the speed
}

TEST_F(MessageTest, MessagePropertyConversions) {
    M m;
    VxPropertyList list;
    m.registerProperties(&list);
    // The value is kept in 16 bits: 70000 - 65536 = 4464.
    list.findByName("LineSpace")->setInteger(70000);
    EXPECT_EQ(list.findByName("LineSpace")->getInteger(), 4464);
    list.findByName("LetterSpace")->setInteger(-3);
    EXPECT_EQ(list.findByName("LetterSpace")->getInteger(), -3);
    m.mColor = 0xC8000000u;  // alpha 200
    // RGB replaces the low three bytes and leaves the alpha 0xC8; its own fourth byte, 0 here, is
    // ignored. The Alpha property does the reverse.
    list.findByName("RGB")->setColor(0x001E140Au);  // (10, 20, 30, 0)
    EXPECT_EQ(m.mColor, 0xC81E140Au);
    list.findByName("Alpha")->setU8(7);
    EXPECT_EQ(m.mColor, 0x071E140Au);
    list.findByName("FontSize")->setPoint(nGUI::Size2{20, 24});
    EXPECT_TRUE(m.mMessageFlags & M::MSG_RELAYOUT);
    m.update(1.0f);
    EXPECT_FALSE(m.mMessageFlags & M::MSG_RELAYOUT);
    // 17 is 10001 in binary and its upper bit does not fit the field, so 1 remains.
    list.findByName("ResolutionAdjust")->setU32(17);
    EXPECT_EQ(m.getResolutionAdjust(), 1u);
    // Without a label the property gives an empty string rather than null, though mpLabel itself
    // is null.
    EXPECT_STREQ(list.findByName("MessageIndex")->getString(), "");
    list.findByName("MessageIndex")->setCString("none");  // no layout: nothing changes
    EXPECT_EQ(m.mpLabel, nullptr);
    list.release();
}

TEST_F(MessageTest, MessageIndexSetsTheLabelsText) {
    testing_fs::TempTree tree;
    // Labels point to texts by index, so "none" is a known label whose text is empty. That differs
    // from an unknown label, which changes nothing.
    ASSERT_TRUE(tree.write("nativeDX11/msg/talk.gmd",
                           text_test::messageFile({"AB", "C", ""}, {{"hello", 0}, {"bye", 1}, {"none", 2}})));
    sResource manager;
    manager.setRootDirectory(tree.root().c_str());
    rGUIWriter w;
    w.message(3, "msg\\talk");
    rGUI layout;
    const std::vector<u8> bytes = w.build();
    ASSERT_TRUE(layout.loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << layout.getError();
    const rGUI::Ref* ref = layout.findMessage(3);
    ASSERT_NE(ref, nullptr);
    ASSERT_NE(ref->mpResource, nullptr);
    ASSERT_TRUE(ref->mpResource->isLoaded());

    gui.setUseSystemFont(true);  // the layout has no fonts of its own
    M m;
    m.mpLayout = &layout;
    VxPropertyList list;
    m.registerProperties(&list);
    // The order counts: a label is looked up in the message file that MessageId names, so setting
    // it earlier has no effect and it has to be set again afterwards.
    list.findByName("MessageIndex")->setCString("hello");  // no message id yet
    EXPECT_EQ(m.mpCode, nullptr);
    list.findByName("MessageId")->setU32(3);
    list.findByName("MessageIndex")->setCString("hello");
    EXPECT_STREQ(list.findByName("MessageIndex")->getString(), "hello");
    EXPECT_EQ(m.mTextSize[0], 25.0f);
    list.findByName("MessageIndex")->setCString("unknown");  // leaves it
    EXPECT_STREQ(m.mpLabel, "hello");
    list.findByName("MessageIndex")->setCString("bye");
    EXPECT_EQ(m.mTextSize[0], 12.0f);
    list.findByName("MessageIndex")->setCString("none");  // an empty text
    EXPECT_EQ(m.mTextSize[0], 0.0f);
    list.release();
    m.clearText();
    m.mpLayout = nullptr;
    layout.unload();
    gui.setUseSystemFont(false);
}

TEST_F(MessageTest, TypingOneCharacterPerInterval) {
    RecordingGUI unit;
    cGUIObjText t;
    t.mpGUI = &unit;
    t.mTypingFlags = cGUIObjText::TYPING_EVENT | cGUIObjText::TYPING_PER_CHARACTER;
    giveCodes(t,
              chain({{M::CODE_PAGE, 0, 0}, {M::CODE_GLYPH, V, 'A'}, {M::CODE_GLYPH, V, 'B'}, {M::CODE_GLYPH, V, 'C'}}));
    // The first interval is 10 frames. 9 types nothing, 1 more completes it and types A; 5 and 5
    // give B. A negative count works by its size, so -10 gives C.
    const struct {
        f32 frames;
        u32 typed;
    } steps[] = {{9.0f, 0}, {1.0f, 1}, {5.0f, 1}, {5.0f, 2}, {-10.0f, 3}};
    for (const auto& s : steps) {
        t.update(s.frames);
        EXPECT_EQ(t.mTypedNum, s.typed) << s.frames;
    }
    EXPECT_EQ(unit.characters, (std::vector<u32>{'A', 'B', 'C'}));
    // onTyping hears how many characters were added, not the running total.
    EXPECT_EQ(unit.typed, (std::vector<u32>{1, 1, 1}));
    // The codes ran out: idle, reported.
    EXPECT_EQ(t.mTypingState, 0u);
    EXPECT_EQ(unit.states.back(), (std::pair<u32, u32>{0, 1}));
}

TEST_F(MessageTest, TypingPagesWaitsEventsAndRequests) {
    RecordingGUI unit;
    cGUIObjText t;
    t.mpGUI = &unit;
    cGUIObjRoot root;
    root.setFirstChild(&t);
    MTag* codes = chain({{M::CODE_PAGE, 0, 0},
                         {M::CODE_INTERVAL, 0, 0},
                         {M::CODE_GLYPH, V, 'A'},
                         {M::CODE_GLYPH, V, 'B'},
                         {M::CODE_PAGE, 0, 0},
                         {M::CODE_GLYPH, V, 'C'},
                         {M::CODE_EVENT, 0, 7},
                         {M::CODE_WAIT, 0, 3},
                         {M::CODE_GLYPH, V, 'D'},
                         {M::CODE_CONTINUE, 0, 0},
                         {M::CODE_GLYPH, V, 'A'},
                         {M::CODE_END_WAIT, 0, 5}});
    codes->mpNext->mValueF = 0.0f;  // interval 0: the page at once
    // Six steps on from the first page code: interval, A, B, page, C, event. Its two arguments
    // follow its value 7, so the hook hears (7, 8, 9).
    MTag* event = codes->mpNext->mpNext->mpNext->mpNext->mpNext->mpNext;
    event->mArg[0] = 8;
    event->mArg[1] = 9;
    giveCodes(t, codes);
    t.update(1.0f);
    // With the interval at 0 one update types on until a code stops it, here the second page code
    // after A and B.
    EXPECT_EQ(t.mTypedNum, 2u);
    EXPECT_EQ(t.mTypingState, cGUIObjText::STATE_PAGE_END);
    t.update(100.0f);  // holds until the next page is asked for
    EXPECT_EQ(t.mTypingState, cGUIObjText::STATE_PAGE_END);

    // Handling the request takes an update of its own: the state returns to typing, the count
    // restarts for the new page, the page pointer moves past the page code to C, and nothing is
    // typed yet.
    t.mTypingFlags |= cGUIObjText::REQUEST_NEXT_PAGE;
    t.update(1.0f);
    EXPECT_EQ(t.mTypingState, cGUIObjText::STATE_TYPING);
    EXPECT_EQ(t.mTypedNum, 0u);
    EXPECT_EQ(t.mpPageCode->mKind, M::CODE_GLYPH);
    EXPECT_EQ(t.mpPageCode->mValue, u32{'C'});
    t.update(1.0f);  // C, the event, then the timed wait
    EXPECT_EQ(t.mTypedNum, 1u);
    EXPECT_EQ(unit.events, (std::vector<std::tuple<u32, u32, u32>>{{7, 8, 9}}));
    EXPECT_EQ(t.mTypingState, cGUIObjText::STATE_TIMED_WAIT);
    // The wait of 3 frames ends in the update where 2 + 1 reaches it; D is typed by the following
    // one, for which 0 frames are enough.
    t.update(2.0f);
    EXPECT_EQ(t.mTypingState, cGUIObjText::STATE_TIMED_WAIT);
    t.update(1.0f);
    EXPECT_EQ(t.mTypingState, cGUIObjText::STATE_TYPING);
    t.update(0.0f);  // D, then the wait for continue
    EXPECT_EQ(t.mTypedNum, 2u);
    EXPECT_EQ(t.mTypingState, cGUIObjText::STATE_CONTINUE_WAIT);
    t.mTypingFlags |= cGUIObjText::REQUEST_CONTINUE;
    t.update(0.0f);
    t.update(0.0f);  // A, then the end wait
    EXPECT_EQ(t.mTypingState, cGUIObjText::STATE_END_WAIT);
    EXPECT_TRUE(t.isVisible());
    // After 4 of the 5 frames the text is still shown; the fifth hides it and ends the typing.
    t.update(4.0f);
    EXPECT_TRUE(t.isVisible());
    t.update(1.0f);
    EXPECT_FALSE(t.isVisible());
    EXPECT_EQ(t.mTypingState, 0u);
    root.mpChild = nullptr;
}

TEST_F(MessageTest, FinishAndSkipRequests) {
    cGUIObjText t;
    giveCodes(t,
              chain({{M::CODE_PAGE, 0, 0},
                     {M::CODE_GLYPH, V, 'A'},
                     {M::CODE_GLYPH, V, 'B'},
                     {M::CODE_CONTINUE, 0, 0},
                     {M::CODE_GLYPH, V, 'C'},
                     {M::CODE_PAGE, 0, 0},
                     {M::CODE_GLYPH, V, 'D'}}));
    t.mTypingFlags |= cGUIObjText::REQUEST_FINISH;
    t.update(0.0f);  // every timing check passes up to the wait
    EXPECT_EQ(t.mTypedNum, 2u);
    EXPECT_EQ(t.mTypingState, cGUIObjText::STATE_CONTINUE_WAIT);
    EXPECT_FALSE(t.mTypingFlags & cGUIObjText::REQUEST_FINISH);

    // The skip leaves the wait, passes C and stops on the page code, where the typing pointer
    // stays for the next page request.
    t.mTypingFlags |= cGUIObjText::REQUEST_SKIP;
    t.update(0.0f);
    EXPECT_EQ(t.mTypingState, cGUIObjText::STATE_PAGE_END);
    EXPECT_EQ(t.mpTypingCode->mKind, M::CODE_PAGE);
    EXPECT_FALSE(t.mTypingFlags & cGUIObjText::REQUEST_SKIP);

    // Skipping where no page break follows runs off the end; the next
    // update finishes typing.
    t.mTypingFlags |= cGUIObjText::REQUEST_NEXT_PAGE;
    // This moves on to D's page, the last one, so the skip that follows finds no page code and
    // leaves a null typing pointer.
    t.update(0.0f);
    t.mTypingFlags |= cGUIObjText::REQUEST_SKIP;
    t.update(0.0f);
    EXPECT_EQ(t.mpTypingCode, nullptr);
    t.update(0.0f);
    EXPECT_EQ(t.mTypingState, 0u);
}

TEST_F(MessageTest, GlyphQuadsAreInsetHalfATexel) {
    M m;
    m.mColor = 0xFF112233u;
    m.setText("AD", 0xFFFFFFFFu, -1);
    M::PassState pass;
    m.setupPass(&pass, 0, nullptr, 0);
    // Building the nodes counts the quads for each page and sizes the buffers of mMain, so it has
    // to come before the vectors are made.
    ASSERT_TRUE(m.buildPassNodes(&pass));
    std::vector<u8> vertices(m.mMain.mVertex.size());
    std::vector<u16> indices(m.mMain.mIndex.size() / 2);
    EXPECT_EQ(vertices.size(), 2u * 4 * 24);
    EXPECT_EQ(indices.size(), 8u);  // two pages of one quad each
    // The state is set up afresh between the two walks over the codes, so that filling begins from
    // the same start as counting did.
    m.setupPass(&pass, 0, nullptr, 0);
    pass.mpVertices = vertices.data();
    pass.mpIndices = indices.data();
    m.buildPassVertices(&pass);
    const u8* v = vertices.data();
    const MTag* a = m.mpCode;
    while (a->mKind != M::CODE_GLYPH) a = a->mpNext;
    // 'A' at (10, 20), 12 x 14 texels.
    EXPECT_EQ(vertexFloat(v, 0, 16), 10.5f);
    EXPECT_EQ(vertexFloat(v, 0, 20), 20.5f);
    EXPECT_EQ(vertexFloat(v, 1, 16), 21.5f);
    EXPECT_EQ(vertexFloat(v, 3, 20), 33.5f);
    EXPECT_EQ(vertexFloat(v, 0, 0), a->mX);
    // The quad covers the full 12 by 14; the half texel is taken from the texture coordinates
    // alone.
    EXPECT_EQ(vertexFloat(v, 1, 0), a->mX + 12.0f);
    EXPECT_EQ(vertexFloat(v, 2, 4), a->mY + 14.0f);
    EXPECT_EQ(vertexFloat(v, 0, 8), 0.0f);
    EXPECT_EQ(vertexColor(v, 3), 0xFF112233u);
    // 'D' on its own page: its node's vertices follow.
    EXPECT_EQ(vertexFloat(v, 4, 16), 4.5f);
    EXPECT_EQ(indices[0], 0u);
    EXPECT_EQ(indices[3], 3u);
    // Vertex numbers run on across the pages of a pass, so D's strip starts at 4. There is no
    // joint between pages, hence 8 indices and not 10.
    EXPECT_EQ(indices[4], 4u);
}

TEST_F(MessageTest, OneStripPerFontPage) {
    cDraw recorder;
    nGUI::Draw context;
    context.begin(&recorder, false);
    cGUIObjRoot root;
    M m;
    root.setFirstChild(&m);
    m.setText("ABDCA", 0xFFFFFFFFu, -1);  // four quads on page 0, one on page 1
    gui.beginFrame();
    m.draw(&context);
    ASSERT_EQ(context.getDrawCount(), 2u);
    const u32 first = m.mMain.mIndex.mOffset / 2;
    EXPECT_EQ(context.getDraw(0).mKind, nDraw::CMD_DRAW_INDEXED);
    EXPECT_EQ(context.getDraw(0).mCount, 6u * 4 - 2);
    EXPECT_EQ(context.getDraw(0).mStart, first);
    EXPECT_EQ(context.getDraw(0).mpTexture, pages[0]);
    EXPECT_EQ(context.getDraw(1).mCount, 4u);
    // Four quads take 6 * 4 - 2 = 22 indices, so the second page's strip begins right behind them.
    EXPECT_EQ(context.getDraw(1).mStart, first + 22);
    EXPECT_EQ(context.getDraw(1).mpTexture, pages[1]);
    EXPECT_EQ(context.mpFontTexture, nullptr);
    EXPECT_EQ(context.mShaderVariant, 1u);
    EXPECT_TRUE(m.mMessageFlags & M::MSG_NODES_BUILT);
    // The current slot's vertices are written: its stale bit is clear.
    EXPECT_EQ(m.mMain.mVertex.dirtyBits() & gui.getBufferBit(), 0u);

    // A text draws only what it typed.
    cGUIObjText t;
    root.mpChild->setNextSibling(&t);
    t.setTypingSpeed(1.0f);  // the text's speed record takes it
    t.setText("ABD", 0xFFFFFFFFu, -1);
    // At speed 1 a single frame types just the A, so one quad of four indices is drawn although
    // three characters are laid out.
    t.update(1.0f);
    t.draw(&context);
    ASSERT_EQ(context.getDrawCount(), 3u);
    EXPECT_EQ(context.getDraw(2).mCount, 4u);
    root.mpChild = nullptr;
}

TEST_F(MessageTest, IconColoursFollowIconColorType) {
    M m;
    const u32 blue128 = 0x80FF0000u;
    // secondColor takes the text colour and then the icon's own colour. Type 0 gives white, 1
    // white with the text's alpha, 2 the text colour and 3 the icon colour.
    const struct {
        u32 type;
        u32 second;
    } cases[] = {{0, 0xFFFFFFFFu}, {1, 0x80FFFFFFu}, {2, blue128}, {3, 0x12345678u}};
    for (const auto& c : cases) {
        m.mMessageAttr = (m.mMessageAttr & ~(3u << 16)) | c.type << 16;
        EXPECT_EQ(m.secondColor(blue128, 0x12345678u), c.second) << c.type;
    }
    m.mMessageAttr = (m.mMessageAttr & ~(3u << 16)) | 1u << 16;
    m.mColor = blue128;
    m.mpCode = chain({{M::CODE_PAGE, 0, 0}, {M::CODE_FONT, 0, 0}, {M::CODE_ICON_GLYPH, V, 'B'}});
    M::PassState pass;
    m.setupPass(&pass, 0, nullptr, 0);
    ASSERT_TRUE(m.buildPassNodes(&pass));
    std::vector<u8> vertices(4 * 24);
    std::vector<u16> indices(4);
    m.setupPass(&pass, 0, nullptr, 0);
    pass.mpVertices = vertices.data();
    pass.mpIndices = indices.data();
    m.buildPassVertices(&pass);
    EXPECT_EQ(vertexColor(vertices.data(), 0), 0x80FFFFFFu);

    // A colour code keeping alpha takes R, G, B only.
    MTag* rgb = chain({{M::CODE_RGB, 0, 0x00332211u}});
    m.applyColorReset(&pass, rgb);
    EXPECT_EQ(pass.mColor, 0x80332211u);
    // This chain was not handed to the message, so the test frees it itself.
    gui.freeTagChain(&rgb);
}

TEST_F(MessageTest, AReplacingFilterTurnsTheMainPassOff) {
    rGUIWriter w;
    w.embedded(ReplacingFilter::DTI.getId(), {5});
    rGUI layout;
    const std::vector<u8> bytes = w.build();
    ASSERT_TRUE(layout.loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << layout.getError();
    M m;
    m.mpLayout = &layout;
    VxPropertyList list;
    m.registerProperties(&list);
    list.findByName("FontFilter0")->setU32(5);
    EXPECT_TRUE(m.mMessageFlags & M::MSG_MAIN_OFF);
    list.findByName("FontFilter0")->setU32(M::kNoFilter);
    EXPECT_FALSE(m.mMessageFlags & M::MSG_MAIN_OFF);
    // An id with no embedded filter behind it leaves the main pass on, so the text is not lost.
    list.findByName("FontFilter1")->setU32(6);  // no such filter
    EXPECT_FALSE(m.mMessageFlags & M::MSG_MAIN_OFF);
    list.release();
    m.mpLayout = nullptr;
}

TEST_F(MessageTest, APassHoldsAtMostSixteenThousandQuads) {
    std::vector<char> text(M::kMaxPassQuads + 5, 'A');
    text.push_back('\0');
    // Each character takes a tag of its own, so this test needs larger pools than the fixture's.
    sGUI big{sGUI::Values{20000, 16 << 20, 1 << 20, 0}};
    big.setFontSlot(&font, 0);
    M m;
    m.setText(text.data(), 0xFFFFFFFFu, -1);
    M::PassState pass;
    m.setupPass(&pass, 0, nullptr, 0);
    ASSERT_TRUE(m.buildPassNodes(&pass));
    EXPECT_EQ(m.mDroppedGlyphs, 5u);
    // Indices are 16 bits wide and a quad has four vertices, so at most 65536 / 4 = 16384 quads
    // can be addressed.
    EXPECT_EQ(m.mMain.mIndex.size(), 2u * (6 * M::kMaxPassQuads - 2));
    m.clearText();
    big.setFontSlot(nullptr, 0);
}

TEST_F(MessageTest, APassTheVertexMemoryCannotHoldIsTriedAgainNextFrame) {
    cDraw recorder;
    nGUI::Draw context;
    context.begin(&recorder, false);
    M m;
    m.setText("AB", 0xFFFFFFFFu, -1);
    nGUI::Range hog;
    ASSERT_TRUE(gui.allocVertexRange(&hog, gui.getVBFree()));
    m.draw(&context);
    EXPECT_EQ(context.getDrawCount(), 0u);
    gui.freeVertexRange(&hog);
    // The text is not set again in between: the failed request alone does not stop a later draw.
    // Two quads give 6 * 2 - 2 = 10 indices.
    m.draw(&context);
    ASSERT_EQ(context.getDrawCount(), 1u);
    EXPECT_EQ(context.getDraw(0).mCount, 10u);
}

TEST_F(MessageTest, ArbitraryBytesLayOutWithinTheirLimit) {
    // Message texts come from files: any bytes, cut anywhere, lay out
    // without reading past the limit (the buffers are not terminated).
    u32 seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    M m;
    for (u32 round = 0; round < 300; ++round) {
        std::vector<char> bytes(1 + next() % 40);
        for (char& b : bytes) b = static_cast<char>(next() >> 24);
        // The vector is exactly as long as the limit, so a memory checker notices a single byte
        // read too many.
        m.setText(bytes.data(), static_cast<u32>(bytes.size()), -1);
        EXPECT_GE(m.mTextSize[0], 0.0f);
    }
    m.clearText();
    // After 300 texts the pool is full again: broken input loses no tags.
    EXPECT_EQ(gui.getTagFree(), gui.getTagCount());
}

TEST(GuiFont, GlyphLookup) {
    const rGUIFont::Glyph table[] = {{32, 0, 0, 0}, {65, 0, 0, 0}, {66, 0, 0, 0}, {12354, 0, 0, 0}};
    rGUIFont font;
    EXPECT_EQ(font.findGlyph(65), nullptr);  // no glyphs
    // The table is in ascending order of code. Lengths 1 to 4 put the first, middle and last
    // entries at different places, where a search is likeliest to miss by one.
    for (u32 n = 1; n <= 4; ++n) {
        font.setTables(table, n, nullptr, 0);
        for (u32 i = 0; i < n; ++i) EXPECT_EQ(font.findGlyph(table[i].mCode), &table[i]) << n << " " << i;
        // Codes before the first entry, in the gaps, on both sides of 12354, and the largest value
        // there is.
        for (u32 missing : {31u, 33u, 67u, 12353u, 12355u, 0xFFFFFFFFu}) EXPECT_EQ(font.findGlyph(missing), nullptr);
    }
    EXPECT_EQ(font.getTexture(0), nullptr);
}

}  // namespace message_test
