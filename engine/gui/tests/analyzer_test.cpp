// The message analyzer: the runs that markup reads into, wrapping,
// shrinking, ruby and placement, and running out of records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/cGUIMessageAnalyzer.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/nGUIText.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/sGUI.h"
#include "engine/render/device/Texture.h"

namespace analyzer_test {

namespace {

using nGUI::MTag;
using A = cGUIMessageAnalyzer;

// A run list as text: one letter per kind, '~' after a restore run; a
// character as itself ('?' without a glyph); a colour with its value.
std::string describe(const MTag* t) {
    std::string out;
    for (; t; t = t->mpNext) {
        if (!out.empty()) out += ' ';
        switch (t->mKind) {
            case A::KIND_FONT: out += 'F'; break;
            case A::KIND_SIZE: out += 'S'; break;
            case A::KIND_COLOR: out += "K" + std::to_string(t->mValue); break;
            case A::KIND_SPEED: out += 'V'; break;
            case A::KIND_CHAR:
            case A::KIND_ICON: {
                const auto* g = static_cast<const rGUIFont::Glyph*>(t->mpValue);
                if (t->mKind == A::KIND_ICON) out += 'I';
                out += g ? static_cast<char>(g->mCode) : '?';
                break;
            }
            case A::KIND_TAB: out += 'T'; break;
            case A::KIND_BREAK: out += 'B'; break;
            case A::KIND_WAIT: out += "W" + std::to_string(t->mValue); break;
            case A::KIND_STAY: out += 'Y'; break;
            case A::KIND_PAGE: out += 'P'; break;
            case A::KIND_DISP: out += "D" + std::to_string(t->mValue); break;
            case A::KIND_RUBY: out += 'R'; break;
            case A::KIND_RUBY_BASE: out += 'b'; break;
            case A::KIND_RUBY_TEXT: out += 't'; break;
            case A::KIND_ALIGN_CENTER: out += 'c'; break;
            case A::KIND_RGB: out += "G" + std::to_string(t->mValue); break;
            case A::KIND_LINE: out += 'L'; break;
            default: out += '#'; break;
        }
        if (t->mFlag & nGUI::kTagRestore) out += '~';
    }
    return out;
}

std::vector<MTag*> runsOf(MTag* t, u8 kind) {
    std::vector<MTag*> out;
    for (; t; t = t->mpNext)
        if (t->mKind == kind) out.push_back(t);
    return out;
}

class AnalyzerTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = new nDraw::Texture();
        // Every glyph 8 x 12 on an advance of 10; font size 10, so a
        // FontSize of 10 draws at scale 1.
        for (char c : std::string("&,-<>ABCDEFGHxyz")) {
            glyphs.push_back(
                {static_cast<u32>(static_cast<u8>(c)), rGUIFont::makePlace(0, 0, 0), rGUIFont::makeSize(0, 8, 12), 10});
        }
        font.mFontSize = 10;
        font.mMaxAscent = 8.0f;
        font.mMaxDescent = 2.0f;
        font.setTables(glyphs.data(), static_cast<u32>(glyphs.size()), &page, 1);
        icons.mFontSize = 10;
        iconGlyph = {7, rGUIFont::makePlace(0, 0, 0), rGUIFont::makeSize(0, 16, 16), 16};
        icons.setTables(&iconGlyph, 1, &page, 1);
        gui.setFontSlot(&font, 0);
        message.mFontSize[0] = message.mFontSize[1] = 10;
        text.mFontSize[0] = text.mFontSize[1] = 10;
    }
    void TearDown() override {
        gui.setFontSlot(nullptr, 0);
        gui.setIconFont(nullptr);
        page->release();
    }
    // The runs of a text for an owner, kept in `runs` (given back at the end).
    std::string read(cGUIObjMessage& owner, const char* s, s32 pageNo = -1, u32 limit = 0xFFFFFFFFu) {
        gui.freeTagChain(&runs);
        A a(&owner, pageNo);
        a.setSelectors(speaker, listener);
        runs = a.analyze(s, limit);
        width = a.getWidth();
        height = a.getHeight();
        return describe(runs);
    }

    sGUI gui{sGUI::Values{2048, 65536, 16384, 0}};
    nDraw::Texture* page = nullptr;
    std::vector<rGUIFont::Glyph> glyphs;
    rGUIFont font;
    rGUIFont icons;
    rGUIFont::Glyph iconGlyph{};
    cGUIObjMessage message;
    cGUIObjText text;
    MTag* runs = nullptr;
    f32 width = 0.0f;
    f32 height = 0.0f;
    u32 speaker = 0;
    u32 listener = 0;

public:
    ~AnalyzerTest() override { gui.freeTagChain(&runs); }
};

}  // namespace

TEST_F(AnalyzerTest, MarkupReadsIntoRuns) {
    const struct {
        bool typing;
        const char* text;
        s32 page;
        const char* runs;
    } cases[] = {
        {false, "AB", -1, "P L F S A B"},
        {true, "A", -1, "P L F S V A"},
        // Page 1 of a typing text: page 0's speed, colour, size and font still
        // take effect; the line feed after the tag is skipped.
        {true, "<SPD 5><COL 01020304><SIZE 12><FONT 0>A<PAGE>\nB", 1, "P L F S V V K67305985 S F B"},
        {true, "<SPD 5>A<PAGE>\nB", -1, "P L F S V V A P L F S K0~ V B"},
        // A page beyond the last: only those records.
        {false, "<COL ff0000ff>A<PAGE>B<SIZE 3>", 5, "P L F S K4278190335 S"},
        {false, "&<;&>;&x", -1, "P L F S < > & x"},
        {false, "<COL ff0000ff>A</COL>", -1, "P L F S K4278190335 A K0~"},
        {false, "<COL 11223344><COL 55667788>A</COL></COL>", -1, "P L F S K1144201745 K2289526357 A K1144201745 K0~"},
        {false, "<RGB 0a141e>A</RGB>", -1, "P L F S G1971210 A G0~"},
        // A five-letter name loses its fifth letter; the rest is text.
        {false, "<COLOR>A", -1, "P L F S > A"},
        // Closing tags at the outermost level keep their last entry.
        {false, "</FONT></SIZE></SPD>A", -1, "P L F S F S~ A"},
        {false, "A\rBC\r\nD\nE", -1, "P L F S A L C L D L E"},
        {false, "A\tB\x01", -1, "P L F S A T B"},
        {false, "<TIME 30><STAY><DISP 60>A", -1, "P L F S A"},
        {true, "<TIME 30><STAY><DISP 60>A", -1, "P L F S V W30 Y D60 A"},
        {false, "<WW>A<WWNH><ANIM 3><XYZ>", -1, "P L F S B A B"},
        {false, "A\nB<CNTR>C", -1, "P L F S A L c B C"},
        {false, "A\n<CNTR>C", -1, "P L F S A L c C"},
        {false, "<RUBY><RB>A</RB><RT>x</RT></RUBY>", -1, "P L F S R b A b~ t S x S~ t~ R~"},
        // Characters the font lacks keep their place without a glyph.
        {false, "AQ", -1, "P L F S A ?"},
        // A tag that never closes ends the text.
        {false, "A<COL ff", -1, "P L F S A"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.typing ? text : message, c.text, c.page), c.runs) << c.text;

    // Tag reading off: everything is text.
    message.mMessageFlags &= ~cGUIObjMessage::MSG_MARKUP;
    EXPECT_EQ(read(message, "<COL>&<;"), "P L F S < C ? ? > & < ?");
    message.mMessageFlags |= cGUIObjMessage::MSG_MARKUP;

    // A byte limit ends the text; the parameter buffer keeps 255 bytes.
    EXPECT_EQ(read(message, "ABC", -1, 2), "P L F S A B");
    const std::string longTag = "<COL " + std::string(600, 'f') + ">A";
    EXPECT_EQ(read(message, longTag.c_str()), "P L F S K4294967295 A");
}

TEST_F(AnalyzerTest, SpeakerListenerAndIcons) {
    const struct {
        u32 select;
        const char* runs;
    } cases[] = {{0, "P L F S A B x"}, {1, "P L F S A B x"}, {2, "P L F S C x"}, {3, "P L F S x"}};
    for (const auto& c : cases) {
        speaker = c.select;
        listener = 2;
        EXPECT_EQ(read(message, "<SPKR {AB}{C}>x"), c.runs) << c.select;
        EXPECT_EQ(read(message, "<LSNR {AB}{C}>"), "P L F S C");
    }
    // An icon name the GUI system does not know: an icon without a glyph, in
    // the icon font; without an icon font nothing.
    EXPECT_EQ(read(message, "<ICON coin>A"), "P L F S A");
    gui.setIconFont(&icons);
    EXPECT_EQ(read(message, "<ICON coin>A"), "P L F S F I? F A");
    EXPECT_EQ(runsOf(runs, A::KIND_FONT)[1]->mpValue, &icons);
    EXPECT_EQ(runsOf(runs, A::KIND_FONT)[2]->mpValue, &font);
}

TEST_F(AnalyzerTest, WrappingBreaksAtBreaksWrapPointsOrTheLastCharacterThatFits) {
    message.mSize[0] = 35.0f;
    message.mMessageAttr |= 1u << 18;  // AutoWrap 1
    const struct {
        const char* text;
        const char* runs;
    } cases[] = {
        {"ABCDE", "P L F S A B C L D E"},
        // A hyphenated break becomes '-' at the end of its line.
        {"AB<WW>CDE", "P L F S A B - L C D E"},
        {"AB<WWNH>CDE", "P L F S A B B L C D E"},
        // With a box width of 0 nothing wraps.
    };
    for (const auto& c : cases) EXPECT_EQ(read(message, c.text), c.runs) << c.text;
    EXPECT_EQ(width, 30.0f);  // the widest line, "AB-" or "ABC"
    message.mSize[0] = 0.0f;
    EXPECT_EQ(read(message, "ABCDE"), "P L F S A B C D E");

    // Wrap points (AutoWrap 2): ',' with "start a new line after continued
    // wrap points" breaks after the second of two commas, not between them;
    // with the setting clear neither is a preferred break.
    message.mSize[0] = 45.0f;
    message.mMessageAttr = (message.mMessageAttr & ~(3u << 18)) | 2u << 18;
    gui.getWrapPoints().push(new nGUI::WrapPoint(',', true, true));
    EXPECT_EQ(read(message, "A,,BCD"), "P L F S A , , L B C D");
    gui.findWrapPoint(',')->mBreakAfterRun = false;
    EXPECT_EQ(read(message, "A,,BCD"), "P L F S A , , B L C D");
}

TEST_F(AnalyzerTest, ShrinkingKeepsIconsWhileCharactersShrink) {
    gui.setIconFont(&icons);
    message.mSize[0] = 36.0f;
    message.mMessageFlags |= cGUIObjMessage::MSG_AUTO_SCALE;
    read(message, "<ICON x>ABCD");  // no such name: an icon of one character box
    // Without a glyph the icon is 10 wide; four characters of 10 must fit
    // into 26: factor 0.65.
    const std::vector<MTag*> chars = runsOf(runs, A::KIND_CHAR);
    ASSERT_EQ(chars.size(), 4u);
    EXPECT_FLOAT_EQ(chars[0]->mWidth, 6.5f);
    EXPECT_FLOAT_EQ(chars[0]->mDrawWidth, 8.0f * 0.65f);
    EXPECT_EQ(runsOf(runs, A::KIND_ICON)[0]->mWidth, 10.0f);
    EXPECT_FLOAT_EQ(chars[3]->mX, 10.0f + 3 * 6.5f);
    EXPECT_FLOAT_EQ(width, 36.0f);
}

TEST_F(AnalyzerTest, RubyIsSpreadOverItsBase) {
    message.mMessageFlags |= cGUIObjMessage::MSG_USE_RUBY;
    // Base "AB" spans 20; two ruby characters at ratio 0.5 advance 10 each
    // (their glyphs at half size): equal gaps of 0 at both ends... with a
    // three-character base the two ruby characters get gaps of 10/3.
    read(message, "<RUBY><RB>ABC</RB><RT>xy</RT></RUBY>");
    std::vector<MTag*> chars = runsOf(runs, A::KIND_CHAR);
    ASSERT_EQ(chars.size(), 5u);
    // Ruby characters are measured at half size: advance 5.
    EXPECT_FLOAT_EQ(chars[3]->mWidth, 5.0f);
    const f32 gap = (30.0f - 10.0f) / 3.0f;
    EXPECT_FLOAT_EQ(chars[3]->mX, gap);
    EXPECT_FLOAT_EQ(chars[4]->mX, gap + 5.0f + gap);
    // Above the base: the ruby's top is the base top less its own height.
    EXPECT_LT(chars[3]->mY, chars[0]->mY);
    // The line reserves the ruby height (ruby space is on for language 0).
    const MTag* line = runsOf(runs, A::KIND_LINE)[0];
    EXPECT_GT(line->mY, 0.0f);

    // A ruby text wider than its base is centred on it.
    read(message, "<RUBY><RB>A</RB><RT>xyz</RT></RUBY>");
    chars = runsOf(runs, A::KIND_CHAR);
    EXPECT_FLOAT_EQ(chars[1]->mX, -2.5f);  // (15 - 10) / 2 to the left
    EXPECT_FLOAT_EQ(chars[3]->mX, -2.5f + 10.0f);
    EXPECT_EQ(width, 10.0f);  // ruby adds nothing to the line
}

TEST_F(AnalyzerTest, PlacementByBlockAndLetterAlignment) {
    // Two lines of 30 and 10 in a box of 100 x 50; line height 10.
    message.mSize[0] = 100.0f;
    message.mSize[1] = 50.0f;
    const struct {
        u32 layout;
        u32 hAlign;
        f32 x0, x1, y0;
    } cases[] = {
        {0x00, 0, 0, 0, 0},   {0x00, 1, 0, 10, 0},  {0x00, 2, 0, 20, 0},  {0x01, 0, 35, 35, 0},
        {0x01, 1, 35, 45, 0}, {0x01, 2, 35, 55, 0}, {0x02, 0, 70, 70, 0}, {0x02, 1, 70, 80, 0},
        {0x02, 2, 70, 90, 0}, {0x10, 0, 0, 0, 15},  {0x20, 0, 0, 0, 30},  {0x22, 3, 70, 70, 30},
    };
    for (const auto& c : cases) {
        message.mMessageAttr = (message.mMessageAttr & ~0x3FFu) | c.layout | c.hAlign << 8;
        read(message, "ABC\nD");
        const std::vector<MTag*> lines = runsOf(runs, A::KIND_LINE);
        EXPECT_EQ(lines[0]->mValueF, c.x0) << c.layout << " " << c.hAlign;
        EXPECT_EQ(lines[1]->mValueF, c.x1) << c.layout << " " << c.hAlign;
        EXPECT_EQ(lines[0]->mX, c.y0) << c.layout;
        EXPECT_EQ(lines[1]->mX, c.y0 + 10.0f) << c.layout;
        EXPECT_EQ(runsOf(runs, A::KIND_CHAR)[3]->mX, c.x1);  // 'D' at its line's x
    }
    EXPECT_EQ(width, 30.0f);
    EXPECT_EQ(height, 20.0f);
    // Letter alignment 3 (baseline): a character sits on the descent.
    EXPECT_EQ(runsOf(runs, A::KIND_CHAR)[0]->mY, 30.0f + 10.0f - 12.0f - 2.0f);

    // A box of width 0: a centred block around the origin, a right block
    // ending at it. An alignment tag takes over for the rest of its line.
    message.mSize[0] = 0.0f;
    message.mMessageAttr = (message.mMessageAttr & ~0x3FFu) | 0x01;
    read(message, "ABC");
    EXPECT_EQ(runsOf(runs, A::KIND_LINE)[0]->mValueF, -15.0f);
    message.mMessageAttr = (message.mMessageAttr & ~0x3FFu) | 0x02;
    read(message, "ABC");
    EXPECT_EQ(runsOf(runs, A::KIND_LINE)[0]->mValueF, -30.0f);
    message.mSize[0] = 100.0f;
    read(message, "A<RGHT>BC");
    EXPECT_EQ(runsOf(runs, A::KIND_CHAR)[0]->mX, 70.0f);
}

TEST_F(AnalyzerTest, RunningOutOfRecordsGivesEverythingBack) {
    sGUI small{sGUI::Values{40, 4096, 4096, 0}};
    small.setFontSlot(&font, 0);
    const u32 free = small.getTagFree();
    {
        A a(&message, -1);
        EXPECT_EQ(a.analyze(std::string(60, 'A').c_str(), 0xFFFFFFFFu), nullptr);
        EXPECT_TRUE(a.getFlag() & A::FLAG_EXHAUSTED);
    }
    EXPECT_EQ(small.getTagFree(), free);
    // Wrapping that runs out: the list goes back too.
    message.mSize[0] = 15.0f;
    message.mMessageAttr |= 1u << 18;
    {
        A a(&message, -1);
        EXPECT_EQ(a.analyze(std::string(20, 'A').c_str(), 0xFFFFFFFFu), nullptr);
    }
    EXPECT_EQ(small.getTagFree(), free);
    small.setFontSlot(nullptr, 0);
    gui.setFontSlot(&font, 0);
}

TEST_F(AnalyzerTest, RelayoutKeepsTheLinesAWrapAdded) {
    message.mSize[0] = 35.0f;
    message.mMessageAttr |= 1u << 18;
    message.setText("ABCDE", 0xFFFFFFFFu, -1);
    EXPECT_EQ(describe(message.mpCode), "P L F S A B C L D E");
    message.mSize[0] = 100.0f;
    message.mFontSize[0] = message.mFontSize[1] = 20;
    message.relayout();
    EXPECT_EQ(describe(message.mpCode), "P L F S A B C L D E");
    EXPECT_EQ(message.mTextSize[0], 60.0f);  // three characters at twice the size
    message.clearText();
}

TEST_F(AnalyzerTest, ArbitraryMarkupLaysOutAndGivesEverythingBack) {
    // Texts made of markup pieces in any order, cut anywhere, with every
    // layout option on: nothing reads past the limit, every list is whole,
    // and clearing gives every record back.
    static const char* const kPieces[] = {
        "<",        ">",        "/",         "A",       "B",        "x",      " ",       "\n",     "\r",
        "&<;",      "<RUBY>",   "<RB>",      "</RB>",   "<RT>",     "</RT>",  "</RUBY>", "<PAGE>", "<WW>",
        "<WWNH>",   ",",        "<SIZE 30>", "</SIZE>", "<COL 11>", "</COL>", "<CNTR>",  "<RGHT>", "<SPKR {A}{B}>",
        "<ICON a>", "<TIME 3>", "\t"};
    gui.setIconFont(&icons);
    gui.getWrapPoints().push(new nGUI::WrapPoint(',', true, true));
    text.mSize[0] = 25.0f;
    text.mSize[1] = 20.0f;
    text.mMessageFlags |= cGUIObjMessage::MSG_AUTO_SCALE | cGUIObjMessage::MSG_USE_RUBY;
    text.mMessageAttr |= 2u << 18 | 0x11;
    u32 seed = 99;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (u32 round = 0; round < 400; ++round) {
        std::string s;
        for (u32 n = next() % 24; n > 0; --n) s += kPieces[(next() >> 8) % (sizeof(kPieces) / sizeof(kPieces[0]))];
        std::vector<char> bytes(s.begin(), s.end());  // not terminated
        const u32 limit = bytes.empty() ? 0 : next() % static_cast<u32>(bytes.size() + 1);
        text.setText(bytes.data(), limit, static_cast<s32>(next() % 3) - 1);
        if (text.mpCode) {
            EXPECT_EQ(text.mpCode->mKind, A::KIND_PAGE);
            EXPECT_EQ(text.mpCode->mpNext->mKind, A::KIND_LINE);
        }
        for (u32 f = 0; f < 40; ++f) text.update(1.0f);
    }
    text.clearText();
    EXPECT_EQ(gui.getTagFree(), gui.getTagCount());
}

}  // namespace analyzer_test
