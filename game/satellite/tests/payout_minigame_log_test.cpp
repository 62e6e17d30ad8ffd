// The six minigames' payout log: each line carries, after the columns every
// game logs, the minigames' common columns (base and deduction, the
// achievement win and its two counts, the dice placed, appeared and
// acquired) and then the game's own, in the order of their header, and
// names the game as the players know it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "game/satellite/records/cQelPayoutLog.h"
#include "game/satellite/records/cQelPayoutMinigame3.h"
#include "game/satellite/records/cQelPayoutMinigame4.h"
#include "game/satellite/records/cQelPayoutMinigame6.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/tests/PayoutTestSupport.h"

namespace payout_minigame_log_test {

// Splits at each comma with no notion of quoting, so the count of fields is the count of commas
// plus one and empty fields are kept: "a,,b" gives "a", "" and "b", and an empty string gives one
// empty field. The test relies on this when it compares a line's count with its header's.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t comma = line.find(',', from);
        // The second argument of substr is a length, not an end position; the last field has no
        // comma after it and runs to the end of the string.
        out.push_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) return out;
        from = comma + 1;
    }
}

// The columns every payout object logs: two dates and 22 values.
constexpr size_t kBaseColumns = 24;
// Starts with a comma and ends without one, so that a game's own header, which starts the same
// way, can be appended directly. Its eight headings are the two fractional values and six whole
// numbers the test reads from kBaseColumns on.
const char* const kCommonHeader =
    ",ベース,控除,達成WIN,達成回数,達成回数２,サイコロ配置数,サイコロ出現数,サイコロ獲得数";

// One minigame's expectations. The object that make returns belongs to the caller, and own must be
// filled in the order of ownHeader, since the test compares the two by position.
struct Case {
    const char* name;
    const char* gameName;
    const char* ownHeader;
    // Makes the game with its values set; the values its own columns must show.
    std::function<cQelPayoutMinigame*(std::vector<s32>& own, s32& achievement)> make;
};

const Case kCases[] = {
    {"ball puzzle", "３ボールパズル",
     ",連鎖合計,連鎖０,連鎖１,連鎖２,連鎖３,連鎖４,連鎖５,連鎖６,連鎖７,連鎖８,連鎖９,連鎖１０,全消し"
     ",追加・爆弾,追加・ブロック,追加・Mystro,獲得個数・ブロック,獲得個数・Mystro,獲得個数・爆弾,獲得個数・FREE,"
     "獲得個数・チャレンジ,獲得個数・メダル,獲得・Pボール",
     [](std::vector<s32>& own, s32& achievement) -> cQelPayoutMinigame* {
         auto* g = new cQelPayoutMinigame1();
         g->mChainTotal = 40;
         own.push_back(40);
         // Each assignment both sets the field and yields the value expected in the log, so the
         // two cannot drift apart. Bin 0 holds 3 and bin 10 holds 13, matching the eleven chain
         // headings 0 to 10.
         for (u32 i = 0; i < cQelPayoutMinigame1::kChainBins; ++i)
             own.push_back(static_cast<s32>(g->mChainBins[i] = 3 + i));
         own.push_back(static_cast<s32>(g->mAllClears = 2));
         own.push_back(static_cast<s32>(g->mAddedBombs = 7));
         own.push_back(static_cast<s32>(g->mAddedBlocks = 8));
         own.push_back(static_cast<s32>(g->mAddedMystro = 9));
         own.push_back(static_cast<s32>(g->mBlocksTaken = 10));
         own.push_back(static_cast<s32>(g->mPrizeDraws = 11));
         own.push_back(static_cast<s32>(g->mBombBalls = 12));
         own.push_back(static_cast<s32>(g->mFreeBalls = 13));
         own.push_back(static_cast<s32>(g->mChallengePrizes = 14));
         own.push_back(static_cast<s32>(g->mMedalPrizes = 15));
         own.push_back(static_cast<s32>(g->mPBallPrizes = 16));
         g->mChallengesWon = 1;
         // The bet is not set here: the test sets it to 30 after make returns, so this 300 has to
         // change along with that bet.
         achievement = 10 * 30;  // ten times the bet
         return g;
     }},
    {"shuffle bingo", "シャッフルビンゴ",
     ",ライン数（合計）,シャッフル０,シャッフル１,シャッフル２,シャッフル３"
     ",カード０,カード１,カード２,カード３,ライン０,ライン１,ライン２,ライン３,ライン４,ライン５,ライン６,ライン７,"
     "ライン８,Aカード０,Aカード１,Aカード２,Aカード３,Aライン０,Aライン１,Aライン２,Aライン３,Aライン４,Aライン５,"
     "Aライン６,Aライン７,Aライン８",
     [](std::vector<s32>& own, s32& achievement) -> cQelPayoutMinigame* {
         auto* g = new cQelPayoutMinigame2();
         own.push_back(static_cast<s32>(g->mTotalLines = 21));
         for (u32 i = 0; i < 4; ++i) own.push_back(static_cast<s32>(g->mShuffleCount[i] = 30 + i));
         // Set 0 fills the plain card and line columns with 40 to 43 and 50 to 58, set 1 the A
         // columns with 140 to 143 and 150 to 158. A column taken from the wrong set is therefore
         // off by 100.
         for (u32 set = 0; set < 2; ++set) {
             for (u32 i = 0; i < 4; ++i) own.push_back(static_cast<s32>(g->mCardCount[set][i] = 100 * set + 40 + i));
             for (u32 i = 0; i < 9; ++i) own.push_back(static_cast<s32>(g->mLineCount[set][i] = 100 * set + 50 + i));
         }
         achievement = g->mAchievementWin = 45;
         return g;
     }},
    {"fishing", "Fintを釣り上げろ", ",総数,魚影０,魚影１,魚影２,魚影３,魚影４,予告",
     [](std::vector<s32>& own, s32& achievement) -> cQelPayoutMinigame* {
         auto* g = new cQelPayoutMinigame3();
         for (s32 k = 2; k <= 6; ++k) g->mKindCount[k] = k;
         // Kind 7 has no column of its own and shows up only in the total, which is 21 with it and
         // would be 20 without.
         g->mKindCount[7] = 1;
         g->mNoticePlayCount = 4;
         own = {2 + 3 + 4 + 5 + 6 + 1, 2, 3, 4, 5, 6, 4};
         achievement = 0;
         return g;
     }},
    {"desert pitfall", "砂漠の落とし穴", ",Jr.出現,落下床数",
     [](std::vector<s32>& own, s32& achievement) -> cQelPayoutMinigame* {
         auto* g = new cQelPayoutMinigame4();
         own = {g->mDraskJrAppeared = 2, g->mDropped = 17};
         achievement = 0;
         return g;
     }},
    {"escape run", "メカGrummから逃げろ", ",移動部屋数",
     [](std::vector<s32>& own, s32& achievement) -> cQelPayoutMinigame* {
         auto* g = new cQelPayoutMinigame5();
         // The braces make a list of one element with the value 12, not twelve elements.
         own = {g->mCounter[0] = 12};
         achievement = 0;
         return g;
     }},
    {"sky trampoline", "青空トランポリン",
     ",キャラ選択回数,合計バルーン数,ノーマル,キャラ,金,レインボー,Mystro,Barbo,FEVER回数,Fバルーン数,F,E,V,E,R",
     [](std::vector<s32>& own, s32& achievement) -> cQelPayoutMinigame* {
         auto* g = new cQelPayoutMinigame6();
         g->mChanges = 3;
         g->mPops = 60;
         g->mCharaPops = 5;
         g->mGoldPops = 4;
         g->mRainbowPops = 3;
         g->mMystroPops = 2;
         g->mBarboPops = 1;
         g->mFeverBalloonPops = 5;
         g->mFeverTimes = 2;
         g->mFeverPops = 20;
         for (u32 i = 0; i < 5; ++i) g->mFeverStockPops[i] = 1;
         // The normal balloons are not set anywhere; the log has to derive them as all pops less
         // every other kind, here 60 - 20 = 40. The 5 fever balloon pops are part of that
         // subtraction though they have no column of their own.
         own = {3, 60, 60 - 5 - 4 - 3 - 2 - 1 - 5, 5, 4, 3, 2, 1, 2, 20, 1, 1, 1, 1, 1};
         achievement = g->mAchievement = 77;
         g->mBonusCount = 1;
         return g;
     }},
};

// Sets the fields directly, without setting up or playing a game, then checks the header's ending
// and reads the line back by position.
TEST(PayoutMinigameLog, EachMinigameLogsTheCommonColumnsAndItsOwn) {
    PayoutNoLink link;
    // Holds a pointer to link, which is declared first and so outlives it.
    cQelPayoutSatellite payout{&link};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<s32> own;
        s32 achievement = 0;
        cQelPayoutMinigame* g = c.make(own, achievement);
        g->mStation = 1;
        g->mBet = 30;
        // This and the deduction are exact in binary and short in decimal, so they survive the
        // trip through text unchanged.
        g->mBase = 2.5f;
        g->mDeduction = 0.125f;
        g->mDicePlaced = 3;
        g->mDiceAppeared = 2;
        g->mDiceAcquired = 1;
        // The counts come from the object itself, after make has set its fields, so the test
        // checks that the log agrees with these getters rather than with fixed numbers.
        const s32 count = g->getAchievementCount();
        const s32 count2 = g->getAchievementCount2();

        const std::string header = cQelPayoutLog::headerOf(*g);
        const std::string tail = std::string(kCommonHeader) + c.ownHeader;
        // Without this a header shorter than the tail would make the unsigned subtraction below
        // wrap around, and substr would throw.
        ASSERT_GE(header.size(), tail.size());
        EXPECT_EQ(header.substr(header.size() - tail.size()), tail);

        const std::vector<std::string> line = fields(cQelPayoutLog::lineOf(*g, 0));
        // Stops the test before the fixed indices below could read past the end of a short line.
        ASSERT_EQ(line.size(), fields(header).size()) << "a value under every heading";
        EXPECT_EQ(line[4], c.gameName);
        EXPECT_DOUBLE_EQ(std::strtod(line[kBaseColumns].c_str(), nullptr), 2.5);
        EXPECT_DOUBLE_EQ(std::strtod(line[kBaseColumns + 1].c_str(), nullptr), 0.125);
        const std::vector<s32> common = {achievement, count, count2, 3, 2, 1};
        for (size_t i = 0; i < common.size(); ++i)
            EXPECT_EQ(std::atoi(line[kBaseColumns + 2 + i].c_str()), common[i]) << "common column " << i;
        // 24 + 2 + 6 = 32, so the escape run, with one column of its own, must log exactly 33
        // fields.
        const size_t first = kBaseColumns + 2 + common.size();
        ASSERT_EQ(line.size(), first + own.size());
        for (size_t i = 0; i < own.size(); ++i)
            EXPECT_EQ(std::atoi(line[first + i].c_str()), own[i]) << "own column " << i;
        delete g;
    }
}

}  // namespace payout_minigame_log_test
