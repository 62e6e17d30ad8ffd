// Minigame 5, the escape, as its unit control drives it: the corridor's
// rooms and doors, each kind of door taken by a roll, result 5 and result
// 4, the paid shuffle, the dice room, and the settlement, on a seat and
// payout table of the test with a seeded random.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/VxRandom.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigame5.h"
#include "game/satellite/minigames/cQelMinigame5Field.h"
#include "game/satellite/minigames/cQelMinigame5Room.h"
#include "game/satellite/minigames/cQelMinigame5UI.h"
#include "game/satellite/minigames/uQelMinigame5Camera.h"
#include "game/satellite/minigames/uQelMinigame5Chara.h"
#include "game/satellite/minigames/uQelMinigame5Notice.h"
#include "game/satellite/records/cQelPayoutMinigames.h"
#include "game/satellite/tests/MinigameTestSupport.h"
#include "game/satellite/tests/minigame2_slot_fixture.h"

namespace {

enum { PASS = 0, STOP = 1, GOAL = 2, MECHA = 3 };
// The payout object's door kind of a room's door kind.
constexpr s32 kPayoutKind[4] = {2, 1, 3, 0};

class LogField : public cQelMinigame5Field {
public:
    bool played(s32 id) const { return std::find(mSounds.begin(), mSounds.end(), id) != mSounds.end(); }
    std::vector<s32> mSounds;
    std::vector<s32> mCommon;
    s32 mFrame = 0;
    s32 mGoalSoundFrame = -1;

protected:
    void playSound(s32 id) override {
        mSounds.push_back(id);
        if (id == 535) mGoalSoundFrame = mFrame;
    }
    void stopSound(s32 id) override { mSounds.push_back(-id); }
    void playCommonSound(s32 id) override { mCommon.push_back(id); }
};

class Minigame5GameTouchUI : public cQelMinigame5UI {
public:
    bool mTouch = false;

protected:
    bool isKeyTouched() const override { return mTouch; }
    void registerTouch(u32) override {}
};

class Game5 : public cQelMinigame5 {
public:
    explicit Game5(cQelDataSatellite* seat) : cQelMinigame5(0, 1), mpTestSeat(seat) {}
    cQelPayoutMinigame5* createPayout() override {
        auto* p = new cQelPayoutMinigame5();
        rQelPayoutMinigame5 table;
        p->setupWith(0, 1, table, false, 1000, 0);
        for (u32 i = 0; i < cQelPayoutMinigame5::kPoints; ++i) p->mPoint[i] = 10 * static_cast<s32>(i);
        p->setSeatData(mpTestSeat);  // settles into the test's seat
        return p;
    }
    cQelMinigame5Field* createField() override { return new LogField(); }
    cQelMinigame5UI* createUI() override { return new Minigame5GameTouchUI(); }
    cQelDataSatellite* getSeat() const override { return mpTestSeat; }
    LogField* log() const { return static_cast<LogField*>(getField()); }
    Minigame5GameTouchUI* touchUI() const { return static_cast<Minigame5GameTouchUI*>(getUI()); }
    cQelDataSatellite* mpTestSeat;
};

class Minigame5Game : public SlotGameFixture<Game5> {
protected:
    static void SetUpTestSuite() {
        SlotGameFixture<Game5>::SetUpTestSuite();
        widget_test::LayoutDesc d;
        d.mParts = {"insanm",   "insmlt",   "insanm_0", "insanm_1", "insanm_2", "insanm_3",
                    "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5", "insnum_6"};
        d.mItems = {"setnum", "setmlt"};
        for (const char* n :
             {"rulenavi", "shufflebtn", "cha_arrow", "cha_ntc", "cnt_stage", "result_win", "result_lose", "result_mdl"})
            sResources->put(std::string("st\\mini\\mini5\\gui\\") + n, d);
        sResources->put("st\\mini\\cmn\\gui\\achieve_03", d);
    }
    void SetUp() override {
        gRandom.seed(7);
        SlotGameFixture<Game5>::SetUp();
        mSeat->addCredit(1000);
    }
    LogField* field() const { return mGame->log(); }
    cQelPayoutMinigame5* payout() const { return mGame->getPayout(); }
    void frame() {
        ++field()->mFrame;
        SlotGameFixture<Game5>::frame();
    }
    // The payout object's doors for the next preparation, by room door kind.
    void doors(s32 a, s32 b, s32 c, s32 e) {
        const s32 kinds[4] = {a, b, c, e};
        for (s32 i = 0; i < 4; ++i) payout()->mDoor[i] = kPayoutKind[kinds[i]];
    }
    // Starts the game with the doors, then a roll of the result.
    bool roll(s32 result) {
        mGame->setResult(result);
        return run(8);
    }
    uQelMinigame5Chara* chara(s32 i) const { return field()->getCharaManager()->get(i); }
};

}  // namespace

namespace minigame5_game_test {

// A payout table of the test: the door rows' kinds by table code (1 the
// mecha, 2 stop, 3 the goal, 0 pass) and the step multipliers, whose
// trailing zeros take the last one given.
constexpr s32 kRows[4][4] = {{2, 0, 2, 0}, {0, 1, 2, 0}, {2, 2, 3, 0}, {0, 0, 0, 0}};
constexpr f32 kMultipliers[] = {0.0f, 1.0f, 2.0f, 4.0f, 6.0f, 10.0f};

class TableGame5 : public Game5 {
public:
    using Game5::Game5;
    cQelPayoutMinigame5* createPayout() override {
        rQelPayoutMinigame5 table;
        table.setF32(rQelPayoutMinigame::kBaseOffset, 16.0f);
        table.setF32(rQelPayoutMinigame::kDeductionOffset, 0.0f);
        table.setF32(1768, 0.5f);  // a shuffle costs half the bet
        for (u32 i = 0; i < std::size(kMultipliers); ++i) table.setF32(1604 + 4 * i, kMultipliers[i]);
        for (u32 r = 0; r < 4; ++r)
            for (u32 d = 0; d < 4; ++d)
                table.setS32(cQelPayoutMinigame5::kRoomOffset + cQelPayoutMinigame5::kRoomSize * r + 4 + 8 * d,
                             kRows[r][d]);
        auto* p = new cQelPayoutMinigame5();
        p->setupWith(0, 1, table, false, 1000, 0);
        p->setSeatData(mpTestSeat);  // settles into the test's seat
        return p;
    }
};

// The escape as the test follows it from the table: the door a roll
// takes, the step and the win it leaves.
struct EscapeModel {
    enum { PASS, STOP, GOAL, MECHA };
    s32 room = 0;  // rooms passed
    s32 step = 0;
    s32 rolls = 0;
    // A room drawn after more than 18 rolls leads on where a pass or the
    // goal was and catches everywhere else.
    bool late = false;
    bool caught = false;
    bool goal = false;
    static s32 kindOf(s32 code) { return code == 1 ? MECHA : code == 2 ? STOP : code == 3 ? GOAL : PASS; }
    s32 kind(s32 door) const {
        const s32 k = kindOf(kRows[room < 4 ? room : 3][door]);
        return !late ? k : k == PASS || k == GOAL ? GOAL : MECHA;
    }
    // Result 5's own pick: the last pass door met in the order 0, 3, 1, 2,
    // else the last goal door, else the last stop door, else door 0.
    s32 pick() const {
        s32 last[4] = {-1, -1, -1, -1};
        for (s32 d : {0, 3, 1, 2}) last[kind(d)] = d;
        for (s32 k : {PASS, GOAL, STOP})
            if (last[k] >= 0) return last[k];
        return 0;
    }
    void roll(s32 door, bool picked) {
        ++rolls;
        if (caught || goal) return;
        switch (kind(door)) {
            case PASS:
                step += picked ? 2 : 1;
                ++room;
                late = rolls > 18;
                break;
            case GOAL: goal = true; break;
            case MECHA: caught = true; break;
            default: break;
        }
    }
};

}  // namespace minigame5_game_test

TEST_F(Minigame5Game, ACharacterOnAPassDoorLeadsThePartyIntoTheNextRoom) {
    doors(STOP, PASS, MECHA, GOAL);
    ASSERT_TRUE(run(4));
    EXPECT_TRUE(mGame->isNextReady());
    cQelMinigame5Room* first = field()->getCurrentRoom();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getSerial(), 1);
    EXPECT_EQ(first->getDoorKind(1), PASS);
    EXPECT_TRUE(first->areRobotsShown(2));
    EXPECT_FALSE(first->areRobotsShown(1));
    // Every door shows a note; only the pass and goal doors an arrow.
    cQelMinigame5UI* ui = mGame->getUI();
    for (s32 d = 0; d < 4; ++d) EXPECT_NE(ui->getNote(d), nullptr) << d;
    EXPECT_EQ(ui->getArrow(0), nullptr);
    EXPECT_NE(ui->getArrow(1), nullptr);
    EXPECT_EQ(ui->getArrow(2), nullptr);
    EXPECT_NE(ui->getArrow(3), nullptr);
    EXPECT_EQ(ui->getNoteFrame(3), 3);
    EXPECT_EQ(ui->getNoteFrame(2), 2);

    const s32 chosen = field()->charaAtDoor(1);
    ASSERT_TRUE(roll(chosen));
    EXPECT_EQ(payout()->mCounter[0], 1);
    EXPECT_EQ(payout()->mCounter[1 + chosen], 1);
    EXPECT_EQ(field()->mRoomsPassed, 1);
    EXPECT_EQ(field()->mPayoutStep, 1);
    EXPECT_EQ(payout()->mBaseWin, 10u);
    EXPECT_EQ(payout()->mFinalWin, 10u);
    EXPECT_EQ(field()->mOutcome, 0);
    EXPECT_TRUE(field()->played(503) && field()->played(513) && field()->played(515));
    EXPECT_EQ(field()->getCurrentRoom()->getSerial(), 2);
    // The party stands one room on, each in front of its own door.
    for (s32 i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(chara(i)->mPos.z, -40.0f - 280.0f) << i;
        EXPECT_FLOAT_EQ(chara(i)->mPos.x, cQelMinigame5Room::kDoorX[field()->mDoorOfChara[i]]) << i;
        EXPECT_TRUE(chara(i)->isIdle());
    }
    // The camera has slid one room.
    for (u32 n = 0; n < 70; ++n) frame();
    EXPECT_FLOAT_EQ(mGame->getCamera()->mOffsetPos.z, 40.0f - 280.0f);

    // The end settles the win once into the seat.
    ASSERT_TRUE(run(16, 2));
    EXPECT_TRUE(payout()->mEnded);
}

TEST_F(Minigame5Game, ResultFivePicksTheLastPassDoorAndRaisesTheStepTwice) {
    struct Case {
        s32 kinds[4];
        s32 door;
    } cases[] = {{{STOP, PASS, MECHA, PASS}, 1},    {{STOP, MECHA, GOAL, MECHA}, 2}, {{MECHA, STOP, MECHA, STOP}, 1},
                 {{MECHA, MECHA, MECHA, MECHA}, 0}, {{PASS, STOP, STOP, STOP}, 0},   {{STOP, STOP, STOP, PASS}, 3}};
    for (const Case& c : cases) {
        for (s32 d = 0; d < 4; ++d) field()->getCurrentRoom()->setDoorKind(d, c.kinds[d]);
        EXPECT_EQ(field()->pickDoor(), c.door);
    }

    doors(STOP, PASS, MECHA, PASS);
    ASSERT_TRUE(run(4));
    ASSERT_TRUE(roll(5));
    EXPECT_EQ(field()->mChosenChara, field()->charaAtDoor(1));
    EXPECT_EQ(field()->mPayoutStep, 2);
    EXPECT_EQ(payout()->mBaseWin, 20u);
    EXPECT_EQ(payout()->mCounter[6], 1);
}

TEST_F(Minigame5Game, AStopDoorSendsOnlyItsCharacterAndKeepsTheRoom) {
    doors(STOP, PASS, PASS, PASS);
    ASSERT_TRUE(run(4));
    const s32 chosen = field()->charaAtDoor(0);
    mGame->setResult(chosen);
    ASSERT_TRUE(mGame->requestStep(8));
    frame();
    // Only the character of the chosen door walks.
    for (u32 n = 0; n < 3; ++n) frame();
    for (s32 i = 0; i < 4; ++i) EXPECT_EQ(chara(i)->isIdle(), i != chosen) << i;
    for (u32 n = 0; n < 600 && mGame->getState() != 0; ++n) frame();
    ASSERT_EQ(mGame->getState(), 0);
    EXPECT_EQ(field()->mRoomsPassed, 0);
    EXPECT_EQ(payout()->mBaseWin, 0u);
    EXPECT_EQ(field()->getCurrentRoom()->getDoorState(0), cQelMinigame5Room::DOOR_SHUT);
    EXPECT_TRUE(mGame->getNotice()->isPlateGone());
    EXPECT_TRUE(field()->played(505) && field()->played(-501));
    // It came back to its door.
    EXPECT_FLOAT_EQ(chara(chosen)->mPos.z, -40.0f);
    EXPECT_EQ(field()->mOutcome, 0);
}

TEST_F(Minigame5Game, AMechaDoorCatchesThePartyAndLaterRollsEndAtOnce) {
    doors(PASS, PASS, PASS, PASS);
    ASSERT_TRUE(run(4));
    ASSERT_TRUE(roll(field()->charaAtDoor(0)));
    ASSERT_EQ(payout()->mBaseWin, 10u);
    doors(MECHA, PASS, PASS, PASS);
    ASSERT_TRUE(run(11));
    EXPECT_EQ(field()->getCurrentRoom()->getDoorKind(0), MECHA);

    mGame->setResult(field()->charaAtDoor(0));
    ASSERT_TRUE(mGame->requestStep(8));
    s32 loseShown = -1, ended = -1;
    for (s32 n = 0; n < 1200 && ended < 0; ++n) {
        frame();
        if (loseShown < 0 && field()->mResultScene == cQelMinigame5Field::SCENE_LOSE) loseShown = n;
        if (mGame->getState() == 0) ended = n;
    }
    ASSERT_GE(loseShown, 0);
    ASSERT_GE(ended, 0);
    EXPECT_EQ(ended - loseShown, 181);
    EXPECT_EQ(field()->mOutcome, cQelMinigame5Field::OUTCOME_CAUGHT);
    EXPECT_EQ(payout()->mBaseWin, 0u);
    EXPECT_EQ(payout()->mFinalWin, 0u);
    EXPECT_TRUE(field()->played(517));
    EXPECT_TRUE(mGame->getNotice()->isCountClosed());  // the held lose display

    // Nothing more is prepared; a further roll ends in its first frame.
    ASSERT_TRUE(run(11));
    mGame->setResult(0);
    ASSERT_TRUE(mGame->requestStep(8));
    frame();
    EXPECT_EQ(mGame->getState(), 0);
    EXPECT_EQ(field()->mRoomsPassed, 1);
}

TEST_F(Minigame5Game, TheGoalEndsThePlayAndSoundsItsFanfareLate) {
    doors(STOP, STOP, GOAL, STOP);
    ASSERT_TRUE(run(4));
    mGame->setResult(field()->charaAtDoor(2));
    ASSERT_TRUE(mGame->requestStep(8));
    s32 goalScene = -1;
    for (s32 n = 0; n < 1200 && mGame->getState() != 0; ++n) {
        frame();
        if (goalScene < 0 && field()->mResultScene == cQelMinigame5Field::SCENE_GOAL) goalScene = field()->mFrame;
    }
    ASSERT_EQ(mGame->getState(), 0);
    EXPECT_EQ(field()->mOutcome, cQelMinigame5Field::OUTCOME_GOAL);
    EXPECT_EQ(field()->mRoomsPassed, 0);
    EXPECT_TRUE(field()->played(504));
    for (u32 n = 0; n < 300; ++n) frame();
    ASSERT_GE(goalScene, 0);
    EXPECT_EQ(field()->mGoalSoundFrame - goalScene, 210);
    EXPECT_EQ(field()->mCommon, std::vector<s32>{71});
    mGame->setResult(0);
    ASSERT_TRUE(run(8, 1));
}

TEST_F(Minigame5Game, ResultFourGivesUpWithoutOpeningADoor) {
    doors(PASS, PASS, PASS, PASS);
    ASSERT_TRUE(run(4));
    ASSERT_TRUE(roll(field()->charaAtDoor(0)));
    ASSERT_EQ(payout()->mBaseWin, 10u);
    // A roll without a result value plays nothing and keeps the win.
    mGame->clearResult();
    ASSERT_TRUE(run(8));
    EXPECT_EQ(payout()->mBaseWin, 10u);
    EXPECT_EQ(field()->mRoomsPassed, 1);
    EXPECT_EQ(payout()->mCounter[0], 2);
    ASSERT_TRUE(run(11));
    ASSERT_TRUE(roll(4));
    EXPECT_EQ(field()->mChosenChara, 4);
    for (s32 d = 0; d < 4; ++d) EXPECT_EQ(field()->getCurrentRoom()->getDoorState(d), 0);
    for (s32 i = 0; i < 4; ++i) EXPECT_EQ(chara(i)->mAction, uQelMinigame5Chara::ACTION_GIVEN_UP);
    EXPECT_EQ(payout()->mBaseWin, 0u);
    EXPECT_EQ(field()->mRoomsPassed, 1);
}

TEST_F(Minigame5Game, ADiceRoomGivesOneDiceOnThePass) {
    doors(PASS, PASS, PASS, PASS);
    ASSERT_TRUE(run(4));
    field()->mDiceChances = 1;
    ASSERT_TRUE(roll(field()->charaAtDoor(3)));
    EXPECT_EQ(payout()->mDiceAcquired, 1);
    EXPECT_EQ(field()->mbDiceRoom, 0);
    EXPECT_FALSE(field()->getCurrentRoom()->hasDice());
    ASSERT_TRUE(run(11));
    ASSERT_TRUE(roll(field()->charaAtDoor(3)));
    EXPECT_EQ(payout()->mDiceAcquired, 1);  // no dice room: only the count display
    EXPECT_EQ(field()->mRoomsPassed, 2);
}

TEST_F(Minigame5Game, TheShuffleKeyIsOfferedOnlyOnTheLastRollAndCostsItsPrice) {
    doors(PASS, STOP, STOP, STOP);
    payout()->mRoomWin = 30;
    ASSERT_TRUE(run(4));
    frame();
    EXPECT_FALSE(mGame->getUI()->isShuffleOffered());
    mGame->setLastRoll(true);
    frame();
    ASSERT_TRUE(mGame->getUI()->isShuffleOffered());

    // A price above the free credit: withdrawn, and a touch takes nothing.
    const u32 credit = mSeat->getCreditRoom();
    payout()->mRoomWin = static_cast<s32>(credit) + 1;
    frame();
    EXPECT_FALSE(mGame->getUI()->isShuffleOffered());
    mGame->touchUI()->mTouch = true;
    frame();
    mGame->touchUI()->mTouch = false;
    EXPECT_EQ(mSeat->getCreditRoom(), credit);
    EXPECT_FALSE(mGame->getUI()->isShuffleBought());

    payout()->mRoomWin = 30;
    frame();
    ASSERT_TRUE(mGame->getUI()->isShuffleOffered());
    const u32 bet = payout()->mBet;
    mGame->touchUI()->mTouch = true;
    frame();
    mGame->touchUI()->mTouch = false;
    EXPECT_EQ(mSeat->getCreditRoom(), credit - 30);
    EXPECT_EQ(payout()->mBet, bet + 30);
    EXPECT_TRUE(mGame->getUI()->isShuffleBought());
    // A second touch while the shuffle plays out is ignored.
    mGame->touchUI()->mTouch = true;
    frame();
    mGame->touchUI()->mTouch = false;
    EXPECT_EQ(mSeat->getCreditRoom(), credit - 30);
    for (u32 n = 0; n < 200 && mGame->getUI()->isShuffleBought(); ++n) frame();
    EXPECT_FALSE(mGame->getUI()->isShuffleBought());
    // Every door has exactly one character, standing in front of it.
    s32 seen[4] = {};
    for (s32 i = 0; i < 4; ++i) {
        ++seen[field()->mDoorOfChara[i]];
        EXPECT_FLOAT_EQ(chara(i)->mPos.x, cQelMinigame5Room::kDoorX[field()->mDoorOfChara[i]]);
        EXPECT_EQ(chara(i)->mDoor, field()->mDoorOfChara[i]);
    }
    for (s32 d = 0; d < 4; ++d) EXPECT_EQ(seen[d], 1);

    // Never during bet time, nor once the outcome is final.
    field()->mOutcome = cQelMinigame5Field::OUTCOME_GOAL;
    mGame->setLastRoll(false);
    frame();
    mGame->setLastRoll(true);
    frame();
    EXPECT_FALSE(mGame->getUI()->isShuffleOffered());
}

TEST_F(Minigame5Game, ShufflePricesShowTheirDigits) {
    for (auto [price, digits] : {std::pair{9, 1}, {10, 2}, {99, 2}, {100, 3}}) {
        payout()->mRoomWin = price;
        mGame->getUI()->refreshShufflePrice();
        EXPECT_EQ(mGame->getUI()->getShuffleDigits(), digits) << price;
        EXPECT_EQ(mGame->getUI()->getShuffleKey()->getNumber(), static_cast<u32>(price));
    }
}

TEST_F(Minigame5Game, FinishFreezesAndUnknownRequestsWait) {
    ASSERT_TRUE(mGame->requestStep(3));
    for (u32 n = 0; n < 5; ++n) frame();
    EXPECT_EQ(mGame->getState(), 3);
    mGame->resetStep();
    doors(PASS, PASS, PASS, PASS);
    ASSERT_TRUE(run(4));
    mGame->setResult(0);
    ASSERT_TRUE(mGame->requestStep(8));
    for (u32 n = 0; n < 20; ++n) frame();
    mGame->requestFinish();
    const s32 step = mGame->getPlayStep();
    for (u32 n = 0; n < 300; ++n) frame();
    EXPECT_EQ(mGame->getState(), 8);
    EXPECT_EQ(mGame->getPlayStep(), step);
    EXPECT_EQ(field()->mRoomsPassed, 0);
}

TEST_F(Minigame5Game, TheRingOfRoomsTurnsBackToItsFirstRoles) {
    doors(PASS, PASS, PASS, PASS);
    ASSERT_TRUE(run(4));
    const s32 serial = field()->getCurrentRoom()->getSerial();
    for (s32 turn = 0; turn < 4; ++turn) {
        ASSERT_TRUE(roll(field()->charaAtDoor(0))) << turn;
        ASSERT_TRUE(run(11));
    }
    EXPECT_EQ(field()->mCurrentRoom, 1);
    EXPECT_EQ(field()->mNextRoom, 2);
    EXPECT_EQ(field()->getCurrentRoom()->getSerial(), serial + 4);
    EXPECT_FLOAT_EQ(field()->getCurrentRoom()->getDoorZ(), 220.0f - 280.0f * static_cast<f32>(serial + 4));
    EXPECT_EQ(field()->mRoomsPassed, 4);
    EXPECT_EQ(payout()->mBaseWin, 40u);
}

// A whole game from bet time to the payout with fixed seeds on a table of
// door rows: the requests end in order, each roll takes the door the
// table gives the room, a pass raises the step (twice for the field's own
// pick), the win is the step's multiplier times 0.9 x bet / 16 rounded
// half up, the mecha takes it all, and the payout record takes the bet
// and the win.
TEST_F(Minigame5Game, AGameFromBetTimeToThePayout) {
    using minigame5_game_test::EscapeModel;
    using minigame5_game_test::kMultipliers;
    struct Case {
        u32 seed;
        u32 bet;
        // 0 to 3: the character in front of that door is sent; 4 gives up
        // and ends the game; 5 lets the field pick the door.
        std::vector<s32> rolls;
        s32 shuffleBefore;  // the roll before which a shuffle is bought, -1 none
        s32 rooms;
        s32 outcome;
        u32 win;
    };
    // Eighteen rolls on the first room's stop door 0, then the rest.
    const auto afterStops = [](std::vector<s32> rest) {
        std::vector<s32> rolls(18, 0);
        rolls.insert(rolls.end(), rest.begin(), rest.end());
        return rolls;
    };
    const Case cases[] = {
        // pass, stop, pass, the field's pass (two steps), the field's pass
        // again: step 6 takes the last multiplier, 10 x 2.8125 = 28.125.
        {5, 50, {1, 2, 0, 5, 5}, -1, 4, 0, 28},
        // pass, then the mecha: nothing; a later roll ends at once.
        {13, 20, {3, 1, 0}, -1, 1, cQelMinigame5Field::OUTCOME_CAUGHT, 0},
        // the field's pass (two steps), pass, the goal: step 3 kept,
        // 4 x 4.5 = 18.
        {40, 80, {5, 3, 2, 0}, -1, 2, cQelMinigame5Field::OUTCOME_GOAL, 18},
        // pass, then giving up: nothing.
        {7, 30, {1, 4}, -1, 1, 0, 0},
        // a shuffle of 13 medals, then pass and stop: 1 x 1.40625.
        {21, 25, {3, 2}, 0, 1, 0, 1},
        // eighteen stops, a pass in the 19th roll: the next room's pass
        // doors lead to the goal, its stop door to the mecha; 1 x 2.25.
        {3, 40, afterStops({1, 3}), -1, 1, cQelMinigame5Field::OUTCOME_GOAL, 2},
        {4, 40, afterStops({1, 2}), -1, 1, cQelMinigame5Field::OUTCOME_CAUGHT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        TearDown();
        mData.reset();
        gRandom.seed(c.seed);
        mPayoutSystem.getRandom().seed(c.seed);
        mGame = std::make_unique<minigame5_game_test::TableGame5>(mSeat.get());
        ASSERT_TRUE(mGame->init());
        mGame->getUI()->setSeatData(mSeat.get(), &mCommon);
        mSeat->addCredit(1000);
        cQelPayoutMinigame5* p = payout();
        ASSERT_EQ(mPayoutSystem.getManagedData(0)->getRate(), 90u);
        p->mNormaliser = 1.0f;
        const auto record = mPayoutSystem.getManagedData(0)->getEntry(static_cast<u32>(p->mKind));
        const auto winOf = [&](s32 step) {
            const f32 m = kMultipliers[std::min<size_t>(static_cast<size_t>(step), std::size(kMultipliers) - 1)];
            return static_cast<u32>(std::floor(0.9 * c.bet / 16.0 * m + 0.5));
        };
        GameRequests requests;
        auto step = [&](s32 request) { return requests.step(request, [&](s32 r) { return run(r, 3000); }); };
        ASSERT_TRUE(playBetTime(mGame, mSeat, static_cast<u16>(c.bet), requests, [&] { frame(); }));
        EXPECT_EQ(p->mBet, c.bet);
        EXPECT_EQ(mSeat->getCredit(), 1000u - c.bet);
        EXPECT_EQ(static_cast<u32>(p->mRoomWin), (c.bet + 1) / 2);

        // The shuffle's price is placed beside the bet.
        const u32 price = c.shuffleBefore >= 0 ? (c.bet + 1) / 2 : 0u;
        EscapeModel model;
        s32 perResult[6] = {};
        ASSERT_TRUE(step(4));
        for (s32 roll : c.rolls) {
            SCOPED_TRACE(roll);
            if (static_cast<s32>(mGame->getPayout()->mCounter[0]) == c.shuffleBefore) {
                mGame->setLastRoll(true);
                frame();
                ASSERT_TRUE(mGame->getUI()->isShuffleOffered());
                mGame->touchUI()->mTouch = true;
                frame();
                mGame->touchUI()->mTouch = false;
                ASSERT_TRUE(mGame->getUI()->isShuffleBought());
                for (u32 n = 0; n < 300 && mGame->getUI()->isShuffleBought(); ++n) frame();
                ASSERT_FALSE(mGame->getUI()->isShuffleBought());
                mGame->setLastRoll(false);
            }
            const bool final = model.caught || model.goal;
            const s32 result = roll >= 4 ? roll : field()->charaAtDoor(roll);
            ++perResult[result];
            mGame->setResult(result);
            ASSERT_TRUE(step(8));
            if (roll == 4) {
                EXPECT_EQ(p->mBaseWin, 0u);
                break;
            }
            model.roll(roll == 5 ? model.pick() : roll, roll == 5);
            if (!final) {
                EXPECT_EQ(field()->mPayoutStep, model.step);
            }
            EXPECT_EQ(field()->mRoomsPassed, model.room);
            EXPECT_EQ(p->mBaseWin, model.caught ? 0u : winOf(model.step));
            ASSERT_TRUE(step(11));
        }
        for (s32 request : {16, 17, 18, 19}) ASSERT_TRUE(step(request));
        EXPECT_EQ(requests.ended, requests.expected);
        EXPECT_TRUE(p->mEnded);
        EXPECT_EQ(p->mCounter[0], static_cast<s32>(c.rolls.size()));
        for (u32 r = 0; r < 6; ++r) EXPECT_EQ(p->mCounter[1 + r], perResult[r]) << r;
        EXPECT_EQ(field()->mRoomsPassed, c.rooms);
        EXPECT_EQ(field()->mOutcome, c.outcome);
        EXPECT_EQ(p->mBaseWin, c.win);
        EXPECT_EQ(p->mFinalWin, c.win);  // below the multiplier's threshold
        EXPECT_EQ(p->mDiceAcquired, 0);  // no dice chance was held
        const auto& entry = mPayoutSystem.getManagedData(0)->getEntry(static_cast<u32>(p->mKind));
        EXPECT_EQ(p->mBet, c.bet + price);
        EXPECT_EQ(entry.mPendingBet - record.mPendingBet, c.bet + price);
        EXPECT_EQ(entry.mPendingWin - record.mPendingWin, c.win);
        expectSlotSettled(*mSeat, 1, 1000u - c.bet - price, c.win);
    }
}
