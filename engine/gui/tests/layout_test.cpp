// The layout resource: version, absent tables, resources, embedded objects,
// the checks that refuse a bad file whole, and unload.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/VxMemoryStream.h"
#include "engine/core/sResource.h"
#include "engine/gui/GUIBytes.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rGUIWriter.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/tests/gui_support.h"
#include "engine/render/texture/rTexture.h"
#include "engine/render/texture/rTextureWriter.h"
#include "testing/TempTree.h"

namespace layout_test {

namespace {

// A 4 x 4 image of one level.
std::string texFile() {
    rTextureWriter::Description d;
    d.width = d.height = 4;
    std::vector<u8> bytes;
    rTextureWriter::write(d, {std::vector<u8>(rTextureWriter::levelBytes(d, 0), 0x7F)}, &bytes);
    return std::string(bytes.begin(), bytes.end());
}
// A 4 x 4 target of one level, format 7.
std::string rtxFile() {
    // The length is passed because the plain const char* constructor would stop at the zero byte
    // and give three characters instead of four.
    std::string s("RTX\0", 4);
    const u8 words[12] = {158, 0, 0, 0x20, 0x01, 0x01, 0x20, 0, 0, 7, 0, 0x40};
    s.append(reinterpret_cast<const char*>(words), 12);
    return s;
}

// Both managers live on the heap so that TearDown fixes their order: the GUI goes first, the
// resource manager second, and the temporary tree, a member, last. An rGUI local to a test body is
// destroyed before TearDown runs, so it still finds both.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = new sResource();
        // A file written to the tree as nativeDX11/ui/a.tex is asked for as ui\a, without the
        // platform folder and the extension.
        mManager->setRootDirectory(mTree.root().c_str());
        mGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
    }
    void TearDown() override {
        delete mGui;
        delete mManager;
    }
    bool load(rGUI& r, const std::vector<u8>& bytes) {
        return r.loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()));
    }

    testing_fs::TempTree mTree;
    sResource* mManager = nullptr;
    sGUI* mGui = nullptr;
};

TEST_F(LayoutTest, VersionAndMagicAreExact) {
    rGUIWriter w;
    std::vector<u8> bytes = w.build();
    rGUI r;
    ASSERT_TRUE(load(r, bytes));
    EXPECT_TRUE(r.isSetUp());
    // Flipping a single bit of the version word, at 0, 7 or 31, catches a comparison that looks at
    // part of the word or accepts newer versions.
    for (u32 bit : {0u, 7u, 31u}) {
        std::vector<u8> bad = bytes;
        nGUI::wr32(bad.data() + 4, rGUI::kVersion ^ (1u << bit));
        rGUI b;
        EXPECT_FALSE(load(b, bad));
        EXPECT_FALSE(b.isSetUp());
        b.unload();  // harmless after a failed load
    }
    VxMemoryStream stream(bytes.data(), static_cast<u32>(bytes.size()), 1);
    rGUI s;
    EXPECT_TRUE(s.load(&stream));
}

TEST_F(LayoutTest, AbsentTablesAreSkippedWhateverTheirCount) {
    rGUIWriter w;
    // One font is added so that the header counts a font; zeroing the table's offset then leaves a
    // count of 1 with no table. A reader that went by the count would take records from offset 0.
    w.font(5, nullptr);
    std::vector<u8> bytes = w.build();
    nGUI::wr32(bytes.data() + rGUI::kTableOffsetBase + 4 * rGUI::T_FONT, 0);
    nGUI::wr32(bytes.data() + 0x70, 1000);  // texture count without a table
    rGUI r;
    ASSERT_TRUE(load(r, bytes)) << r.getError();
    EXPECT_EQ(r.findFont(5), nullptr);
    EXPECT_EQ(r.findTexture(0), nullptr);
    EXPECT_EQ(r.findAnimation(0), nullptr);
    EXPECT_EQ(r.getEmbeddedObjectCount(), 0u);
    EXPECT_EQ(r.findEmbeddedObject(0), nullptr);
}

TEST_F(LayoutTest, TexturesLoadByKindAndPreferTheResidentLocalisedName) {
    ASSERT_TRUE(mTree.write("nativeDX11/ui/title_jpn.tex", texFile()));
    ASSERT_TRUE(mTree.write("nativeDX11/ui/title_eng.tex", texFile()));
    ASSERT_TRUE(mTree.write("nativeDX11/ui/target.rtex", rtxFile()));
    ASSERT_TRUE(mTree.write("nativeDX11/ui/logo_jpn.tex", texFile()));
    mGui->setLanguage(1, 0);
    // With language 1, the name title_jpn leads to title_eng. The English file is loaded
    // beforehand and its reference held, which makes it resident; both files exist on disk, so the
    // pointer comparison below shows which one was chosen.
    cResource* resident = mManager->getResource(&rTexture::DTI, "ui\\title_eng", sResource::REQ_LOAD_NOW);
    ASSERT_NE(resident, nullptr);

    rGUIWriter w;
    w.texture(1, 0, "ui\\title_jpn", "a");
    w.texture(2, 1, "ui\\target", "b");
    w.texture(3, 0, "ui\\logo_jpn", "c");  // no localised one resident: the stored path
    w.texture(4, 0, nullptr, "second");
    rGUI r;
    ASSERT_TRUE(load(r, w.build())) << r.getError();
    EXPECT_EQ(r.findTexture(1)->mpResource, resident);
    ASSERT_NE(r.findTexture(2)->mpResource, nullptr);
    EXPECT_TRUE(r.findTexture(2)->mpResource->isKindOf(&rRenderTargetTexture::DTI));
    ASSERT_NE(r.findTexture(3)->mpResource, nullptr);
    EXPECT_STREQ(r.findTexture(3)->mpResource->getPath(), "ui\\logo_jpn");
    EXPECT_EQ(r.findTexture(4)->mpResource, nullptr);
    EXPECT_EQ(r.findTexture(4)->mpPath, nullptr);
    EXPECT_STREQ(r.findTexture(4)->mpSecond, "second");

    EXPECT_EQ(resident->getRefCount(), 2);
    cResource* target = r.findTexture(2)->mpResource;
    // The layout holds the sole reference to the target, so the test adds one; otherwise unload
    // could destroy the object whose count is read afterwards.
    target->addRef();
    EXPECT_EQ(target->getRefCount(), 2);
    r.unload();
    EXPECT_EQ(resident->getRefCount(), 1);
    EXPECT_EQ(target->getRefCount(), 1);
    target->release();
    resident->release();
}

TEST_F(LayoutTest, EmbeddedObjectsReadTheirWords) {
    rGUIWriter w;
    // An entry of class 0 without words is an empty slot: it counts towards the four, and the walk
    // goes on to the entry behind it.
    w.embedded(0, {});
    // mId property, Scale as the unsigned integer 3, Tint.
    w.embedded(cTestEmbedded::DTI.getId(), {77, 77, 3, 0x11223344});
    w.embedded(0x7FFFFFF0, {1, 2, 3});  // unknown: the walk ends here
    w.embedded(cTestEmbedded::DTI.getId(), {78, 78, 1, 0});
    rGUI r;
    ASSERT_TRUE(load(r, w.build())) << r.getError();
    // The count is the one in the file, not the number of objects built: four entries, though the
    // last was not read.
    EXPECT_EQ(r.getEmbeddedObjectCount(), 4u);
    auto* o = static_cast<cTestEmbedded*>(r.findEmbeddedObject(77));
    ASSERT_NE(o, nullptr);
    // The integer 3 must be converted to 3.0f; copying its bits into the float would give a tiny
    // denormal instead.
    EXPECT_EQ(o->mScale, 3.0f);
    EXPECT_EQ(o->mTint, 0x11223344u);
    EXPECT_EQ(r.findEmbeddedObject(78), nullptr);

    rGUIWriter cut;
    cut.embedded(cTestEmbedded::DTI.getId(), {77, 77});  // words missing at the end of the file
    rGUI c;
    EXPECT_FALSE(load(c, cut.build()));
}

// One bad field in an otherwise good layout refuses the whole file.
TEST_F(LayoutTest, BadFilesAreRefusedWhole) {
    ASSERT_TRUE(mTree.write("nativeDX11/ui/a.tex", texFile()));
    auto base = [](rGUIWriter& w) {
        w.texture(1, 0, "ui\\a", "");
        const u32 cls = cTestInst::DTI.getId();
        // Instance 10 has index 0 and links to index 1, which is instance 11. The link cases below
        // rely on this: index 1 is already taken, the next instance added gets index 2, and index
        // 9 does not exist.
        w.instance(10, 1, rGUI::kNone, 0, "a", cls, 0, rGUI::kNone);
        w.instance(11, rGUI::kNone, rGUI::kNone, 0, "b", cls, 0, rGUI::kNone);
        // k is the index of the first of two keys, at frames 0 and 10. The track names its keys by
        // start and count, so they must be added one after the other.
        const u32 k = w.key(0, 0, 0);
        w.key(10, 3, 0);
        w.track(1, 2, 10, "Value", k, w.words({1, 2}));
    };
    {
        // The unedited base has to load, or the refusals below would prove nothing about the
        // edited field.
        rGUIWriter w;
        base(w);
        rGUI r;
        ASSERT_TRUE(load(r, w.build())) << r.getError();
    }
    struct Case {
        const char* what;
        void (*edit)(rGUIWriter&);
    } cases[] = {
        {"unregistered instance class",
         [](rGUIWriter& w) { w.instance(12, rGUI::kNone, rGUI::kNone, 0, "c", 0x7FFFFFF1, 0, rGUI::kNone); }},
        {"keys out of order",
         [](rGUIWriter& w) {
             // The frames run 5, then 4, but a track's keys must ascend.
             const u32 k = w.key(5, 0, 0);
             w.key(4, 0, 0);
             w.track(1, 2, 10, "Value", k, w.words({1, 2}));
         }},
        {"curve outside the file",
         [](rGUIWriter& w) { w.track(2, 1, 10, "Alpha", w.key(0, 8, 0x100000), w.words({1})); }},
        {"values outside the pool", [](rGUIWriter& w) { w.track(1, 1, 10, "Value", 0, 0x100000); }},
        {"keys outside the table", [](rGUIWriter& w) { w.track(1, 9, 10, "Value", 1, w.words({1})); }},
        {"string outside the file", [](rGUIWriter& w) { w.param(1, nullptr, w.words({1})); }},
        {"link used twice",
         [](rGUIWriter& w) { w.instance(12, 1, rGUI::kNone, 0, "c", cTestInst::DTI.getId(), 0, rGUI::kNone); }},
        {"cycle",
         [](rGUIWriter& w) { w.instance(12, rGUI::kNone, 2, 0, "c", cTestInst::DTI.getId(), 0, rGUI::kNone); }},
        {"index out of range",
         [](rGUIWriter& w) { w.instance(12, 9, rGUI::kNone, 0, "c", cTestInst::DTI.getId(), 0, rGUI::kNone); }},
        {"play of a missing sequence", [](rGUIWriter& w) { w.flowStep(1, 2, "p", 4); }},
        {"jump past the table", [](rGUIWriter& w) { w.flowStep(1, 0, "j", 7); }},
        {"extension past the file",
         [](rGUIWriter& w) { w.instance(12, rGUI::kNone, rGUI::kNone, 0, "c", cTestInst::DTI.getId(), 0, 0x100000); }},
        {"vertex block past the file",
         [](rGUIWriter& w) {
             w.setVertexBlock({1, 2, 3});
         }},
    };
    for (const Case& c : cases) {
        rGUIWriter w;
        base(w);
        c.edit(w);
        std::vector<u8> bytes = w.build();
        // Two of the cases need a header word changed in the built bytes as well, which the edit
        // on the writer does not do.
        if (std::string(c.what) == "string outside the file")
            nGUI::wr32(bytes.data() + 0x104, static_cast<u32>(bytes.size() - 1));  // pool start at the last byte
        if (std::string(c.what) == "vertex block past the file") nGUI::wr32(bytes.data() + 0x90, 1000);
        rGUI r;
        EXPECT_FALSE(load(r, bytes)) << c.what;
        EXPECT_EQ(r.getImage(), nullptr) << c.what;
        EXPECT_EQ(r.getInstanceCount(), 0u) << c.what;
        // REQ_LOOKUP asks for a resident resource without loading it. The file is on disk and the
        // base layout names it, so null shows that the refused layout left no reference behind.
        cResource* tex = mManager->getResource(&rTexture::DTI, "ui\\a", sResource::REQ_LOOKUP);
        EXPECT_EQ(tex, nullptr) << c.what;  // nothing kept
    }
}

TEST_F(LayoutTest, SettingsAndLanguageSlotThree) {
    rGUIWriter w;
    w.setSetting(2, 1, 3);
    w.setScreen(1280, 720);
    rGUI r;
    ASSERT_TRUE(load(r, w.build()));
    EXPECT_EQ(r.getBaseZ(), 2u);
    EXPECT_EQ(r.getFrameRateMode(), 1u);
    // The language was written as 3 and reads back as 0, while the two settings beside it come
    // back unchanged.
    EXPECT_EQ(r.getLanguageSettingNo(), 0u);
    EXPECT_EQ(r.getScreenWidth(), 1280u);
}

TEST_F(LayoutTest, WriterIsDeterministic) {
    auto make = [] {
        rGUIWriter w;
        w.instance(10, rGUI::kNone, rGUI::kNone, 0, "a", cTestInst::DTI.getId(), 0, rGUI::kNone);
        w.variable(1, "score", 0, 0, 0, 9);
        w.flowStep(1, 1, "end", 0);
        return w.build();
    };
    EXPECT_EQ(make(), make());
}

// A name the class has no property of is told once per class, whatever
// the number of records that give it, and its values reach no field: a
// polygon has no "Tiling" (a texture has), an instance no "Nope".
TEST_F(LayoutTest, UnknownPropertyNamesAreToldOnceAndSkipped) {
    constexpr u32 N = rGUI::kNone;
    rGUIWriter w;
    const u32 seq = w.sequence(1, "main");
    const u32 tiling = w.words({2});
    const u32 posX = w.floats({40.0f});
    const u32 keyTrack = w.key(0, 0, 0);
    // The four records lie in a row, a Tiling and a PosX for each polygon: "a" takes the pair at
    // p0, "b" the pair at p0 + 2.
    const u32 p0 = w.param(1, "Tiling", tiling);
    w.param(2, "PosX", posX);
    w.param(1, "Tiling", tiling);
    w.param(2, "PosX", posX);
    // A third use of the unknown name, this time by a track of polygon "a"; the single message
    // must cover parameters and tracks alike.
    const u32 track = w.track(1, 1, 0, "Tiling", keyTrack, tiling);
    const u32 inst = w.param(1, "Nope", tiling);
    w.param(1, "Value", tiling);
    // Child and sibling links are absolute table indices, so the root points to first + 1 and "a"
    // to first + 2.
    const u32 first = w.count(rGUI::T_OBJECT);
    const u32 os0 = w.objectSequence(0, 0, 0, 0, 0, 0, 0);
    const u32 os1 = w.objectSequence(1, 0, 1, 0, 10, 0, track);
    const u32 os2 = w.objectSequence(0, 0, 0, 0, 0, 0, 0);
    const u32 poly = cGUIObjPolygon::DTI.getId();
    w.object(0, 0, 0, N, first + 1, "root", cGUIObjRoot::DTI.getId(), 0, os0, N);
    w.object(1, 2, 1, first + 2, N, "a", poly, p0, os1, N);
    w.object(2, 2, 0, N, N, "b", poly, p0 + 2, os2, N);
    w.animation(1, 3, 1, 0, 1, first, "main", seq);
    w.instance(10, N, N, 2, "i", cTestInst::DTI.getId(), inst, N);
    rGUI r;
    ::testing::internal::CaptureStderr();
    const bool loaded = load(r, w.build());
    // Taken before the first ASSERT, which would leave the test and keep the capture running.
    const std::string told = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded) << r.getError();
    auto count = [&](const std::string& what) {
        u32 n = 0;
        for (size_t at = told.find(what); at != std::string::npos; at = told.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("cGUIObjPolygon has no property \"Tiling\""), 1u) << told;
    EXPECT_EQ(count("cTestInst has no property \"Nope\""), 1u) << told;
    // Two in total: the known names PosX and Value raise none.
    EXPECT_EQ(count("has no property"), 2u) << told;

    cGUIObject** objects = nullptr;
    r.addRef();
    cGUIObjRoot* root = cGUIObjRoot::createAnimation(nullptr, &r, 1, &objects, 0);
    ASSERT_NE(root, nullptr);
    root->setSequence(1);
    root->update(1.0f);
    // An untouched polygon supplies the defaults. The value 2 meant for Tiling must not turn up in
    // the fields compared with it.
    const cGUIObjPolygon fresh;
    for (u32 i = 1; i < 3; ++i) {
        auto* p = static_cast<cGUIObjPolygon*>(objects[i]);
        EXPECT_EQ(p->mPos[0], 40.0f);  // the known name beside it is applied
        EXPECT_EQ(p->mPolygonAttr, fresh.mPolygonAttr);
        EXPECT_EQ(std::memcmp(p->mVertexColor, fresh.mVertexColor, sizeof fresh.mVertexColor), 0);
        EXPECT_EQ(p->mSize[0], fresh.mSize[0]);
        EXPECT_EQ(p->mTransformAttr, fresh.mTransformAttr);
    }
    // The array does not go with the root it came from; freeWork is a member function, so a second
    // root hands it back.
    cGUIObjRoot keep;
    delete root;
    keep.freeWork(objects);
}

}  // namespace

}  // namespace layout_test
