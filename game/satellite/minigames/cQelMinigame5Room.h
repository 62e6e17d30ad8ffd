#pragma once
// One room of minigame 5's corridor: its scenery, four doors, the scene
// behind each door (a passage or a dead end), five mecha robots behind
// every door (shown only behind a mecha door) and the dice that a won dice
// chance puts in front of the doors. It holds the kind of each of its
// doors for the current roll. Scene parts whose assets are not loaded are
// left out; the door kinds and states are kept all the same. Frame thread
// only.

#include "engine/scene/UnitLink.h"
#include "game/satellite/minigames/cQelMinigameObject.h"

class cQelPayoutMinigame5;
class uCoord;
class uScheduler;

class cQelMinigame5Room : public cQelMinigameObject {
    VX_DTI_DECLARE(cQelMinigame5Room)

public:
    enum { KIND_PASS = 0, KIND_STOP = 1, KIND_GOAL = 2, KIND_MECHA = 3 };
    enum { DOOR_CLOSED = 0, DOOR_OPEN = 1, DOOR_SHUT = 2 };
    static constexpr f32 kRoomLength = 280.0f;
    static constexpr f32 kDoorX[4] = {-72.0f, -24.0f, 24.0f, 72.0f};

    cQelMinigame5Room() = default;
    ~cQelMinigame5Room() override;
    cQelMinigame5Room(const cQelMinigame5Room&) = delete;
    cQelMinigame5Room& operator=(const cQelMinigame5Room&) = delete;

    // The payout object's door kind (0 mecha, 1 stop, 2 pass, 3 goal) as a
    // door kind of the room.
    static s32 doorKindOf(s32 payoutKind);
    // A timeline of the path on move line 5, not paused, stepped once so
    // that its track objects exist, each in the view (and the groups, with
    // setGroups); null when the timeline is not loaded.
    static uScheduler* makeScheduler(UnitLink& link, const char* path, bool loop, u32 view, u64 group,
                                     bool setGroups = true);
    // An effect of the list attached to a joint of the parent, on move line
    // 14; the link stays empty when the list is not loaded.
    static void attachEffect(UnitLink& link, const char* path, uCoord* parent, s32 joint, u32 view, u64 group);
    // z of the room with the serial number.
    static f32 roomZ(s32 serial) { return -kRoomLength * static_cast<f32>(serial); }

    void layout(s32 serial);
    void reset(s32 serial);
    void takeDoorKinds(const cQelPayoutMinigame5& payout);
    void buildDoorScenes(s32 serial);
    void showDice();
    void removeDice();
    void openDoor(s32 door);
    void shutDoor(s32 door);
    void armDoorScene(s32 door);
    // The entrance scenery and the door models.
    void showEntrance(bool on);
    // Every scene part of the room hidden (a result scene takes over).
    void hideAll();

    s32 getDoorKind(s32 door) const { return door >= 0 && door < 4 ? mDoorKind[door].mKind : KIND_PASS; }
    void setDoorKind(s32 door, s32 kind) {
        if (door >= 0 && door < 4) mDoorKind[door].mKind = kind;
    }
    s32 getDoorState(s32 door) const { return door >= 0 && door < 4 ? mDoorState[door] : DOOR_CLOSED; }
    bool isSceneArmed(s32 door) const { return door >= 0 && door < 4 && mArmed[door] != 0; }
    bool areRobotsShown(s32 door) const { return door >= 0 && door < 4 && mRobotsShown[door] != 0; }
    bool hasDice() const { return mHasDice != 0; }
    s32 getSerial() const { return mSerial; }
    // z of the doors.
    f32 getDoorZ() const { return 220.0f + roomZ(mSerial); }

    struct DoorKind {
        s32 mKind = KIND_PASS;
        u8 mFlag = 0;
        s32 mValue = 0;
    };

    UnitLink mEntrance;
    UnitLink mExit;
    UnitLink mDoorScene[4];
    UnitLink mDoorSceneRoot[4];
    UnitLink mDoor[4];
    UnitLink mRobot[4][5];
    UnitLink mRobotKey[4][5];
    UnitLink mDice;
    UnitLink mDiceEffect;
    DoorKind mDoorKind[4];
    s32 mSerial = 0;

private:
    void buildRobots(s32 door);
    void setRobotsShown(s32 door, bool on);

    s32 mDoorState[4] = {};
    u8 mArmed[4] = {};
    u8 mRobotsShown[4] = {};
    u8 mHasDice = 0;
};
