// The center's payout system: the roulette payout data and the common
// table as files, the loading of the built content (and the end of the
// program when it is missing), and the lotteries: their edges and, with
// fixed seeds, their distributions.

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/VxMemoryStream.h"
#include "engine/core/sResource.h"
#include "game/center/roulette/sQelPayoutCenter.h"
#include "game/center/state/cQelDataCenter.h"
#include "game/common/QelLinkCodec.h"
#include "game/common/rQelPayoutCenterRoulette.h"
#include "game/common/rQelPayoutMinigameCommon.h"
#include "testing/TempTree.h"

namespace {

using Rpd = rQelPayoutCenterRoulette;
using Pay = sQelPayoutCenter;

// The bytes are taken by value, so the stream reads from a copy of its own that lives until load
// returns, and the caller's vector can be used again.
template <class R>
bool loadBytes(R* r, std::vector<u8> bytes) {
    VxMemoryStream stream(bytes.data(), u32(bytes.size()), VxMemoryStream::FLAG_READ);
    return r->load(&stream);
}

// The stream starts without a buffer and grows as save writes. tell() is then the number of bytes
// written, and they are copied out before the stream is destroyed.
template <class R>
std::vector<u8> saveBytes(R* r) {
    VxMemoryStream stream;
    EXPECT_TRUE(r->save(&stream));
    return std::vector<u8>(stream.getBuffer(), stream.getBuffer() + stream.tell());
}

TEST(RoulettePayoutData, TheBlockHoldsTheTablesInOrderAndRoundTrips) {
    auto* r = new Rpd();
    // Each field a different value, so that a wrong offset shows.
    u32 n = 0;
    // n numbers the four-byte fields in turn. Rates become n / 8, which a float holds exactly, and
    // pockets -3n, so no two fields are alike. Since each step of n is one field, n * 4 equals the
    // block size only if the tables fill it without a gap.
    for (u32 t = 0; t < Rpd::TABLE_COUNT; ++t)
        for (u32 e = 0; e < Rpd::getEntryCount(Rpd::Table(t)); ++e) {
            r->setRate(Rpd::Table(t), e, f32(++n) / 8.0f);
            if (Rpd::hasPockets(Rpd::Table(t)))
                for (u32 p = 0; p < 18; ++p) r->setPocket(Rpd::Table(t), e, p, s32(++n) * -3);
        }
    EXPECT_EQ(n * 4, Rpd::kBlockSize);
    // Each pair is the offset of a table's rates and of its pockets, with 0 for no pockets. The
    // first table has 72 rates, 72 * 4 = 288 bytes, then 72 * 18 * 4 = 5184 bytes of pockets, so
    // the second begins at 5472.
    const u32 offsets[][2] = {{0, 288},     {5472, 5492}, {5852, 5876}, {6308, 6356}, {7220, 7236},
                              {7524, 7676}, {10412, 0},   {10436, 0},   {10468, 0}};
    const std::vector<u8> bytes = saveBytes(r);
    ASSERT_EQ(bytes.size(), 8u + Rpd::kBlockSize);
    // Eight bytes of header come before the block: the magic with its zero, then the version. The
    // zeros inside are why memcmp is used and not a string comparison.
    EXPECT_EQ(memcmp(bytes.data(), "RPD\0\1\0\0\0", 8), 0);
    for (u32 t = 0; t < Rpd::TABLE_COUNT; ++t) {
        EXPECT_EQ(Rpd::getRateOffset(Rpd::Table(t)), offsets[t][0]);
        EXPECT_EQ(readLEF32(bytes.data() + 8 + offsets[t][0]), r->getRate(Rpd::Table(t), 0));
        if (offsets[t][1]) {
            // The extra 4 reads pocket 1 of entry 0, which shows that the pockets of one entry lie
            // side by side.
            EXPECT_EQ(s32(readLE32(bytes.data() + 8 + offsets[t][1] + 4)), r->getPocket(Rpd::Table(t), 0, 1));
        }
    }
    auto* back = new Rpd();
    ASSERT_TRUE(loadBytes(back, bytes));
    EXPECT_EQ(memcmp(back->getBlock(), r->getBlock(), Rpd::kBlockSize), 0);
    EXPECT_EQ(saveBytes(back), bytes);

    // Refused whole, leaving a zero block: version 2, another magic, a short file.
    std::vector<u8> v2 = bytes;
    v2[4] = 2;
    std::vector<u8> magic = bytes;
    magic[0] = 'X';
    std::vector<u8> shortFile(bytes.begin(), bytes.end() - 1);
    // The last one, six bytes, ends inside the eight-byte header, while shortFile has a good
    // header and lacks one byte of the block.
    for (const std::vector<u8>& bad : {v2, magic, shortFile, std::vector<u8>(bytes.begin(), bytes.begin() + 6)}) {
        EXPECT_FALSE(loadBytes(back, bad));
        // The object held the good table before the first refusal, so zeros in the first rate and
        // in a late pocket show that the old content was cleared.
        EXPECT_EQ(back->getRate(Rpd::NORMAL, 0), 0.0f);
        EXPECT_EQ(back->getPocket(Rpd::BOSS7, 37, 17), 0);
    }
    // Entry 72 is one past the last of the 72. All rates and pockets written above are non-zero,
    // so these zeros come from the range check and from a table without pockets, not from stored
    // data.
    EXPECT_EQ(r->getRate(Rpd::NORMAL, 72), 0.0f);
    EXPECT_EQ(r->getPocket(Rpd::STAGING, 0, 0), 0);
    delete r;
    delete back;
}

TEST(CommonPayoutTable, DefaultsRoundTripAndRefusals) {
    auto* c = new rQelPayoutMinigameCommon();
    EXPECT_EQ(c->getS32(140), 1);
    EXPECT_EQ(c->getS32(156), 5);
    EXPECT_FLOAT_EQ(c->getF32(160), 0.01f);
    // The 16-bit values are addressed by byte, so this is the tenth of those that start at 164, at
    // byte 182.
    EXPECT_EQ(c->getU16(164 + 2 * 9), 300);
    c->setS32(148, 77);
    const std::vector<u8> bytes = saveBytes(c);
    ASSERT_EQ(bytes.size(), 268u);
    EXPECT_EQ(memcmp(bytes.data(), "POMC\x1c\0\0\0", 8), 0);
    auto* back = new rQelPayoutMinigameCommon();
    ASSERT_TRUE(loadBytes(back, bytes));
    EXPECT_EQ(back->getS32(148), 77);
    std::vector<u8> v29 = bytes;
    // The version byte is 0x1c, 28, so 29 is the next version and is refused like an incomplete
    // file. A refusal here puts the defaults back, where the roulette table is left at zero.
    v29[4] = 29;
    EXPECT_FALSE(loadBytes(back, v29));
    EXPECT_EQ(back->getS32(148), 3) << "the defaults again";
    EXPECT_FALSE(loadBytes(back, std::vector<u8>(bytes.begin(), bytes.end() - 4)));
    EXPECT_EQ(back->getS32(148), 3);
    // 268 bytes less the header of 8 leave a block of 260. Four bytes from 258 would run over its
    // end, so the getter gives 0.
    EXPECT_EQ(back->getS32(258), 0) << "past the block";
    delete c;
    delete back;
}

// ---- Loading ----

class PayoutLoad : public testing::Test {
protected:
    // The resource system is not made here, because each test needs its own root directory, and
    // the tests that end the program create it inside the statement that exits.
    void SetUp() override { pay = new Pay(); }
    void TearDown() override { delete pay; }
    Pay* pay = nullptr;
};

TEST_F(PayoutLoad, TheBuiltContentLoads) {
    // The game tests run where the built content is linked in as nativeDX11.
    sResource resources;
    resources.setRootDirectory(".");
    ASSERT_TRUE(pay->load());
    EXPECT_TRUE(pay->isSetUp());
    // The weights are floats, so their sum is only near 100. It is taken in double to keep the
    // adding from putting in more error.
    f64 sum = 0;
    for (f32 w : pay->mNormalWeights) sum += w;
    EXPECT_NEAR(sum, 100.0, 0.01);
    EXPECT_EQ(pay->mCommon[4], 5);
    EXPECT_EQ(sResource::getInstance()->findByKey(0), nullptr);
}

TEST_F(PayoutLoad, AMissingTableEndsTheProgram) {
    testing_fs::TempTree dir;
    // The statement runs in a child process, so its exit does not end the test run. The pattern is
    // matched against the error output, and the doubled escapes stand for a literal bracket and a
    // single backslash in the resource path.
    EXPECT_EXIT(
        {
            sResource resources;
            resources.setRootDirectory(dir.path("").c_str());
            pay->load();
        },
        testing::ExitedWithCode(1), "リソースが読み込めませんでした \\[ct\\\\payout\\\\roulette\\]");
}

TEST_F(PayoutLoad, AMissingCommonTableEndsTheProgramToo) {
    testing_fs::TempTree dir;
    auto* r = new Rpd();
    const std::vector<u8> bytes = saveBytes(r);
    delete r;
    // With a valid roulette file in place the load gets past the first table, so the message has
    // to name the second one.
    ASSERT_TRUE(dir.write("nativeDX11/ct/payout/roulette.rpd", std::string(bytes.begin(), bytes.end())));
    EXPECT_EXIT(
        {
            sResource resources;
            resources.setRootDirectory(dir.root().c_str());
            pay->load();
        },
        testing::ExitedWithCode(1), "リソースが読み込めませんでした \\[st\\\\payout\\\\MinigameCommon\\]");
}

// ---- Draws ----

class PayoutDraws : public testing::Test {
protected:
    void SetUp() override {
        pay = new Pay();
        // A new object seeds itself differently each time, so the fixed seed goes in after
        // construction. It makes the counts repeat from run to run, and a distribution test cannot
        // fail by chance now and then.
        pay->seed(20170116);
    }
    void TearDown() override { delete pay; }

    // Weights of a table, all equal, adding up to `total`.
    static void fill(f32* w, u32 n, f32 total) {
        for (u32 i = 0; i < n; ++i) w[i] = total / f32(n);
    }

    // Pearson's statistic of observed counts against expected shares, and
    // whether it stays below the 0.1 % critical value of its degrees of
    // freedom (Wilson-Hilferty).
    static bool fits(const std::vector<u32>& observed, const std::vector<f64>& share, f64* statistic) {
        f64 total = 0, chi = 0;
        *statistic = 0;
        for (u32 o : observed) total += o;
        u32 df = 0;
        for (size_t i = 0; i < observed.size(); ++i) {
            // A share of zero would be a division by zero below. Such an outcome must not occur at
            // all, so one hit fails the fit at once, with the statistic still 0, and without hits
            // it adds no degree of freedom.
            if (share[i] <= 0) {
                if (observed[i] != 0) return false;
                continue;
            }
            const f64 e = total * share[i];
            chi += (observed[i] - e) * (observed[i] - e) / e;
            ++df;
        }
        // The counts add up to a known total, so one of them is not free. At least two positive
        // shares are needed, since k is a divisor below.
        df -= 1;
        // 3.09 is the normal deviate with 0.1 % above it. For two outcomes k is 1 and the limit
        // comes to about 11.2; for 72 equal patterns k is 71 and it is about 113.6.
        const f64 z = 3.09, k = f64(df);
        const f64 critical = k * pow(1 - 2 / (9 * k) + z * sqrt(2 / (9 * k)), 3);
        *statistic = chi;
        return chi < critical;
    }

    Pay* pay = nullptr;
};

TEST_F(PayoutDraws, WeightsBelowOneHundredLeaveTheLastPatternPastTheirSum) {
    fill(pay->mNormalWeights, Pay::kNormal, 50.0f);
    EXPECT_EQ(Pay::weightedIndex(0xFFFFFFFFu, pay->mNormalWeights, Pay::kNormal), 71u);
    EXPECT_EQ(Pay::weightedIndex(u32(0.51 * 4294967296.0), pay->mNormalWeights, Pay::kNormal), 71u);
    // Each weight is 50 / 72, about 0.694. A draw of 0.49 stands for 49 of 100, and 49 / 0.694 is
    // about 70.6, so it falls in pattern 70. A draw of 0.51 lies past the sum of 50 and gets the
    // last pattern.
    EXPECT_EQ(Pay::weightedIndex(u32(0.49 * 4294967296.0), pay->mNormalWeights, Pay::kNormal), 70u);
    EXPECT_EQ(Pay::weightedIndex(0, pay->mNormalWeights, Pay::kNormal), 0u);
    pay->mNormalPockets[71][5] = 9;
    s32 out[18];
    u32 last = 0;
    for (int i = 0; i < 2000; ++i) last += pay->drawNormalRoulette(out) == 71;
    // The last pattern gets the half past the sum as well as its own weight, 0.694 of 100, which
    // is 1 / 144.
    EXPECT_NEAR(last / 2000.0, 0.5 + 1.0 / 144, 0.05);
    EXPECT_EQ(pay->mNormalDraws, 2000u);
}

TEST_F(PayoutDraws, ThePocketChangeMovesTheKind4PocketsIntoARun) {
    // Kind 4 stands at pockets 3 and 10, apart from each other, and the other kinds occur once, so
    // a wrong exchange shows.
    s32 kinds[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 4, 11, 12, 13, 14, 15, 16, 17};
    s32 out[18];
    // Find a state of the shared generator whose next draw is even (a = 0).
    u32 seed = 1;
    for (;; ++seed) {
        gRandom.seed(seed);
        if (gRandom.next() % 2 == 0) break;
    }
    // The search used up the draw it tested, so the generator is seeded again to give
    // changePockets that same even value.
    gRandom.seed(seed);
    pay->changePockets(kinds, out);
    s32 want[18];
    memcpy(want, kinds, sizeof want);
    // The second 4 moves from pocket 10 to pocket 4, next to the one at 3, and the 5 that was
    // there goes to pocket 10.
    std::swap(want[4], want[10]);
    EXPECT_EQ(memcmp(out, want, sizeof want), 0);
    EXPECT_EQ(memcmp(pay->mBefore, kinds, sizeof kinds), 0);

    // With a single kind-4 pocket there is nothing to bring together, so the output is a plain
    // copy whatever the generator gives.
    kinds[10] = 0;  // one kind-4 pocket
    pay->changePockets(kinds, out);
    EXPECT_EQ(memcmp(out, kinds, sizeof kinds), 0);
}

TEST_F(PayoutDraws, TheEventPermissionNeedsThreeFlagsAnd2700Seconds) {
    // Set by hand, since no tables are loaded here.
    pay->mSetUp = 1;
    u32 updates = 0;
    // The limit of 200000 lies above the 162000 updates expected, so a timer that never permits
    // the event fails the test instead of hanging it.
    while (!pay->mEventPermission && updates < 200000) {
        pay->update();
        ++updates;
    }
    // 60 updates a second without a main loop.
    EXPECT_NEAR(f64(updates), 2700.0 * 60.0, 2.0);
    const bool two[6] = {true, false, true, false, false, false};
    // A refusal for too few flags must leave the permission waiting. The call with three flags
    // uses it up, so the same call afterwards is refused.
    EXPECT_FALSE(pay->takeEventPermission(two));
    EXPECT_TRUE(pay->mEventPermission);
    const bool three[6] = {true, true, true, false, false, false};
    EXPECT_TRUE(pay->takeEventPermission(three));
    EXPECT_FALSE(pay->mEventPermission);
    EXPECT_FALSE(pay->takeEventPermission(three));
}

// A station's trade-show request permits the event once, as the timer
// would, and leaves the timer where it was; a request made while a
// permission waits gives the permission after it.
TEST_F(PayoutDraws, ATradeShowRequestPermitsTheEventOnce) {
    std::vector<u8> center(cQelDataCenter::kCenterDataSize, 0), common(44, 0), blocks(6 * 152, 0), words(6 * 8, 0);
    // Six stations have 152 bytes of block and 8 bytes of words each, and each begins with the
    // station's number. The data object gets raw pointers into these vectors, so they must outlive
    // it and must not be resized.
    for (u32 s = 0; s < 6; ++s) blocks[152 * s] = u8(s), words[8 * s] = u8(s);
    cQelDataCenter data(center.data(), common.data(), blocks.data(), words.data());
    // A request is a step of a 16-bit counter in the station's block, not a flag. Handing over an
    // unchanged block is therefore no new request, as the second onStationBlock(2) below checks.
    auto press = [&](u32 s) {
        u8* b = blocks.data() + 152 * s;
        qelLink::wr16(b, qelLink::blk::kEmergencyRequest, qelLink::rd16(b, qelLink::blk::kEmergencyRequest) + 1u);
        data.onStationBlock(s);
    };
    pay->mSetUp = 1;
    for (int i = 0; i < 600; ++i) pay->update();  // ten seconds of play
    const f32 timer = pay->mEventTimer;
    const bool three[6] = {true, true, true, false, false, false};

    // Nobody has pressed yet, so the first look at the requests must not permit anything.
    pay->takeEventRequest(data);
    EXPECT_FALSE(pay->mEventPermission);
    press(2);
    data.onStationBlock(2);  // the same block again
    pay->takeEventRequest(data);
    EXPECT_TRUE(pay->mEventPermission);
    EXPECT_EQ(pay->mEventTimer, timer);
    // The one request is already used up. Asking again while its permission waits must not store a
    // second, which the refusal after the next call confirms.
    pay->takeEventRequest(data);
    EXPECT_TRUE(pay->takeEventPermission(three));
    pay->takeEventRequest(data);
    EXPECT_FALSE(pay->takeEventPermission(three));

    // Two stations press before a game: two events, one after the other.
    press(0);
    press(5);
    pay->takeEventRequest(data);
    // The second request must not be lost while the first permission waits. It is held back until
    // the permission is taken, and the next call then gives it.
    pay->takeEventRequest(data);
    EXPECT_TRUE(pay->takeEventPermission(three));
    pay->takeEventRequest(data);
    EXPECT_TRUE(pay->takeEventPermission(three));
    pay->takeEventRequest(data);
    EXPECT_FALSE(pay->takeEventPermission(three));
}

TEST_F(PayoutDraws, TheBackgroundChangesEveryTenthCall) {
    gRandom.seed(77);
    // The copy goes on from the same state as the shared generator. Its first value matches the
    // tenth call only if the nine calls before it drew nothing.
    VxRandom copy = gRandom;
    const s32 first = pay->nextBackground();
    for (int i = 2; i <= 9; ++i) EXPECT_EQ(pay->nextBackground(), first) << i;
    EXPECT_EQ(pay->nextBackground(), s32(copy.next() % 3));
}

// Two starts of the program find the shared generator where its fixed seed
// puts it; the lotteries still draw apart (a cabinet that drew the same
// emergency hits after every boot would lose or win every battle alike).
TEST(PayoutSeeds, TwoStartsDrawTheirLotteriesApart) {
    std::vector<bool> draws[2];
    for (std::vector<bool>& d : draws) {
        // Both rounds start the shared generator alike, so a difference can come only from the
        // seeding inside Pay. At level 13 a hit is an even chance, and 64 of them agree by
        // accident once in 2^64.
        gRandom.seed(VxRandom::kDefaultSeed);
        Pay p;
        for (int i = 0; i < 64; ++i) d.push_back(p.drawEmergencyHit(13));
    }
    EXPECT_NE(draws[0], draws[1]);
    EXPECT_NE(VxRandom::freshSeed(), VxRandom::freshSeed());
}

TEST_F(PayoutDraws, HitChancesFollowTheLevelTiers) {
    struct Case {
        bool emergency;
        u32 level;
        f64 chance;
    };
    // Levels 6 and 12 are still in the lower tiers, and 13 is the first value past the second. The
    // final attack has the same chance at 0 and at 200.
    const Case cases[] = {{true, 6, 0.25}, {true, 12, 0.35}, {true, 13, 0.5}, {false, 0, 0.5}, {false, 200, 0.5}};
    for (const Case& c : cases) {
        u32 hits = 0;
        constexpr u32 kDraws = 40000;
        for (u32 i = 0; i < kDraws; ++i)
            hits += c.emergency ? pay->drawEmergencyHit(c.level) : pay->drawFinalAttack(c.level);
        f64 chi = 0;
        EXPECT_TRUE(fits({kDraws - hits, hits}, {1 - c.chance, c.chance}, &chi)) << c.level << " chi " << chi;
    }
    // The results are kept by outcome, miss and hit, and together must account for the 120000
    // emergency draws of the three cases.
    EXPECT_EQ(pay->mEmergencyResults[0] + pay->mEmergencyResults[1], pay->mEmergencyDraws);
}

TEST_F(PayoutDraws, ThePremiumThresholdsCoverEvery32BitValue) {
    u64 sum = 0;
    for (u32 i = 0; i < 10; ++i) sum += i == 0 ? 0x39CA5BD9u : i == 9 ? 0x1471715Eu : 0x16388659u;
    // The ten widths add up to the largest 32-bit value. The first range includes both 0 and its
    // width, which is one value more, so all 2^32 draws are covered and none falls past the last
    // prize.
    EXPECT_EQ(sum, 0xFFFFFFFFull);
    EXPECT_EQ(Pay::premiumPrizeOf(0), 0u);
    EXPECT_EQ(Pay::premiumPrizeOf(0x39CA5BD9u), 0u);
    EXPECT_EQ(Pay::premiumPrizeOf(0x39CA5BDAu), 1u);
    EXPECT_EQ(Pay::premiumPrizeOf(0xFFFFFFFFu), 9u);
    // Taking the last width from the top gives the highest draw that still belongs to prize 8.
    EXPECT_EQ(Pay::premiumPrizeOf(0xFFFFFFFFu - 0x1471715Eu), 8u);
}

TEST_F(PayoutDraws, EachLotteryDrawsItsShares) {
    constexpr u32 kDraws = 60000;
    f64 chi = 0;
    // Normal roulette with uneven weights.
    for (u32 i = 0; i < Pay::kNormal; ++i) pay->mNormalWeights[i] = f32(i % 4 + 1) * 100.0f / 180.0f;
    std::vector<f64> share(Pay::kNormal);
    // The weights 1 to 4 repeat over the 72 patterns and add up to 180, so they are scaled to 100.
    // Pattern 0 has 1 / 180, about 333 of the 60000 draws, and pattern 3 has four times that.
    for (u32 i = 0; i < Pay::kNormal; ++i) share[i] = f64(pay->mNormalWeights[i]) / 100.0;
    s32 out[18];
    for (u32 i = 0; i < kDraws; ++i) pay->drawNormalRoulette(out);
    EXPECT_TRUE(fits(std::vector<u32>(pay->mNormalResults, pay->mNormalResults + Pay::kNormal), share, &chi)) << chi;

    // The lucky roulette over its five.
    const f32 lucky[5] = {10, 20, 30, 25, 15};
    memcpy(pay->mLuckyWeights, lucky, sizeof lucky);
    for (u32 i = 0; i < kDraws; ++i) pay->drawLuckyRoulette(out);
    EXPECT_TRUE(fits({pay->mLuckyResults, pay->mLuckyResults + 5}, {.1, .2, .3, .25, .15}, &chi)) << chi;

    // Staging, boss effect and in-game effects over their own weights.
    const f32 staging[6] = {50, 20, 10, 10, 5, 5};
    memcpy(pay->mStagingWeights, staging, sizeof staging);
    fill(pay->mBossEffectWeights, 8, 100.0f);
    const f32 inGame[7] = {40, 30, 10, 10, 5, 3, 2};
    memcpy(pay->mInGameWeights, inGame, sizeof inGame);
    // The lotteries can share one loop because each keeps its own result counts. The premium draw
    // gets 0 to 5 in turn, and its shares are expected to be the same over all six.
    for (u32 i = 0; i < kDraws; ++i) {
        pay->drawStagingEffect();
        pay->drawBossEffect();
        pay->drawInGameEffectCount();
        pay->drawLuckyKind();
        pay->drawPremiumPrize(i % 6);
    }
    EXPECT_TRUE(fits({pay->mStagingResults, pay->mStagingResults + 6}, {.5, .2, .1, .1, .05, .05}, &chi)) << chi;
    EXPECT_TRUE(fits({pay->mBossEffectResults, pay->mBossEffectResults + 8}, std::vector<f64>(8, 0.125), &chi)) << chi;
    EXPECT_TRUE(fits({pay->mInGameResults, pay->mInGameResults + 7}, {.4, .3, .1, .1, .05, .03, .02}, &chi)) << chi;
    EXPECT_TRUE(fits({pay->mLuckyKindResults, pay->mLuckyKindResults + 2}, {0.8, 0.2}, &chi)) << chi;
    std::vector<f64> premium = {0.22574};
    for (int i = 0; i < 8; ++i) premium.push_back(0.0868);
    // The last share is what remains, about 0.0799, so that the rounded shares still add up to 1.
    premium.push_back(1 - 0.22574 - 8 * 0.0868);
    EXPECT_TRUE(fits({pay->mPremiumResults, pay->mPremiumResults + 10}, premium, &chi)) << chi;

    // Boss roulettes by the boss effect; other effects copy the normal pockets.
    fill(pay->mBoss5Weights, 12, 100.0f);
    // Set by hand after the loop above, because the boss roulette chooses its table by this
    // number. 5 takes the twelve patterns weighted here, and 2 has no table of its own.
    pay->mBossEffectNumber = 5;
    for (u32 i = 0; i < kDraws; ++i) pay->drawBossRoulette(out);
    EXPECT_TRUE(fits({pay->mBoss5Results, pay->mBoss5Results + 12}, std::vector<f64>(12, 1.0 / 12), &chi)) << chi;
    pay->mBossEffectNumber = 2;
    pay->drawBossRoulette(out);
    EXPECT_EQ(memcmp(out, pay->mNormalCurrent, sizeof out), 0);

    // Initial attack: all ones half the time, else one of four doubled.
    std::vector<u32> attack(5);
    for (u32 i = 0; i < kDraws; ++i) {
        s32 a[4];
        pay->drawInitialAttack(a);
        // 0 stands for four ones, and 1 to 4 name the doubled place. The half of the draws with a
        // doubled value is split over four places, 0.125 each.
        u32 which = 0;
        for (u32 k = 0; k < 4; ++k)
            if (a[k] == 2) which = k + 1;
        ++attack[which];
    }
    EXPECT_TRUE(fits(attack, {0.5, 0.125, 0.125, 0.125, 0.125}, &chi)) << chi;
}

TEST_F(PayoutDraws, PayoutsUseTheRateOrAValidIndex) {
    const s32 units[5] = {1, 2, 3, 4, 5};
    auto* r = new Rpd();
    pay->loadFrom(*r, units, 0.0f);
    // With a rate of 0 the first argument indexes the units: units[2] is 3, and 3 * 10 is 30.
    // Indices outside 0 to 4, negative ones included, pay nothing.
    EXPECT_EQ(pay->computePayout(2, 1000, 10), 30);
    EXPECT_EQ(pay->computePayout(5, 1000, 10), 0);
    EXPECT_EQ(pay->computePayout(6, 1000, 10), 0);
    EXPECT_EQ(pay->computePayout(-1, 1000, 10), 0);
    pay->loadFrom(*r, units, 0.25f);
    // With a rate the amount is cut to a whole number before it is multiplied: 1001 * 0.25 is
    // 250.25, cut to 250, times 10 is 2500. Cutting afterwards would give 2502.
    EXPECT_EQ(pay->computePayout(2, 1001, 10), 2500);
    EXPECT_EQ(pay->computePayout(9, 1001, 10), 2500) << "the rate indexes nothing";
    delete r;
}

}  // namespace
