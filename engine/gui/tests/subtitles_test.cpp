// The subtitles unit: binding a message resource by path, and the entries
// that show labelled texts in a message instance and show or hide it, for
// the layout's language only.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/gui/cGUIInstMessage.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/tests/gui_support.h"
#include "engine/gui/tests/text_support.h"
#include "engine/gui/uGUISubtitles.h"
#include "testing/TempTree.h"

namespace subtitles_test {

constexpr u32 N = rGUI::kNone;

class SubtitlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mTree.write("nativeDX11/sub/talk_jpn.gmd",
                                text_test::messageFile({"konnichiwa", "sayonara"}, {{"hello", 0}, {"bye", 1}})));
        ASSERT_TRUE(mTree.write("nativeDX11/sub/talk_eng.gmd",
                                text_test::messageFile({"Hello", "Bye"}, {{"hello", 0}, {"bye", 1}})));
        mResources = new sResource();
        mResources->setRootDirectory(mTree.root().c_str());
        mGui = new sGUI(sGUI::Values{64, 4096, 4096, 1});
        mGui->setLanguage(1, 2);  // English in the layout's slot
        rGUIWriter w;
        w.setSetting(1, 0, 2);
        w.instance(10, N, 1, 0, "top", cGUIInstNull::DTI.getId(), 0, N);
        w.instance(20, 2, N, 0, "line", cGUIInstMessage::DTI.getId(), 0, N);
        w.instance(30, N, N, 0, "other", cTestInst::DTI.getId(), 0, N);
        std::vector<u8> bytes = w.build();
        mLayout = new rGUI();
        ASSERT_TRUE(mLayout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << mLayout->getError();
        mLayout->addRef();
    }
    void TearDown() override {
        mUnit.clear();
        delete mLayout;
        delete mGui;
        delete mResources;
    }
    cGUIInstMessage* line() const { return static_cast<cGUIInstMessage*>(mUnit.findInstanceById(20)); }
    // An entry reached through the unit's "Subtitles" array, as a timeline
    // reaches it.
    VxProperty* entryProperty(u32 index, const char* name) {
        mUnitList.release();
        mUnit.registerProperties(&mUnitList);
        VxProperty* array = mUnitList.findByName("Subtitles");
        array->setIndex(index);
        VxObject* entry = array->getObject();
        mEntryList.release();
        entry->registerProperties(&mEntryList);
        return mEntryList.findByName(name);
    }
    void setPath(const char* path) {
        VxPropertyList list;
        mUnit.registerProperties(&list);
        list.findByName("MessageResourcePath")->setCString(path);
    }

    testing_fs::TempTree mTree;
    sResource* mResources = nullptr;
    sGUI* mGui = nullptr;
    rGUI* mLayout = nullptr;
    uGUISubtitles mUnit;
    VxPropertyList mUnitList;
    VxPropertyList mEntryList;
};

TEST_F(SubtitlesTest, TheMessagePathBindsOnceAndOnlyWithALayout) {
    setPath("sub\\talk_jpn");
    EXPECT_EQ(mUnit.getMessage(), nullptr);  // no layout yet
    EXPECT_STREQ(mUnit.getMessageResourcePath(), "");
    mUnit.setResource(mLayout);
    // The localised name is not resident: the path as written is loaded.
    setPath("sub\\talk_jpn");
    ASSERT_NE(mUnit.getMessage(), nullptr);
    EXPECT_STREQ(mUnit.getMessageResourcePath(), "sub\\talk_jpn");
    // Resident, the localised one wins; the same path again keeps it.
    cResource* english = mResources->getResource(&rGUIMessage::DTI, "sub\\talk_eng", sResource::REQ_LOAD_NOW);
    ASSERT_NE(english, nullptr);
    setPath("sub\\talk_jpn");
    EXPECT_EQ(mUnit.getMessage(), english);
    const s32 refs = english->getRefCount();
    setPath("sub\\talk_jpn");
    EXPECT_EQ(mUnit.getMessage(), english);
    EXPECT_EQ(english->getRefCount(), refs);
    // A path that names nothing leaves the unit without a message.
    setPath("sub\\none");
    EXPECT_EQ(mUnit.getMessage(), nullptr);
    EXPECT_STREQ(mUnit.getMessageResourcePath(), "");
    EXPECT_EQ(english->getRefCount(), refs - 1);
    english->release();
}

TEST_F(SubtitlesTest, EntriesActOnlyForTheLayoutsLanguage) {
    mUnit.setResource(mLayout);
    cResource* english = mResources->getResource(&rGUIMessage::DTI, "sub\\talk_eng", sResource::REQ_LOAD_NOW);
    setPath("sub\\talk_jpn");
    ASSERT_EQ(mUnit.getMessage(), english);
    mUnit.setMessageInstanceId(20);
    ASSERT_NE(line(), nullptr);
    line()->setVisible(true);
    struct Case {
        u32 mask;
        const char* label;
        const char* shown;  // the instance's text afterwards
    };
    const Case cases[] = {
        {0, "hello", ""},  // a mask of 0 never acts
        {1, "hello", ""},  // Japanese only: the label is only stored
        {2, "hello", "Hello"},  // English: shown
        {6, "bye", "Bye"},     {2, "missing", "Bye"},  // a label the file lacks changes nothing
    };
    u32 n = 0;
    for (const Case& c : cases) {
        entryProperty(n % uGUISubtitles::kEntries, "Language")->setU32(c.mask);
        entryProperty(n % uGUISubtitles::kEntries, "IndexName")->setCString(c.label);
        EXPECT_STREQ(mUnit.mSubtitles[n % uGUISubtitles::kEntries].mIndexName, c.label);
        EXPECT_STREQ(line()->getText(), c.shown) << c.mask << " " << c.label;
        ++n;
    }
    // Visible: shows and hides the instance for its language only.
    entryProperty(21, "Language")->setU32(1);
    entryProperty(21, "Visible")->setU8(0);
    EXPECT_FALSE(mUnit.mSubtitles[21].mVisible);
    EXPECT_TRUE(line()->mFlags & cGUIInstance::FLAG_VISIBLE);
    entryProperty(21, "Language")->setU32(2);
    entryProperty(21, "Visible")->setU8(0);
    EXPECT_FALSE(line()->mFlags & cGUIInstance::FLAG_VISIBLE);
    entryProperty(21, "Visible")->setU8(1);
    EXPECT_TRUE(line()->mFlags & cGUIInstance::FLAG_VISIBLE);

    // An instance that is no message instance: only the entry changes.
    mUnit.setMessageInstanceId(30);
    entryProperty(0, "Language")->setU32(2);
    entryProperty(0, "IndexName")->setCString("hello");
    entryProperty(0, "Visible")->setU8(0);
    EXPECT_STREQ(line()->getText(), "Bye");
    EXPECT_TRUE(mUnit.findInstanceById(30)->mFlags & cGUIInstance::FLAG_VISIBLE);

    // Labels are cut to 63 characters.
    const std::string longLabel(100, 'x');
    entryProperty(1, "IndexName")->setCString(longLabel.c_str());
    EXPECT_EQ(std::string(mUnit.mSubtitles[1].mIndexName), longLabel.substr(0, 63));
    mUnitList.release();
    mEntryList.release();
    english->release();
}

TEST_F(SubtitlesTest, AFreeStandingEntryOnlyStores) {
    uGUISubtitles::Subtitles entry;
    entry.mLanguageMask = 0xFFFFFFFFu;
    entry.setIndexName("hello");
    entry.setVisible(false);
    EXPECT_STREQ(entry.getIndexName(), "hello");
    EXPECT_FALSE(entry.getVisible());
    const VxDTI* made = VxDTI::findByName("uGUISubtitles");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isKindOf(&uGUI::DTI));
    EXPECT_NE(VxDTI::findByName("uGUISubtitles::Subtitles"), nullptr);
}

}  // namespace subtitles_test
