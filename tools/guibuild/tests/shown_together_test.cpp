// The check that the screens a display shows together cover none of one
// another: where each entry puts a screen, which boxes count as covering,
// and how a mistake is told.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/guibuild/GuiBuild.h"
#include "tools/guibuild/ShownTogether.h"

namespace {

using guibuild::ShownBox;

// The boxes of screen list lines, numbered from 1, in "list.screens".
// Entries are counted from firstEntry.
std::vector<ShownBox> boxesOf(const std::vector<std::string>& lines, std::string* error = nullptr, u32 firstEntry = 0) {
    std::vector<ShownBox> boxes;
    u32 entry = firstEntry;
    std::string why;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!guibuild::shownBoxesOfLine(lines[i], "list.screens", static_cast<u32>(i + 1), &entry, &boxes, &why)) {
            if (error) *error = why;
            return {};
        }
    return boxes;
}

TEST(ShownTogether, BoxesShownTogetherMustNotOverlap) {
    struct Case {
        const char* what;
        std::string first, second;
        bool covers;
    };
    const Case cases[] = {
        {"side by side, edges touching", "a box=0,0,100,50 shown=main text=A", "b box=100,0,100,50 shown=main text=B",
         false},
        {"one pixel over", "a box=0,0,100,50 shown=main text=A", "b box=99,49,100,50 shown=main text=B", true},
        {"one inside the other", "a box=0,0,400,300 shown=main text=-", "b box=20,20,50,50 shown=main text=B", true},
        {"in different groups", "a box=0,0,100,50 shown=main text=A", "b box=0,0,100,50 shown=lucky text=B", false},
        {"in turns at one place", "a box=0,0,100,50 shown=main:win text=A", "b box=0,0,100,50 shown=main:win text=B",
         false},
        {"at different places", "a box=0,0,100,50 shown=main:win text=A", "b box=0,0,100,50 shown=main:jp text=B",
         true},
        // Without a box a line takes the panel in the middle of the screen,
        // where a sized screen stands round its place by default.
        {"the default box under a sized notice", "a shown=main text=A",
         "b sized=1 box=-320,-60,640,120 shown=main text=B", true},
        {"a sized notice placed above", "a shown=main text=A",
         "b sized=1 box=-320,-60,640,120 shown=main@640,200 text=B", false},
        {"moved onto it", "a box=0,0,100,50 shown=main@200,0 text=A", "b box=250,0,50,50 shown=main text=B", true},
        {"moved clear of it", "a box=0,0,100,50 shown=main@400,0 text=A", "b box=250,0,50,50 shown=main text=B", false},
        {"scaled down clear of it", "a box=0,0,200,100 shown=main@0,0,0.5 text=A",
         "b box=100,0,50,50 shown=main text=B", false},
        {"scaled up onto it", "a box=0,0,100,50 shown=main@0,0,2 text=A", "b box=150,0,50,50 shown=main text=B", true},
        {"one of several groups", "a box=0,0,100,50 shown=lucky;main text=A", "b box=50,0,100,50 shown=main text=B",
         true},
        {"not in a group", "a box=0,0,100,50 text=A", "b box=0,0,100,50 shown=main text=B", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        const std::vector<ShownBox> boxes = boxesOf({c.first, c.second}, &error);
        ASSERT_EQ(error, "");
        EXPECT_EQ(!guibuild::checkShownTogether(boxes, &error), c.covers) << error;
    }
}

// A row of icons: the one screen at each place the code puts it, so that
// an icon wider than its step covers the next.
TEST(ShownTogether, AScreenShownInARowCoversItsNeighbourWhenWiderThanItsStep) {
    std::string error;
    EXPECT_TRUE(
        guibuild::checkShownTogether(boxesOf({"icon box=100,0,24,30 shown=main@-48,0;main@-24,0;main text=-"}), &error))
        << error;
    EXPECT_FALSE(guibuild::checkShownTogether(boxesOf({"icon box=100,0,30,30 shown=main@-48,0;main@-24,0;main text=-"}),
                                              &error));
    EXPECT_NE(error.find("icon (76,0 30 x 30) covers icon (52,0 30 x 30)"), std::string::npos) << error;
}

// The mistake names the file and line of the screen that covers the other,
// and the other's; each pair once, every pair told.
TEST(ShownTogether, EachScreenThatCoversAnotherIsToldWithItsFileAndLine) {
    std::string error;
    const std::vector<ShownBox> boxes =
        boxesOf({"# a comment", "credit box=20,20,360,80 shown=main text=Credit", "",
                 "history shown=main text=Last balls", "stock box=300,80,100,300 shown=main text=Stock"});
    ASSERT_FALSE(guibuild::checkShownTogether(boxes, &error));
    EXPECT_NE(error.find("list.screens:5: stock (300,80 100 x 300) covers credit (20,20 360 x 80) of list.screens:2, "
                         "both shown in main"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("list.screens:5: stock (300,80 100 x 300) covers history (320,300 640 x 120) of "
                         "list.screens:4"),
              std::string::npos)
        << error;
    EXPECT_EQ(error.find("list.screens:4: history"), std::string::npos) << "the history clears the credit";
}

// A layout source joins groups with its "shown" record: each of its boxes
// where its parts put them counts (a frame's bands, not the room inside).
TEST(ShownTogether, ALayoutsBoxesStandWhereItsPartsPutThem) {
    const std::string frame = "layout width=768 height=512\n"
                              "part name=insmlt x=0 y=0\n"
                              "box part=insmlt x=0 y=0 w=768 h=14 color=1,2,3\n"
                              "box part=insmlt x=0 y=498 w=768 h=14 color=1,2,3\n"
                              "box part=insmlt x=0 y=14 w=14 h=484 color=1,2,3\n"
                              "box part=insmlt x=754 y=14 w=14 h=484 color=1,2,3\n"
                              "box part=insmlt name=fill x=20 y=20 w=0 h=10 color=1,2,3\n"
                              "shown in=main@256,208\n";
    std::vector<ShownBox> boxes;
    u32 entry = 0;
    std::string error;
    ASSERT_TRUE(guibuild::shownBoxesOfLayout(frame, "st\\frame", "frame.txt", &entry, &boxes, &error)) << error;
    ASSERT_EQ(boxes.size(), 4u) << "an empty box covers nothing";
    EXPECT_EQ(boxes[1].y, 208 + 498);
    EXPECT_EQ(boxes[1].line, 8u);
    const std::vector<ShownBox> inside = boxesOf({"panel box=300,240,600,300 shown=main text=Bet"}, nullptr, entry);
    const std::vector<ShownBox> across = boxesOf({"stock box=20,180,360,46 shown=main text=Dice"}, nullptr, entry + 1);
    std::vector<ShownBox> both = boxes;
    both.insert(both.end(), inside.begin(), inside.end());
    EXPECT_TRUE(guibuild::checkShownTogether(both, &error)) << error;
    both.insert(both.end(), across.begin(), across.end());
    ASSERT_FALSE(guibuild::checkShownTogether(both, &error));
    EXPECT_NE(error.find("stock (20,180 360 x 46) covers st\\frame (256,208 768 x 14) of frame.txt:8"),
              std::string::npos)
        << error;

    // A part's place adds to its boxes', down from the top part.
    boxes.clear();
    ASSERT_TRUE(guibuild::shownBoxesOfLayout("part name=top x=100 y=10\npart name=sub parent=top x=5 y=5\n"
                                             "box part=sub x=1 y=2 w=10 h=10\nshown in=main\n",
                                             "st\\parts", "parts.txt", &entry, &boxes, &error));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].x, 106);
    EXPECT_EQ(boxes[0].y, 17);
}

// A malformed entry is refused with its reason, and the builder leaves
// the groups out of the layout it builds.
TEST(ShownTogether, AMalformedEntryIsRefused) {
    const char* const bad[] = {
        "shown=",         "shown=main;",      "shown=main:",      "shown=:win", "shown=main@1", "shown=main@1,2,3,4",
        "shown=main@x,2", "shown=main@1,2,0", "shown=main@1,2,-1"};
    for (const char* field : bad) {
        SCOPED_TRACE(field);
        std::string error;
        EXPECT_TRUE(boxesOf({std::string("a box=0,0,10,10 ") + field + " text=A"}, &error).empty());
        EXPECT_NE(error.find("shown="), std::string::npos) << error;
    }
    std::vector<ShownBox> boxes;
    u32 entry = 0;
    std::string error;
    EXPECT_FALSE(guibuild::shownBoxesOfLayout("part name=a\nshown\n", "a", "a.txt", &entry, &boxes, &error));
    EXPECT_EQ(error, "line 2: a shown record names its groups with in=");

    std::string path, source, why;
    ASSERT_TRUE(guibuild::screenFromLine("st\\a box=0,0,200,50 shown=main:win@10,10 text=Win", &path, &source, &why))
        << why;
    EXPECT_EQ(source.find("shown"), std::string::npos);
    std::vector<u8> bytes;
    EXPECT_TRUE(guibuild::build("part name=a\nbox part=a x=0 y=0 w=5 h=5 color=1,2,3\nshown in=main\n", &bytes, &why))
        << why;
}

}  // namespace
