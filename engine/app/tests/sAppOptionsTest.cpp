/*
 * Checks the options of sApp: how values are parsed, formatted, range checked, saved to a settings
 * file, loaded again and shown in a debug menu. Each option is bound to a field of OptionOwner, so
 * a test drives the option and then reads the field, or sets the field and reads the text. The
 * fixture points the shared registry at a file in a temporary directory and puts the old path back
 * afterwards. A refused value leaves the field as it was, and many checks depend on the value left
 * by the step before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/app/sApp.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRegistry.h"
#include "testing/TempTree.h"

namespace s_app_options_test {

namespace {

// A system-like owner whose fields become options.
class OptionOwner : public VxObject {
public:
    // The starting values lie within the ranges and tables used by the fixture's helpers, so an
    // option is valid before a test touches it. The mask allows each value until a test narrows
    // it.
    s32 mCount = 3;
    bool mOn = true;
    f32 mSpeed = 1.5f;
    u32 mMode = 1;
    u32 mFlags = 0;
    bool mEnabled = true;
    u32 mAllowed = 0xFFFFFFFFu;

    // Static because the options take plain functions. The cast holds because record() binds its
    // properties to an OptionOwner.
    static bool enabled(VxObject* o) { return static_cast<OptionOwner*>(o)->mEnabled; }
    static u32 allowed(VxObject* o) { return static_cast<OptionOwner*>(o)->mAllowed; }

    // Type has to match the type of the field, since the pointer's own type is not checked against
    // it here.
    template <u32 Type, class F>
    VxProperty record(const char* name, F* field) {
        VxProperty p{};
        // Binds the property to the address of the field, so the owner must stay in place for as
        // long as the option exists. The name must live as long, too.
        p.initMember(this, Type, name, field, 0, 0);
        return p;
    }
};

// The entry with a null name ends each table. In kFlagNames the values are single bits that can be
// combined.
const sApp::EnumValue kModes[] = {{"Low", 0}, {"Middle", 1}, {"High", 2}, {nullptr, 0}};
const sApp::EnumValue kFlagNames[] = {{"A", 1}, {"B", 2}, {"C", 4}, {nullptr, 0}};

class ShellOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        VxRegistry& registry = VxRegistry::getInstance();
        // The registry is one object shared by the whole process, so its path must be remembered
        // here or later tests would go on using this test's temporary file.
        mPathBefore = registry.getPath();
        registry.setPath(VxRegistry::PATH_EXPLICIT, (mTree.root() + "\\config.ini").c_str(), 0);
    }
    void TearDown() override {
        // Members are destroyed in reverse order, which ends mOwner before mApp. The options refer
        // to fields of mOwner, so they are removed while it still exists.
        mApp.deleteOptions();
        VxRegistry::getInstance().setPath(VxRegistry::PATH_EXPLICIT, mPathBefore.c_str(), 0);
    }

    sApp::Item* intOption(s32 minimum, s32 maximum) {
        // The add functions report just success, so the helper fetches the new option as the last
        // one in the list. EXPECT is used because ASSERT cannot stand in a function that returns a
        // value.
        EXPECT_TRUE(mApp.addIntOption(sApp::GROUP_CPU, mOwner.record<VX_TYPE_S32>("Count", &mOwner.mCount), minimum,
                                      maximum, nullptr, 0));
        return mApp.getOption(mApp.getOptionCount() - 1);
    }
    sApp::Item* boolOption() {
        EXPECT_TRUE(mApp.addBoolOption(sApp::GROUP_GRAPHICS, mOwner.record<VX_TYPE_BOOL>("On", &mOwner.mOn),
                                       OptionOwner::enabled, 0));
        return mApp.getOption(mApp.getOptionCount() - 1);
    }
    sApp::Item* floatOption() {
        EXPECT_TRUE(mApp.addFloatOption(sApp::GROUP_GAME, mOwner.record<VX_TYPE_F32>("Speed", &mOwner.mSpeed), 0.5f,
                                        4.0f, OptionOwner::enabled, 0));
        return mApp.getOption(mApp.getOptionCount() - 1);
    }
    sApp::Item* enumOption() {
        EXPECT_TRUE(mApp.addEnumOption(sApp::GROUP_DISPLAY, mOwner.record<VX_TYPE_U32>("Mode", &mOwner.mMode), kModes,
                                       OptionOwner::allowed, OptionOwner::enabled, 7));
        return mApp.getOption(mApp.getOptionCount() - 1);
    }
    sApp::Item* flagsOption() {
        // Flags go through the general addOption, which takes no table of names. The table is
        // therefore set on the item by hand, and parsing or formatting before that would have no
        // names to use.
        sApp::Item* item = mApp.addOption(sApp::KIND_FLAGS, sApp::GROUP_JOYPAD,
                                          mOwner.record<VX_TYPE_U32>("Flags", &mOwner.mFlags), nullptr, 0);
        EXPECT_NE(item, nullptr);
        item->mpValues = kFlagNames;
        return item;
    }

    std::string read(const char* section, const char* key) {
        // The default text is one that no option writes, so a missing key can be told from an
        // empty value.
        return VxRegistry::getInstance().readString(section, key, "<missing>").getText();
    }
    void write(const char* section, const char* key, const char* text) {
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(VxRegistry::getInstance().writeString(section, key, text));
    }

    testing_fs::TempTree mTree;
    std::string mPathBefore;
    sApp mApp;
    OptionOwner mOwner;
};

TEST_F(ShellOptionsTest, IntegerTextsFromTheFile) {
    sApp::Item* item = intOption(1, 8);
    struct Case {
        const char* text;
        s32 expected;
    } const cases[] = {
        {"5", 5},  // in range
        {"12", 5},  // above the range: unchanged
        {"0x10", 5},  // reads as 0, below the range
        {" 7abc", 7},  // leading digits
        {"99999999999", 7},  // beyond 32 bits: unchanged
        {"-3", 7},          {"8", 8},
    };
    // The cases build on each other. "12" expects 5 because the case before stored 5, and
    // "99999999999" expects the 7 from " 7abc". Reordering them changes the expected values.
    for (const Case& c : cases) {
        item->parseValue(c.text);
        EXPECT_EQ(mOwner.mCount, c.expected) << c.text;
    }
    char text[32];
    item->formatValue(text, sizeof text);
    EXPECT_STREQ(text, "8");
}

TEST_F(ShellOptionsTest, OnOffTextsFromTheFile) {
    sApp::Item* item = boolOption();
    struct Case {
        const char* text;
        bool expected;
    } const cases[] = {
        {"false", false}, {"ON", true},   {"Off", false}, {"TRUE", true}, {"0", false},
        {"2", true},      {"yes", false}, {"true", true}, {"off", false},
    };
    for (const Case& c : cases) {
        // An unknown word is not ignored, it reads as off: "yes" follows "2", which had set the
        // field to true, and must turn it to false. A number other than 0 reads as on.
        item->parseValue(c.text);
        EXPECT_EQ(mOwner.mOn, c.expected) << c.text;
    }
    // A disabled option keeps its value.
    mOwner.mEnabled = false;
    item->parseValue("ON");
    EXPECT_FALSE(mOwner.mOn);
    char text[8];
    // Being disabled blocks changes but not formatting, so the value can still be shown and saved.
    item->formatValue(text, sizeof text);
    EXPECT_STREQ(text, "OFF");
}

TEST_F(ShellOptionsTest, RealNumbersStayInTheirRange) {
    sApp::Item* item = floatOption();
    item->setFloat(2.25f);
    EXPECT_EQ(mOwner.mSpeed, 2.25f);
    // NaN is false in each comparison, so a check that refuses values below the minimum or above
    // the maximum would let it in. It has to be caught by asking whether the value lies inside.
    for (f32 refused : {0.25f, 4.5f, std::numeric_limits<f32>::quiet_NaN(), -INFINITY}) {
        item->setFloat(refused);
        EXPECT_EQ(mOwner.mSpeed, 2.25f) << refused;
    }
    item->parseValue("3.5");
    EXPECT_EQ(mOwner.mSpeed, 3.5f);
    item->parseValue("nan");
    EXPECT_EQ(mOwner.mSpeed, 3.5f);
    char text[32];
    item->formatValue(text, sizeof text);
    EXPECT_STREQ(text, "3.500000");
    mOwner.mEnabled = false;
    // 1.0 lies within 0.5 to 4.0, so it is the disabled state that refuses it.
    item->setFloat(1.0f);
    EXPECT_EQ(mOwner.mSpeed, 3.5f);
    // Real numbers are never allowed as integers.
    EXPECT_FALSE(item->isValueAllowed(2));
}

TEST_F(ShellOptionsTest, NamedValues) {
    sApp::Item* item = enumOption();
    char text[32];
    item->formatValue(text, sizeof text);
    EXPECT_STREQ(text, "Middle");
    // Names match without regard to case but must match in full: "Highest" begins with "High" and
    // still changes nothing.
    item->parseValue("hIgH");
    EXPECT_EQ(mOwner.mMode, 2u);
    item->parseValue("Highest");
    EXPECT_EQ(mOwner.mMode, 2u);
    // The allowed-values mask: bit (value mod 32).
    mOwner.mAllowed = 0x2;
    EXPECT_TRUE(item->isValueAllowed(1));
    EXPECT_FALSE(item->isValueAllowed(0));
    item->parseValue("Low");
    EXPECT_EQ(mOwner.mMode, 2u);
    // A value with no table entry is saved as "Unknown" and loads as no change.
    mOwner.mMode = 9;
    item->formatValue(text, sizeof text);
    EXPECT_STREQ(text, "Unknown");
    item->parseValue(text);
    EXPECT_EQ(mOwner.mMode, 9u);
    EXPECT_EQ(item->mAttr, 7);
}

TEST_F(ShellOptionsTest, FlagsAreSavedAsNamesAndReadBack) {
    sApp::Item* item = flagsOption();
    mOwner.mFlags = 1 | 4;
    char text[64];
    item->formatValue(text, sizeof text);
    EXPECT_STREQ(text, "A | C");

    mOwner.mFlags = 2;
    // The parsed flags replace the old ones and are not added to them: the field held 2 and
    // becomes 1 + 4 = 5.
    item->parseValue("A | C");
    EXPECT_EQ(mOwner.mFlags, 5u);
    item->parseValue("b");
    EXPECT_EQ(mOwner.mFlags, 2u);
    // One bad part refuses the whole text. "A | D" must not leave the flag of A behind, and an
    // empty text or an empty part is not taken as no flags.
    for (const char* refused : {"A | D", "", "A |", "|"}) {
        item->parseValue(refused);
        EXPECT_EQ(mOwner.mFlags, 2u) << refused;
    }
    // 8 has no name in the table, while 7 is 1 + 2 + 4, each of them named.
    EXPECT_FALSE(item->isValueAllowed(8));
    EXPECT_TRUE(item->isValueAllowed(7));
}

TEST_F(ShellOptionsTest, SettingsFileRoundTrip) {
    intOption(1, 8);
    boolOption();
    floatOption();
    enumOption();
    flagsOption();
    mOwner.mFlags = 6;
    // One option stored in two sections.
    ASSERT_TRUE(mApp.addIntOption(sApp::GROUP_ETC | sApp::GROUP_DEVELOP,
                                  mOwner.record<VX_TYPE_S32>("Shared", &mOwner.mCount), 0, 100, nullptr, 0));

    // A missing file: the loads change nothing, the save writes every key.
    mApp.loadOptions(0xFFFF);
    mApp.saveOptions();
    EXPECT_EQ(read("CPU", "Count"), "3");
    EXPECT_EQ(read("GRAPHICS", "On"), "ON");
    EXPECT_EQ(read("GAME", "Speed"), "1.500000");
    EXPECT_EQ(read("DISPLAY", "Mode"), "Middle");
    EXPECT_EQ(read("JOYPAD", "Flags"), "B | C");
    EXPECT_EQ(read("ETC", "Shared"), "3");
    EXPECT_EQ(read("DEVELOP", "Shared"), "3");
    // A key is written just to the sections of its own groups.
    EXPECT_EQ(read("GAME", "Count"), "<missing>");

    // Values from the file, one refused.
    write("CPU", "Count", "6");
    write("GRAPHICS", "On", "off");
    // Above the maximum of 4.0, so the speed must still be 1.5 after the load.
    write("GAME", "Speed", "9.0");
    write("DISPLAY", "Mode", "high");
    write("JOYPAD", "Flags", "A | B");
    // "Shared" is bound to the same field as "Count", and the file still holds 3 for it. Loading
    // its two sections as well could overwrite the 6 that is expected below.
    mApp.loadOptions(0xFFFF & ~sApp::GROUP_ETC & ~sApp::GROUP_DEVELOP);
    EXPECT_EQ(mOwner.mCount, 6);
    EXPECT_FALSE(mOwner.mOn);
    EXPECT_EQ(mOwner.mSpeed, 1.5f);
    EXPECT_EQ(mOwner.mMode, 2u);
    EXPECT_EQ(mOwner.mFlags, 3u);

    // Only the groups in the mask are read.
    write("CPU", "Count", "2");
    mApp.loadOptions(sApp::GROUP_GAME);
    EXPECT_EQ(mOwner.mCount, 6);
    mApp.loadOptions(sApp::GROUP_CPU);
    EXPECT_EQ(mOwner.mCount, 2);
}

TEST_F(ShellOptionsTest, TheTableHoldsAtMost256Options) {
    // Names must outlive the options.
    static char names[sApp::kMaxOptions + 1][16];
    for (u32 i = 0; i <= sApp::kMaxOptions; ++i) snprintf(names[i], sizeof names[i], "Opt%u", i);
    // The options may share one field, since this test is about the number of entries and not
    // their values.
    for (u32 i = 0; i < sApp::kMaxOptions; ++i)
        ASSERT_TRUE(mApp.addIntOption(sApp::GROUP_ETC, mOwner.record<VX_TYPE_S32>(names[i], &mOwner.mCount), 0, 10,
                                      nullptr, 0));
    EXPECT_FALSE(mApp.addIntOption(
        sApp::GROUP_ETC, mOwner.record<VX_TYPE_S32>(names[sApp::kMaxOptions], &mOwner.mCount), 0, 10, nullptr, 0));
    EXPECT_EQ(
        mApp.addOption(sApp::KIND_BOOL, sApp::GROUP_ETC, mOwner.record<VX_TYPE_BOOL>("Late", &mOwner.mOn), nullptr, 0),
        nullptr);
    EXPECT_EQ(mApp.getOptionCount(), sApp::kMaxOptions);
    mApp.saveOptions();
    // The last option that fits is number 255. It must reach the file, and the refused one must
    // leave no trace there.
    EXPECT_EQ(read("ETC", "Opt255"), "3");
    EXPECT_EQ(read("ETC", "Opt256"), "<missing>");
}

TEST_F(ShellOptionsTest, DebugMenuAndPropertyList) {
    // Added in the order CPU, DISPLAY, GRAPHICS, the reverse of what the menu shows, so the order
    // checked below comes from the groups and not from the calls.
    intOption(1, 8);
    enumOption();
    boolOption();

    VxPropertyList menu;
    mApp.buildDebugMenu(&menu);
    // Groups in order GRAPHICS (On), DISPLAY (Mode + one event per value), CPU (Count).
    ASSERT_EQ(menu.getCount(), 6u);
    EXPECT_STREQ(menu.getAt(0)->getName(), "On");
    EXPECT_EQ(menu.getAt(0)->getType(), static_cast<u32>(VX_TYPE_BOOL));
    EXPECT_STREQ(menu.getAt(1)->getName(), "Mode");
    EXPECT_STREQ(menu.getAt(1)->getString(), "Middle");
    EXPECT_STREQ(menu.getAt(4)->getName(), "High");
    // Entries 2 to 4 are the events for Low, Middle and High. Invoking the last one sets the field
    // to 2, and the text of the Mode entry follows.
    EXPECT_TRUE(menu.getAt(4)->invoke());
    EXPECT_EQ(mOwner.mMode, 2u);
    EXPECT_STREQ(menu.getAt(1)->getString(), "High");
    EXPECT_STREQ(menu.getAt(5)->getName(), "Count");
    // The debug property's setter is the checked one.
    EXPECT_TRUE(menu.getAt(5)->setInteger(12));
    EXPECT_EQ(mOwner.mCount, 3);
    EXPECT_TRUE(menu.getAt(5)->setInteger(4));
    EXPECT_EQ(mOwner.mCount, 4);

    VxPropertyList list;
    mApp.registerProperties(&list);
    const u32 n = list.getCount();
    ASSERT_GE(n, 5u);
    // Counted from the end, because the list may begin with properties other than the options. The
    // options come in group order again, this time without an event for each value.
    EXPECT_STREQ(list.getAt(n - 5)->getName(), "On");
    EXPECT_STREQ(list.getAt(n - 4)->getName(), "Mode");
    EXPECT_EQ(list.getAt(n - 4)->getType(), static_cast<u32>(VX_TYPE_S32));
    EXPECT_STREQ(list.getAt(n - 3)->getName(), "Count");
    EXPECT_STREQ(list.getAt(n - 2)->getName(), "mLanguage");
    EXPECT_STREQ(list.getAt(n - 1)->getName(), "mBackgroundMove");
}

TEST_F(ShellOptionsTest, GroupNotes) {
    std::string longNote(600, 'x');
    // A mask of two groups stores the note for both, and a note is cut to 511 characters.
    mApp.setGroupNote(sApp::GROUP_GRAPHICS | sApp::GROUP_DISPLAY, longNote.c_str());
    EXPECT_EQ(std::string(mApp.getGroupNote(sApp::GROUP_GRAPHICS)), std::string(511, 'x'));
    EXPECT_EQ(std::string(mApp.getGroupNote(sApp::GROUP_DISPLAY)), std::string(511, 'x'));
    EXPECT_STREQ(mApp.getGroupNote(sApp::GROUP_JOYPAD), "");
    // A group without a note gives an empty text, but a bit that stands for no group gives null,
    // so callers have to check before they use the result.
    EXPECT_EQ(mApp.getGroupNote(0x100), nullptr);
    EXPECT_STREQ(sApp::getGroupSection(sApp::GROUP_SOUNDS), "SOUNDS");
    // A section belongs to a single group, so a mask with two bits set has none.
    EXPECT_EQ(sApp::getGroupSection(0x03), nullptr);
}

}  // namespace

}  // namespace s_app_options_test
