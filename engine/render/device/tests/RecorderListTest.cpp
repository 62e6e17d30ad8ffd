// What the frame recorder gives the executor so far: tags, nested sections
// as section records, the list's totals, and forked recorders joined back.

#include "engine/render/draw/cDraw.h"
#include "testing/FullRenderFixture.h"

using namespace rendertest;

namespace {

class RecorderList : public FullRenderFixture {
protected:
    void SetUp() override {
        FullRenderFixture::SetUp();
        make();
        tags.resize(64);
        draw.beginFrame(tags.data(), 64);
    }
    void TearDown() override {
        delete render;
        render = nullptr;
        FullRenderFixture::TearDown();
    }

    // A distinct record for each number.
    const void* rec(int n) { return &records[n]; }

    std::vector<nDraw::CommandTag> tags;
    u32 records[16] = {};
    cDraw draw;
};

}  // namespace

TEST_F(RecorderList, SectionsBecomeOneTagInTheirParent) {
    draw.tagCommand(rec(0));
    draw.beginSection(1, "Outer");
    draw.tagCommand(rec(1));
    draw.beginSection(1, "Inner");
    draw.tagCommand(rec(2));
    draw.tagCommand(rec(3));
    EXPECT_EQ(draw.endSection(), 0);
    draw.beginSection(1, "Empty");
    EXPECT_EQ(draw.endSection(), 1);
    EXPECT_EQ(draw.endSection(), 2);
    EXPECT_EQ(draw.endSection(), -1);  // nothing open

    const u32 n = draw.finish();
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(draw.getTotalTagNum(), 2u + 3u + 2u + 0u);
    EXPECT_EQ(tags[0].record, rec(0));
    const auto* outer = static_cast<const nDraw::SectionRecord*>(tags[1].record);
    EXPECT_EQ(nDraw::commandKind(outer->header), nDraw::CMD_SECTION);
    EXPECT_STREQ(outer->name, "Outer");
    ASSERT_EQ(outer->count, 3u);
    EXPECT_EQ(outer->tags[0].record, rec(1));
    const auto* inner = static_cast<const nDraw::SectionRecord*>(outer->tags[1].record);
    EXPECT_STREQ(inner->name, "Inner");
    ASSERT_EQ(inner->count, 2u);
    EXPECT_EQ(inner->tags[1].record, rec(3));
    EXPECT_TRUE(render->isFrameMemory(inner));
    const auto* empty = static_cast<const nDraw::SectionRecord*>(outer->tags[2].record);
    EXPECT_EQ(empty->count, 0u);
}

TEST_F(RecorderList, SectionsDeeperThanTheStackAreSkippedAndCounted) {
    for (u32 i = 0; i < cDraw::kSectionDepth + 2; ++i) draw.beginSection(1, "Deep");
    draw.tagCommand(rec(0));
    EXPECT_EQ(draw.getSectionDepth(), cDraw::kSectionDepth);
    EXPECT_EQ(draw.getDroppedNum(), 2u);
    for (u32 i = 0; i < cDraw::kSectionDepth + 2; ++i) draw.endSection();
    EXPECT_EQ(draw.getSectionDepth(), 0u);
    EXPECT_EQ(draw.finish(), 1u);
    EXPECT_EQ(draw.getTotalTagNum(), cDraw::kSectionDepth + 1);
}

TEST_F(RecorderList, ForkedRecordersJoinInOrderWithTheirSections) {
    draw.tagCommand(rec(0));
    cDraw workers[2];
    cDraw::fork(draw, workers, 2);
    workers[1].tagCommand(rec(3));
    workers[0].tagCommand(rec(1));
    workers[0].beginSection(1, "W0");
    workers[0].tagCommand(rec(2));
    workers[0].endSection();
    cDraw::join(draw, workers, 2);
    ASSERT_EQ(draw.finish(), 4u);
    EXPECT_EQ(tags[0].record, rec(0));
    EXPECT_EQ(tags[1].record, rec(1));
    const auto* section = static_cast<const nDraw::SectionRecord*>(tags[2].record);
    ASSERT_EQ(section->count, 1u);
    EXPECT_EQ(section->tags[0].record, rec(2));
    EXPECT_GE(section->tags, tags.data());
    EXPECT_LT(section->tags, tags.data() + 32);  // moved into the recorder's own half
    EXPECT_EQ(tags[3].record, rec(3));
    EXPECT_EQ(draw.getTotalTagNum(), 5u);
}

TEST_F(RecorderList, TheTagRangeRefusesWhatDoesNotFit) {
    for (int i = 0; i < 40; ++i) draw.tagCommand(rec(i % 16));
    EXPECT_EQ(draw.finish(), 32u);
    EXPECT_EQ(draw.getDroppedNum(), 8u);
}
