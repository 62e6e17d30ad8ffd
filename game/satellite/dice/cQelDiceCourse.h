#pragma once
// The dice board as the running game sees it: a copy of the course file
// and the node file, the square markers of the current area and the blocks
// above its lucky squares (one per lucky square whose block the seat has
// not used yet). Each stage builds one for its area and deletes it with
// itself. A course file or node file that cannot be loaded ends the
// program. The area counts of the file are trusted only as far as the
// course's 100 squares reach: every square index is checked. Frame thread
// only.

#include "engine/core/VxObject.h"
#include "engine/math/VxVector.h"
#include "engine/scene/UnitLink.h"

class cQelDiceCamera;
class cQelSoundDicegame;
class uQelDiceBlock;
class uQelDicePanel;

class cQelDiceCourse : public VxObject {
    VX_DTI_DECLARE(cQelDiceCourse)

public:
    static constexpr s32 kSquares = 100;
    static constexpr u32 kUnitLine = 12;
    static constexpr s32 kKindLucky = 3;
    static constexpr s32 kKindFortress = 4;
    static constexpr const char* kLuckyModel = "chr\\obj\\sugorokumus\\mass_lucky";
    static constexpr const char* kFortressModel = "chr\\obj\\sugorokumus\\mass_block";
    static constexpr const char* kPlainModel = "chr\\obj\\sugorokumus\\mass_hazure";

    cQelDiceCourse(u32 view, s32 station, s32 position, const char* coursePath, const char* nodePath,
                   cQelDiceCamera* camera, cQelSoundDicegame* sound);
    // An empty course of the default areas, without files or units.
    cQelDiceCourse();
    // Kills every panel, and every block with what it created.
    ~cQelDiceCourse() override;
    void registerProperties(VxPropertyList* list) override;

    // Area limits (a1-a4 the area counts of the file).
    s32 getLastSquareOfArea1() const { return mArea[0] - 1; }
    s32 getLastSquareOfArea2() const { return mArea[0] + mArea[1] - 1; }
    s32 getLastSquareOfArea3() const { return mArea[0] + mArea[1] + mArea[2] - 1; }
    s32 getLastSquare() const { return mTotal - 1; }
    s32 getFirstSquareOfArea2() const { return mArea[0]; }
    s32 getFirstSquareOfArea3() const { return mArea[0] + mArea[1]; }
    s32 getFirstSquareOfArea4() const { return mArea[0] + mArea[1] + mArea[2]; }
    s32 getFirstSquareOfArea(s32 p) const;
    s32 getLastSquareOfArea(s32 p) const;
    // 0-3 by the same ranges.
    s32 getAreaOf(s32 p) const;
    s32 getAreaSquares() const { return mAreaSquares; }
    s32 getBlockCount() const { return mBlockCount; }

    // The file's entries; 0 outside the course.
    s32 getPanelId(s32 square) const;
    s32 getPanelEvent(s32 square) const;
    // Node values (w = 0; angles in degrees); zero outside the course.
    VxVector4 getPosition(s32 square) const;
    f32 getMoveAngle(s32 square) const;
    f32 getArriveAngle(s32 square) const;

    // The marker of a square of the built area; null for kind 0 and for
    // squares of other areas.
    uQelDicePanel* getPanel(s32 square) const;
    // A block of the square has been hit.
    bool isBlockUsed(s32 square) const;
    // Kind 3 and a block of the square not yet used: it starts its hit
    // sequence and is marked used, answer 3. Anything else: answer 2.
    s32 hitBlock(s32 square, s32 kind, s32 blockKind, s32 medals);
    // Kind 3: whether the used block of the square has ended its hit
    // sequence; otherwise false.
    bool isBlockFinished(s32 square, s32 kind) const;
    // Every panel that was made is still alive.
    bool areAllPanelsAlive() const;
    void setVisible(bool on);

    uQelDiceBlock* getBlock(s32 index) const;

private:
    struct Block {
        UnitLink mUnit;
        s32 mIndex = 0;
        s32 mSquare = -1;
        u8 mUsed = 0;
    };
    void build();
    bool inCourse(s32 square) const { return square >= 0 && square < kSquares; }

    u32 mView;
    s32 mStation;
    s32 mPosition;
    const char* mpCoursePath;
    const char* mpNodePath;
    s32 mAreaSquares = 0;
    s32 mBlockCount = 0;
    cQelDiceCamera* mpCamera;
    cQelSoundDicegame* mpSound;
    s32 mTotal = kSquares;
    s32 mArea[4] = {25, 25, 25, 25};
    s32 mPanelId[kSquares] = {};
    s32 mPanelEv[kSquares] = {};
    VxVector4 mNodePos[kSquares] = {};
    f32 mMoveAngle[kSquares] = {};
    f32 mArriveAngle[kSquares] = {};
    s32 mFirst = 0;
    UnitLink mPanel[kSquares];
    Block mBlock[kSquares];
};
