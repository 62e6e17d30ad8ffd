/*
 * Steps the moving parts of the lucky challenge scenes as small state machines. The chests, coins
 * and result chests build child units (models, effects, a counter) in startup, keep them in
 * UnitLinks and kill them in their destructors. Calls such as rise, setSize, collect and changeCut
 * start something; the moves that follow carry it through, and isSalvaged, isReady or isBlending
 * tell the caller how far it has come. What bind and setValues hand over is read in startup, so it
 * must be set by then. Chest, coin and blend speeds are fixed amounts per move, so their durations
 * count moves and not time.
 */
#include "game/satellite/modes/uQelLuckyChallengeStage.h"

#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/model/uModel.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUICounter.h"
#include "game/satellite/seat/QelSeatUnits.h"
#include "game/satellite/sound/cQelSoundSatellite.h"

VX_DTI_DEFINE(uQelLuckyChallengeSatelliteScheduler, uScheduler, 0);
VX_DTI_DEFINE(uQelLuckyChallengeSatelliteCamera, uMotionCamera, 0);
VX_DTI_DEFINE(uQelLuckyChallengeSatelliteChest, uCoord, 0);
VX_DTI_DEFINE(uQelLuckyChallengeSatelliteCoin, uCoord, 0);
VX_DTI_DEFINE(uQelLuckyChallengeSatelliteResultChest, uModel, 0);

namespace {
constexpr f32 kBottom = -580.0f;
constexpr f32 kSink = 2.0f;
constexpr f32 kRise = 4.0f;
constexpr u32 kModelLine = 12;
constexpr u32 kEffectLine = 14;
// The scene's sizes: the chests and coins are unit models, the chests
// 60 apart and the characters some 15 units tall. A chest stands 16 wide;
// the character on it stands on its lid (0.8 of the chest up) at its own
// size again (the chest's scale undone); a coin is a gold drum 10 across;
// a result chest on the deck is 8 wide.
constexpr f32 kChestScale = 16.0f;
constexpr f32 kOnChestScale = 1.0f / kChestScale;
constexpr f32 kOnChestHeight = 0.8f;
constexpr f32 kCoinScale = 16.0f;
constexpr f32 kCoinHeight = 40.0f;
constexpr f32 kResultChestScale = 8.0f;

// A model unit of the path beside the owner (same draw view and groups), or
// null when the model is not resident.
uModel* addModel(const cUnit& owner, const char* path, const VxVector4& pos, f32 scale) {
    rModel* model = qelLookUp<rModel>(path);
    sUnit* units = sUnit::getInstance();
    if (!model || !units) {
        // Either of the two can be missing alone. A model that was found carries a reference from
        // the lookup, which has to be given back on this path as well as after setModel.
        if (model) model->release();
        return nullptr;
    }
    auto* unit = new uModel();
    unit->setModel(model);
    model->release();
    unit->mPos = pos;
    unit->mScale = VxVector4{scale, scale, scale, 0.0f};
    unit->setDrawView(owner.getDrawView());
    // Until addUnit accepts it, the unit belongs to this function, so a refusal deletes it here.
    // Callers see the same null as for a missing model.
    if (!units->addUnit(kModelLine, unit, owner.getUnitGroup())) {
        delete unit;
        return nullptr;
    }
    return unit;
}

// An effect of the list attached to the parent at joint 0, or null when the
// list is not resident.
uEffect* addEffect(const cUnit& owner, uCoord* parent, const char* path) {
    rEffectList* list = qelLookUp<rEffectList>(path);
    sUnit* units = sUnit::getInstance();
    if (!list || !units) {
        if (list) list->release();
        return nullptr;
    }
    auto* effect = new uEffect();
    effect->setEffectList(list);
    list->release();
    // A null parent does not stop the effect: it is still added, only unattached.
    if (parent) effect->setParent(parent, 0);
    effect->setDrawView(owner.getDrawView());
    if (!units->addUnit(kEffectLine, effect, owner.getUnitGroup())) {
        delete effect;
        return nullptr;
    }
    return effect;
}
}  // namespace

// ---- Scheduler ----

void uQelLuckyChallengeSatelliteScheduler::move() {
    uScheduler::move();
    sUnit* units = sUnit::getInstance();
    for (u32 i = 0; i < getUnitTrackNum(); ++i) {
        cUnit* track = getTrackObject(i);
        // The draw view doubles as the mark of a track already placed, so view and groups are
        // written together once per track object and not on each move. A slot can be empty, hence
        // the null test.
        if (!track || track->getDrawView() == mTrackView) continue;
        track->setDrawView(mTrackView);
        if (units) units->setUnitGroups(track, mTrackGroups);
    }
}

// ---- Camera ----

void uQelLuckyChallengeSatelliteCamera::evaluate() {
    const f32 speed = mSpeed;
    mSpeed = 0.0f;  // evaluate without advancing
    uMotionCamera::move();
    mSpeed = speed;
}

void uQelLuckyChallengeSatelliteCamera::changeCut(u32 cut) {
    if (cut == mCut) return;
    // The start view has to be saved first, because evaluate overwrites mCameraPos and mTargetPos.
    // The new cut is then evaluated at its last frame purely to read its eye and target as the end
    // of the blend.
    mStartEye = mCameraPos;
    mStartTarget = mTargetPos;
    const u32 oldCut = mCut;
    const f32 oldFrame = mFrame;
    mCut = cut;
    mFrame = getCutFrameCount();
    evaluate();
    mEndEye = mCameraPos;
    mEndTarget = mTargetPos;
    // The view of this frame stays that of the old cut.
    mCut = oldCut;
    mFrame = oldFrame;
    evaluate();
    // From here mCut names the new cut although the blend has not begun, so a repeated call with
    // the same cut returns at the top and does not restart the blend.
    mCut = cut;
    mFrame = getCutFrameCount();
    mBlend = 0.0f;
    mBlending = 1;
}

void uQelLuckyChallengeSatelliteCamera::move() {
    if (!mBlending) {
        uMotionCamera::move();
        return;
    }
    // A fixed step per move, whatever the frame step: 63 moves.
    mBlend += kBlendStep;
    // 62 steps of 0.016 give 0.992 and the 63rd gives 1.008. The clamp makes that last blended
    // move land exactly on the end view; the move after it goes back to uMotionCamera.
    if (mBlend >= 1.0f) {
        mBlend = 1.0f;
        mBlending = 0;
    }
    auto lerp = [&](const VxVector4& a, const VxVector4& b) {
        return VxVector4{a.x + (b.x - a.x) * mBlend, a.y + (b.y - a.y) * mBlend, a.z + (b.z - a.z) * mBlend, 0.0f};
    };
    mCameraPos = lerp(mStartEye, mEndEye);
    mTargetPos = lerp(mStartTarget, mEndTarget);
}

// ---- Chest ----

uQelLuckyChallengeSatelliteChest::~uQelLuckyChallengeSatelliteChest() {
    // The boxes and effects are units of their own and would outlive the chest. The character is
    // left alone, since it came from outside through bind.
    for (UnitLink& box : mBoxes) qelKillUnit(box);
    qelKillUnit(mLevelUp);
    qelKillUnit(mHit);
}

f32 uQelLuckyChallengeSatelliteChest::heightOf(u32 hits) {
    static constexpr f32 kHeights[4] = {-580.0f, -440.0f, -290.0f, -150.0f};
    // Counts past the third hit share the top level, which also keeps the index inside the table.
    return kHeights[hits < 4 ? hits : 3];
}

void uQelLuckyChallengeSatelliteChest::requestLuckySe(s32 number) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->requestLuckyChallengeSe(static_cast<u32>(mStation), number);
}

void uQelLuckyChallengeSatelliteChest::stopLuckySe(s32 number) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->stopLuckyChallengeSe(static_cast<u32>(mStation), number);
}

// Must come before startup, which seats the character on the box; a character bound later would
// not be attached. The station selects where the chest's sounds are requested.
void uQelLuckyChallengeSatelliteChest::bind(cUnit* character, u32 index, s32 station) {
    mCharacter = character;
    mIndex = index;
    mStation = station;
}

void uQelLuckyChallengeSatelliteChest::startup() {
    uCoord::startup();
    static const char* const kBoxes[3] = {"chr\\obj\\treasurebox\\mod\\treasurebox00",
                                          "chr\\obj\\treasurebox\\mod\\treasurebox02",
                                          "chr\\obj\\treasurebox\\mod\\treasurebox01"};
    for (u32 i = 0; i < 3; ++i) {
        // All three boxes are built up front and one is drawn at a time, so setSize needs no
        // loading. A box that could not be made leaves its link empty, and the other code tests
        // for that.
        mBoxes[i] = addModel(*this, kBoxes[i], mPos, kChestScale);
        if (cUnit* box = mBoxes[i].get()) box->setDraw(i == 0);
    }
    auto* character = static_cast<uCoord*>(mCharacter.get());
    if (character) {
        character->setDraw(true);
        if (auto* base = static_cast<uCoord*>(mBoxes[0].get())) character->setParent(base, 0);
        // Position and scale are relative to the box: 0.8 * 16 puts the character 12.8 units up,
        // and 16 * 0.0625 brings it back to scale 1.
        character->mPos = VxVector4{0.0f, kOnChestHeight, 0.0f, 0.0f};
        character->mScale = VxVector4{kOnChestScale, kOnChestScale, kOnChestScale, 0.0f};
    }
}

void uQelLuckyChallengeSatelliteChest::startEffect(UnitLink& link, const char* path) {
    qelKillUnit(link);
    link = addEffect(*this, static_cast<uCoord*>(mBoxes[0].get()), path);
}

void uQelLuckyChallengeSatelliteChest::move() {
    switch (mState) {
        case STATE_SINKING:
            mPos.y -= kSink;
            // The test is strict: from y = 0, 290 moves reach exactly -580 with the chest still
            // sinking, and the 291st goes to -582, is set back and comes to rest.
            if (mPos.y < kBottom) {
                mPos.y = kBottom;
                mState = STATE_REST;
            }
            break;
        case STATE_RISING:
            mPos.y += kRise;
            // The steps need not hit the level exactly. From -580 to -440 takes 35 moves, but from
            // -440 the 38th move reaches -288 and is set back to -290. The hit effect lasts just
            // as long as the rise.
            if (mPos.y >= heightOf(mHits)) {
                mPos.y = heightOf(mHits);
                mState = STATE_REST;
                qelKillUnit(mHit);
            }
            break;
        default: break;
    }
    // Done after the state step so the boxes show this move's height. All three follow, hidden
    // ones too, because the character and effects hang on box 0 even when another box is drawn.
    for (UnitLink& box : mBoxes)
        if (auto* unit = static_cast<uCoord*>(box.get())) unit->mPos = mPos;
    uCoord::move();
}

void uQelLuckyChallengeSatelliteChest::rise() {
    // A hit while the chest sinks or rises is dropped, not queued, so callers should check
    // isAtRest first. With mHits capped at 3, isSalvaged stays true once reached.
    if (mState != STATE_REST || mHits >= kMaxHits) return;
    ++mHits;
    mState = STATE_RISING;
    startEffect(mHit, "eff\\kinkyu\\efl\\ef_lucky_pk00");
}

void uQelLuckyChallengeSatelliteChest::setSize(u32 size, bool force) {
    // Without force the size can only grow: at size 1, a request for 1 or 0 does nothing, while 2
    // goes through. Force also replays the effect and sound for an unchanged size.
    if (mSize >= size && !force) return;
    for (UnitLink& box : mBoxes)
        if (cUnit* unit = box.get()) unit->setDraw(false);
    if (size == 1 || size == 2)
        if (cUnit* unit = mBoxes[size].get()) unit->setDraw(true);
    startEffect(mLevelUp, "eff\\cmn\\efl\\ef_c_up00_lucky");
    // Stopped first so that a second size change does not leave two requests of the same sound
    // running.
    stopLuckySe(21);
    requestLuckySe(21);
    mSize = size;
}

// ---- Coin ----

uQelLuckyChallengeSatelliteCoin::~uQelLuckyChallengeSatelliteCoin() {
    qelKillUnit(mModel);
    qelKillUnit(mGlow);
    qelKillUnit(mCollect);
}

void uQelLuckyChallengeSatelliteCoin::startup() {
    uCoord::startup();
    mModel = addModel(*this, "chr\\obj\\coin\\mod\\coin", mPos, kCoinScale);
    // Replaces the height alone; x and z keep kCoinScale.
    if (auto* model = static_cast<uCoord*>(mModel.get())) model->mScale.y = kCoinHeight;
    mGlow = addEffect(*this, static_cast<uCoord*>(mModel.get()), "eff\\cmn\\efl\\ef_c_pk03_lucky");
}

void uQelLuckyChallengeSatelliteCoin::move() {
    // Degrees, kept below 360 so the value does not grow without end. One turn takes 180 moves;
    // the model gets the angle in radians.
    mSpin += 2.0f;
    while (mSpin >= 360.0f) mSpin -= 360.0f;
    if (auto* model = static_cast<uCoord*>(mModel.get())) {
        model->mPos = mPos;
        model->setAngleY(mSpin * kVxPi / 180.0f);
    }
    // Before collect, mCollect is empty too, so both tests are needed. The coin lives on until its
    // collect effect is gone; if that effect could not be made, the next move ends the coin at
    // once.
    if (mCollected && !mCollect.get()) {
        qelKillUnit(mModel);
        kill();
        return;
    }
    uCoord::move();
}

void uQelLuckyChallengeSatelliteCoin::collect() {
    // Hidden and not killed, because the collect effect is attached to this model. The move that
    // finds the effect finished kills it.
    if (cUnit* model = mModel.get()) model->setDraw(false);
    mCollected = 1;
    qelKillUnit(mGlow);
    mCollect = addEffect(*this, static_cast<uCoord*>(mModel.get()), "eff\\cmn\\efl\\ef_c_pk04_lucky");
}

// ---- Result chest ----

uQelLuckyChallengeSatelliteResultChest::~uQelLuckyChallengeSatelliteResultChest() {
    qelKillUnit(mCounter);
    qelKillUnit(mSizeEffect);
    qelKillUnit(mOpenEffect);
}

void uQelLuckyChallengeSatelliteResultChest::requestLuckySe(s32 number) {
    if (cQelSoundSatellite* sound = cQelSoundSatellite::getInstance())
        sound->requestLuckyChallengeSe(static_cast<u32>(mStation), number);
}

void uQelLuckyChallengeSatelliteResultChest::startup() {
    uModel::startup();
    // Reads the height the mode placed the chest at, so it must run before mPos.y is overwritten
    // with the start of the descent. Placed at 0, the chest aims for 20.
    mTargetHeight = mPos.y + 20.0f;
    mScale = VxVector4{kResultChestScale, kResultChestScale, kResultChestScale, 0.0f};
    mPos.y = 55.0f;
    mPos.z -= 10.0f;
    static const char* const kModels[3] = {"chr\\obj\\treasurebox\\mod\\treasurebox00",
                                           "chr\\obj\\treasurebox\\mod\\treasurebox02",
                                           "chr\\obj\\treasurebox\\mod\\treasurebox01"};
    // A size above 2 falls back to the first model, and such a chest gets no size effect below.
    if (rModel* model = qelLookUp<rModel>(kModels[mSize <= 2 ? mSize : 0])) {
        setModel(model);
        model->release();
    }
    if (rMotionList* motions = qelLookUp<rMotionList>("chr\\obj\\treasurebox\\mot\\trebox")) {
        setMotionList(0, motions);
        motions->release();
    }
    if (mSize == 1 || mSize == 2)
        mSizeEffect =
            addEffect(*this, this, mSize == 1 ? "eff\\cmn\\efl\\ef_c_pk00_lucky" : "eff\\cmn\\efl\\ef_c_pk01_lucky");
    const u32 view = getDrawView();
    const u64 groups = getUnitGroup();
    if (auto* counter = static_cast<uExtGUICounter*>(qelPlaceSeatUnit(
            new uExtGUICounter(), "st\\rlt\\lucky\\gui\\result_treasure", 13, 10, 2500 + mIndex, view, groups))) {
        // Counters sit side by side, 124 apart: index 2 lands at x = 248.
        counter->setPosition(124.0f * static_cast<f32>(mIndex), 0.0f);
        counter->setParts("insanm");
        counter->setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3", "insnum_4", "insnum_5");
        s32 digits = 1;
        // Counts decimal digits: 1234 passes 10, 100 and 1000 and gives 4. The cap of 5 matches
        // the five number parts and stops limit at 100000, well short of overflow.
        for (u32 limit = 10; digits < 5 && mTreasure >= limit; limit *= 10) ++digits;
        counter->setDigitStyle(digits);
        counter->setValue(mTreasure);
        mCounter = counter;
    }
    requestLuckySe(23);
}

// Without a model or its motion the chest counts as opened at once.
bool uQelLuckyChallengeSatelliteResultChest::isOpenEnd() { return !mMotionStarted || getMotionSlot(0).isEnd(); }

void uQelLuckyChallengeSatelliteResultChest::move() {
    switch (mState) {
        case STATE_DESCENDING:
            mPos.y -= 0.5f;
            // At half a unit per move, a descent from 55 to 20 takes 70 moves. A target of 55 or
            // more is reached on the first move.
            if (mPos.y > mTargetHeight) break;
            mPos.y = mTargetHeight;
            mMotionStarted = setMotion(0, 0, 10.0f, 0.0f, 1.0f, 0) ? 1 : 0;
            mOpenEffect = addEffect(*this, this, "eff\\cmn\\efl\\ef_c_pk02_lucky");
            // The counter has existed since startup but opens here, together with the lid.
            if (auto* counter = static_cast<uExtGUICounter*>(mCounter.get())) counter->open();
            requestLuckySe(22);
            mState = STATE_OPENING;
            break;
        case STATE_OPENING:
            if (isOpenEnd()) mState = STATE_WAITING;
            break;
        case STATE_WAITING:
            // Counted before the test, so the 30th waiting move ends the wait. After that the
            // state no longer changes and isReady stays true.
            if (++mFrames >= 30) mState = STATE_DONE;
            break;
        default: break;
    }
    uModel::move();
}

void uQelLuckyChallengeSatelliteResultChest::closeCounter() {
    // Starts the closing but keeps the unit; the destructor kills it.
    if (auto* counter = static_cast<uExtGUICounter*>(mCounter.get())) counter->close();
}
