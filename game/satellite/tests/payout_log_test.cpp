// The payout log: a seeded run of games writes its CSV lines, which a plain
// CSV reader takes back to the values the payout objects hold; a folder
// that cannot be written raises the log error and the games still commit.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/common/rQelPayoutMinigameCommon.h"
#include "game/satellite/records/cQelPayoutGames.h"
#include "game/satellite/records/cQelPayoutLog.h"
#include "game/satellite/records/cQelPayoutManagedData.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/tests/PayoutTestSupport.h"
#include "testing/TempTree.h"

namespace payout_log_test {

using Row = std::vector<std::string>;

// A plain CSV reader: lines of fields split at commas (the log quotes nothing).
std::vector<Row> readCsv(const std::string& text) {
    // A newline at the very end adds no row, while an empty field between two commas is kept:
    // "a,,b" gives three fields.
    std::vector<Row> rows;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        Row row;
        size_t from = 0;
        for (;;) {
            const size_t comma = line.find(',', from);
            // The field is stored before the loop can stop, so the last one on the line, even an
            // empty one, is not lost.
            row.push_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            // Without this exit npos + 1 would wrap to 0 and the line would be split again without
            // end.
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        rows.push_back(row);
        // The same wrap would send the reader back to the start of the text after a last line
        // without a newline.
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return rows;
}

bool isDate(const std::string& s) {
    // Only the shape is tested, four digits, two and two with slashes, a space, then three pairs
    // with colons; 9999/99/99 99:99:99 passes.
    if (s.size() != 19) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool sep = i == 4 || i == 7 ? c == '/' : i == 10 ? c == ' ' : i == 13 || i == 16 ? c == ':' : false;
        // A separator position needs its own sign and every other position a digit, so a dash at
        // index 4 fails.
        if (!(i == 4 || i == 7 || i == 10 || i == 13 || i == 16) ? !(c >= '0' && c <= '9') : !sep) return false;
    }
    return true;
}

// What one ended game must leave in its line.
struct Expected {
    // The class name of the game, which is also the name of its CSV file without the extension.
    std::string file;
    s32 station;
    u32 bet, baseWin, finalWin;
    s32 counterA;
    // The game's own columns, in the order of the file's header.
    std::vector<s32> own;
};

// Each test gets its own payout system, common table and temporary folder, so pending amounts and
// log lines start from nothing. Games reach the log through mPayout when they end, so setLog has
// to come before the first end.
class PayoutLog : public testing::Test {
protected:
    void SetUp() override { mCommon = new rQelPayoutMinigameCommon(); }
    void TearDown() override { delete mCommon; }
    // Fills the common fields from the generator and ends the game.
    template <class T>
    void play(T& game, std::mt19937& random, std::vector<s32> own, std::vector<Expected>& out) {
        game.mStation = static_cast<s32>(random() % 2);
        // The bet is at least 1, because the reader below divides the base win by it.
        game.mBet = random() % 500 + 1;
        game.mBaseWin = random() % 2000;
        game.mMultiplier = static_cast<s32>(random() % 8);
        // The final win comes from the base win and the multiplier, so both are set before this
        // call, and the call comes before end writes the line.
        game.applyMultiplier();
        game.mCounterA = static_cast<s32>(random() % 100);
        game.end();
        // The values are taken after end, as the object then holds them. The class name becomes a
        // std::string, so a game whose name is null cannot be played through here.
        out.push_back({game.getClassName(), game.mStation, game.mBet, game.mBaseWin, game.mFinalWin, game.mCounterA,
                       std::move(own)});
    }
    PayoutNoLink mLink;
    cQelPayoutSatellite mPayout{&mLink};
    rQelPayoutMinigameCommon* mCommon = nullptr;
    testing_fs::TempTree mDir;
};

TEST_F(PayoutLog, ASeededRunOfGamesReadsBackFromTheCsv) {
    mPayout.setLog(new cQelPayoutLog(mDir.root()));
    // The fixed seed repeats the same mix of games on every run.
    std::mt19937 random(7);
    std::vector<Expected> expected;
    for (int i = 0; i < 30; ++i) {
        switch (random() % 3) {
            case 0: {
                cQelPayoutBossBattle boss;
                boss.setupFrom(2, mCommon->getBlock());
                boss.setRank(static_cast<s32>(random() % 5), 500);
                boss.mHipDrops = static_cast<s32>(random() % 9);
                boss.mAttackPoints = static_cast<s32>(random() % 50);
                boss.mJackpot = random() % 4 == 0;
                // The list is built before play ends the game, in header order, with the jackpot
                // flag as 1 or 0.
                play(boss, random,
                     {boss.mRank, boss.mJackpotCount, boss.mJackpot ? 1 : 0, boss.mHipDrops, boss.mAttackPoints},
                     expected);
                break;
            }
            case 1: {
                cQelPayoutJpChallenge jp;
                jp.setupFrom(2, mCommon->getBlock());
                // C++ leaves the order of these two draws open; the checks use the object's own
                // fields, so either order passes.
                jp.setRank(static_cast<s32>(random() % 4), static_cast<s32>(random() % 9));
                jp.mHits = static_cast<s32>(random() % 6);
                jp.mJackpot = random() % 3 == 0;
                play(jp, random, {jp.mRank, jp.mJackpotCount, jp.mJackpot ? 1 : 0, jp.mHits}, expected);
                break;
            }
            default: {
                cQelPayoutPremiergame1 one;
                one.setupFrom(0, mCommon->getBlock());
                one.mRate = static_cast<s32>(random() % 100);
                one.mOdds[0] = static_cast<s32>(random() % 10);
                one.mOdds[1] = static_cast<s32>(random() % 20);
                one.mOdds[2] = static_cast<s32>(random() % 40);
                play(one, random, {one.mRate, one.mOdds[0], one.mOdds[1], one.mOdds[2]}, expected);
                break;
            }
        }
    }
    // The count covers game lines and leaves out the three header lines.
    EXPECT_EQ(mPayout.getLog()->getLineCount(), 30u);
    EXPECT_FALSE(mPayout.getLog()->hasError());

    struct File {
        const char* name;
        const char* ownHeader;
    };
    // Counts the lines compared over all three files, so a game recorded under some other name
    // shows up as a shortfall at the end.
    size_t seen = 0;
    // Each own header starts with a comma, so the match at the end of the line begins at a column
    // border.
    for (const File f : {File{"cQelPayoutBossBattle", ",ランク,JP数,JPC,ヒップドロップ回数,攻撃ポイント"},
                         File{"cQelPayoutJpChallenge", ",ランク,JP数,JP獲得,あたり入賞数"},
                         File{"cQelPayoutPremiergame1", ",Rate,Odds1,Odds2,Odds3"}}) {
        SCOPED_TRACE(f.name);
        const std::vector<Row> rows = readCsv(mDir.read(std::string(f.name) + ".csv"));
        ASSERT_FALSE(rows.empty());
        const std::string header = [&] {
            std::string h;
            for (size_t i = 0; i < rows[0].size(); ++i) h += (i ? "," : "") + rows[0][i];
            return h;
        }();
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // prefix test.
        EXPECT_EQ(header.rfind("Start,End,Station,", 0), 0u) << header;
        EXPECT_EQ(header.substr(header.size() - std::string(f.ownHeader).size()), f.ownHeader);
        size_t line = 1;
        for (const Expected& e : expected) {
            if (e.file != f.name) continue;
            ASSERT_LT(line, rows.size());
            const Row& r = rows[line++];
            // Stops the test before the fixed column numbers below could reach past a short row.
            ASSERT_EQ(r.size(), rows[0].size());
            EXPECT_TRUE(isDate(r[0])) << r[0];
            EXPECT_TRUE(isDate(r[1])) << r[1];
            EXPECT_EQ(std::stoi(r[2]), e.station);
            EXPECT_EQ(std::stoul(r[7]), e.bet);
            EXPECT_EQ(std::stoul(r[8]), e.baseWin);
            // The quotient is read back from decimal text: for 1000 / 300 a field of 3.33333
            // passes and 3.333 does not.
            EXPECT_NEAR(std::stod(r[9]), static_cast<double>(e.baseWin) / e.bet, 1e-5);
            EXPECT_EQ(std::stoul(r[11]), e.finalWin);
            EXPECT_EQ(std::stoi(r[12]), e.counterA);
            // The common columns end at 23, so a boss battle's five values are read from columns
            // 24 to 28.
            for (size_t k = 0; k < e.own.size(); ++k) EXPECT_EQ(std::stoi(r[24 + k]), e.own[k]) << k;
            ++seen;
        }
        EXPECT_EQ(line, rows.size()) << "one line per game, nothing more";
    }
    EXPECT_EQ(seen, expected.size());
}

TEST_F(PayoutLog, AFolderThatCannotBeWrittenRaisesTheErrorAndPlayGoesOn) {
    // A plain file stands where the folder should be, so creating a log file beneath it fails
    // whatever rights the user has.
    ASSERT_TRUE(mDir.write("not_a_folder", "x"));
    mPayout.setLog(new cQelPayoutLog(mDir.path("not_a_folder")));
    cQelPayoutPremiergame1 one;
    one.mStation = 1;
    one.mBet = 10;
    one.mBaseWin = 30;
    // The multiplier is left at its default, which keeps the final win at 30.
    one.applyMultiplier();
    one.end();
    EXPECT_TRUE(mPayout.getLog()->hasError());
    EXPECT_EQ(mPayout.getLog()->getLineCount(), 0u);
    const cQelPayoutManagedData::Entry& e = mPayout.getManagedData(1)->getEntry(14);
    EXPECT_EQ(e.mPendingBet, 10u) << "the game still commits";
    EXPECT_EQ(e.mPendingWin, 30u);

    // Without a log nothing is written and nothing fails.
    mPayout.setLog(nullptr);
    cQelPayoutPremiergame1 two;
    // The other station is used, so the pending bet of 5 can come from this game alone.
    two.mStation = 0;
    two.mBet = 5;
    two.end();
    EXPECT_EQ(mPayout.getManagedData(0)->getEntry(14).mPendingBet, 5u);
}

}  // namespace payout_log_test
