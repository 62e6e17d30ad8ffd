#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/VxMemoryStream.h"
#include "engine/model/rMotionList.h"
#include "engine/model/rMotionListWriter.h"
#include "testing/FileBytes.h"

namespace {

using Motion = rMotionList::Motion;

using modeltest::peek;
using modeltest::poke;

bool loadInto(rMotionList* list, std::vector<u8> bytes) {
    VxMemoryStream s(bytes.data(), static_cast<u32>(bytes.size()), VxMemoryStream::FLAG_READ);
    return list->load(&s);
}

// Two motions around an empty slot: a walk with a format 4 translation and a
// format 6 rotation, and one with per-frame keys.
std::vector<u8> sampleFile() {
    rMotionListWriter w;
    rMotionListWriter::MotionDesc walk;
    walk.mFrameNum = 31;
    walk.mLoopFrame = 0;
    rMotionListWriter::TrackDesc trans;
    trans.mFormat = nMotion::FORMAT_U16;
    trans.mUsage = 1;
    trans.mKeys = {{0, {0, 0, 0, 0}}, {15, {1, 2, 3, 0}}, {30, {0, 0, 0, 0}}};
    rMotionListWriter::TrackDesc rot;
    rot.mFormat = nMotion::FORMAT_QUAT14;
    rot.mKeys = {{0, {0, 0, 0, 1}}, {30, {0, 0.7071068f, 0, 0.7071068f}}};
    walk.mTracks = {trans, rot};
    w.addMotion(&walk);
    w.addMotion(nullptr);
    rMotionListWriter::MotionDesc frames;
    frames.mFrameNum = 4;
    rMotionListWriter::TrackDesc f8;
    f8.mFormat = nMotion::FORMAT_F32_FRAMES;
    f8.mKeys = {{0, {0, 0, 0, 0}}, {3, {3, 0, 0, 0}}};
    frames.mTracks = {f8};
    w.addMotion(&frames);
    std::vector<u8> out;
    EXPECT_TRUE(w.build(&out));
    return out;
}

size_t motionAt(const std::vector<u8>& f, u32 n) { return peek<u32>(f, 8 + n * 4); }
size_t trackAt(const std::vector<u8>& f, u32 n, u32 i) { return peek<u32>(f, motionAt(f, n)) + i * 36u; }

}  // namespace

TEST(MotionList, LoadsWrittenMotionsInPlace) {
    std::vector<u8> file = sampleFile();
    rMotionList list;
    ASSERT_TRUE(loadInto(&list, file));
    EXPECT_EQ(list.getMotionNum(), 3u);
    // The block is the file, byte for byte: nothing is rewritten in place.
    ASSERT_EQ(list.getBlockSize(), file.size());
    EXPECT_EQ(std::memcmp(list.getBlock(), file.data(), file.size()), 0);

    const Motion* walk = list.getMotion(0);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->mFrameNum, 31u);
    EXPECT_EQ(list.getMotion(1), nullptr);
    EXPECT_EQ(list.getMotion(3), nullptr);
    EXPECT_EQ(list.getTrack(walk, 2), nullptr);

    nMotion::Cursor c;
    list.initCursor(&c, walk, 0);
    // Format 4 reaches its bounds; format 6 keeps its (zero) field unused.
    EXPECT_NE(c.mpBounds, nullptr);
    EXPECT_EQ(static_cast<const void*>(c.mpBounds), list.getBlock() + list.getTrack(walk, 0)->mBoundsOffset);
    VxVector4 mid = nMotion::evalTrack(&c, 15.0f);
    EXPECT_NEAR(mid.y, 2.0f, 1e-4f);
    list.initCursor(&c, walk, 1);
    VxVector4 q = nMotion::evalTrack(&c, 30.0f);
    EXPECT_NEAR(q.y, 0.7071068f, 1e-3f);

    const Motion* frames = list.getMotion(2);
    list.initCursor(&c, frames, 0);
    EXPECT_EQ(nMotion::evalTrack(&c, 2.5f).x, 2.5f);
    EXPECT_EQ(nMotion::evalTrack(&c, 40.0f).x, 3.0f);

    list.unload();
    EXPECT_EQ(list.getMotion(0), nullptr);
}

TEST(MotionList, BoundsFieldFollowsTheFormat) {
    std::vector<u8> file = sampleFile();
    // Give the format 6 track a bounds offset that points nowhere: it is not
    // a bounds format, so the field is left as stored and not checked.
    poke<u32>(&file, trackAt(file, 0, 1) + 32, 0xfffffff0u);
    rMotionList list;
    ASSERT_TRUE(loadInto(&list, file));
    EXPECT_EQ(list.getTrack(list.getMotion(0), 1)->mBoundsOffset, 0xfffffff0u);
    // The same on the format 4 track is refused.
    file = sampleFile();
    poke<u32>(&file, trackAt(file, 0, 0) + 32, 0xfffffff0u);
    EXPECT_FALSE(loadInto(&list, file));
    EXPECT_EQ(list.getBlock(), nullptr);
}

TEST(MotionList, ResolvedMarksAndKeyFrameCount) {
    std::vector<u8> file = sampleFile();
    size_t rec = motionAt(file, 0);
    // Bit 8 says the tracks are another motion's: with no other motion
    // holding them the file is refused.
    poke<u16>(&file, rec + 50, 0x100);
    rMotionList list;
    EXPECT_FALSE(loadInto(&list, file));
    EXPECT_EQ(list.getBlock(), nullptr);

    // E = 0 leaves the key-frame table field as stored, unread.
    file = sampleFile();
    poke<u32>(&file, rec + 56, 0xfffffff0u);
    ASSERT_TRUE(loadInto(&list, file));
    EXPECT_EQ(list.getKeyFrameNum(list.getMotion(0)), 0u);
    EXPECT_EQ(list.getMotion(0)->mKeyFrameOffset, 0xfffffff0u);
    // With E = 1 the same field is refused.
    poke<u16>(&file, rec + 50, 1);
    EXPECT_FALSE(loadInto(&list, file));
}

TEST(MotionList, SequenceAndKeyFrameTables) {
    std::vector<u8> file = sampleFile();
    size_t rec = motionAt(file, 0);
    size_t seq = file.size();
    file.resize(seq + 4 * 72 + 16 + 12);
    poke<u32>(&file, rec + 52, static_cast<u32>(seq));
    poke<u32>(&file, seq + 72 + 64, 2);  // sequence 1: two entries
    poke<u32>(&file, seq + 72 + 68, static_cast<u32>(seq + 4 * 72));
    size_t kf = seq + 4 * 72 + 16;
    poke<u16>(&file, rec + 50, 1);
    poke<u32>(&file, rec + 56, static_cast<u32>(kf));
    poke<u32>(&file, kf + 8, static_cast<u32>(seq));
    rMotionList list;
    ASSERT_TRUE(loadInto(&list, file));
    const Motion* m = list.getMotion(0);
    u32 n = 0;
    EXPECT_EQ(list.getSequenceEntries(m, 1, &n), list.getBlock() + seq + 4 * 72);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(list.getSequenceEntries(m, 0, &n), nullptr);
    EXPECT_EQ(list.getKeyFrameData(m, 0), list.getBlock() + seq);

    // Entries past the end, and a key-frame offset past the end, are refused.
    std::vector<u8> bad = file;
    poke<u32>(&bad, seq + 72 + 64, 1000);
    EXPECT_FALSE(loadInto(&list, bad));
    bad = file;
    poke<u32>(&bad, kf + 8, static_cast<u32>(file.size()));
    EXPECT_FALSE(loadInto(&list, bad));
}

// Motion 3 shares the tracks, sequences and key frames of motion 0 (its
// record a copy of motion 0's with the three marks): it plays the same.
TEST(MotionList, SharedArraysReadAsTheirOwners) {
    rMotionListWriter w;
    rMotionListWriter::MotionDesc walk;
    walk.mFrameNum = 31;
    rMotionListWriter::TrackDesc trans;
    trans.mFormat = nMotion::FORMAT_U16;
    trans.mUsage = 1;
    trans.mKeys = {{0, {0, 0, 0, 0}}, {15, {1, 2, 3, 0}}, {30, {0, 0, 0, 0}}};
    walk.mTracks = {trans, trans};
    rMotionListWriter::MotionDesc other;
    other.mFrameNum = 2;
    for (const rMotionListWriter::MotionDesc* d : {&walk, &other, &other, &other}) w.addMotion(d);
    std::vector<u8> file;
    ASSERT_TRUE(w.build(&file));
    const size_t rec = motionAt(file, 0);
    const size_t seq = file.size();
    file.resize(seq + 4 * 72 + 16 + 12);
    poke<u32>(&file, rec + 52, static_cast<u32>(seq));
    poke<u32>(&file, seq + 72 + 64, 2);
    poke<u32>(&file, seq + 72 + 68, static_cast<u32>(seq + 4 * 72));
    const size_t kf = seq + 4 * 72 + 16;
    poke<u16>(&file, rec + 50, 1);
    poke<u32>(&file, rec + 56, static_cast<u32>(kf));
    poke<u32>(&file, kf + 8, static_cast<u32>(seq));
    const size_t shared = motionAt(file, 3);
    std::memcpy(file.data() + shared, file.data() + rec, rMotionList::kMotionRecordSize);
    poke<u16>(&file, shared + 50, 0x701);

    rMotionList list;
    ASSERT_TRUE(loadInto(&list, file));
    const Motion* owner = list.getMotion(0);
    const Motion* m = list.getMotion(3);
    ASSERT_NE(m, nullptr);
    nMotion::Cursor c;
    list.initCursor(&c, m, 1);
    EXPECT_NEAR(nMotion::evalTrack(&c, 15.0f).y, 2.0f, 1e-4f);
    u32 n = 0, ownerN = 0;
    EXPECT_EQ(list.getSequenceEntries(m, 1, &n), list.getSequenceEntries(owner, 1, &ownerN));
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(list.getKeyFrameData(m, 0), list.getBlock() + seq);

    // The tail of the owner's tracks may be shared too.
    std::vector<u8> f = file;
    poke<u32>(&f, shared, peek<u32>(f, rec) + 36);
    poke<u32>(&f, shared + 4, 1);
    ASSERT_TRUE(loadInto(&list, f));
    list.initCursor(&c, list.getMotion(3), 0);
    EXPECT_NEAR(nMotion::evalTrack(&c, 15.0f).y, 2.0f, 1e-4f);

    // Shared arrays that no unmarked motion holds, or that leave the file.
    const struct {
        const char* what;
        size_t at;
        u32 value;
        bool half;
    } cases[] = {
        {"owner marked too", rec + 50, 0x701, true},
        {"more tracks than the owner's", shared + 4, 3, false},
        {"tracks before the owner's", shared, peek<u32>(file, rec) - 36, false},
        {"tracks past the end", shared, static_cast<u32>(file.size()), false},
        {"sequences elsewhere", shared + 52, static_cast<u32>(seq + 4), false},
        {"sequences past the end", shared + 52, static_cast<u32>(file.size() - 8), false},
        {"more key frames than the owner's", shared + 50, 0x702, true},
        {"key frames past the end", shared + 56, static_cast<u32>(file.size()), false},
    };
    for (const auto& k : cases) {
        f = file;
        if (k.half)
            poke<u16>(&f, k.at, static_cast<u16>(k.value));
        else
            poke<u32>(&f, k.at, k.value);
        EXPECT_FALSE(loadInto(&list, f)) << k.what;
        EXPECT_EQ(list.getBlock(), nullptr) << k.what;
    }
}

TEST(MotionList, RefusesDamagedFiles) {
    const std::vector<u8> good = sampleFile();
    size_t rec = motionAt(good, 0);
    size_t t0 = trackAt(good, 0, 0);
    u32 keys0 = peek<u32>(good, t0 + 12);
    struct Case {
        const char* what;
        void (*damage)(std::vector<u8>*, size_t rec, size_t t0, u32 keys0);
    };
    const Case cases[] = {
        {"empty", [](std::vector<u8>* f, size_t, size_t, u32) { f->clear(); }},
        {"magic", [](std::vector<u8>* f, size_t, size_t, u32) { (*f)[0] = 'X'; }},
        {"version", [](std::vector<u8>* f, size_t, size_t, u32) { poke<u16>(f, 4, 66); }},
        {"short header", [](std::vector<u8>* f, size_t, size_t, u32) { f->resize(6); }},
        {"motion table", [](std::vector<u8>* f, size_t, size_t, u32) { poke<u16>(f, 6, 0xffff); }},
        {"motion offset",
         [](std::vector<u8>* f, size_t, size_t, u32) { poke<u32>(f, 8, static_cast<u32>(f->size() - 8)); }},
        {"track array", [](std::vector<u8>* f, size_t r, size_t, u32) { poke<u32>(f, r + 4, 0x10000000); }},
        {"track format", [](std::vector<u8>* f, size_t, size_t t, u32) { (*f)[t] = 16; }},
        {"key offset",
         [](std::vector<u8>* f, size_t, size_t t, u32) { poke<u32>(f, t + 12, static_cast<u32>(f->size())); }},
        {"no end mark",
         [](std::vector<u8>* f, size_t, size_t, u32 k) {
             // Every duration of the format 4 run made non-zero up to the end.
             for (size_t at = k + 6; at + 2 <= f->size(); at += 8) poke<u16>(f, at, 1);
         }},
        {"per-frame keys",
         [](std::vector<u8>* f, size_t, size_t, u32) {
             size_t r2 = peek<u32>(*f, 16);
             poke<u32>(f, r2 + 8, 1000);  // frame count beyond the keys
         }},
        {"sequence block",
         [](std::vector<u8>* f, size_t r, size_t, u32) { poke<u32>(f, r + 52, static_cast<u32>(f->size() - 16)); }},
        {"truncated", [](std::vector<u8>* f, size_t, size_t, u32) { f->resize(f->size() - 4); }},
    };
    for (const Case& c : cases) {
        std::vector<u8> f = good;
        c.damage(&f, rec, t0, keys0);
        rMotionList list;
        if (!f.empty()) {
            EXPECT_FALSE(loadInto(&list, f)) << c.what;
        } else {
            u8 none = 0;
            VxMemoryStream s(&none, 0, VxMemoryStream::FLAG_READ);
            EXPECT_FALSE(list.load(&s)) << c.what;
        }
        EXPECT_EQ(list.getBlock(), nullptr) << c.what;
        EXPECT_EQ(list.getMotion(0), nullptr) << c.what;
    }
    // A track array offset of 0 with a count holds no tracks.
    std::vector<u8> f = good;
    poke<u32>(&f, rec, 0);
    rMotionList list;
    ASSERT_TRUE(loadInto(&list, f));
    EXPECT_EQ(list.getTrack(list.getMotion(0), 0), nullptr);
}

// A motion's part-visibility record comes back as written; the walk
// written beside it keeps its tracks, and a list without records (as every
// older file) answers none.
TEST(MotionList, PartRecordsRoundTrip) {
    rMotionListWriter w;
    rMotionListWriter::MotionDesc blink;
    blink.mFrameNum = 9;
    blink.mHasParts = true;
    blink.mParts.mChannels[1] = 1;
    blink.mParts.mChannels[4] = 3;
    blink.mParts.mKeys = {{0x2, 3}, {0x10, 2}, {0x12, 3}};
    rMotionListWriter::TrackDesc trans;
    trans.mFormat = nMotion::FORMAT_U16;
    trans.mUsage = 1;
    trans.mKeys = {{0, {0, 0, 0, 0}}, {8, {1, 2, 3, 0}}};
    blink.mTracks = {trans};
    rMotionListWriter::MotionDesc plain;
    plain.mFrameNum = 4;
    plain.mFlags = rMotionList::MOTION_PART_RECORD;  // a flag the writer owns
    w.addMotion(&blink);
    w.addMotion(&plain);
    std::vector<u8> file;
    ASSERT_TRUE(w.build(&file));
    std::vector<u8> again;
    ASSERT_TRUE(w.build(&again));
    EXPECT_EQ(file, again);

    rMotionList list;
    ASSERT_TRUE(loadInto(&list, file));
    const Motion* m = list.getMotion(0);
    ASSERT_TRUE(list.hasPartRecord(m));
    for (u32 i = 0; i < 33; ++i) EXPECT_EQ(list.getPartChannel(m, i), i == 1 ? 1u : i == 4 ? 3u : 0u) << i;
    ASSERT_EQ(list.getPartKeyNum(m), 3u);
    u32 value = 0, duration = 0;
    ASSERT_TRUE(list.getPartKey(m, 2, &value, &duration));
    EXPECT_EQ(value, 0x12u);
    EXPECT_EQ(duration, 3u);
    EXPECT_FALSE(list.getPartKey(m, 3, &value, &duration));
    const u32 words[] = {0x2, 0x2, 0x2, 0x10, 0x10, 0x12, 0x12, 0x12, 0, 0};
    for (u32 f = 0; f < 10; ++f) EXPECT_EQ(list.getPartWord(m, f), words[f]) << f;
    nMotion::Cursor c;
    list.initCursor(&c, m, 0);
    EXPECT_NEAR(nMotion::evalTrack(&c, 8.0f).z, 3.0f, 1e-3f);

    const Motion* p = list.getMotion(1);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(list.hasPartRecord(p));
    EXPECT_EQ(list.getPartKeyNum(p), 0u);
    EXPECT_EQ(list.getPartChannel(p, 0), 0u);
    EXPECT_EQ(list.getPartWord(p, 0), 0u);
    rMotionList older;
    ASSERT_TRUE(loadInto(&older, sampleFile()));
    EXPECT_FALSE(older.hasPartRecord(older.getMotion(0)));
}

// A record whose keys, or the record itself, run past the file is refused.
TEST(MotionList, RefusesAPartRecordPastTheEnd) {
    rMotionListWriter w;
    rMotionListWriter::MotionDesc blink;
    blink.mFrameNum = 3;
    blink.mHasParts = true;
    blink.mParts.mChannels[0] = 1;
    blink.mParts.mKeys = {{1, 2}};
    w.addMotion(&blink);
    std::vector<u8> good;
    ASSERT_TRUE(w.build(&good));
    const size_t rec = motionAt(good, 0);
    const size_t keys = rec + rMotionList::kPartRecordGap + 64;
    for (const u32 count : {2u, 0x20000000u, 0xFFFFFFFFu}) {
        std::vector<u8> f = good;
        poke<u32>(&f, keys, count);
        rMotionList list;
        EXPECT_FALSE(loadInto(&list, f)) << count;
    }
    // The flag on a record at the end of a file with no room after it.
    std::vector<u8> f = good;
    f.resize(rec + rMotionList::kMotionRecordSize);
    poke<u32>(&f, rec, 0);
    poke<u32>(&f, rec + 4, 0);
    rMotionList list;
    EXPECT_FALSE(loadInto(&list, f));
}
