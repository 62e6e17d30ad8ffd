// Timelines built by the writer read back through the loader as written,
// and what the loader could not read is refused at the writer.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/VxDTI.h"
#include "engine/gui/GUIBytes.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/rSchedulerWriter.h"

namespace scheduler_writer_test {

namespace {

using Track = rSchedulerWriter::TrackDesc;

// Packs the words with wr32, four bytes each, the form in which the loader's values are read back
// with rd32.
std::vector<u8> words(const std::vector<u32>& w) {
    std::vector<u8> b(4 * w.size());
    for (size_t i = 0; i < w.size(); ++i) nGUI::wr32(b.data() + 4 * i, w[i]);
    return b;
}

// The order of the addTrack() calls sets the indices: the label is 0, the unit 1, the sections 2
// and the empty track 3. The mArg of 1 and the mMarkerTrack of 2 rely on it.
TEST(SchedulerWriter, RoundTripsThroughTheLoader) {
    rSchedulerWriter w;
    w.mEndFrame = 240;
    w.mFloorFrame = true;
    w.mMarkerTrack = 2;
    Track label;
    label.mKind = rScheduler::KIND_LABEL;
    label.mName = "board";
    ASSERT_TRUE(w.addTrack(label));
    Track unit;
    unit.mKind = rScheduler::KIND_UNIT;
    unit.mArg = 3;
    unit.mName = "timer";
    // A class identifier that the loader can resolve is enough here; the class need not be a unit.
    unit.mElement = rScheduler::DTI.getId();
    // The two 32-bit halves differ and neither is 0, so a lost or swapped half would show.
    unit.mGroups = 0x0000000500000003ull;
    ASSERT_TRUE(w.addTrack(unit));
    Track sections;
    sections.mKind = rScheduler::KIND_S32;
    sections.mArg = 1;
    sections.mName = "Section";
    // The second key is frame 60 with type 1 in the top 8 bits; keyFrame(1) and keyType(1) must
    // take it apart again.
    sections.mKeys = {0, 60 | (1u << 24), 180};
    sections.mValues = words({0, 1, 2});
    ASSERT_TRUE(w.addTrack(sections));
    Track empty;
    empty.mKind = rScheduler::KIND_EMPTY;
    ASSERT_TRUE(w.addTrack(empty));
    std::vector<u8> file;
    ASSERT_TRUE(w.build(&file));

    rScheduler r;
    ASSERT_TRUE(r.loadFromMemory(file.data(), static_cast<u32>(file.size()))) << r.getError();
    EXPECT_EQ(r.getTrackNum(), 4u);
    EXPECT_EQ(r.getEndFrame(), 240u);
    EXPECT_TRUE(r.isFloorFrame());
    ASSERT_EQ(r.getMarkerTrack(), r.getTrack(2));
    EXPECT_STREQ(r.getTrack(0)->mpName, "board");
    const rScheduler::Track* u = r.getTrack(1);
    EXPECT_STREQ(u->mpName, "timer");
    EXPECT_EQ(u->mpClass, &rScheduler::DTI);
    EXPECT_EQ(u->mArg, 3u);
    EXPECT_EQ(u->mGroups, 0x0000000500000003ull);
    const rScheduler::Track* s = r.getTrack(2);
    ASSERT_TRUE(s->mValid);
    ASSERT_EQ(s->mKeyCount, 3u);
    EXPECT_EQ(s->keyFrame(1), 60u);
    EXPECT_EQ(s->keyType(1), 1u);
    // Byte 8 is the third 32-bit value, the one for the key at frame 180.
    EXPECT_EQ(nGUI::rd32(s->mpValues + 8), 2u);
    // A track without a name reads back as null, not as an empty string.
    EXPECT_EQ(r.getTrack(3)->mpName, nullptr);

    // The same input gives the same bytes.
    std::vector<u8> again;
    // Building must leave the writer unchanged, so a second call can be compared byte for byte.
    ASSERT_TRUE(w.build(&again));
    EXPECT_EQ(again, file);
}

// A resource track's key names its resource in the string area: the class
// identifier, then the path, where the loader looks them up.
TEST(SchedulerWriter, AResourceTrackNamesItsClassAndPath) {
    rSchedulerWriter w;
    w.mEndFrame = 60;
    Track unit;
    unit.mKind = rScheduler::KIND_UNIT;
    unit.mName = "sky";
    unit.mElement = rScheduler::DTI.getId();
    ASSERT_TRUE(w.addTrack(unit));
    Track model;
    model.mKind = rScheduler::KIND_RESOURCE;
    model.mName = "mpModel";
    model.mKeys = {0};
    // One entry for each key, holding the class identifier and the path.
    model.mResources = {{rScheduler::DTI.getId(), "a\\b\\sky"}};
    ASSERT_TRUE(w.addTrack(model));
    std::vector<u8> file;
    ASSERT_TRUE(w.build(&file));
    rScheduler r;
    ASSERT_TRUE(r.loadFromMemory(file.data(), static_cast<u32>(file.size()))) << r.getError();
    const rScheduler::Track* t = r.getTrack(1);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->mValid);
    EXPECT_EQ(t->mKeyCount, 1u);
    EXPECT_STREQ(t->mpName, "mpModel");
    const u32 area = nGUI::rd32(file.data() + 20);
    // The value counts from the string area, whose own offset is the header word at 20.
    const u32 at = area + nGUI::rd32(t->mpValues);
    // Checked with ASSERT_LT so that the reads below do not run past the file.
    ASSERT_LT(at + 4, file.size());
    EXPECT_EQ(nGUI::rd32(file.data() + at), rScheduler::DTI.getId());
    EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + at + 4), "a\\b\\sky");
}

TEST(SchedulerWriter, AnEmptyTimelineLoads) {
    rSchedulerWriter w;
    w.mEndFrame = 90;
    std::vector<u8> file;
    ASSERT_TRUE(w.build(&file));
    rScheduler r;
    ASSERT_TRUE(r.loadFromMemory(file.data(), static_cast<u32>(file.size())));
    EXPECT_EQ(r.getTrackNum(), 0u);
    EXPECT_EQ(r.getEndFrame(), 90u);
    EXPECT_EQ(r.getMarkerTrack(), nullptr);
}

// Each track goes to a fresh writer, so a refusal cannot come from an earlier case. The last check
// has no tracks, which build() accepts, and so fails for its end frame alone.
TEST(SchedulerWriter, RefusesWhatTheLoaderCouldNotRead) {
    struct Case {
        const char* what;
        Track track;
    };
    Track str;
    str.mKind = rScheduler::KIND_STRING;
    Track res;
    res.mKind = rScheduler::KIND_RESOURCE;
    // One key, but no entry in mResources to go with it.
    res.mKeys = {0};
    Track unknown;
    unknown.mKind = 40;
    Track shortValues;
    shortValues.mKind = rScheduler::KIND_VECTOR;
    shortValues.mKeys = {0};
    // Twelve bytes are too few for even one vector key.
    shortValues.mValues = std::vector<u8>(12);
    Track keyedLabel;
    keyedLabel.mKind = rScheduler::KIND_LABEL;
    keyedLabel.mKeys = {0};
    const Case cases[] = {{"string track", str},
                          {"a resource track short of its resources", res},
                          {"unknown kind", unknown},
                          {"values short of the keys", shortValues},
                          {"keys on a label", keyedLabel}};
    for (const Case& c : cases) {
        rSchedulerWriter w;
        EXPECT_FALSE(w.addTrack(c.track)) << c.what;
    }
    rSchedulerWriter w;
    // The end frame has 24 bits in the file, so 0xFFFFFF is the largest that fits and this is one
    // more.
    w.mEndFrame = 1u << 24;
    std::vector<u8> file;
    EXPECT_FALSE(w.build(&file));
}

}  // namespace

}  // namespace scheduler_writer_test
