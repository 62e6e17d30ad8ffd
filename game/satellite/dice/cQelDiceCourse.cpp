/*
 * Loads the squares of a dice board from two resource files and creates the panels and blocks of
 * the one area that holds the starting position. Most methods take a square counted over the whole
 * course. Panels sit in slots counted from the first square of the area, while blocks sit in a
 * packed list and are found by their square. A block is hit once through hitBlock(), after which
 * isBlockFinished() tells when its show is over.
 */
#include "game/satellite/dice/cQelDiceCourse.h"

#include <algorithm>

#include "engine/core/VxPropertyList.h"
#include "engine/scene/sUnit.h"
#include "game/satellite/dice/QelDiceSeat.h"
#include "game/satellite/dice/rQelResourceCourse.h"
#include "game/satellite/dice/uQelDiceBlock.h"
#include "game/satellite/dice/uQelDicePanel.h"
#include "game/satellite/state/cQelDataSatellite.h"

VX_DTI_DEFINE(cQelDiceCourse, VxObject, 0);

cQelDiceCourse::cQelDiceCourse(u32 view, s32 station, s32 position, const char* coursePath, const char* nodePath,
                               cQelDiceCamera* camera, cQelSoundDicegame* sound)
    : mView(view), mStation(station), mPosition(position), mpCoursePath(coursePath), mpNodePath(nodePath),
      mpCamera(camera), mpSound(sound) {
    build();
}

// There are no file paths here, so build() is not called and no units are made.
cQelDiceCourse::cQelDiceCourse()
    : mView(1), mStation(0), mPosition(0), mpCoursePath(nullptr), mpNodePath(nullptr), mpCamera(nullptr),
      mpSound(nullptr) {}

cQelDiceCourse::~cQelDiceCourse() {
    for (UnitLink& p : mPanel) {
        if (cUnit* u = p.get()) u->kill();
        p.set(nullptr);
    }
    for (Block& b : mBlock) {
        if (auto* block = static_cast<uQelDiceBlock*>(b.mUnit.get())) {
            // The block's children are units of their own, so they are killed before the link to
            // the block is cleared.
            block->killChildren();
            block->kill();
        }
        b.mUnit.set(nullptr);
    }
}

// Runs once, from the constructor. Both files are copied into the arrays and released before any
// unit is made, so later queries need no resource.
void cQelDiceCourse::build() {
    // The course file: the counts and both arrays. An area count the
    // course cannot hold is taken as the whole course, so no square index
    // leaves it.
    auto* course = static_cast<rQelResourceCourse*>(loadResourceOrDie(&rQelResourceCourse::DTI, mpCoursePath));
    mTotal = static_cast<s32>(course->getTotalSquares());
    const u32 areas[4] = {course->getArea1Squares(), course->getArea2Squares(), course->getArea3Squares(),
                          course->getArea4Squares()};
    for (u32 i = 0; i < 4; ++i) mArea[i] = static_cast<s32>(std::min<u32>(areas[i], kSquares));
    for (s32 i = 0; i < kSquares; ++i) {
        mPanelId[i] = course->getPanelId(static_cast<u32>(i));
        mPanelEv[i] = course->getPanelEvent(static_cast<u32>(i));
    }
    course->release();

    auto* node = static_cast<rQelResourceNode*>(loadResourceOrDie(&rQelResourceNode::DTI, mpNodePath));
    for (s32 i = 0; i < kSquares; ++i) {
        mNodePos[i] = node->getPosition(static_cast<u32>(i));
        mMoveAngle[i] = node->getMoveAngle(static_cast<u32>(i));
        mArriveAngle[i] = node->getArriveAngle(static_cast<u32>(i));
    }
    node->release();

    // Needs the area counts read above, because the area is worked out from them. Panels and
    // blocks are made for this area only.
    const s32 area = getAreaOf(mPosition);
    mFirst = getFirstSquareOfArea(mPosition);
    mAreaSquares = mArea[area];
    sUnit* units = sUnit::getInstance();
    const cQelDataSatellite* seat = QelDiceSeat::get(mStation);
    const u64 groups = QelDiceSeat::groupsOf(mStation);
    for (s32 i = 0; i < mAreaSquares; ++i) {
        const s32 s = mFirst + i;
        // Each area count is limited on its own, so the sum can still run past the last square.
        // The loop stops there before it reads outside the arrays.
        if (!inCourse(s)) break;
        const s32 kind = mPanelId[s];
        // Kind 0 is a square without a panel. Its slot stays empty instead of being closed up, so
        // slot i still belongs to square mFirst + i.
        if (kind == 0) continue;
        auto* panel = new uQelDicePanel();
        const char* model = kind == kKindLucky ? kLuckyModel : kind == kKindFortress ? kFortressModel : kPlainModel;
        panel->setup({mView, i, kind, mNodePos[s], mMoveAngle[s], mArriveAngle[s], model});
        mPanel[i] = panel;
        if (units) units->addUnit(kUnitLine, panel, groups);
        // A lucky square whose dice flag is already set for the seat gets its panel but no block.
        // Without seat data, each lucky square of the area gets one.
        if (kind == kKindLucky && !(seat && seat->getDiceFlag(static_cast<u32>(s)))) {
            auto* block = new uQelDiceBlock();
            block->setup(mView, mStation, mNodePos[s], mMoveAngle[s], mArriveAngle[s], mpSound);
            Block& rec = mBlock[mBlockCount];
            rec.mUnit = block;
            rec.mIndex = mBlockCount;
            rec.mSquare = s;
            rec.mUsed = 0;
            if (units) units->addUnit(kUnitLine, block, groups);
            ++mBlockCount;
        }
    }
}

// With counts 10, 12 and 8, squares 0 to 9 are area 0, 10 to 21 area 1, 22 to 29 area 2, and from
// 30 on area 3. The result stays between 0 and 3 for any input: a negative square gives 0, one
// past the end gives 3.
s32 cQelDiceCourse::getAreaOf(s32 p) const {
    if (p < mArea[0]) return 0;
    if (p < mArea[0] + mArea[1]) return 1;
    if (p < mArea[0] + mArea[1] + mArea[2]) return 2;
    return 3;
}

s32 cQelDiceCourse::getFirstSquareOfArea(s32 p) const {
    const s32 area = getAreaOf(p);
    if (area == 0) return 0;
    if (area == 1) return getFirstSquareOfArea2();
    if (area == 2) return getFirstSquareOfArea3();
    return getFirstSquareOfArea4();
}

s32 cQelDiceCourse::getLastSquareOfArea(s32 p) const {
    const s32 area = getAreaOf(p);
    if (area == 0) return getLastSquareOfArea1();
    if (area == 1) return getLastSquareOfArea2();
    if (area == 2) return getLastSquareOfArea3();
    // With counts 10, 12, 8 and 15 this is square 44.
    return mArea[0] + mArea[1] + mArea[2] + mArea[3] - 1;
}

// A square outside the course gives 0, the same value as a square without a panel, so callers need
// no range check of their own. The other getters below fall back to zeros in the same way.
s32 cQelDiceCourse::getPanelId(s32 square) const { return inCourse(square) ? mPanelId[square] : 0; }
s32 cQelDiceCourse::getPanelEvent(s32 square) const { return inCourse(square) ? mPanelEv[square] : 0; }
VxVector4 cQelDiceCourse::getPosition(s32 square) const {
    return inCourse(square) ? mNodePos[square] : vxVector(0.0f, 0.0f, 0.0f);
}
f32 cQelDiceCourse::getMoveAngle(s32 square) const { return inCourse(square) ? mMoveAngle[square] : 0.0f; }
f32 cQelDiceCourse::getArriveAngle(s32 square) const { return inCourse(square) ? mArriveAngle[square] : 0.0f; }

uQelDicePanel* cQelDiceCourse::getPanel(s32 square) const {
    // Squares of other areas have no marker here.
    if (!inCourse(square) || getFirstSquareOfArea(square) != mFirst) return nullptr;
    // With mFirst at 10, square 13 is slot 3. The slot can still be empty, so callers have to
    // expect null for a square of this area too.
    const s32 i = square - mFirst;
    if (i >= kSquares) return nullptr;
    return static_cast<uQelDicePanel*>(mPanel[i].get());
}

// False means either that the block has not been hit or that the square has none.
bool cQelDiceCourse::isBlockUsed(s32 square) const {
    for (s32 i = 0; i < mBlockCount; ++i)
        if (mBlock[i].mSquare == square && mBlock[i].mUsed) return true;
    return false;
}

// Returns 3 if a block was hit by this call, and 2 if there was nothing to hit: another kind of
// square, no block, or one already used.
s32 cQelDiceCourse::hitBlock(s32 square, s32 kind, s32 blockKind, s32 medals) {
    if (kind != kKindLucky) return 2;
    for (s32 i = 0; i < mBlockCount; ++i) {
        Block& b = mBlock[i];
        if (b.mSquare != square || b.mUsed) continue;
        if (auto* block = static_cast<uQelDiceBlock*>(b.mUnit.get())) block->hit(blockKind, medals);
        // Marked even if the unit is gone, so a second call for this square returns 2.
        b.mUsed = 1;
        return 3;
    }
    return 2;
}

// Stays false for a square with no block or with one not yet hit, so wait on it only after
// hitBlock() has returned 3.
bool cQelDiceCourse::isBlockFinished(s32 square, s32 kind) const {
    if (kind != kKindLucky) return false;
    for (s32 i = 0; i < mBlockCount; ++i) {
        const Block& b = mBlock[i];
        if (b.mSquare != square || !b.mUsed) continue;
        // A block the unit manager has already deleted has nothing left to
        // show.
        const auto* block = static_cast<const uQelDiceBlock*>(b.mUnit.get());
        return !block || block->isFinished();
    }
    return false;
}

// Empty slots are skipped, so a course without panels also gives true.
bool cQelDiceCourse::areAllPanelsAlive() const {
    for (const UnitLink& p : mPanel)
        if (p.get() && !p.get()->isAlive()) return false;
    return true;
}

void cQelDiceCourse::setVisible(bool on) {
    for (const UnitLink& p : mPanel)
        if (cUnit* u = p.get()) u->setDisplaySwitch(on);
    for (s32 i = 0; i < mBlockCount; ++i)
        if (cUnit* u = mBlock[i].mUnit.get()) u->setDisplaySwitch(on);
}

// Takes a position in the block list, not a square. Null can also mean that the block's unit has
// been deleted.
uQelDiceBlock* cQelDiceCourse::getBlock(s32 index) const {
    return index >= 0 && index < mBlockCount ? static_cast<uQelDiceBlock*>(mBlock[index].mUnit.get()) : nullptr;
}

// The counts are read-only because slots and area limits were worked out from them in build(). The
// first entry is the count of the current area, the third holds the counts of all four.
void cQelDiceCourse::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "m_iAreaPanel", &mAreaSquares, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_S32>(this, "m_iTotalPanel", &mTotal, VxProperty::ATTR_READONLY);
    list->addMemberArray<VX_TYPE_S32>(this, "m_iAreaPanelNum", mArea, VxProperty::ATTR_READONLY);
    list->addMemberArray<VX_TYPE_S32>(this, "m_sMapPanelData.aePanelId", mPanelId);
    list->addMemberArray<VX_TYPE_VECTOR3>(this, "m_vNodePos", mNodePos);
    list->addMemberArray<VX_TYPE_F32>(this, "m_fMoveAngle", mMoveAngle);
    list->addMemberArray<VX_TYPE_F32>(this, "m_fArriveAngle", mArriveAngle);
}
