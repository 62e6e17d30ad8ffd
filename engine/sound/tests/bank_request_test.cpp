/*
 * Checks which waves a sound bank picks for a group, key and velocity, how a sound request finds
 * its records, banks and tables, and how both loaders refuse damaged files. The files are built in
 * memory from descriptors and loaded either straight from bytes or through a resource tree, which
 * lets names resolve to other files. Picks run through one callback that notes wave indices and
 * can feed the recent-pick ring in sSound, the shared state that keeps no-repeat waves from
 * repeating. Each bank test calls make() before it uses a bank.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/VxRandom.h"
#include "engine/sound/tests/SoundFiles.h"
#include "engine/sound/tests/SoundResourceTree.h"
#include "engine/sound/tests/SoundTestSupport.h"

namespace bank_request_test {

using namespace sound_files;

namespace {

// Travels through pickWaves as its untyped context and lives on the stack of pick, so it must not
// be kept after that call. The bank and group are carried along because a recent pick is recorded
// under both.
struct Picks {
    std::vector<s32> waves;
    rSoundBank* bank = nullptr;
    u32 group = 0;
    bool remember = false;  // as a started voice does for a no-repeat wave
};

bool collect(const rSoundBank::Wave* w, void* context, u32) {
    auto* p = static_cast<Picks*>(context);
    // Indices rather than pointers let a test compare a pick with a plain list such as {0, 2}.
    const s32 index = p->bank->getWaveIndex(w);
    p->waves.push_back(index);
    // Recording happens inside the callback, so the next pick already finds this wave in the ring.
    if (p->remember)
        sSound::getInstance()->pushRecentPick(p->bank, static_cast<s16>(p->group), static_cast<u16>(index));
    return true;
}

std::vector<s32> pick(rSoundBank* bank, u32 group, u32 key, u32 velocity, bool remember = false) {
    Picks p;
    p.bank = bank;
    p.group = group;
    p.remember = remember;
    // The returned count has to match the number of waves handed to the callback, which accepts
    // each one.
    const u32 n = bank->pickWaves(&collect, &p, group, key, velocity);
    EXPECT_EQ(n, p.waves.size());
    return p.waves;
}

class SoundBank : public sound_test::SoundTest {};

}  // namespace

TEST_F(SoundBank, WeightZeroWavesKeysAndVelocities) {
    make();
    // Group 1: three weight-0 waves of key ranges 0..59, 60..127, 0..127;
    // the third only for velocities 100..127.
    std::vector<WaveDesc> w(3);
    w[0].keys(0, 59);
    w[1].keys(60, 127);
    w[2].set(28, 100, 1);
    rSoundBank* bank = new rSoundBank;
    // A group entry gives its number, first wave and wave count; where a fourth value follows, as
    // in the weighted tests, it is the group's total weight.
    std::vector<u8> bytes = bankBytes({{1, 0, 3}}, w);
    ASSERT_TRUE(loadBytes(bank, bytes));
    EXPECT_EQ(pick(bank, 1, 255, 127), (std::vector<s32>{0, 1, 2})) << "key 255 excludes none";
    // Waves of weight 0 are not drawn against each other: all that fit start together. Key 40 lies
    // in 0..59 and 0..127, and velocity 127 is within 100..127, so waves 0 and 2 answer.
    EXPECT_EQ(pick(bank, 1, 40, 127), (std::vector<s32>{0, 2}));
    // Key 70 rules out wave 0 and velocity 50 is too low for wave 2, which leaves wave 1.
    EXPECT_EQ(pick(bank, 1, 70, 50), (std::vector<s32>{1}));
    EXPECT_TRUE(pick(bank, 2, 255, 127).empty()) << "no group 2";
    bank->release();
}

TEST_F(SoundBank, WeightedPickAndNoRepeat) {
    make();
    // Three weighted no-repeat waves, 10 each, ranges in order.
    std::vector<WaveDesc> w(3);
    // Wave 1 covers 10..19, for example, and the three ranges together fill 0..29, matching the
    // total of 30 given for the group below.
    for (u32 i = 0; i < 3; ++i) w[i].weight(10, 10 * i, 10 * i + 9).flags(rSoundBank::WAVE_NO_REPEAT);
    rSoundBank* bank = new rSoundBank;
    std::vector<u8> bytes = bankBytes({{7, 0, 3, 30}}, w);
    ASSERT_TRUE(loadBytes(bank, bytes));
    // No wave has index -1, so the first pick passes the comparison with the last one.
    s32 last = -1;
    int seen[3] = {};
    for (int i = 0; i < 300; ++i) {
        // Without the final true nothing would enter the ring, and the no-repeat flag would have
        // no earlier pick to avoid.
        const std::vector<s32> p = pick(bank, 7, 255, 64, true);
        ASSERT_EQ(p.size(), 1u) << "exactly one weighted wave";
        EXPECT_NE(p[0], last) << "never twice in a row";
        last = p[0];
        ++seen[p[0]];
    }
    // 300 picks over three equal waves average 100 each; a bound of 50 leaves wide room for chance
    // but still catches a wave that is hardly ever drawn.
    for (int n : seen) EXPECT_GT(n, 50);
    bank->release();
}

TEST_F(SoundBank, WeightsThatDoNotAddUpNeverWrap) {
    make();
    // The group says 3; its waves weigh 10 and are key-excluded: the total
    // stays at 0 and nothing weighted is picked.
    std::vector<WaveDesc> w(2);
    // Both waves end at key 10 and the pick asks for key 100, so both weights are taken out of the
    // total. Unsigned, 3 - 10 would become 4294967293 and the draw would run over a huge range,
    // which is why the total has to stop at 0.
    w[0].weight(10, 0, 9).keys(0, 10);
    w[1].weight(10, 10, 19).keys(0, 10);
    rSoundBank* bank = new rSoundBank;
    std::vector<u8> bytes = bankBytes({{1, 0, 2, 3}}, w);
    ASSERT_TRUE(loadBytes(bank, bytes));
    EXPECT_TRUE(pick(bank, 1, 100, 64).empty());
    bank->release();
}

TEST_F(SoundBank, LinkGroupStartsItsLinkedOnlyWaves) {
    make();
    std::vector<WaveDesc> w(5);
    // Wave 0 is an ordinary wave that fits and carries link 5, so it brings in the linked-only
    // waves 1 and 3 of the same link. Wave 2 waits for link 6, which no started wave carries, and
    // wave 4 asks for a velocity of at least 120 while the pick gives 64.
    w[0].link(5);
    w[1].flags2(rSoundBank::WAVE_LINKED_ONLY).link(5);
    w[2].flags2(rSoundBank::WAVE_LINKED_ONLY).link(6);
    w[3].flags2(rSoundBank::WAVE_LINKED_ONLY).link(5);
    w[4].set(28, 120, 1);  // velocity does not fit
    rSoundBank* bank = new rSoundBank;
    std::vector<u8> bytes = bankBytes({{3, 0, 5}}, w);
    ASSERT_TRUE(loadBytes(bank, bytes));
    EXPECT_EQ(pick(bank, 3, 255, 64), (std::vector<s32>{0, 1, 3}));
    bank->release();
}

TEST_F(SoundBank, RecentPickRingEndsAtAClearedRecord) {
    sSound& s = make();
    rSoundBank a, b;
    s.pushRecentPick(&a, 1, 4);
    s.pushRecentPick(&b, 2, 5);
    s.pushRecentPick(&a, 3, 6);
    EXPECT_EQ(s.findRecentPick(&a, 1), 4);
    // This clears the middle record of three. The search goes from the newest to the oldest and
    // stops there: the pick for group 3 is newer and still found, the one for group 1 is older and
    // gives -1, the answer for no pick.
    s.forgetRecentPicks(&b, 2);
    EXPECT_EQ(s.findRecentPick(&a, 3), 6);
    EXPECT_EQ(s.findRecentPick(&a, 1), -1) << "behind the cleared record";
}

TEST_F(SoundBank, PathsSourcesAndRoundTrip) {
    make();
    ResourceTree tree;
    // Only this source exists in the tree, so wave 0 can resolve its path while wave 2, which
    // names se\missing, cannot.
    ASSERT_TRUE(tree.writeSource("se/hit", 1000));
    std::vector<WaveDesc> w(3);
    w[0].mPath = "se\\hit";
    w[0].mClassId = msadpcmClassId();
    // Longer than the path field of a wave: 63 characters are kept, leaving room for the
    // terminator.
    w[1].mPath = std::string(70, 'p');
    w[1].mClassId = msadpcmClassId();
    w[2].mPath = "se\\missing";
    w[2].mClassId = msadpcmClassId();
    w[2].set(11, 0x5A, 1).set(83, 0xA5, 1).setF(32, 0.25f);  // carried bytes and the curve
    // The second group starts at wave 2 and has one wave. The trailing entry is the record
    // numbered 9 with pitch -100, looked up by that number below.
    ASSERT_TRUE(tree.write("bank/a", "sbkr", bankBytes({{1, 0, 2, 0, 9}, {2, 2, 1}}, w, {{0.5f, 9, -100}})));
    rSoundBank* bank = tree.load<rSoundBank>("bank\\a");
    ASSERT_NE(bank, nullptr);
    ASSERT_TRUE(bank->isLoaded());
    ASSERT_NE(bank->getWave(0)->mpSource, nullptr);
    EXPECT_TRUE(bank->getWave(0)->mpSource->isDataResident()) << "set up by the bank's check";
    EXPECT_EQ(std::string(bank->getWave(1)->mPath), std::string(63, 'p'));
    EXPECT_EQ(bank->getWave(2)->mpSource, nullptr);
    EXPECT_FLOAT_EQ(bank->getWave(2)->atF32(32), 0.25f);
    ASSERT_NE(bank->findRecord(9), nullptr);
    EXPECT_EQ(bank->findRecord(9)->mPitch, -100);
    EXPECT_EQ(bank->findGroup(2)->mFirstWave, 2u);

    // Saved and loaded again: the same; the unresolved wave keeps its path
    // and class.
    std::vector<u8> saved = saveBytes(bank);
    rSoundBank* again = new rSoundBank;
    ASSERT_TRUE(loadBytes(again, saved));
    ASSERT_EQ(again->getWaveCount(), 3u);
    EXPECT_STREQ(again->getWave(2)->mPath, "se\\missing");
    EXPECT_EQ(again->getWave(2)->getClassId(), msadpcmClassId());
    EXPECT_STREQ(again->getWave(0)->mPath, "se\\hit");
    // Bytes 4 to 79 of each wave must survive the round trip, including those set by raw offset
    // above; the first four are not compared.
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(again->getWave(i)->mRaw + 4, bank->getWave(i)->mRaw + 4, 76), 0) << i;
    // Saving the reloaded bank must give the same bytes again, so repeated loading and saving
    // changes nothing.
    EXPECT_EQ(saveBytes(again), saved);
    again->release();
    bank->release();
}

TEST_F(SoundBank, BadFilesFailAndKeepTheOldContents) {
    make();
    std::vector<WaveDesc> w(2);
    std::vector<u8> good = bankBytes({{1, 0, 2}}, w);
    rSoundBank* bank = new rSoundBank;
    ASSERT_TRUE(loadBytes(bank, good));
    struct Case {
        const char* what;
        std::vector<u8> bytes;
    } cases[] = {
        {"magic",
         [&] {
             auto b = good;
             b[0] = 'X';
             return b;
         }()},
        {"version",
         [&] {
             auto b = good;
             // The arguments of put are the buffer, the offset, the value and its size in bytes:
             // here a version of 3 in the four bytes at offset 4.
             put(b, 4, 3, 4);
             return b;
         }()},
        {"waves beyond the file",
         [&] {
             auto b = good;
             put(b, 12, 1000, 4);
             return b;
         }()},
        {"records beyond the file",
         [&] {
             auto b = good;
             // With records of eight bytes or more, this count needs more than 32 bits: 0x20000000
             // * 8 is 0x100000000, which a u32 would hold as 0. A size check must not be misled by
             // that.
             put(b, 16, 0x20000000, 4);
             return b;
         }()},
        {"group past the wave table", bankBytes({{1, 1, 2}}, w)},
        {"truncated",
         [&] {
             auto b = good;
             b.resize(b.size() - 1);
             return b;
         }()},
        {"path not terminated",
         [&] {
             auto b = bankBytes({{1, 0, 1}}, {w[0]});
             b.resize(33);
             for (size_t i = 32; i < b.size(); ++i) b[i] = 'x';
             put(b, 12, 1, 4);
             return b;
         }()},
    };
    for (Case& c : cases) {
        // One bank goes through all the cases, so its two waves and group 1 have to outlast each
        // refusal in turn.
        EXPECT_FALSE(loadBytes(bank, c.bytes)) << c.what;
        EXPECT_EQ(bank->getWaveCount(), 2u) << c.what;
        EXPECT_NE(bank->findGroup(1), nullptr) << c.what;
    }
    bank->release();
}

class SoundRequest : public sound_test::SoundTest {};

TEST_F(SoundRequest, IndexTableLinksAndRoundTrip) {
    ResourceTree tree;
    // The bank has to be in the tree before the request is loaded, because the request names it
    // and loads it along the way.
    ASSERT_TRUE(tree.write("bank/b", "sbkr", bankBytes({{4, 0, 1}}, {WaveDesc{}})));
    RequestDesc r0(0), r5(5), r300(300);
    r0.bank(0, 4).link(5);
    // The word at 68 holds eight user values of four bits, lowest first: value 0 is 1 and value 7
    // is 8. The 16 bits at 76 are signed, so 0xFFFE reads as -2. The zero at 124 points to row 0
    // of table A.
    r5.link(5).set(68, 0x87654321, 4).set(76, 0xFFFE, 2).set(124, 0, 4);
    r300.link(-1);
    Tables t;
    t.a = {{2, 2, 0}};
    t.b = {{1, 2, 3, 4, 5, 6, 0}, {7, 8, 9, 10, 11, 12, 0xFFFFFFFF}};
    t.c = {{1, 2, 3, 0}};
    t.d = {{42, 43}};
    ASSERT_TRUE(tree.write("req/a", "srqr", requestBytes({r0, r5, r300}, {"bank\\b"}, t)));
    rSoundRequest* req = tree.load<rSoundRequest>("req\\a");
    ASSERT_NE(req, nullptr);
    ASSERT_TRUE(req->isLoaded());
    // The index table runs from 0 to the highest record number, hence 300 + 1 entries. Numbers
    // past it, 301 and 400, and gaps inside it, such as 4, both answer null.
    EXPECT_EQ(req->getIndexTableLength(), 301u);
    EXPECT_EQ(req->findRecord(301), nullptr);
    EXPECT_EQ(req->findRecord(400), nullptr);
    EXPECT_EQ(req->findRecord(4), nullptr);
    ASSERT_NE(req->findRecord(300), nullptr);
    EXPECT_EQ(req->findRecord(300)->getLink(), -1);
    const rSoundRequest::Record* five = req->findRecord(5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->getLink(), 5) << "its own number ends the chain";
    EXPECT_EQ(five->getUserValue(0), 1);
    EXPECT_EQ(five->getUserValue(7), 8);
    EXPECT_EQ(five->getUserValue(12), -2);
    EXPECT_EQ(five->getUserValue(16), 0);
    ASSERT_NE(req->getBank(req->findRecord(0)), nullptr);
    EXPECT_TRUE(req->getBank(req->findRecord(0))->isLoaded());
    ASSERT_NE(req->getShape(five), nullptr);
    EXPECT_EQ(req->getShape(five)->mCount, 2u);
    EXPECT_EQ(req->getTableD()[0].mValue[0], 42u);

    // Loaded, then saved: the bank names it was loaded with are written.
    std::vector<u8> saved = saveBytes(req);
    rSoundRequest* again = new rSoundRequest;
    ASSERT_TRUE(loadBytes(again, saved));
    ASSERT_EQ(again->getBankNameCount(), 1u);
    EXPECT_STREQ(again->getBankName(0), "bank\\b");
    EXPECT_EQ(again->getRecordCount(), 3u);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(again->getRecord(i)->mRaw, req->getRecord(i)->mRaw, 132), 0) << i;
    // The marker for no row in table C has to come back unchanged and not be taken for an index.
    EXPECT_EQ(again->getTableB()[1].mC, rSoundRequest::kNone);
    EXPECT_EQ(saveBytes(again), saved);
    again->release();
    req->release();

    // No records: loads with a one-entry index, saves nothing.
    rSoundRequest* empty = new rSoundRequest;
    std::vector<u8> none = requestBytes({}, {});
    ASSERT_TRUE(loadBytes(empty, none));
    EXPECT_EQ(empty->getIndexTableLength(), 1u);
    EXPECT_TRUE(saveBytes(empty).empty());
    empty->release();
}

TEST_F(SoundRequest, EveryOffsetCountAndIndexIsChecked) {
    Tables t;
    // Each table has a single row and each reference is 0, so an index of 1 is already the first
    // one outside.
    t.a = {{1, 1, 0}};
    t.b = {{0, 0, 0, 0, 0, 0, 0}};
    t.c = {{0, 0, 0, 0}};
    t.d = {{0, 0}};
    RequestDesc r(1);
    r.set(124, 0, 4).bank(0, 0);
    const std::vector<u8> good = requestBytes({r}, {"x"}, t);
    rSoundRequest* req = new rSoundRequest;
    std::vector<u8> copy = good;
    ASSERT_TRUE(loadBytes(req, copy));
    auto edited = [&](size_t at, u32 v) {
        auto b = good;
        put(b, at, v, 4);
        return b;
    };
    // Offsets are stored low byte first. Two bytes are enough for a file this small, whose tables
    // start far below 65536.
    const u32 tableA = good[36] | (good[37] << 8);
    const u32 tableB = good[40] | (good[41] << 8);
    const u32 tableC = good[44] | (good[45] << 8);
    // Each edit changes one field of a good file, so a refusal points to the check of that field.
    // The first record starts at byte 52, which makes 52 + 84 its bank name index and 52 + 124 its
    // reference to table A.
    struct Case {
        const char* what;
        std::vector<u8> bytes;
    } cases[] = {
        {"magic", edited(0, 0)},
        {"version", edited(4, 2)},
        {"records beyond the block", edited(8, 50)},
        {"table A beyond the block", edited(12, 1000)},
        {"table D offset outside", edited(48, 0xFFFFFF00)},
        {"name table outside", edited(32, 0x7FFFFFF0)},
        {"bank name index outside", edited(52 + 84, 9)},
        {"table A reference outside", edited(52 + 124, 1)},
        {"table A first B outside", edited(tableA + 8, 1)},
        {"table A count past B", edited(tableA + 4, 2)},
        {"table B index into C outside", edited(tableB + 24, 1)},
        {"table C index into D outside", edited(tableC + 12, 1)},
        {"truncated",
         [&] {
             auto b = good;
             b.resize(b.size() - 1);
             return b;
         }()},
        {"header only",
         [&] {
             auto b = good;
             b.resize(40);
             return b;
         }()},
    };
    for (Case& c : cases) {
        // A file of another tag or version is refused before anything is
        // dropped; a request file broken inside leaves the resource empty.
        std::vector<u8> again = good;
        ASSERT_TRUE(loadBytes(req, again));
        // The expected outcome hangs on these two names, so renaming a case in the table changes
        // what is checked.
        const bool otherKind = std::string(c.what) == "magic" || std::string(c.what) == "version";
        EXPECT_FALSE(loadBytes(req, c.bytes)) << c.what;
        EXPECT_EQ(req->getRecordCount(), otherKind ? 1u : 0u) << c.what;
        EXPECT_EQ(req->findRecord(1) != nullptr, otherKind) << c.what;
    }
    req->release();
}

// A bank file that carries a request's tag and a request file that carries
// a bank's are refused by name: the error output names the file, the tag it
// holds and the one it should; what a resource held before stays.
TEST_F(SoundRequest, WrongTagsAreRefusedWithAClearError) {
    make();
    std::vector<u8> bank = bankBytes({{1, 0, 1}}, {WaveDesc{}});
    std::vector<u8> request = requestBytes({RequestDesc(2)}, {});
    struct Case {
        bool isBank;
        std::vector<u8> bytes;
        const char* says;
    } cases[] = {
        {true,
         [&] {
             auto b = bank;
             std::memcpy(b.data(), "SRQR", 4);
             return b;
         }(),
         "the tag is \"SRQR\", not \"SBKR\""},
        {true,
         [&] {
             auto b = bank;
             // A byte that cannot be printed must appear as an escape in the message, here \x01.
             b[3] = 0x01;
             return b;
         }(),
         "the tag is \"SBK\\x01\", not \"SBKR\""},
        {false,
         [&] {
             auto b = request;
             std::memcpy(b.data(), "SBKR", 4);
             return b;
         }(),
         "the tag is \"SBKR\", not \"SRQR\""},
        {false,
         [&] {
             auto b = request;
             put(b, 4, 4, 4);
             return b;
         }(),
         "version 4, not 3"},
        {false, std::vector<u8>(5, 'S'), "too short for its header"},
    };
    for (Case& c : cases) {
        rSoundBank* b = new rSoundBank;
        rSoundRequest* r = new rSoundRequest;
        ASSERT_TRUE(loadBytes(b, bank));
        ASSERT_TRUE(loadBytes(r, request));
        // Capturing starts after the two good loads, so the text holds only what the refused load
        // prints. It must be ended before the next case, as googletest allows one capture of
        // stderr at a time.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.isBank ? loadBytes(b, c.bytes) : loadBytes(r, c.bytes)) << c.says;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.isBank ? "sound bank" : "sound request"), std::string::npos) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        // Group 1 and record 2 come from the good files loaded first, and finding them shows that
        // the refused load dropped nothing.
        EXPECT_NE(b->findGroup(1), nullptr) << c.says;
        EXPECT_NE(r->findRecord(2), nullptr) << c.says;
        b->release();
        r->release();
    }
}

}  // namespace bank_request_test
