// The typing of both text classes over one table: the same code chain typed
// by a layout text object and by a text instance, frame by frame, with the
// characters shown and the state after each update. Where the two differ
// on purpose (magnitude of frames, icon codes) the row says so.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "engine/gui/cGUIInstMessage.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/cGUITyping.h"
#include "engine/gui/rGUIFont.h"
#include "engine/gui/sGUI.h"
#include "engine/render/device/Texture.h"

namespace {

using nGUI::MTag;
using Y = cGUITyping;

constexpr u8 V = nGUI::kTagVisible;
constexpr u8 R = nGUI::kTagRestore;
constexpr u8 BREAK = 7;  // a line break the layout added: typing passes it
constexpr u32 SAME = 0xFFFFFFFFu;

struct Code {
    u8 kind, flag;
    u32 value;
};

struct Step {
    f32 frames;
    u32 requests;  // request bits set before the update
    const char* shown;
    u32 state;
    const char* instShown = nullptr;  // the instance's, where it differs
    u32 instState = SAME;
};

struct Case {
    const char* name;
    f32 speed;
    std::vector<Code> codes;
    std::vector<Step> steps;
};

const Case kCases[] = {
    {"one character per interval",
     10.0f,
     {{Y::CODE_GLYPH, V, 'A'}, {Y::CODE_GLYPH, V, 'B'}, {Y::CODE_GLYPH, V, 'C'}},
     {{9.0f, 0, "", Y::STATE_TYPING},
      {1.0f, 0, "A", Y::STATE_TYPING},
      {10.0f, 0, "AB", Y::STATE_TYPING},
      {25.0f, 0, "ABC", Y::STATE_IDLE}}},
    {"interval code 0 types up to the wait; the wait keeps the frames beyond its count",
     10.0f,
     {{Y::CODE_INTERVAL, 0, 0}, {Y::CODE_GLYPH, V, 'A'}, {Y::CODE_WAIT, 0, 30}, {Y::CODE_GLYPH, V, 'B'}},
     {{1.0f, 0, "A", Y::STATE_TIMED_WAIT},
      {29.0f, 0, "A", Y::STATE_TIMED_WAIT},
      {3.5f, 0, "A", Y::STATE_TYPING},
      {0.0f, 0, "AB", Y::STATE_IDLE}}},
    {"line breaks cost nothing",
     1.0f,
     {{Y::CODE_GLYPH, V, 'A'}, {BREAK, 0, 0}, {Y::CODE_GLYPH, V, 'B'}, {BREAK, 0, 0}, {Y::CODE_GLYPH, V, 'C'}},
     {{1.0f, 0, "A", Y::STATE_TYPING}, {1.0f, 0, "AB", Y::STATE_TYPING}, {1.0f, 0, "ABC", Y::STATE_IDLE}}},
    {"an untimed region shows with the character before it",
     10.0f,
     {{Y::CODE_GLYPH, V, 'A'},
      {Y::CODE_UNTIMED, 0, 0},
      {Y::CODE_GLYPH, V, 'B'},
      {Y::CODE_UNTIMED, R, 0},
      {Y::CODE_GLYPH, V, 'C'}},
     {{10.0f, 0, "AB", Y::STATE_TYPING}, {10.0f, 0, "ABC", Y::STATE_IDLE}}},
    {"a page break holds until the next page is asked for",
     0.0f,
     {{Y::CODE_PAGE, 0, 0}, {Y::CODE_GLYPH, V, 'A'}, {Y::CODE_PAGE, 0, 0}, {Y::CODE_GLYPH, V, 'B'}},
     {{1.0f, 0, "A", Y::STATE_PAGE_END},
      {100.0f, 0, "A", Y::STATE_PAGE_END},
      {1.0f, Y::REQUEST_NEXT_PAGE, "", Y::STATE_TYPING},
      {0.0f, 0, "B", Y::STATE_IDLE}}},
    {"a continue request asked early releases the wait when it is reached",
     0.0f,
     {{Y::CODE_GLYPH, V, 'A'}, {Y::CODE_CONTINUE, 0, 0}, {Y::CODE_GLYPH, V, 'B'}},
     {{0.0f, Y::REQUEST_CONTINUE, "A", Y::STATE_CONTINUE_WAIT},
      {0.0f, 0, "A", Y::STATE_TYPING},
      {0.0f, 0, "AB", Y::STATE_IDLE}}},
    {"an end wait ends the typing after its count",
     0.0f,
     {{Y::CODE_GLYPH, V, 'A'}, {Y::CODE_END_WAIT, 0, 5}},
     {{1.0f, 0, "A", Y::STATE_END_WAIT}, {4.0f, 0, "A", Y::STATE_END_WAIT}, {1.0f, 0, "A", Y::STATE_IDLE}}},
    {"frames going back count by their size for objects and as given for instances",
     10.0f,
     {{Y::CODE_GLYPH, V, 'A'}, {Y::CODE_GLYPH, V, 'B'}},
     {{10.0f, 0, "A", Y::STATE_TYPING}, {-10.0f, 0, "AB", Y::STATE_IDLE, "A", Y::STATE_TYPING}}},
    {"an icon code is timed like a character for objects and passed over by instances",
     10.0f,
     {{Y::CODE_GLYPH, V, 'A'}, {Y::CODE_ICON, V, 0}, {Y::CODE_GLYPH, V, 'B'}},
     {{10.0f, 0, "A", Y::STATE_TYPING},
      {10.0f, 0, "A", Y::STATE_TYPING, "AB", Y::STATE_IDLE},
      {10.0f, 0, "AB", Y::STATE_IDLE}}},
};

class TypingTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = new nDraw::Texture();
        glyphs[0] = {'A', rGUIFont::makePlace(0, 10, 20), rGUIFont::makeSize(0, 12, 14), 12};
        glyphs[1] = {'B', rGUIFont::makePlace(0, 30, 20), rGUIFont::makeSize(0, 12, 14), 12};
        glyphs[2] = {'C', rGUIFont::makePlace(0, 50, 20), rGUIFont::makeSize(0, 12, 14), 12};
        font.mFontSize = 16;
        font.setTables(glyphs, 3, &page, 1);
    }
    void TearDown() override { page->release(); }

    // A fresh chain for each text: the text gives its codes back to the pool.
    MTag* chain(const std::vector<Code>& codes) {
        MTag* first = nullptr;
        MTag* last = nullptr;
        for (const Code& c : codes) {
            MTag* t = gui.allocTag(c.kind);
            t->mFlag = c.flag;
            t->mValue = c.value;
            if (c.kind == Y::CODE_GLYPH) t->mpValue = font.findGlyph(c.value);
            (last ? last->mpNext : first) = t;
            last = t;
        }
        return first;
    }
    static std::string shown(const MTag* from, const MTag* to) {
        std::string s;
        for (const MTag* c = from; c && c != to; c = c->mpNext)
            if (c->mKind == Y::CODE_GLYPH && c->mpValue)
                s.push_back(static_cast<char>(static_cast<const rGUIFont::Glyph*>(c->mpValue)->mCode));
        return s;
    }

    sGUI gui{sGUI::Values{4096, 786432, 65536, 0}};
    rGUIFont font;
    rGUIFont::Glyph glyphs[3];
    nDraw::Texture* page = nullptr;
};

TEST_F(TypingTableTest, BothTextClassesTypeTheTable) {
    for (const Case& c : kCases) {
        cGUIObjText obj;
        obj.setTypingSpeed(c.speed);
        obj.mpCode = chain(c.codes);
        obj.mpPageCode = obj.mpTypingCode = obj.mpCode;
        obj.mTypingState = Y::STATE_TYPING;
        cGUIObjRoot root;  // an end wait hides the object in its tree
        root.setFirstChild(&obj);

        cGUIInstText inst;
        inst.setTypingSpeed(c.speed);
        inst.mpRuns = chain(c.codes);
        inst.mpPageStart = inst.mpTypingCursor = inst.mpRuns;
        inst.mTypingState = Y::STATE_TYPING;

        u32 n = 0;
        for (const Step& s : c.steps) {
            obj.mTypingFlags |= s.requests;
            inst.mTypingFlags |= s.requests;
            obj.update(s.frames);
            inst.update(s.frames);
            EXPECT_EQ(shown(obj.mpPageCode, obj.mpTypingCode), s.shown) << c.name << ", object, step " << n;
            EXPECT_EQ(obj.mTypingState, s.state) << c.name << ", object, step " << n;
            EXPECT_EQ(shown(inst.mpPageStart, inst.mpTypingCursor), s.instShown ? s.instShown : s.shown)
                << c.name << ", instance, step " << n;
            EXPECT_EQ(inst.mTypingState, s.instState != SAME ? s.instState : s.state)
                << c.name << ", instance, step " << n;
            ++n;
        }
        root.mpChild = nullptr;
    }
}

}  // namespace
