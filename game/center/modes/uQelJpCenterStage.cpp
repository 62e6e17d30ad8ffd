#include "game/center/modes/uQelJpCenterStage.h"

#include "engine/core/VxRandom.h"
#include "engine/math/VxConstants.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/uQelJpCenterGrumm.h"
#include "game/center/modes/uQelJpCenterPanel.h"
#include "game/center/sound/cQelSoundCenter.h"

VX_DTI_DEFINE(uQelJpCenterStage, cUnit, 0);

namespace {
constexpr u32 kJpCenterStageLine = 12;

template <class T>
T* load(const char* path) {
    return static_cast<T*>(qelJpPanel::load(&T::DTI, path));
}
}  // namespace

uQelJpCenterStage::~uQelJpCenterStage() { clear(); }

void uQelJpCenterStage::kill() {
    clear();
    cUnit::kill();
}

uQelJpCenterGrumm* uQelJpCenterStage::getBoss() const {
    cUnit* u = mBoss.get();
    return u ? u->as<uQelJpCenterGrumm>() : nullptr;
}

void uQelJpCenterStage::build() {
    sUnit* units = sUnit::getInstance();
    if (!units) return;
    const u32 view = getDrawView();
    qelJpPanel::kill(mModel);
    auto* stageModel = load<rModel>("st\\jp\\bg\\grumm_stage\\mod\\mg9706");
    uModel* stage = nullptr;
    if (stageModel) {
        stage = new uModel();
        stage->setModel(stageModel);
        stageModel->release();
        stage->setAngleY(-kVxPi / 2.0f);
        stage->setDrawView(view);
        if (auto* motions = load<rMotionList>("st\\jp\\bg\\grumm_stage\\mot\\mg9706")) {
            stage->setMotionList(0, motions);
            motions->release();
            stage->setMotionSlot0(0, 10.0f, 0.0f, 1.0f, 0);
        }
        if (units->addUnit(kJpCenterStageLine, stage, getUnitGroup()))
            mModel = stage;
        else {
            delete stage;
            stage = nullptr;
        }
    }
    auto* pieceModel = load<rModel>("st\\jp\\bg\\grumm_stage\\mod\\scrap\\scrap_stage");
    auto* pieceMotions = load<rMotionList>("ct\\jp\\mot\\scrap\\scrap");
    for (s32 i = 0; i < kPieces; ++i) {
        qelJpPanel::kill(mPiece[i]);
        if (!pieceModel) continue;
        auto* piece = new uModel();
        piece->setModel(pieceModel);
        piece->setAngleY(kVxPi / 2.0f - static_cast<f32>(i) * kVxPi / 2.0f);
        piece->setDrawView(view);
        if (pieceMotions) piece->setMotionList(0, pieceMotions);
        if (stage) piece->setParent(stage, -1);
        piece->setDraw(false);
        if (units->addUnit(kJpCenterStageLine, piece, getUnitGroup()))
            mPiece[i] = piece;
        else
            delete piece;
    }
    qelJpPanel::release(pieceModel);
    qelJpPanel::release(pieceMotions);
    qelJpPanel::kill(mBoss);
    auto* boss = new uQelJpCenterGrumm();
    boss->setDrawView(view);
    if (stage) boss->setParent(stage, -1);
    if (units->addUnit(kJpCenterStageLine, boss, getUnitGroup()))
        mBoss = boss;
    else
        delete boss;
}

void uQelJpCenterStage::hidePart(s32 i) {
    if (auto* stage = mModel.get() ? mModel->as<uModel>() : nullptr) stage->setPartDisp(static_cast<u32>(i), false);
}

void uQelJpCenterStage::fall(s32 i) {
    auto* piece = mPiece[i].get() ? mPiece[i]->as<uModel>() : nullptr;
    if (!piece) return;
    piece->setDraw(true);
    piece->setMotionSlot0(1, 10.0f, 0.0f, 1.0f, 0);
    if (cQelSoundCenter* s = cQelSoundCenter::getInstance()) s->playEventSe(38);
}

void uQelJpCenterStage::hitNext() {
    if (!mGone[1]) {
        mLastPiece = 1;
        mGone[1] = 1;
        ++mBreaks;
    } else if (!mGone[2] || !mGone[3] || !mGone[4]) {
        for (;;) {
            const s32 p = 2 + static_cast<s32>((mpRandom ? mpRandom->next() : gRandom.next()) % 3u);
            if (mGone[p]) continue;
            mLastPiece = p;
            mGone[p] = 1;
            ++mBreaks;
            break;
        }
    }
    if (uQelJpCenterGrumm* boss = getBoss()) boss->setTarget(mLastPiece);
    hidePart(mLastPiece);
    fall(mLastPiece);
    bossAction(uQelJpCenterGrumm::kActionWallHit);
}

void uQelJpCenterStage::breakAll() {
    for (s32 i = 1; i < kPieces; ++i) {
        qelJpPanel::kill(mPiece[i]);
        mGone[i] = 1;
        hidePart(i);
    }
    mLastPiece = 1;
}

void uQelJpCenterStage::bossAction(s32 n) {
    if (uQelJpCenterGrumm* boss = getBoss()) boss->setActionState(n);
}

void uQelJpCenterStage::bossHurt() { bossAction(uQelJpCenterGrumm::kActionHurt); }

void uQelJpCenterStage::bossShrink() {
    if (mGone[1] && mGone[2] && mGone[3] && mGone[4]) return;
    bossAction(uQelJpCenterGrumm::kActionShrink);
}

void uQelJpCenterStage::bossBig() { bossAction(uQelJpCenterGrumm::kActionBig); }

void uQelJpCenterStage::bossFinal() {
    bossAction(uQelJpCenterGrumm::kActionFinal);
    mCollapseArmed = 1;
}

void uQelJpCenterStage::bossDefeat() { bossAction(uQelJpCenterGrumm::kActionFall); }

void uQelJpCenterStage::setLaughPause(bool pause) {
    if (uQelJpCenterGrumm* boss = getBoss()) boss->m_bLaughPause = pause;
}

void uQelJpCenterStage::startGame() {
    if (uQelJpCenterGrumm* boss = getBoss()) boss->m_bGameStart = true;
}

// Without a boss nothing hits: the jackpot mode waits for the hit to end.
bool uQelJpCenterStage::isBossHitting() const {
    uQelJpCenterGrumm* boss = getBoss();
    return boss && boss->isInAction(uQelJpCenterGrumm::kActionWallHit);
}

bool uQelJpCenterStage::isBossIdle() const {
    uQelJpCenterGrumm* boss = getBoss();
    return !boss || boss->isInAction(uQelJpCenterGrumm::kActionIdleSmall);
}

bool uQelJpCenterStage::isBossGrown() const {
    uQelJpCenterGrumm* boss = getBoss();
    return !boss || boss->m_bHugeEnd;
}

void uQelJpCenterStage::clear() {
    qelJpPanel::kill(mModel);
    for (UnitLink& p : mPiece) qelJpPanel::kill(p);
    qelJpPanel::kill(mBoss);
}

void uQelJpCenterStage::move() {
    uQelJpCenterGrumm* boss = getBoss();
    if (mCollapseArmed && !mCollapsed && boss && boss->isCollapsePoint()) {
        for (s32 i = 1; i < kPieces; ++i) {
            hidePart(i);
            if (!mGone[i]) fall(i);
            mGone[i] = 1;
        }
        mCollapsed = 1;
    }
    if (auto* stage = mModel.get() ? mModel->as<uModel>() : nullptr) {
        mTurnTime += mDeltaTime;
        mTurnAngle = mTurnTime / kTurnFrames * 2.0f * kVxPi;
        if (mTurnTime >= kTurnFrames) mTurnTime = 0.0f;
        stage->setAngleY(mTurnAngle);
    }
    for (s32 i = 0; i < kPieces; ++i) {
        auto* piece = mPiece[i].get() ? mPiece[i]->as<uModel>() : nullptr;
        if (!mGone[i] || !piece || !piece->isActiveAndDrawOn()) continue;
        if (piece->getMotionSlot(0).isEnd()) qelJpPanel::kill(mPiece[i]);
    }
}
