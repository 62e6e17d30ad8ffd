// Minigame 5's scene units on their own: the camera's slide, the counting
// number of the result plate, and the characters' start delay, footsteps
// and shuffle move.

#include <gtest/gtest.h>

#include "game/satellite/minigames/cQelMinigame5Room.h"
#include "game/satellite/minigames/cQelMinigame5UI.h"
#include "game/satellite/minigames/uQelMinigame5Camera.h"
#include "game/satellite/minigames/uQelMinigame5Chara.h"
#include "game/satellite/minigames/uQelMinigame5Notice.h"
#include "game/satellite/records/cQelPayoutMinigames.h"

// Steps the scene units by hand, one call standing for one frame, with no game or field around
// them. Each test sets a unit's start and target, calls its step method a counted number of times
// and checks the state at the frame where it should change. Many checks therefore sit on both
// sides of a boundary, and a changed speed, delay or hold shows up as a wrong count. The last test
// steps nothing and checks how a room takes its doors and its place.
TEST(Minigame5Units, TheCameraSlidesOneRoomInSixtyFrames) {
    uQelMinigame5Camera camera;
    EXPECT_FLOAT_EQ(camera.mOffsetPos.z, 40.0f);
    EXPECT_FALSE(camera.isSliding());
    camera.startSlide();
    for (s32 n = 0; n < 60; ++n) camera.stepSlide();
    EXPECT_FLOAT_EQ(camera.mOffsetPos.z, -240.0f);
    // The 60th step already reached 40 - 280 = -240; this one ends the slide without moving the
    // camera.
    camera.stepSlide();
    EXPECT_FALSE(camera.isSliding());
    EXPECT_FLOAT_EQ(camera.mOffsetPos.z, -240.0f);
    camera.startSlide();  // a new slide from where the last one ended
    for (s32 n = 0; n < 61; ++n) camera.stepSlide();
    EXPECT_FLOAT_EQ(camera.mOffsetPos.z, -520.0f);
}

TEST(Minigame5Units, TheCountingNumberStepsToItsTarget) {
    struct Case {
        s32 from, to;
        // 0 leaves the number of frames unchecked, as for the count from 50 down to 20.
        s32 countFrames;  // frames in which the value changes
        s32 last;
    } cases[] = {{100, 160, 30, 160}, {100, 110, 10, 110}, {50, 20, 0, 0}};
    for (const Case& c : cases) {
        uQelEscapeNoticeWin count;
        count.mFrom = c.from;
        count.mTo = c.to;
        count.showValue(c.from);
        // Eleven steps pass before the counting phase begins.
        for (s32 n = 0; n < 11; ++n) count.stepCount();
        ASSERT_EQ(count.mPhase, 1) << c.from;
        s32 frames = 0;
        // The limit of 200 keeps a count that never leaves its phase from hanging the test.
        while (count.mPhase == 1 && frames < 200) {
            count.stepCount();
            ++frames;
        }
        if (c.countFrames > 0) {
            EXPECT_EQ(frames, c.countFrames) << c.from;
        }
        // Counting down runs on past the target to 0.
        EXPECT_EQ(count.getCountValue(), c.last) << c.from;
    }
    uQelEscapeNoticeWin step;
    step.mFrom = 100;
    step.mTo = 160;
    // Eleven steps of waiting and one of counting: 60 spread over 30 frames is 2 a frame, so 100
    // becomes 102.
    for (s32 n = 0; n < 12; ++n) step.stepCount();
    EXPECT_EQ(step.getCountValue(), 102);

    // 0 to 0: no count, finished in the 43rd frame.
    uQelEscapeNoticeWin zero;
    s32 frame = 0;
    while (!zero.mbFinished && frame < 100) {
        zero.stepCount();
        ++frame;
    }
    EXPECT_EQ(frame, 43);
    EXPECT_EQ(zero.mPhase, 4);
}

TEST(Minigame5Units, CharactersStartLateBesideTheMiddleDoorsAndKeepTheirFootsteps) {
    uQelMinigame5Tobin tobin;
    uQelMinigame5Garvo garvo;
    uQelMinigame5Selka selka;
    uQelMinigame5Rumbo rumbo;
    uQelMinigame5Chara* party[4] = {&tobin, &garvo, &selka, &rumbo};
    EXPECT_EQ(selka.getFootstepSound(), 507);
    for (uQelMinigame5Chara* c : {party[0], party[1], party[3]}) EXPECT_EQ(c->getFootstepSound(), 506);
    EXPECT_EQ(tobin.getMotionNo(5), 74u);
    EXPECT_EQ(selka.getMotionNo(9), 81u);
    EXPECT_EQ(rumbo.getMotionNo(42), 37u);  // any other kind: stand

    struct Case {
        s32 chosen;
        s32 lateDoor;
    } cases[] = {{1, 0}, {2, 3}, {0, -1}, {3, -1}};
    // All four are sent to the chosen door. With door 1 chosen the character of door 0 starts
    // late, with door 2 that of door 3; an outer door delays nobody, and -1 matches no index.
    // Door, position, target and action are set again for each case because the previous one has
    // moved the party.
    for (const Case& k : cases) {
        for (s32 i = 0; i < 4; ++i) {
            party[i]->mDoor = i;
            party[i]->mPos = {-72.0f + 48.0f * static_cast<f32>(i), 0.0f, -40.0f, 0.0f};
            party[i]->setWalkTarget({-72.0f + 48.0f * static_cast<f32>(k.chosen), 0.0f, -40.0f, 0.0f}, k.chosen, 0, 0);
            party[i]->setAction(uQelMinigame5Chara::ACTION_THROUGH);
        }
        // After 20 steps the late character is still at action step 0; the 21st step below gets it
        // going.
        for (s32 n = 0; n < 20; ++n)
            for (uQelMinigame5Chara* c : party) c->stepAction();
        for (s32 i = 0; i < 4; ++i) EXPECT_EQ(party[i]->mActionStep == 0, i == k.lateDoor) << k.chosen << " " << i;
        for (uQelMinigame5Chara* c : party) c->stepAction();
        for (s32 i = 0; i < 4; ++i) EXPECT_NE(party[i]->mActionStep, 0) << k.chosen << " " << i;
    }
}

TEST(Minigame5Units, AShuffleMovesOnlyCharactersThatChangeDoors) {
    uQelMinigame5Garvo stays;
    stays.mDoor = 2;
    stays.mPos = {24.0f, 0.0f, -40.0f, 0.0f};
    // Target door and place equal the present ones, so the first step must already end the action.
    stays.setTarget({24.0f, 0.0f, -40.0f, 0.0f}, 2);
    stays.setAction(uQelMinigame5Chara::ACTION_SHUFFLE);
    stays.stepAction();
    EXPECT_TRUE(stays.isIdle());
    EXPECT_EQ(stays.mbMoving, 0);

    uQelMinigame5Tobin moves;
    moves.mDoor = 0;
    // -320 is the door line one room on, -40 - 280, so the move must keep the depth it starts
    // from.
    moves.mPos = {-72.0f, 0.0f, -320.0f, 0.0f};
    moves.setTarget({72.0f, 0.0f, -320.0f, 0.0f}, 3);
    moves.setAction(uQelMinigame5Chara::ACTION_SHUFFLE);
    s32 frames = 0;
    // From -72 to 72 is 144 units, or 32 full moves of 4.5; with 33 calls, at least one covers
    // less than a full move.
    while (!moves.isIdle() && frames < 100) {
        moves.stepAction();
        ++frames;
    }
    EXPECT_TRUE(moves.isIdle());
    EXPECT_EQ(moves.mDoor, 3);
    EXPECT_FLOAT_EQ(moves.mPos.x, 72.0f);
    EXPECT_FLOAT_EQ(moves.mPos.z, -320.0f);
    EXPECT_EQ(frames, 33);  // 144 units at 4.5, the last part snapped
}

TEST(Minigame5Units, TheDiceChanceFliesFifteenStepsAndHoldsTwo) {
    cQelMinigame5UI::uQelEffectGUIDiceChance flight;
    flight.setPath({-115.0f, 50.0f, -285.0f, 0.0f}, {0.0f, 50.0f, -485.0f, 0.0f});
    flight.stepFlight();
    EXPECT_FLOAT_EQ(flight.mPos.z, -285.0f);  // not flying yet
    // The step taken before this must not count towards the flight, or it would finish at s = 14.
    flight.mFlying = 1;
    for (s32 s = 1; s <= 15; ++s) {
        flight.stepFlight();
        EXPECT_EQ(flight.isFinished(), s == 15) << s;
    }
    EXPECT_FLOAT_EQ(flight.mPos.x, 0.0f);
    EXPECT_FLOAT_EQ(flight.mPos.y, 50.0f);
    EXPECT_FLOAT_EQ(flight.mPos.z, -485.0f);
    // The finished flight is held for two steps; the third sets the stop mark, and the flight
    // still counts as finished.
    flight.stepFlight();
    flight.stepFlight();
    EXPECT_EQ(flight.mStopped, 0);
    flight.stepFlight();
    EXPECT_EQ(flight.mStopped, 1);
    EXPECT_TRUE(flight.isFinished());
}

TEST(Minigame5Units, RoomsTakeThePayoutDoorsAndStandByTheirSerial) {
    cQelMinigame5Room room;
    room.reset(0);
    EXPECT_FLOAT_EQ(cQelMinigame5Room::roomZ(0), 0.0f);
    EXPECT_FLOAT_EQ(room.getDoorZ(), 220.0f);
    room.reset(5);
    // Rooms lie 280 apart towards negative z: serial 5 gives 220 - 5 * 280 = -1180.
    EXPECT_FLOAT_EQ(room.getDoorZ(), 220.0f - 1400.0f);

    cQelPayoutMinigame5 payout;
    // Payout codes differ from the room's own kinds and are translated on taking; using each code
    // once lets a swapped pair show.
    const s32 drawn[4] = {0, 1, 2, 3};  // mecha, stop, pass, goal
    for (s32 d = 0; d < 4; ++d) payout.mDoor[d] = drawn[d];
    room.takeDoorKinds(payout);
    const s32 kinds[4] = {cQelMinigame5Room::KIND_MECHA, cQelMinigame5Room::KIND_STOP, cQelMinigame5Room::KIND_PASS,
                          cQelMinigame5Room::KIND_GOAL};
    for (s32 d = 0; d < 4; ++d) {
        EXPECT_EQ(room.getDoorKind(d), kinds[d]) << d;
        EXPECT_EQ(room.areRobotsShown(d), d == 0) << d;
    }
    // Building the scenes must leave the robots as the door kinds set them, behind the mecha door
    // alone.
    room.buildDoorScenes(5);
    for (s32 d = 0; d < 4; ++d) EXPECT_EQ(room.areRobotsShown(d), d == 0) << d;

    room.showDice();
    EXPECT_TRUE(room.hasDice());
    room.removeDice();  // no dice effect: only hidden
    EXPECT_FALSE(room.hasDice());
    EXPECT_EQ(room.mDiceEffect.get(), nullptr);
}
