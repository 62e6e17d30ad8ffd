// Timelines: the loader's checks and the scheduler unit's playing, keys,
// markers, units and lookups.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/VxDTI.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/gui/GUIBytes.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/uScheduler.h"
#include "engine/scene/sUnit.h"

namespace scheduler_test {

// A unit with a few animated fields.
class cSchedTarget : public cUnit {
    VX_DTI_DECLARE(cSchedTarget)

public:
    // Tracks reach these members by the names given here, so they must match the names the tests
    // write into their timelines.
    void registerProperties(VxPropertyList* list) override {
        cUnit::registerProperties(list);
        list->addMember<VX_TYPE_S32>(this, "Value", &mValue);
        list->addMember<VX_TYPE_F32>(this, "Real", &mReal);
        list->addEvent<&cSchedTarget::poke>(this, "Poke");
    }
    void poke() { ++mPokes; }
    // No key in these tests writes -1, so a value still at -1 means that no track has reached the
    // field.
    s32 mValue = -1;
    f32 mReal = 0;
    u32 mPokes = 0;
};
// Adds nothing but a class of its own, so that lookups can tell a base class from a derived one.
class cSchedTargetChild : public cSchedTarget {
    VX_DTI_DECLARE(cSchedTargetChild)
};
// A unit holding a resource through a "resource" accessor, as effect
// units and emitters hold their lists.
class cSchedHolder : public cUnit {
    VX_DTI_DECLARE(cSchedHolder)

public:
    ~cSchedHolder() override { setRes(nullptr); }
    void registerProperties(VxPropertyList* list) override {
        cUnit::registerProperties(list);
        list->addAccessorCustom<&cSchedHolder::getRes, &cSchedHolder::setResProperty>(this, "Res", "resource");
    }
    cResource* getRes() const { return mpRes; }
    // Counts each set made through the property, even one that passes the same resource again;
    // direct calls of setRes() are not counted. A null r clears the resource, just as a pointer to
    // null does.
    void setResProperty(cResource* const* r) {
        ++mSets;
        setRes(r ? *r : nullptr);
    }
    // The new reference is taken before the old one is dropped. If r is already held here and this
    // is its last reference, the reverse order would free it before addRef().
    void setRes(cResource* r) {
        if (r) r->addRef();
        if (mpRes) mpRes->release();
        mpRes = r;
    }
    cResource* mpRes = nullptr;
    u32 mSets = 0;
};
VX_DTI_DEFINE(cSchedHolder, cUnit, 0);
VX_DTI_DEFINE(cSchedTarget, cUnit, 0);
VX_DTI_DEFINE(cSchedTargetChild, cSchedTarget, 0);

namespace {

// Builds timeline files: header, track table, string area, then arrays.
struct SdlWriter {
    // One row of the track table plus its arrays. A key packs its frame in the low 24 bits and its
    // type in the top 8, so frame 10 with type 3 is 0x0300000A.
    struct T {
        u8 kind, type;
        u32 arg;
        std::string name;
        u32 cls;
        u64 groups;
        std::vector<u32> keys;
        std::vector<u8> values;
    };
    std::vector<T> tracks;
    u32 version = 22;
    u32 end = 100;
    u8 flags = 0;
    // Index of the marker track. Since 0 stands for none, track 0 cannot be the marker track.
    u32 marker = 0;

    // Returns the row index, which keys() takes. For a unit track arg is the move line; for a
    // value track it is the index of the unit track whose property it drives.
    u32 add(u8 kind, u32 arg, const std::string& name, u32 cls = 0) {
        tracks.push_back(T{kind, 0, arg, name, cls, 0, {}, {}});
        return static_cast<u32>(tracks.size() - 1);
    }
    // Keys (frame, type) with one 32-bit value each.
    void keys(u32 track, const std::vector<std::pair<u32, u32>>& k, const std::vector<u32>& words) {
        for (auto [frame, type] : k) tracks[track].keys.push_back(frame | (type << 24));
        for (u32 w : words) {
            u8 b[4];
            nGUI::wr32(b, w);
            tracks[track].values.insert(tracks[track].values.end(), b, b + 4);
        }
    }
    // Array offsets are patched in once the place of each array is known. For the tracks "unit"
    // and "Value" with one key, the table covers bytes 24 to 87 and the string area 88 to 99 (a
    // zero byte, then 5 and 6 bytes); the key sits at 100, its value at 104, and the file is 108
    // bytes long.
    std::vector<u8> build() const {
        const u32 n = static_cast<u32>(tracks.size());
        std::vector<u8> out(24 + 32 * n, 0);
        std::vector<u8> strings(1, 0);  // offset 0 is never used for a name
        std::vector<u32> nameAt;
        for (const T& t : tracks) {
            nameAt.push_back(static_cast<u32>(strings.size()));
            strings.insert(strings.end(), t.name.begin(), t.name.end());
            strings.push_back(0);
        }
        // Name offsets count from here, while the key and value array offsets count from the start
        // of the file.
        const u32 area = static_cast<u32>(out.size());
        out.insert(out.end(), strings.begin(), strings.end());
        nGUI::wr32(out.data(), rScheduler::kMagic);
        nGUI::wr16(out.data() + 4, static_cast<u16>(version));
        nGUI::wr16(out.data() + 6, static_cast<u16>(n));
        // The end frame shares its word with the flags, so it must stay below 1 << 24.
        nGUI::wr32(out.data() + 12, end | (static_cast<u32>(flags) << 24));
        nGUI::wr32(out.data() + 16, marker);
        nGUI::wr32(out.data() + 20, area);
        for (u32 i = 0; i < n; ++i) {
            const T& t = tracks[i];
            u8* r = out.data() + 24 + 32 * i;
            r[0] = t.kind;
            r[1] = t.type;
            nGUI::wr16(r + 2, static_cast<u16>(t.keys.size()));
            nGUI::wr32(r + 4, t.arg);
            nGUI::wr32(r + 8, t.name.empty() ? 0 : nameAt[i]);
            nGUI::wr32(r + 12, t.cls);
            nGUI::wr32(r + 16, static_cast<u32>(t.groups));
            nGUI::wr32(r + 20, static_cast<u32>(t.groups >> 32));
        }
        for (u32 i = 0; i < n; ++i) {
            const T& t = tracks[i];
            // Without keys both array offsets keep the 0 of the initial fill.
            if (t.keys.empty()) continue;
            const u32 k = static_cast<u32>(out.size());
            for (u32 w : t.keys) {
                u8 b[4];
                nGUI::wr32(b, w);
                out.insert(out.end(), b, b + 4);
            }
            const u32 v = static_cast<u32>(out.size());
            out.insert(out.end(), t.values.begin(), t.values.end());
            // The row is addressed from out.data() again because the inserts above may have moved
            // the buffer.
            nGUI::wr32(out.data() + 24 + 32 * i + 24, k);
            nGUI::wr32(out.data() + 24 + 32 * i + 28, v);
        }
        return out;
    }
};

// Gives the bit pattern of a float, since keys() takes its values as 32-bit words.
u32 bits(f32 f) {
    u32 w;
    std::memcpy(&w, &f, 4);
    return w;
}

TEST(SchedulerFile, RefusesBadFilesAndKeepsBadTracksIdle) {
    SdlWriter w;
    w.add(rScheduler::KIND_UNIT, 1, "unit", cSchedTarget::DTI.getId());
    const u32 v = w.add(rScheduler::KIND_S32, 0, "Value");
    w.keys(v, {{0, 0}}, {5});
    std::vector<u8> good = w.build();
    rScheduler r;
    ASSERT_TRUE(r.loadFromMemory(good.data(), static_cast<u32>(good.size())));
    EXPECT_EQ(r.getTrackNum(), 2u);
    EXPECT_EQ(r.getEndFrame(), 100u);
    EXPECT_EQ(r.getTrack(0)->mpClass, &cSchedTarget::DTI);
    EXPECT_STREQ(r.getTrack(1)->mpName, "Value");
    EXPECT_EQ(r.getMarkerTrack(), nullptr);  // marker index 0: none

    // Each case damages one field of the good file. Offsets from 24 + 32 on lie in the row of
    // track 1: 8 is the name, 24 the key array, 28 the value array. The bad key array starts two
    // bytes before the end, so its single four-byte key runs two bytes past it. A table of 200
    // tracks would need 24 + 32 * 200 = 6424 bytes.
    struct Case {
        const char* what;
        u32 at;
        u32 value;
    } bad[] = {
        {"version 21", 4, 21},
        {"magic", 0, 0x004C4454},
        {"track table past the end", 6, 200},
        {"string area past the end", 20, 0x10000},
        {"name outside", 24 + 32 + 8, 0x10000},
        {"key array outside", 24 + 32 + 24, static_cast<u32>(good.size()) - 2},
        {"value array outside", 24 + 32 + 28, 0xFFFFFFF0u},
    };
    for (const Case& c : bad) {
        std::vector<u8> b = good;
        // Version and track count are neighbouring 16-bit fields. A 32-bit write at 4 would change
        // the count as well, and the case would no longer test the version alone.
        if (c.at == 4 || c.at == 6)
            nGUI::wr16(b.data() + c.at, static_cast<u16>(c.value));
        else
            nGUI::wr32(b.data() + c.at, c.value);
        rScheduler x;
        EXPECT_FALSE(x.loadFromMemory(b.data(), static_cast<u32>(b.size()))) << c.what;
        EXPECT_EQ(x.getTrackNum(), 0u) << c.what;
    }
    rScheduler shortFile;
    // One byte short of the 24-byte header.
    EXPECT_FALSE(shortFile.loadFromMemory(good.data(), 23));

    // A track index outside the table, or a move line past the last,
    // disables just that track; an unknown class is kept as null.
    SdlWriter w2;
    // The 200 is a move line. The 9 of the value track below is a track index, past the last row
    // of this four-track table.
    w2.add(rScheduler::KIND_UNIT, 200, "far", cSchedTarget::DTI.getId());
    w2.add(rScheduler::KIND_UNIT, 1, "nobody", 0x1234567);
    const u32 stray = w2.add(rScheduler::KIND_S32, 9, "Value");
    w2.keys(stray, {{0, 0}}, {5});
    const u32 marker = w2.add(rScheduler::KIND_LABEL, 0, "marks");
    w2.marker = marker;
    std::vector<u8> b2 = w2.build();
    rScheduler r2;
    ASSERT_TRUE(r2.loadFromMemory(b2.data(), static_cast<u32>(b2.size())));
    EXPECT_FALSE(r2.getTrack(0)->mValid);
    EXPECT_EQ(r2.getTrack(1)->mpClass, nullptr);
    EXPECT_FALSE(r2.getTrack(2)->mValid);
    EXPECT_EQ(r2.getMarkerTrack(), nullptr);  // a label track is no marker
}

// Two ways to a null resource: a reference whose class identifier is not known, and a value of 0,
// which refers to nothing. Neither makes the load fail.
TEST(SchedulerFile, ResourceKeysWithUnknownClassesAreNull) {
    SdlWriter w;
    const u32 t = w.add(rScheduler::KIND_RESOURCE, 0, "Res");
    std::vector<u8> bytes = w.build();
    // Append a resource reference (unknown class) to the string area by
    // hand: the area starts at the header's offset.
    const u32 area = nGUI::rd32(bytes.data() + 20);
    const u32 refAt = static_cast<u32>(bytes.size());
    u8 cls[4];
    nGUI::wr32(cls, 0x7777777);
    bytes.insert(bytes.end(), cls, cls + 4);
    const char path[] = "nowhere/thing";
    bytes.insert(bytes.end(), path, path + sizeof(path));
    const u32 keys = static_cast<u32>(bytes.size());
    for (u32 k : {0u, 10u}) {
        u8 b[4];
        nGUI::wr32(b, k);
        bytes.insert(bytes.end(), b, b + 4);
    }
    const u32 values = static_cast<u32>(bytes.size());
    // References count from the string area, even though these bytes were appended behind it.
    for (u32 v : {refAt - area, 0u}) {
        u8 b[4];
        nGUI::wr32(b, v);
        bytes.insert(bytes.end(), b, b + 4);
    }
    // Taken only after the last insert, as growing the vector could have moved the row. The track
    // was added without keys, so build() left its key count and array offsets at 0.
    u8* r = bytes.data() + 24 + 32 * t;
    nGUI::wr16(r + 2, 2);
    nGUI::wr32(r + 24, keys);
    nGUI::wr32(r + 28, values);
    rScheduler s;
    ASSERT_TRUE(s.loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << s.getError();
    EXPECT_EQ(s.getResourceValue(*s.getTrack(t), 0), nullptr);
    EXPECT_EQ(s.getResourceValue(*s.getTrack(t), 1), nullptr);
}

// Plays a timeline in a small unit system. The timeline made with new carries the fixture's own
// reference, which TearDown() releases after the scheduler has let go of it.
class SchedulerUnitTest : public ::testing::Test {
protected:
    void SetUp() override { mUnits.initNames(); }
    // A timeline with a unit track (track 0) and the given value tracks.
    void load(SdlWriter& w) {
        std::vector<u8> b = w.build();
        mTimeline = new rScheduler();
        ASSERT_TRUE(mTimeline->loadFromMemory(b.data(), static_cast<u32>(b.size())));
        mSched.setScheduler(mTimeline);
        // While paused, move() applies the tracks at the current frame without advancing it, so
        // tests that play need this.
        mSched.setPause(false);
    }
    void TearDown() override {
        mSched.setScheduler(nullptr);
        // A test that releases the timeline itself sets mTimeline to null, so that it is not
        // released twice.
        if (mTimeline) mTimeline->release();
    }
    // The cast is unchecked: it holds only when track 0 is a unit track of cSchedTarget or of a
    // class derived from it.
    cSchedTarget* target() { return static_cast<cSchedTarget*>(mSched.getTrackObject(0)); }
    // Steps until the frame is at f (speed 1 from wherever it is).
    void stepTo(f32 f) {
        while (mSched.mFrame < f) mSched.move();
    }

    // Declared before mSched and so destroyed after it.
    sUnit mUnits{4, 8};
    rScheduler* mTimeline = nullptr;
    uScheduler mSched;
};

TEST_F(SchedulerUnitTest, LinearKeysTriggersAndEnds) {
    SdlWriter w;
    w.add(rScheduler::KIND_UNIT, 1, "target", cSchedTarget::DTI.getId());
    const u32 lin = w.add(rScheduler::KIND_S32, 0, "Value");
    // Key type 3 runs in a straight line to the next key. Between 0 at frame 0 and 10 at frame 10,
    // frame 2.5 gives 2.5, which the integer property stores as 2.
    w.keys(lin, {{0, 3}, {10, 0}}, {0, 10});
    const u32 trig = w.add(rScheduler::KIND_EVENT, 0, "Poke");
    // Key type 2 is a trigger. The previous frame of 2.0 set below keeps the one at 0 out of the
    // first move.
    w.keys(trig, {{0, 2}, {100, 2}}, {0, 0});
    load(w);
    mSched.mLoop = false;
    mSched.mFrame = 2.5f;
    mSched.mPrevFrame = 2.0f;
    // move() applies the current frame first and advances afterwards, so this plays 2.5 and leaves
    // 3.5.
    mSched.move();
    ASSERT_NE(target(), nullptr);
    EXPECT_EQ(target()->mValue, 2);
    EXPECT_EQ(target()->getMoveLine(), 1u);

    // Without loop the frame holds at 100 and the trigger there fires once.
    const u32 before = target()->mPokes;
    // The end is reached after 97 of these steps. The others stay at frame 100 and must not fire
    // the trigger again.
    for (u32 i = 0; i < 120; ++i) mSched.move();
    EXPECT_EQ(mSched.mFrame, 100.0f);
    EXPECT_EQ(target()->mPokes, before + 1);

    // With loop the trigger at 0 fires on every lap.
    mSched.mLoop = true;
    mSched.mFrame = 0;
    // With the previous frame at -1, the key at 0 counts as newly reached. The 200 steps make two
    // laps of 100 frames, hence two pokes; the key at 100 adds none.
    mSched.mPrevFrame = -1;
    const u32 lap = target()->mPokes;
    for (u32 i = 0; i < 200; ++i) mSched.move();
    EXPECT_EQ(target()->mPokes, lap + 2);

    // Backwards below 0 jumps to the end.
    mSched.mSpeed = -1.0f;
    mSched.mFrame = 0.5f;
    // 0.5 - 1 is below 0, and the frame becomes exactly the end, not 99.5.
    mSched.move();
    EXPECT_EQ(mSched.mFrame, 100.0f);
}

TEST_F(SchedulerUnitTest, TriggerHitsAndMarkers) {
    SdlWriter w;
    w.add(rScheduler::KIND_UNIT, 1, "target", cSchedTarget::DTI.getId());
    const u32 trig = w.add(rScheduler::KIND_EVENT, 0, "Poke");
    w.keys(trig, {{5, 2}}, {0});
    const u32 real = w.add(rScheduler::KIND_REAL, 0, "Real");
    // From a key of type 1 the value rises by one per frame, so mReal shows at which frame the
    // tracks were played.
    w.keys(real, {{0, 1}}, {bits(0.0f)});
    const u32 marks = w.add(rScheduler::KIND_S32, 0, "Value");
    // This is an ordinary value track that also serves as the marker track: its keys start markers
    // 0, 1 and 2 at frames 0, 20 and 50.
    w.keys(marks, {{0, 0}, {20, 0}, {50, 0}}, {0, 1, 2});
    w.marker = marks;
    load(w);
    mSched.mMarkerAdjust = false;
    mSched.mFrame = 4.5f;
    mSched.move();
    EXPECT_EQ(target()->mPokes, 0u);
    mSched.move();  // 4.5 -> 5.5
    EXPECT_EQ(target()->mPokes, 1u);
    // A move to a lower frame does not fire what lies in between: from 8, the key at 5 fires when
    // the new frame is 5.0, but not at 4.9, although 4.9 lies beyond it.
    for (auto [from, to, fires] : {std::tuple{8.0f, 5.0f, true}, std::tuple{8.0f, 4.9f, false}}) {
        const u32 n = target()->mPokes;
        mSched.mPrevFrame = from;
        mSched.mFrame = to;
        mSched.setPause(true);
        // Written again after setPause(), so that move() is sure to start from this previous
        // frame.
        mSched.mPrevFrame = from;
        mSched.move();
        mSched.setPause(false);
        EXPECT_EQ(target()->mPokes, n + (fires ? 1u : 0u)) << to;
    }

    // A marker at 20 holds 19.x at 19.
    mSched.mMarkerAdjust = true;
    mSched.setPause(true);
    mSched.mFrame = 19.6f;
    mSched.mPrevFrame = 0;
    mSched.move();
    EXPECT_FLOAT_EQ(target()->mReal, 19.0f);
    EXPECT_EQ(mSched.getMarkerNo(), 0u);
    mSched.setMarkerNo(1);
    EXPECT_EQ(mSched.mFrame, 20.0f);
    // Counted from marker 1 at frame 20, 100 would land at 120. The frame is held to the last
    // whole one before the next marker at 50, which is 49, or 29 frames into marker 1.
    mSched.setMarkerFrame(100);
    EXPECT_EQ(mSched.mFrame, 49.0f);
    EXPECT_FLOAT_EQ(mSched.getMarkerFrame(), 29.0f);
    // A number past the last marker is held to the last one, here 2.
    mSched.setMarkerNo(9);
    EXPECT_EQ(mSched.getMarkerNo(), 2u);
}

TEST_F(SchedulerUnitTest, UnitsComeBackAndLookups) {
    SdlWriter w;
    w.add(rScheduler::KIND_UNIT, 1, "Child", cSchedTargetChild::DTI.getId());
    w.add(rScheduler::KIND_UNIT, 2, "Other", cSchedTarget::DTI.getId());
    load(w);
    mSched.move();
    cUnit* first = mSched.getTrackObject(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(mSched.getUnitTrackNum(), 2u);
    EXPECT_EQ(mSched.getTrackObject(2), nullptr);
    // A track matches when its class is the given one or derives from it and the name is equal,
    // case included; otherwise the result is -1.
    EXPECT_EQ(mSched.findTrackByName(&cSchedTarget::DTI, "Child"), 0);
    EXPECT_EQ(mSched.findTrackByName(&cSchedTarget::DTI, "child"), -1);
    EXPECT_EQ(mSched.findTrackByName(&cSchedTargetChild::DTI, "Other"), -1);
    EXPECT_EQ(mSched.findTrackByName(&cSchedTarget::DTI, "Other"), 1);
    VxPropertyList list;
    mSched.registerProperties(&list);
    VxProperty* units = list.findByName("mpUnitList");
    ASSERT_NE(units, nullptr);
    // The index selects which unit track the list property reads.
    units->setIndex(1);
    EXPECT_EQ(units->getObject(), mSched.getTrackObject(1));
    list.release();

    // Killed by the game: made again. Moved to another line: put back.
    first->kill();
    mSched.move();
    cUnit* again = mSched.getTrackObject(0);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isActive());
    EXPECT_NE(again, first);
    mUnits.unlinkUnit(again);
    mUnits.addUnit(3, again, 0);
    mSched.move();
    EXPECT_EQ(again->getMoveLine(), 1u);

    // A fixed scheduler ignores kill; otherwise its units die with it.
    mSched.setFix(true);
    mSched.kill();
    EXPECT_TRUE(again->isActive());
    mSched.setFix(false);
    // The scheduler enters a move line itself before the kill that takes its units along.
    mUnits.addUnit(0, &mSched, 0);
    mSched.kill();
    EXPECT_FALSE(again->isActive());
    // mSched is a fixture member destroyed before mUnits, so it must not stay linked in a move
    // line.
    mUnits.unlinkUnit(&mSched);
}

// A resource track reaches a "resource" accessor: the unit is given the
// timeline's resource once, not again while it stays the same.
TEST_F(SchedulerUnitTest, ResourceTracksSetResourceAccessors) {
    // Local to the test and therefore gone before TearDown() runs, which is why the references to
    // its resource are given up in the test body.
    sResource manager;
    cResource* held = manager.createEntry(&rScheduler::DTI, "tl\\held", 0, 2);
    ASSERT_NE(held, nullptr);
    SdlWriter w;
    w.add(rScheduler::KIND_UNIT, 1, "holder", cSchedHolder::DTI.getId());
    const u32 res = w.add(rScheduler::KIND_RESOURCE, 0, "Res");
    // The 0 only reserves the value word; the real reference is stored once its place is known.
    w.keys(res, {{0, 0}}, {0});
    std::vector<u8> bytes = w.build();
    const u32 area = nGUI::rd32(bytes.data() + 20);
    const u32 refAt = static_cast<u32>(bytes.size());
    u8 cls[4];
    nGUI::wr32(cls, rScheduler::DTI.getId());
    bytes.insert(bytes.end(), cls, cls + 4);
    const char path[] = "tl\\held";
    bytes.insert(bytes.end(), path, path + sizeof(path));
    // The row of track 1 starts at 56, so its value array offset is read at 84 and gives 104. The
    // reference was appended at 108 and the string area starts at 88, so the word stored at 104 is
    // 20.
    nGUI::wr32(bytes.data() + nGUI::rd32(bytes.data() + 24 + 32 * res + 28), refAt - area);
    mTimeline = new rScheduler();
    ASSERT_TRUE(mTimeline->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << mTimeline->getError();
    mSched.setScheduler(mTimeline);
    mSched.setPause(false);
    mSched.move();
    auto* holder = static_cast<cSchedHolder*>(mSched.getTrackObject(0));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getRes(), held);
    mSched.move();
    mSched.move();
    // Three moves, but a single set: the property is written only when the resource differs from
    // the one held.
    EXPECT_EQ(holder->mSets, 1u);
    mSched.setScheduler(nullptr);
    mTimeline->release();
    mTimeline = nullptr;
    // The unit may outlive the manager, so its reference is dropped here and not left to its
    // destructor.
    holder->setRes(nullptr);
    held->release();
}

// A value track naming a property the unit's class lacks is told once
// (however many tracks name it) and skipped; nothing else of the unit is
// written, and the tracks it does have still play.
TEST_F(SchedulerUnitTest, UnknownPropertyNamesAreToldOnceAndSkipped) {
    SdlWriter w;
    w.add(rScheduler::KIND_UNIT, 1, "target", cSchedTarget::DTI.getId());
    // Two "Nope" tracks over two moves give four chances to report, yet one message is expected.
    // "Value" stands between them to show that a skipped track does not stop the next.
    for (const char* name : {"Nope", "Value", "Nope"}) {
        const u32 t = w.add(rScheduler::KIND_S32, 0, name);
        w.keys(t, {{0, 0}}, {7});
    }
    load(w);
    ::testing::internal::CaptureStderr();
    mSched.move();
    mSched.move();
    const std::string told = ::testing::internal::GetCapturedStderr();
    size_t n = 0;
    // The search resumes one character after each hit, so that the same message is not counted
    // twice.
    for (size_t at = told.find("has no property"); at != std::string::npos; at = told.find("has no property", at + 1))
        ++n;
    EXPECT_EQ(n, 1u) << told;
    EXPECT_NE(told.find("cSchedTarget has no property \"Nope\""), std::string::npos) << told;
    ASSERT_NE(target(), nullptr);
    EXPECT_EQ(target()->mValue, 7);
    EXPECT_EQ(target()->mReal, 0.0f);
    EXPECT_EQ(target()->mPokes, 0u);
}

}  // namespace

}  // namespace scheduler_test
