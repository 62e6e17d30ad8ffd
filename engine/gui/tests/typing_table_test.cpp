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

namespace typing_table_test {

namespace {

using nGUI::MTag;

constexpr u8 kTypedVisible = nGUI::kTagVisible;
constexpr u8 kTypedRestore = nGUI::kTagRestore;
constexpr u8 kTypedBreak = 7;  // a line break the layout added: typing passes it
// Marks a step after which the instance must be in the same state as the object.
constexpr u32 kSameAsObject = 0xFFFFFFFFu;

// value is the character code for a glyph and the number of frames for a timed wait or an end
// wait.
struct TypingCode {
    u8 kind, flag;
    u32 value;
};

// One update and what must hold after it. The characters shown count from the current page start
// up to the cursor, so turning a page empties them. A null instShown means that the instance shows
// the same as the object.
struct TypingStep {
    f32 frames;
    u32 requests;  // request bits set before the update
    const char* shown;
    u32 state;
    const char* instShown = nullptr;  // the instance's, where it differs
    u32 instState = kSameAsObject;
};

struct TypingCase {
    const char* name;
    f32 speed;
    std::vector<TypingCode> codes;
    std::vector<TypingStep> steps;
};

// In the first row 9 frames show nothing, 1 more shows A, and the final 25 cover C with frames to
// spare. The update that reaches a wait does not count toward it: 29 + 3.5 passes the 30, and 4 +
// 1 makes the end wait's 5. In the untimed row B comes with A at no cost, and C takes the next ten
// frames. With -10 frames the object counts 10 and types B, while the instance stays at A. The
// icon costs the object ten frames in which no character appears.
const TypingCase kTypingCases[] = {
    {"one character per interval",
     10.0f,
     {{cGUITyping::CODE_GLYPH, kTypedVisible, 'A'},
      {cGUITyping::CODE_GLYPH, kTypedVisible, 'B'},
      {cGUITyping::CODE_GLYPH, kTypedVisible, 'C'}},
     {{9.0f, 0, "", cGUITyping::STATE_TYPING},
      {1.0f, 0, "A", cGUITyping::STATE_TYPING},
      {10.0f, 0, "AB", cGUITyping::STATE_TYPING},
      {25.0f, 0, "ABC", cGUITyping::STATE_IDLE}}},
    {"interval code 0 types up to the wait; the wait keeps the frames beyond its count",
     10.0f,
     {{cGUITyping::CODE_INTERVAL, 0, 0},
      {cGUITyping::CODE_GLYPH, kTypedVisible, 'A'},
      {cGUITyping::CODE_WAIT, 0, 30},
      {cGUITyping::CODE_GLYPH, kTypedVisible, 'B'}},
     {{1.0f, 0, "A", cGUITyping::STATE_TIMED_WAIT},
      {29.0f, 0, "A", cGUITyping::STATE_TIMED_WAIT},
      {3.5f, 0, "A", cGUITyping::STATE_TYPING},
      {0.0f, 0, "AB", cGUITyping::STATE_IDLE}}},
    {"line breaks cost nothing",
     1.0f,
     {{cGUITyping::CODE_GLYPH, kTypedVisible, 'A'},
      {kTypedBreak, 0, 0},
      {cGUITyping::CODE_GLYPH, kTypedVisible, 'B'},
      {kTypedBreak, 0, 0},
      {cGUITyping::CODE_GLYPH, kTypedVisible, 'C'}},
     {{1.0f, 0, "A", cGUITyping::STATE_TYPING},
      {1.0f, 0, "AB", cGUITyping::STATE_TYPING},
      {1.0f, 0, "ABC", cGUITyping::STATE_IDLE}}},
    {"an untimed region shows with the character before it",
     10.0f,
     {{cGUITyping::CODE_GLYPH, kTypedVisible, 'A'},
      {cGUITyping::CODE_UNTIMED, 0, 0},
      {cGUITyping::CODE_GLYPH, kTypedVisible, 'B'},
      {cGUITyping::CODE_UNTIMED, kTypedRestore, 0},
      {cGUITyping::CODE_GLYPH, kTypedVisible, 'C'}},
     {{10.0f, 0, "AB", cGUITyping::STATE_TYPING}, {10.0f, 0, "ABC", cGUITyping::STATE_IDLE}}},
    {"a page break holds until the next page is asked for",
     0.0f,
     {{cGUITyping::CODE_PAGE, 0, 0},
      {cGUITyping::CODE_GLYPH, kTypedVisible, 'A'},
      {cGUITyping::CODE_PAGE, 0, 0},
      {cGUITyping::CODE_GLYPH, kTypedVisible, 'B'}},
     {{1.0f, 0, "A", cGUITyping::STATE_PAGE_END},
      {100.0f, 0, "A", cGUITyping::STATE_PAGE_END},
      {1.0f, cGUITyping::REQUEST_NEXT_PAGE, "", cGUITyping::STATE_TYPING},
      {0.0f, 0, "B", cGUITyping::STATE_IDLE}}},
    {"a continue request asked early releases the wait when it is reached",
     0.0f,
     {{cGUITyping::CODE_GLYPH, kTypedVisible, 'A'},
      {cGUITyping::CODE_CONTINUE, 0, 0},
      {cGUITyping::CODE_GLYPH, kTypedVisible, 'B'}},
     {{0.0f, cGUITyping::REQUEST_CONTINUE, "A", cGUITyping::STATE_CONTINUE_WAIT},
      {0.0f, 0, "A", cGUITyping::STATE_TYPING},
      {0.0f, 0, "AB", cGUITyping::STATE_IDLE}}},
    {"an end wait ends the typing after its count",
     0.0f,
     {{cGUITyping::CODE_GLYPH, kTypedVisible, 'A'}, {cGUITyping::CODE_END_WAIT, 0, 5}},
     {{1.0f, 0, "A", cGUITyping::STATE_END_WAIT},
      {4.0f, 0, "A", cGUITyping::STATE_END_WAIT},
      {1.0f, 0, "A", cGUITyping::STATE_IDLE}}},
    {"frames going back count by their size for objects and as given for instances",
     10.0f,
     {{cGUITyping::CODE_GLYPH, kTypedVisible, 'A'}, {cGUITyping::CODE_GLYPH, kTypedVisible, 'B'}},
     {{10.0f, 0, "A", cGUITyping::STATE_TYPING},
      {-10.0f, 0, "AB", cGUITyping::STATE_IDLE, "A", cGUITyping::STATE_TYPING}}},
    {"an icon code is timed like a character for objects and passed over by instances",
     10.0f,
     {{cGUITyping::CODE_GLYPH, kTypedVisible, 'A'},
      {cGUITyping::CODE_ICON, kTypedVisible, 0},
      {cGUITyping::CODE_GLYPH, kTypedVisible, 'B'}},
     {{10.0f, 0, "A", cGUITyping::STATE_TYPING},
      {10.0f, 0, "A", cGUITyping::STATE_TYPING, "AB", cGUITyping::STATE_IDLE},
      {10.0f, 0, "AB", cGUITyping::STATE_IDLE}}},
};

// The font is not put in a slot of gui: the chains are built by hand and carry pointers to its
// glyphs.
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
    MTag* chain(const std::vector<TypingCode>& codes) {
        MTag* first = nullptr;
        // Null until the first tag is made, which becomes the head; each later tag is hung on the
        // one before it.
        MTag* last = nullptr;
        for (const TypingCode& c : codes) {
            MTag* t = gui.allocTag(c.kind);
            t->mFlag = c.flag;
            t->mValue = c.value;
            // Only glyph codes get a pointer, and shown reads the character back through it. The
            // table uses A, B and C, which the font has.
            if (c.kind == cGUITyping::CODE_GLYPH) t->mpValue = font.findGlyph(c.value);
            (last ? last->mpNext : first) = t;
            last = t;
        }
        return first;
    }
    // The code at the end position is left out; when that is null, the walk takes in the whole
    // rest of the chain.
    static std::string shown(const MTag* from, const MTag* to) {
        std::string s;
        for (const MTag* c = from; c && c != to; c = c->mpNext)
            if (c->mKind == cGUITyping::CODE_GLYPH && c->mpValue)
                s.push_back(static_cast<char>(static_cast<const rGUIFont::Glyph*>(c->mpValue)->mCode));
        return s;
    }

    sGUI gui{sGUI::Values{4096, 786432, 65536, 0}};
    rGUIFont font;
    rGUIFont::Glyph glyphs[3];
    nDraw::Texture* page = nullptr;
};

TEST_F(TypingTableTest, BothTextClassesTypeTheTable) {
    for (const TypingCase& c : kTypingCases) {
        cGUIObjText obj;
        obj.setTypingSpeed(c.speed);
        // The chain goes in without setText, so page start, cursor and state have to be set by
        // hand too, here and for the instance.
        obj.mpCode = chain(c.codes);
        obj.mpPageCode = obj.mpTypingCode = obj.mpCode;
        obj.mTypingState = cGUITyping::STATE_TYPING;
        cGUIObjRoot root;  // an end wait hides the object in its tree
        root.setFirstChild(&obj);

        cGUIInstText inst;
        inst.setTypingSpeed(c.speed);
        inst.mpRuns = chain(c.codes);
        inst.mpPageStart = inst.mpTypingCursor = inst.mpRuns;
        inst.mTypingState = cGUITyping::STATE_TYPING;

        u32 n = 0;
        for (const TypingStep& s : c.steps) {
            // Requests are added to the flags and not assigned, so one made early stays set until
            // its wait is reached, as the row with the early continue request needs.
            obj.mTypingFlags |= s.requests;
            inst.mTypingFlags |= s.requests;
            obj.update(s.frames);
            inst.update(s.frames);
            EXPECT_EQ(shown(obj.mpPageCode, obj.mpTypingCode), s.shown) << c.name << ", object, step " << n;
            EXPECT_EQ(obj.mTypingState, s.state) << c.name << ", object, step " << n;
            // Where a step has no text of its own for the instance, it is held to the object's.
            EXPECT_EQ(shown(inst.mpPageStart, inst.mpTypingCursor), s.instShown ? s.instShown : s.shown)
                << c.name << ", instance, step " << n;
            EXPECT_EQ(inst.mTypingState, s.instState != kSameAsObject ? s.instState : s.state)
                << c.name << ", instance, step " << n;
            ++n;
        }
        // obj is a local that was only linked into the tree, and root is destroyed before it, so
        // the link is taken out first.
        root.mpChild = nullptr;
    }
}

}  // namespace

}  // namespace typing_table_test
