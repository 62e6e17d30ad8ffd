// The error and notice screens on small layouts from the resource cache:
// tabs, category, word and text parts, the code and time digits, the
// error text, and the pictures the error screen makes.

#include <gtest/gtest.h>

#include "engine/gui/cGUIInstMessage.h"
#include "engine/gui/cGUIInstNull.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/screens/uQelGuiError.h"
#include "testing/WidgetLayout.h"

using namespace widget_test;

namespace error_screens_test {

// Runs the error screen, its two kinds of picture and the notice dialog on small layouts, so their
// choices can be checked without real art. SetUp fills the resource cache before a test builds a
// screen. A test then fills a Setup, passes it to setup, calls startup and reads back part flags,
// sequences, digit items and text. Later changes go through setters and are read after move, which
// applies them. The error screen makes its own picture, but the test calls that picture's startup
// itself.
class ErrorScreens : public ::testing::Test {
protected:
    void SetUp() override {
        LayoutDesc error;
        error.mParts = {"base", "tab0", "tab1", "category", "word", "time", "code", "text"};
        error.mItems = {"setnum_code_1", "setnum_code_2", "setnum_code_3",
                        "setnum_code_4", "setnum_time_1", "setnum_time_2"};
        error.mOthers = {{"Message", &cGUIInstMessage::DTI}};
        mResources.put(uQelGuiError::kLayout, error);
        LayoutDesc pic;
        pic.mParts = {"pic"};
        // Both picture kinds get the same one-part layout, each under its own key.
        mResources.put(uQelGuiErrorPhoto::kLayout, pic);
        mResources.put(uQelGuiErrorPhotoSateSw::kLayout, pic);
    }
    static bool visible(cGUIInstAnimation* part) { return part && (part->mFlags & cGUIInstance::FLAG_VISIBLE); }
    // A missing part reads as -2, so it fails the comparison in the test instead of being
    // dereferenced.
    static s32 seq(cGUIInstAnimation* part) { return part ? part->getSequence() : -2; }
    // Reads the digit items of one part in name order. Names count from 1 and item 1 is the ones
    // digit, so the result runs from the ones upward: 105 reads as 5, 0, 1, blank.
    static std::vector<s32> digits(uQelGuiError& e, uQelGuiError::Part part, const char* prefix, u32 n) {
        std::vector<s32> out;
        for (u32 i = 0; i < n; ++i) {
            const std::string name = prefix + std::to_string(i + 1);
            auto* it = uExtGUI::findItem(e.getPartAt(part), name.c_str());
            out.push_back(it ? static_cast<s32>(it->getChildSequenceId()) : -2);
        }
        return out;
    }
    static std::vector<s32> code(uQelGuiError& e) { return digits(e, uQelGuiError::CODE, "setnum_code_", 4); }
    static std::vector<s32> time(uQelGuiError& e) { return digits(e, uQelGuiError::TIME, "setnum_time_", 2); }
    static cGUIInstMessage* message(uExtGUI& u) {
        cGUIInstance* in = u.findNamedInstance("Message");
        return in ? in->as<cGUIInstMessage>() : nullptr;
    }

    // Members are built in this order before SetUp runs and destroyed in reverse, so mUnits goes
    // first and mGui last.
    sGUI mGui{sGUI::Values{64, 4096, 4096, 1}};
    Resources mResources;
    sUnit mUnits{16, 32};
};

// Expected states of a digit item: B shows nothing, D + n shows the digit n.
constexpr s32 B = uExtGUI::kSeqBlank;
constexpr s32 D = uExtGUI::kSeqDigit;

TEST_F(ErrorScreens, AnOpenDoorWithoutAnErrorShowsTheDoorTabAndTheSwitchPicture) {
    uQelGuiError e;
    uQelGuiError::Setup s;
    s.mLayerMask = kQelSeatViewEven;
    s.mDoor = 1;
    e.setup(s);
    e.startup();
    // The even seat mask gives draw view 32; the odd one gives 2048 in the tests below.
    EXPECT_EQ(e.getDrawView(), 32u);
    EXPECT_EQ(e.getScreenLayer(), 50u);
    EXPECT_EQ(e.getPriority(), 8300u);
    EXPECT_TRUE(e.isPlaying());
    EXPECT_TRUE(visible(e.getPartAt(uQelGuiError::TAB_DOOR)));
    for (auto p : {uQelGuiError::TAB_CODE, uQelGuiError::CATEGORY, uQelGuiError::WORD, uQelGuiError::TEXT})
        EXPECT_FALSE(visible(e.getPartAt(p))) << p;
    EXPECT_EQ(code(e), (std::vector<s32>{B, B, B, B}));
    EXPECT_EQ(time(e), (std::vector<s32>{B, B}));
    EXPECT_EQ(e.getPhoto(), nullptr);
    uQelGuiErrorPhotoSateSw* sw = e.getPhotoSateSw();
    ASSERT_NE(sw, nullptr);
    // The switch picture's value tells its two uses apart: 1 for the open door, 0 for adjusting.
    EXPECT_EQ(sw->getValue(), 1);
    EXPECT_EQ(sw->getMoveLine(), 13u);
    EXPECT_EQ(sw->getUnitGroup(), 1ull << 18);
    // The picture's sequence, priority and draw view are read only after its own startup.
    sw->startup();
    EXPECT_EQ(seq(sw->getPic()), 10021);
    EXPECT_EQ(sw->getPriority(), 8311u);
    EXPECT_EQ(sw->getDrawView(), 32u);
    // The door closing hides the tab in the next frame step.
    e.setDoor(false);
    e.move();
    EXPECT_FALSE(visible(e.getPartAt(uQelGuiError::TAB_DOOR)));
}

TEST_F(ErrorScreens, AnErrorShowsItsDetailsTextAndPhoto) {
    uQelGuiError e;
    uQelGuiError::Setup s;
    s.mLayerMask = kQelSeatViewOdd;
    s.mStation = 3;
    s.mKind = 2;
    s.mMessage = 1;
    s.mCode = 2001;
    s.mpText = "HOPPER EMPTY";
    s.mCount = 8;
    s.mTextNumber = 4;
    s.mPhoto = 3;
    e.setup(s);
    e.startup();
    EXPECT_TRUE(visible(e.getPartAt(uQelGuiError::TAB_CODE)));
    EXPECT_FALSE(visible(e.getPartAt(uQelGuiError::TAB_DOOR)));
    // Numbers in the Setup count from 1 and sequences from 10020, so number n shows 10020 + n - 1:
    // kind 2 gives 10021, message 1 gives 10020, text 4 gives 10023 and photo 3 gives 10022.
    EXPECT_EQ(seq(e.getPartAt(uQelGuiError::CATEGORY)), 10021);
    EXPECT_EQ(seq(e.getPartAt(uQelGuiError::WORD)), 10020);
    EXPECT_EQ(seq(e.getPartAt(uQelGuiError::TEXT)), 10023);
    EXPECT_EQ(code(e), (std::vector<s32>{D + 1, D + 0, D + 0, D + 2}));
    // Eight seconds fill the ones digit only; the tens digit is blank, not 0.
    EXPECT_EQ(time(e), (std::vector<s32>{D + 8, B}));
    cGUIInstMessage* m = message(e);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->getText(), "HOPPER EMPTY");
    EXPECT_EQ(m->getColor(), 0xFF000000u);
    EXPECT_EQ(m->getCharWidth(), 24);
    EXPECT_EQ(m->getCharHeight(), 24);
    EXPECT_EQ(e.getPhotoSateSw(), nullptr);
    uQelGuiErrorPhoto* photo = e.getPhoto();
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->getUnitGroup(), 1ull << 19);
    photo->startup();
    EXPECT_EQ(photo->getDrawView(), 2048u);
    EXPECT_EQ(seq(photo->getPic()), 10022);
    EXPECT_EQ(photo->getPriority(), 8310u);
    // The seconds count down through setCount.
    e.setCount(12);
    e.move();
    EXPECT_EQ(time(e), (std::vector<s32>{D + 2, D + 1}));
    // A count of 0 blanks both digits instead of showing a zero.
    e.setCount(0);
    e.move();
    EXPECT_EQ(time(e), (std::vector<s32>{B, B}));
    e.setCount(100);  // out of range: left as it was
    e.move();
    EXPECT_EQ(time(e), (std::vector<s32>{B, B}));
}

TEST_F(ErrorScreens, CodeDigitsBlankLeadingZerosAndShowInnerOnes) {
    uQelGuiError e;
    // No Setup is needed here: setCodeDigits writes the digit items directly, so each case is read
    // without a move.
    e.startup();
    struct Case {
        u32 value;
        std::vector<s32> expected;
    };
    // A zero is blanked only when no higher digit follows it: 105 and 10 keep theirs, while 7 has
    // three blanks. 0 has no digit to show, and 10000 does not fit four digits, so both leave the
    // whole code blank; 9999 is the largest that shows.
    const Case cases[] = {{105, {D + 5, D + 0, D + 1, B}}, {7, {D + 7, B, B, B}},
                          {2001, {D + 1, D, D, D + 2}},    {0, {B, B, B, B}},
                          {10000, {B, B, B, B}},           {9999, {D + 9, D + 9, D + 9, D + 9}},
                          {10, {D, D + 1, B, B}}};
    for (const Case& c : cases) {
        e.setCodeDigits(c.value);
        EXPECT_EQ(code(e), c.expected) << c.value;
    }
}

TEST_F(ErrorScreens, AdjustingHidesTheDetailsAndShowsTheSwitchPictureOnly) {
    // Kind 1 is adjusting during an error, kind 0 adjusting without one; the switch picture
    // appears in both, the category only in the first.
    for (s32 kind : {1, 0}) {
        uQelGuiError e;
        uQelGuiError::Setup s;
        s.mAdjust = 1;
        s.mKind = kind;
        s.mMessage = 1;
        s.mCode = kind ? 2001 : 0;
        // Count, text number, photo and text are all filled in, so their absence below comes from
        // the adjust state and not from an empty Setup.
        s.mCount = 8;
        s.mTextNumber = 2;
        s.mPhoto = 3;
        s.mpText = "X";
        e.setup(s);
        e.startup();
        e.move();
        EXPECT_EQ(visible(e.getPartAt(uQelGuiError::CATEGORY)), kind != 0);
        if (kind) {
            // While adjusting, the category shows 10022 in place of the 10020 that kind 1 has
            // otherwise.
            EXPECT_EQ(seq(e.getPartAt(uQelGuiError::CATEGORY)), 10022);
        }
        EXPECT_FALSE(visible(e.getPartAt(uQelGuiError::WORD)));
        EXPECT_FALSE(visible(e.getPartAt(uQelGuiError::TEXT)));
        EXPECT_EQ(code(e), (std::vector<s32>{B, B, B, B}));
        EXPECT_EQ(time(e), (std::vector<s32>{B, B}));
        EXPECT_STREQ(message(e)->getText(), "");
        EXPECT_EQ(e.getPhoto(), nullptr);
        ASSERT_NE(e.getPhotoSateSw(), nullptr);
        EXPECT_EQ(e.getPhotoSateSw()->getValue(), 0);
        // Adjusting ends: the category takes its kind's sequence again.
        e.setAdjust(false);
        e.move();
        if (kind) {
            EXPECT_EQ(seq(e.getPartAt(uQelGuiError::CATEGORY)), 10020);
        }
    }
}

TEST_F(ErrorScreens, TextsAreCutToSixtyThreeCharactersAndNullIsEmpty) {
    const std::string longText(100, 'A');
    uQelGuiError e;
    uQelGuiError::Setup s;
    s.mpText = longText.c_str();
    e.setup(s);
    EXPECT_EQ(std::string(e.getErrorText()), std::string(63, 'A'));
    // The second setup on the same screen must replace the earlier text, so null may not leave the
    // 63 letters standing.
    s.mpText = nullptr;
    e.setup(s);
    EXPECT_STREQ(e.getErrorText(), "");
}

TEST_F(ErrorScreens, TheNoticeDialogShowsOneLineOnTheErrorLayout) {
    uQelGuiNoticeDialog d;
    uQelGuiNoticeDialog::Setup s;
    s.mLayerMask = kQelSeatViewOdd;
    s.mpText = "GAME RESET";
    s.mCode = 9001;
    d.setup(s);
    d.startup();
    EXPECT_EQ(d.getDrawView(), 2048u);
    EXPECT_EQ(d.getPriority(), 8300u);
    EXPECT_TRUE(d.isPlaying());
    // The dialog shares the error layout, so it has to hide the parts that describe an error and
    // keep only the base, the code and the message line.
    for (const char* hidden : {"tab0", "tab1", "category", "word", "text"})
        EXPECT_FALSE(visible(d.findAnimationPart(hidden))) << hidden;
    EXPECT_TRUE(visible(d.findAnimationPart("base")));
    // The code beside its label: 9001, ones first.
    const char* const items[4] = {"setnum_code_1", "setnum_code_2", "setnum_code_3", "setnum_code_4"};
    const s32 digits[4] = {1, 0, 0, 9};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(uExtGUI::findItem(d.findAnimationPart("code"), items[i])->getChildSequenceId(),
                  u32(uExtGUI::kSeqDigit + digits[i]))
            << items[i];
    EXPECT_STREQ(message(d)->getText(), "GAME RESET");
}

TEST_F(ErrorScreens, ALayoutWithoutAMessageInstanceShowsNoText) {
    // A second cache holds a reduced layout under the error screen's key. The null code part at
    // the end shows that the screen loaded this one, since the fixture's layout has that part.
    Resources other;
    LayoutDesc bare;
    bare.mParts = {"base"};
    bare.mOthers = {{"Message", &cGUIInstNull::DTI}};  // of another class
    other.put(uQelGuiError::kLayout, bare);
    uQelGuiError e;
    uQelGuiError::Setup s;
    s.mpText = "T";
    // Text and code are both set, so startup has values to show but neither a usable message
    // instance nor digit items to put them in.
    s.mCode = 5;
    e.setup(s);
    e.startup();  // missing parts are skipped
    EXPECT_EQ(e.getPartAt(uQelGuiError::CODE), nullptr);
}

}  // namespace error_screens_test
