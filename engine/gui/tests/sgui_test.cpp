// The GUI system: buffer ranges, the record pool, parameter tables,
// languages, paths, font slots and the text settings.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/gui/cGUIInstMessage.h"
#include "engine/gui/cGUIInstNull.h"
#include "engine/gui/nGUIParam.h"
#include "engine/gui/nGUIText.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/tests/gui_support.h"

namespace sgui_test {

namespace {

// Drives a live sGUI through its public calls and its registered properties, and checks the
// bookkeeping that results. Each test builds its own sGUI on the stack with explicit pool and
// buffer sizes, so offsets and free counts can be worked out by hand. Range requests, compaction
// and a device reset show their effect on ranges after the next beginFrame, so the frame tests run
// in that order. The remaining tests look up parameter tables, rewrite paths, decode text and
// search draw entry chains.
sGUI::Values mainValues() { return sGUI::Values{4096, 786432, 65536, 1}; }

// Counts how often the tag pool turns a request down. The counter is atomic because the hook runs
// inside the allocation call, and one test allocates from many threads.
class CountingGUI : public sGUI {
public:
    using sGUI::sGUI;
    void onTagPoolEmpty() override { ++mEmpty; }
    std::atomic<int> mEmpty{0};
};

// Reads a property by name through a temporary list. An unknown name gives 0xDEADBEEF, so a
// missing property fails the comparison instead of passing for a zero. The value is read before
// the release because the property belongs to the list.
u32 property(VxObject* o, const char* name) {
    VxPropertyList list;
    o->registerProperties(&list);
    VxProperty* p = list.findByName(name);
    const u32 v = p ? p->getU32() : 0xDEADBEEF;
    list.release();
    return v;
}

TEST(GuiSystem, MainValuesSizeTheBuffers) {
    sGUI gui(mainValues());
    EXPECT_EQ(property(&gui, "VBBlankSize"), 786432u);
    EXPECT_EQ(property(&gui, "IBSize"), 65536u);
    EXPECT_EQ(property(&gui, "TempMTagBufferCount"), 4096u);
    // One bit for each of three buffers, 0 to 2: 1 + 2 + 4 = 7.
    EXPECT_EQ(gui.getBufferMask(), 7u);
    EXPECT_EQ(sGUI::getInstance(), &gui);
}

TEST(GuiSystem, RangesPlaceFreeAndCompact) {
    sGUI gui(mainValues());
    nGUI::Range a, b, c, d;
    // A size of 0 and a size beyond the buffer (16777215 against 786432) are both refused, and the
    // range can still be placed afterwards.
    EXPECT_FALSE(gui.allocVertexRange(&a, 0));
    EXPECT_FALSE(gui.allocVertexRange(&a, 0xFFFFFF));
    ASSERT_TRUE(gui.allocVertexRange(&a, 100));
    ASSERT_TRUE(gui.allocVertexRange(&b, 200));
    ASSERT_TRUE(gui.allocVertexRange(&c, 300));
    EXPECT_EQ(b.mOffset, 100u);
    EXPECT_EQ(c.mOffset, 300u);
    EXPECT_EQ(gui.getVBFree(), 786432u - 600u);

    // The same size again only marks the range for all three buffers.
    a.mWord &= ~nGUI::Range::kDirtyMask;
    ASSERT_TRUE(gui.allocVertexRange(&a, 100));
    EXPECT_EQ(a.mOffset, 0u);
    EXPECT_EQ(a.dirtyBits(), 7u);
    EXPECT_EQ(gui.getVBFree(), 786432u - 600u);

    // The free returns the size given back. A range that is no longer placed gives back 0, so a
    // repeated free does not count the space twice.
    EXPECT_EQ(gui.freeVertexRange(&b), 200u);
    EXPECT_EQ(gui.freeVertexRange(&b), 0u);
    // B left a gap from 100 to 299. 150 fits there, so D lands at 100 and not behind C at 600.
    ASSERT_TRUE(gui.allocVertexRange(&d, 150));
    EXPECT_EQ(d.mOffset, 100u);
    gui.freeVertexRange(&d);

    // Compaction moves C down to A's end; a pinned C stays.
    c.mWord |= nGUI::Range::kPinned;
    // The request does not move anything by itself; the next beginFrame carries it out.
    gui.requestCompaction();
    gui.beginFrame();
    EXPECT_EQ(c.mOffset, 300u);
    // The dirty bits are cleared along with the pin, so the 7 checked below can only come from the
    // move.
    c.mWord &= ~(nGUI::Range::kPinned | nGUI::Range::kDirtyMask);
    VxPropertyList list;
    gui.registerProperties(&list);
    ASSERT_TRUE(list.findByName("Compaction")->invoke());
    list.release();
    gui.beginFrame();
    EXPECT_EQ(c.mOffset, 100u);
    // The data at the old offset is out of place in all three buffers, so each has to be written
    // again.
    EXPECT_EQ(c.dirtyBits(), 7u);
}

TEST(GuiSystem, FramesRotateAndResetsRemarkEveryRange) {
    sGUI gui(mainValues());
    nGUI::Range v, i;
    ASSERT_TRUE(gui.allocVertexRange(&v, 64));
    ASSERT_TRUE(gui.allocIndexRange(&i, 64));
    u32 seen[4];
    for (u32& s : seen) {
        // The index advances at the start of a frame, so the first frame uses buffer 1 and the
        // third wraps round to 0.
        gui.beginFrame();
        s = gui.getBufferIndex();
        EXPECT_EQ(gui.getBufferBit(), 1u << s);
        gui.endFrame();
    }
    EXPECT_EQ(seen[0], 1u);
    EXPECT_EQ(seen[1], 2u);
    EXPECT_EQ(seen[2], 0u);
    EXPECT_EQ(seen[3], 1u);
    v.mWord &= ~nGUI::Range::kDirtyMask;
    i.mWord &= ~nGUI::Range::kDirtyMask;
    gui.beginFrame();
    // An ordinary frame leaves clean ranges clean, so the marks seen after the reset come from the
    // reset.
    EXPECT_EQ(v.dirtyBits(), 0u);
    gui.onDeviceReset();
    gui.beginFrame();
    EXPECT_EQ(v.dirtyBits(), 7u);
    EXPECT_EQ(i.dirtyBits(), 7u);
}

TEST(GuiSystem, TagPoolRefusesWhatItCannotHold) {
    CountingGUI gui(sGUI::Values{20, 1024, 1024, 0});
    nGUI::MTag* first = gui.allocTagChain(16);
    ASSERT_NE(first, nullptr);
    u32 n = 0;
    for (nGUI::MTag* t = first; t; t = t->mpNext) ++n;
    EXPECT_EQ(n, 16u);
    // 16 tags are wanted and 4 are left. The chain is refused whole: the hook runs once and the 4
    // stay in the pool.
    EXPECT_EQ(gui.allocTagChain(16), nullptr);
    EXPECT_EQ(gui.mEmpty.load(), 1);
    EXPECT_EQ(gui.getTagFree(), 4u);
    gui.freeTagChain(&first);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(gui.getTagFree(), 20u);
    nGUI::MTag* t = gui.allocTag(nGUI::kTagBlockKind);
    t->mpBlock = gui.allocate(32);
    gui.freeTag(t);  // the block goes with it (the leak check sees it)
}

TEST(GuiSystem, WorkersShareThePoolAndTheRanges) {
    CountingGUI gui(sGUI::Values{4096, 786432, 65536, 1});
    std::vector<std::thread> workers;
    for (int w = 0; w < 16; ++w) {
        workers.emplace_back([&gui] {
            // At most 16 x 16 = 256 tags and 16 x 256 = 4096 vertices are out at once, well within
            // both limits. The range lives on the worker's stack, so it must leave the shared list
            // before the round ends.
            for (int round = 0; round < 200; ++round) {
                nGUI::MTag* chain = gui.allocTagChain(16);
                nGUI::Range r;
                const bool placed = gui.allocVertexRange(&r, 256);
                if (placed) gui.freeVertexRange(&r);
                gui.freeTagChain(&chain);
            }
        });
    }
    for (std::thread& t : workers) t.join();
    EXPECT_EQ(gui.getTagFree(), 4096u);
    EXPECT_EQ(gui.getVBFree(), 786432u);
    // The list head remains when no range is placed; a further entry would point into a finished
    // thread's stack.
    EXPECT_EQ(gui.getVertexRanges()->mpNext, nullptr);
}

TEST(GuiSystem, ParameterTablesListConcreteClassesAndOfferedProperties) {
    sGUI gui(mainValues());
    const nGUI::ParamClass* table = gui.getInstanceParams();
    // Abstract classes get no table of their own, while a concrete class also lists what it
    // inherits, such as "Visible".
    EXPECT_EQ(sGUI::findParamTable(table, cGUIInstance::DTI.getId()), nullptr);
    EXPECT_EQ(sGUI::findParamTable(table, cTestAbstractInst::DTI.getId()), nullptr);
    EXPECT_NE(sGUI::findParamTable(table, cTestLeafInst::DTI.getId()), nullptr);
    const nGUI::ParamClass* e = sGUI::findParamTable(table, cTestInst::DTI.getId());
    ASSERT_NE(e, nullptr);
    EXPECT_NE(sGUI::findParam(e, "Value"), nullptr);
    EXPECT_NE(sGUI::findParam(e, "Visible"), nullptr);
    EXPECT_EQ(sGUI::findParam(e, "mId"), nullptr);  // read only
    EXPECT_EQ(sGUI::findParam(e, "Group"), nullptr);  // menu structure
    EXPECT_EQ(sGUI::findParam(e, "Hidden"), nullptr);  // not offered to the GUI
    const nGUI::ParamClass* root = sGUI::findParamTable(table, cGUIInstRoot::DTI.getId());
    ASSERT_NE(root, nullptr);
    const nGUI::ParamDesc* ev = sGUI::findParam(root, "Event03");
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->mExtra, 3u);
    EXPECT_EQ(sGUI::findParam(root, "Play"), nullptr);
    // A message instance takes no scale from a layout; a null instance does.
    const nGUI::ParamClass* message = sGUI::findParamTable(table, cGUIInstMessage::DTI.getId());
    const nGUI::ParamClass* null = sGUI::findParamTable(table, cGUIInstNull::DTI.getId());
    ASSERT_NE(message, nullptr);
    ASSERT_NE(null, nullptr);
    for (const char* name : {"SclX", "SclY", "SclZ"}) {
        EXPECT_EQ(sGUI::findParam(message, name), nullptr) << name;
        EXPECT_NE(sGUI::findParam(null, name), nullptr) << name;
    }
    // Only the scale is held back from messages; position and the message's own settings stay
    // available.
    EXPECT_NE(sGUI::findParam(message, "PosX"), nullptr);
    EXPECT_NE(sGUI::findParam(message, "AutoScale"), nullptr);
}

TEST(GuiSystem, LanguagesPathsAndFontSlots) {
    sGUI gui(mainValues());
    gui.setLanguage(1, 0);
    VxPropertyList list;
    gui.registerProperties(&list);
    VxProperty* lang = list.findByName("Language");
    lang->setIndex(0);
    // Language codes end at 21. Setting 22 still reports success, but the language stays at 1.
    EXPECT_TRUE(lang->setU32(22));
    EXPECT_EQ(gui.getLanguage(0), 1u);
    VxProperty* slot = list.findByName("FontSlot");
    slot->setIndex(8);
    EXPECT_EQ(slot->getObject(), nullptr);
    list.release();
    EXPECT_EQ(gui.getFontSlot(8), nullptr);
    gui.setFontSlot(nullptr, 8);

    struct Case {
        const char* in;
        const char* localised;
    } cases[] = {
        {"ui\\jpn\\title_jpn.tex", "ui\\eng\\title_eng.tex"},
        {"ui\\jpn2\\jpnx", "ui\\eng2\\jpnx"},
        {"ui\\jpnn_fre", "ui\\jpnn_eng"},
        {"kor", "eng"},
    };
    // A language code is replaced only where it stands alone between separators. A digit may
    // follow it, so "jpn2" becomes "eng2", but a letter may not, so "jpnx" and "jpnn" are kept.
    for (const Case& c : cases) {
        char out[64];
        gui.localizePath(out, c.in, 0);
        EXPECT_STREQ(out, c.localised) << c.in;
    }
    char path[] = "ui\\pf1\\pf11_pf5.win";
    // Source and destination are the same buffer, which works here because "pf1", "pf5" and "win"
    // have equal length. "pf11" is a different word and stays.
    sGUI::normalizePlatformPath(path, path);
    EXPECT_STREQ(path, "ui\\win\\pf11_win.win");
}

TEST(GuiText, WrapPointsUtf8AndCodes) {
    sGUI gui(mainValues());
    EXPECT_EQ(gui.getWrapPoints().getLength(), 3u);
    // The default wrap points are the full stop, the tab and the space.
    for (u32 code : {46u, 9u, 32u}) {
        nGUI::WrapPoint* w = gui.findWrapPoint(code);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->mBreakAfterRun && w->mValid);
    }
    EXPECT_EQ(gui.findWrapPoint('x'), nullptr);

    // The length comes from the lead byte alone, even if the rest is absent. A stray continuation
    // byte counts as 1.
    EXPECT_EQ(nGUI::utf8Length("\xC3"), 2u);
    EXPECT_EQ(nGUI::utf8Length("\xE3"), 3u);
    EXPECT_EQ(nGUI::utf8Length("\x80"), 1u);
    struct Case {
        const char* text;
        u32 code;
        u32 taken;
    } cases[] = {{"\xC3\xA9", 233, 2},    {"A", 65, 1},        {"\x80", 0xFFFFFF80u, 1},
                 {"\xE3\x81", 0xFFFD, 2}, {"\xE3", 0xFFFD, 1}, {"\xF0\x9F\x98\x80", 0x1F600, 4}};
    // For "\xC3\xA9" the code is 3 * 64 + 41 = 233. A sequence cut short gives 0xFFFD and takes
    // only the bytes present, so the pointer stops at the terminator and not past it. A stray 0x80
    // comes back sign-extended.
    for (const Case& c : cases) {
        const char* p = c.text;
        u32 code = 0;
        EXPECT_EQ(nGUI::decodeUtf8(&code, &p), c.taken) << c.code;
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(p, c.text + c.taken);
    }
    EXPECT_STREQ(nGUI::getLanguageCode(1), "eng");
    EXPECT_STREQ(nGUI::getLanguageCode(21), "ptB");
    EXPECT_EQ(nGUI::getLanguageCode(22), nullptr);
    EXPECT_EQ(nGUI::getFrameRate(1), 30.0f);
    EXPECT_EQ(nGUI::getFrameRate(2), 60.0f);

    // The chain runs a, b, c. A search needs both the kind and the last field to match: the glyph
    // entry a carries &c there, so looking for a glyph with &gui finds nothing.
    nGUI::DrawEntry c{nGUI::kEntryLine, nullptr, &gui};
    nGUI::DrawEntry b{nGUI::kEntryBatch, &c, &gui};
    nGUI::DrawEntry a{nGUI::kEntryGlyph, &b, &c};
    EXPECT_EQ(nGUI::findLineEntry(&a, &gui), &c);
    EXPECT_EQ(nGUI::findBatchEntry(&a, &gui), &b);
    EXPECT_EQ(nGUI::findGlyphEntry(&a, &gui), nullptr);
    EXPECT_EQ(nGUI::findGlyphEntry(nullptr, &gui), nullptr);
}

}  // namespace

}  // namespace sgui_test
