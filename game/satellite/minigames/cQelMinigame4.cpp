// Minigame 4, the desert pitfall, in sections:
//
//   Creation and what the game asks of others
//   Requests
//   A roll: the lines and floors, the refill, the jackpot, the verdict
//   Medals, dice and the boss's son
//   Camera

#include "game/satellite/minigames/cQelMinigame4.h"

#include "engine/core/VxRandom.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rScheduler.h"
#include "engine/math/VxConstants.h"
#include "engine/scene/rCameraList.h"
#include "engine/scene/sUnit.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/common/uQelEffectGUI.h"
#include "game/common/uQelWipeSatellite.h"
#include "game/satellite/minigames/QelMinigameSlot.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigame4UI.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/minigames/uMinigame4Camera.h"
#include "game/satellite/minigames/uQelMiniGame4NoticeAchievement.h"
#include "game/satellite/minigames/uQelMinigame4Character.h"
#include "game/satellite/minigames/uQelMinigame4Coin.h"
#include "game/satellite/minigames/uQelMinigame4Floor.h"
#include "game/satellite/minigames/uQelMinigame4Notice.h"
#include "game/satellite/records/cQelPayoutMinigame4.h"
#include "game/satellite/records/cQelPayoutSatellite.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"

// Marked abstract in the type table: an instance needs a station and a unit index, which the
// factory below passes through create.
VX_DTI_DEFINE(cQelMinigame4, cQelMinigameBase, VxDTI::ATTR_ABSTRACT);

// The slot's factory for this mode. It may yield null, since create refuses when the payout table
// or the rule screen is not loaded.
QEL_REGISTER_MODE(cQelGameBaseSatellite::MODE_MINIGAME_4, cQelMinigame4::create(args.mStation, args.mIndex));

using qelMinigameSlot::addUnit;

namespace {
// Frames of the lines: the columns' x and the row switches' z.
constexpr f32 kColumnX[4] = {-56.0f, -18.5f, 18.5f, 56.0f};
// Indexed from the far negative z upwards, while tile rows run the other way: tilePosition turns
// row r into entry 3 - r, so tile row 0 lies at z 51.
constexpr f32 kRowSwitchZ[4] = {-61.0f, -23.5f, 13.5f, 51.0f};

// Place p of the column side, 36 apart along x: p 0 to 3 give x -54, -18, 18 and 54, all at z 85.
// The characters stand here and, with y set to 0, so do the column switches.
VxVector4 columnHome(s32 p) { return {-54.0f + 36.0f * static_cast<f32>(p), 30.0f, 85.0f, 0.0f}; }
// The same spacing along z for the row side, all at x -86: p 1 gives z -18.
VxVector4 rowPlace(s32 p) { return {-86.0f, 30.0f, -54.0f + 36.0f * static_cast<f32>(p), 0.0f}; }

// A display of a layout that may be missing (then none is made).
bool openOptional(UnitLink& link, const char* path, u32 priority, u32 layer, u32 view, u64 group) {
    // The old display goes before the lookup, so after any failure the link is empty and a step
    // waiting on it sees no display and goes on.
    cQelMinigameObject::killLink(link);
    sResource* resources = sResource::getInstance();
    cResource* layout = resources ? resources->getResource(&rGUI::DTI, path, sResource::REQ_LOOKUP) : nullptr;
    if (!layout) return false;
    auto* d = new uExtGUIInstantDisp();
    const bool added =
        cQelMinigameObject::addDisplay(link, d, static_cast<rGUI*>(layout), priority, layer, view, 13, group);
    // Gives back the reference from getResource on both outcomes, whether the display was added or
    // not.
    layout->release();
    if (!added) return false;
    d->setParts("insanm");
    d->open();
    return true;
}

}  // namespace

// The order must match the EFFECT_ enumerators, because createScene fills mpEffects by this index
// and the rest of the class picks effects by enumerator.
const char* const cQelMinigame4::kEffectPath[EFFECT_COUNT] = {
    "eff\\mini4\\efl\\ef_mini4_sm00",    "eff\\mini4\\efl\\ef_mini4_hit_sm00", "eff\\cmn\\efl\\ef_c_pk04_m04",
    "eff\\cmn\\efl\\ef_c_line03_m04",    "eff\\mini4\\efl\\ef_mini4_dice",     "eff\\mini4\\efl\\ef_mini4_earth01",
    "eff\\mini4\\efl\\ef_mini4_earth00", "eff\\mini4\\efl\\ef_mini4_earth02",
};

namespace {
// A resource of the game's set, or null when it is not there (the scene
// then goes without what it would show).
template <class R>
R* lookUpResource(const char* path) {
    // The caller owns the returned reference and must give it back, which the destructor does
    // through releaseResource. The cast relies on the lookup being made with R's own DTI.
    sResource* resources = sResource::getInstance();
    return resources ? static_cast<R*>(resources->getResource(&R::DTI, path, sResource::REQ_LOOKUP)) : nullptr;
}
template <class R>
void releaseResource(R*& r) {
    // Accepts null, and clears the pointer so that a second call does nothing.
    if (r) r->release();
    r = nullptr;
}
}  // namespace

// The coins reach the board, the displays and the sound through mpGame, so it must be set before
// any of their methods runs.
cQelMinigame4::cQelMinigame4(s32 station, s32 unitIndex) : cQelMinigameBase(station, unitIndex) {
    mCoins.mpGame = this;
    for (VxVector4* v : {&mCameraGoal[0], &mCameraGoal[1], &mCameraStart[0], &mCameraStart[1]})
        *v = {0.0f, 0.0f, 0.0f, 0.0f};
}

// ---- creation and what the game asks of others ----

cQelGameBaseSatellite* cQelMinigame4::create(s32 station, s32 unitIndex) {
    // Without its payout table no win could be settled, without its screens
    // nothing could be shown: the slot gets no game rather than the program
    // ending.
    if (!qelMinigameSlot::hasContent("minigame 4", &rQelPayoutMinigame4::DTI, "st\\payout\\minigame4",
                                     "st\\mini\\mini4\\gui\\rulenavi"))
        return nullptr;
    // Ownership passes to the caller.
    return new cQelMinigame4(station, unitIndex);
}

// The cockpit was handed the sound and the payout in init, so it is deleted before both. The units
// go next, and the effect lists and timelines they were given are released last.
cQelMinigame4::~cQelMinigame4() {
    delete mpUI;
    mpUI = nullptr;
    delete mpSound;
    mpSound = nullptr;
    delete mpPayout;
    mpPayout = nullptr;
    for (UnitLink* l : {&mNotice, &mCamera, &mLight, &mDraskJr, &mWipe, &mWinEffect, &mAchievement, &mTelop})
        cQelMinigameObject::killLink(*l);
    for (UnitLink& l : mCharacters) cQelMinigameObject::killLink(l);
    for (UnitLink& l : mSwitches) cQelMinigameObject::killLink(l);
    for (auto& tile : mDice)
        for (UnitLink& l : tile) cQelMinigameObject::killLink(l);
    cQelMinigameObject::killLink(mStage);
    // These three are plain arrays with one link per tile, walked together because all have kTiles
    // entries.
    for (UnitLink* links : {mFloors, mTileCoins, mPitEffects})
        for (s32 t = 0; t < kTiles; ++t) cQelMinigameObject::killLink(links[t]);
    for (UnitLink& l : mDropCoins) cQelMinigameObject::killLink(l);
    for (UnitLink& l : mLineFrames) cQelMinigameObject::killLink(l);
    for (rEffectList*& e : mpEffects) releaseResource(e);
    releaseResource(mpFrameEffect);
    releaseResource(mpStageSchedule);
    releaseResource(mpFloorSchedule);
}

// The index wraps to 0-15 instead of failing: 16 reads tile 0 and -1 reads tile 15. A caller
// holding "no tile" as -1, such as mDraskJrFloor, must test for it first. The result is null when
// the unit is gone.
uQelMinigame4Floor* cQelMinigame4::getFloor(s32 tile) const {
    return cQelMinigameObject::linked<uQelMinigame4Floor>(mFloors[tile & 15]);
}
uQelMinigame4Coin* cQelMinigame4::getTileCoin(s32 tile) const {
    return cQelMinigameObject::linked<uQelMinigame4Coin>(mTileCoins[tile & 15]);
}
// Unlike the tile getters this one does not wrap: an index out of range gives null.
uQelMinigame4Coin* cQelMinigame4::getDropCoin(s32 coin) const {
    return coin >= 0 && coin < cQelMinigame4CoinDrops::kCoins
        ? cQelMinigameObject::linked<uQelMinigame4Coin>(mDropCoins[coin])
        : nullptr;
}

// Starts an effect in the slot's own view and group. It returns null when the list did not load,
// there is no unit system or the unit was refused, so callers may store the result in a link or
// ignore it.
cUnit* cQelMinigame4::spawnEffect(rEffectList* list, const VxVector4& at, f32 yaw) {
    sUnit* units = sUnit::getInstance();
    if (!list || !units) return nullptr;
    auto* e = new uEffect();
    e->setEffectList(list);
    e->mPos = VxVector4{at.x, at.y, at.z, 0.0f};
    if (yaw != 0.0f) e->setAngleY(yaw);
    e->setDrawView(cQelMinigameObject::viewMaskOf(mStation, mUnitIndex));
    // A refused unit has no owner yet, so it is deleted here.
    if (!units->addUnit(14, e, cQelMinigameObject::groupMaskOf(mStation, mUnitIndex))) {
        delete e;
        return nullptr;
    }
    return e;
}

// The stage, the tiles and the coins.
void cQelMinigame4::createScene(u32 view, u64 group) {
    // Looked up only while null, so running createScene again keeps the references already held
    // instead of taking second ones.
    for (s32 i = 0; i < EFFECT_COUNT; ++i)
        if (!mpEffects[i]) mpEffects[i] = lookUpResource<rEffectList>(kEffectPath[i]);
    if (!mpStageSchedule) mpStageSchedule = lookUpResource<rScheduler>(kStagePath);
    if (!mpFloorSchedule) mpFloorSchedule = lookUpResource<rScheduler>(kFloorPath);
    // A missing timeline is tolerated: the unit is still set up and added, it merely has nothing
    // to play.
    auto schedule = [&](uScheduler* unit, rScheduler* timeline) {
        if (timeline) unit->setScheduler(timeline);
        unit->setPause(false);
        unit->mLoop = true;
        unit->setDrawView(view);
    };
    cQelMinigameObject::killLink(mStage);
    auto* stage = new uScheduler();
    schedule(stage, mpStageSchedule);
    if (addUnit(mStage, stage, 5, group)) {
        stage->move();
        qelMinigameSlot::showTimelineUnits(*stage);
    }
    for (s32 t = 0; t < kTiles; ++t) {
        cQelMinigameObject::killLink(mFloors[t]);
        auto* floor = new uQelMinigame4Floor();
        schedule(floor, mpFloorSchedule);
        // A floor that could not be added leaves its link empty. getFloor then returns null and
        // each user skips the tile, while the board goes on counting it.
        if (!addUnit(mFloors[t], floor, 5, group)) continue;
        floor->move();
        qelMinigameSlot::showTimelineUnits(*floor);
        // The home is the resting place to which syncFloors adds the board's height, so it has to
        // be set before the first sync.
        floor->setHome(tilePosition(t));
        floor->reset();
    }
    // The piles, then the falling coins (coin j of tile j / 8).
    auto coin = [&](UnitLink& link, s32 tile) {
        cQelMinigameObject::killLink(link);
        auto* c = new uQelMinigame4Coin();
        c->setEffectList(mpEffects[EFFECT_COIN]);
        c->setDrawView(view);
        const VxVector4 at = tilePosition(tile);
        // Coins sit 32 above the tile and 2 towards positive z: tile 0 at (-56, 0, 51) gets its
        // pile at (-56, 32, 53). They start hidden and are shown by the coin drops.
        c->mPos = {at.x, at.y + 32.0f, at.z + 2.0f, 0.0f};
        c->setDraw(false);
        addUnit(link, c, 12, group);
    };
    for (s32 t = 0; t < kTiles; ++t) coin(mTileCoins[t], t);
    for (s32 j = 0; j < cQelMinigame4CoinDrops::kCoins; ++j)
        coin(mDropCoins[j], j / cQelMinigame4CoinDrops::kCoinsPerTile);
}

// Copies the board's state onto the floor displays, one way: the board decides and the units
// merely show it. It runs at the end of a played frame, and also in finishRoundLines before the
// floors are asked for prizes.
void cQelMinigame4::syncFloors() {
    for (s32 t = 0; t < kTiles; ++t) {
        uQelMinigame4Floor* floor = getFloor(t);
        if (!floor) continue;
        const cQelMinigame4Board::Floor& f = mBoard.floor(t);
        floor->mFloorState = f.state;
        floor->mMedals = f.medals;
        floor->mDice = f.dice;
        // Passed on only when it changed, so setLit is not called again every frame.
        if (floor->isLit() != f.lit) floor->setLit(f.lit);
        VxVector4 at = floor->getHome();
        // The board's height is an offset from the home, not an absolute position, so a floor at
        // height -10 is drawn 10 below its home.
        at.y += f.height;
        floor->setModelPosition(at);
    }
}

// The frames of the lines marked in this roll: all four, or the acting one
// in the first frame link.
void cQelMinigame4::placeLineFrames() {
    // Looked up at the first roll rather than with the scene, then kept until the destructor. If
    // it is missing, spawnEffect returns null and no frame shows.
    if (!mpFrameEffect) mpFrameEffect = lookUpResource<rEffectList>(kFramePath);
    auto frameAt = [this](s32 line) {
        if (mBoard.getLineSet() == 0) return VxVector4{kColumnX[line], 0.0f, 6.0f, 0.0f};
        return VxVector4{-14.0f, 0.0f, kRowSwitchZ[line], 0.0f};
    };
    // The same effect serves both sets: rows get it turned by a quarter turn.
    const f32 yaw = mBoard.getLineSet() == 0 ? 0.0f : kVxPi / 2.0f;
    if (mPlayMode == cQelMinigame4Board::PLAY_ALL) {
        for (s32 i = 0; i < 4; ++i) {
            cQelMinigameObject::killLink(mLineFrames[i]);
            mLineFrames[i] = spawnEffect(mpFrameEffect, frameAt(i), yaw);
        }
    } else {
        cQelMinigameObject::killLink(mLineFrames[0]);
        mLineFrames[0] = spawnEffect(mpFrameEffect, frameAt(actingPosition()), yaw);
    }
    playCue(425);
}

// The caller owns the object; init keeps it in mpPayout and the destructor deletes it.
cQelPayoutMinigame4* cQelMinigame4::createPayout() {
    auto* payout = new cQelPayoutMinigame4();
    payout->setup(mStation, mUnitIndex);
    return payout;
}

cQelDataSatellite* cQelMinigame4::getSeat() const { return qelMinigameSlot::seatOf(mStation); }

// Silent until init has made the sound, as is playCommon.
void cQelMinigame4::playCue(s32 cue) {
    if (mpSound) mpSound->play(cue);
}

void cQelMinigame4::playCommon(s32 id) {
    if (mpSound) mpSound->playCommon(id);
}

uQelMinigame4Notice* cQelMinigame4::getNotice() const {
    return cQelMinigameObject::linked<uQelMinigame4Notice>(mNotice);
}
// p is a place on the edge, not who stands there; mOrder says which character was put at each
// place.
uQelMinigame4Character* cQelMinigame4::getCharacter(s32 p) const {
    return p >= 0 && p < 4 ? cQelMinigameObject::linked<uQelMinigame4Character>(mCharacters[p]) : nullptr;
}
uQelMinigame4DraskJr* cQelMinigame4::getDraskJr() const {
    return cQelMinigameObject::linked<uQelMinigame4DraskJr>(mDraskJr);
}
uQelMinigameSwitch* cQelMinigame4::getSwitch(s32 i) const {
    return i >= 0 && i < 8 ? cQelMinigameObject::linked<uQelMinigameSwitch>(mSwitches[i]) : nullptr;
}

// Needs both the tile index and the living unit. The index stays set while he falls and becomes -1
// only when the jackpot flight arrives in updateCamera, so he may count as on board for a while
// after his floor dropped.
bool cQelMinigame4::isDraskJrOnBoard() const { return mDraskJrFloor >= 0 && getDraskJr(); }

// The low two bits are the column, the next two the row, with rows counted from positive z. Tile 6
// is column 2, row 1, so x is 18.5 and z is kRowSwitchZ[2], 13.5.
VxVector4 cQelMinigame4::tilePosition(s32 tile) {
    const s32 t = tile & 15;
    return {kColumnX[t & 3], 0.0f, kRowSwitchZ[3 - (t >> 2)], 0.0f};
}

void cQelMinigame4::notifyNavi() {
    if (mpUI) mpUI->signalNavi();
}

// Reads a cut's pose by really moving the slot's camera there. The camera is left on that cut with
// pose updates on, so the order of captures matters to the caller. Without a camera both outputs
// keep their old values.
void cQelMinigame4::captureCut(s32 cut, VxVector4& eye, VxVector4& target) {
    auto* camera = cQelMinigameObject::linked<uMinigame4Camera>(mCamera);
    if (!camera) return;
    camera->mUpdatePose = 1;
    camera->mCut = static_cast<u32>(cut);
    camera->move();
    eye = camera->mCameraPos;
    target = camera->mTargetPos;
}

// Builds the slot's game. The sound, payout and cockpit are made once and kept, while the linked
// units are killed and made anew, so a repeated call does not double them.
bool cQelMinigame4::init() {
    const u32 view = cQelMinigameObject::viewMaskOf(mStation, mUnitIndex);
    const u64 group = cQelMinigameObject::groupMaskOf(mStation, mUnitIndex);

    auto* camera = new uMinigame4Camera();
    camera->setDrawView(view);
    camera->mCut = 0;
    camera->mCutRepeat = true;
    sResource* resources = sResource::getInstance();
    if (cResource* list = resources
            ? resources->getResource(&rCameraList::DTI, "st\\mini\\mini4\\cam\\pos_set", sResource::REQ_LOOKUP)
            : nullptr) {
        camera->setCameraList(static_cast<rCameraList*>(list));
        // The camera has been given the list, so the reference from the lookup is returned.
        // Without a list the camera is still added.
        list->release();
    }
    qelMinigameSlot::addCameraAndLight(mCamera, mLight, mStation, mUnitIndex, camera);

    // Made before the notice, the cockpit and the characters, which are all handed this pointer.
    if (!mpSound) {
        mpSound = new cQelMiniGameSound();
        mpSound->setup(mStation, 3, mUnitIndex);
    }
    // Has to exist before the cockpit below, which receives it in setPayout.
    if (!mpPayout) mpPayout = createPayout();

    cQelMinigameObject::killLink(mNotice);
    auto* notice = new uQelMinigame4Notice();
    notice->setOwner(this);
    notice->setStation(mStation);
    notice->setUnitIndex(mUnitIndex);
    notice->setDrawView(view);
    notice->setSound(mpSound);
    addUnit(mNotice, notice, 8, group);

    if (!mpUI) {
        mpUI = new cQelMinigame4UI();
        mpUI->mStation = mStation;
        mpUI->mUnitIndex = mUnitIndex;
        mpUI->setPayout(mpPayout);
        mpUI->setSound(mpSound);
        mpUI->setup();
    }

    // Switches 0-3 belong to the columns and 4-7 to the rows. They stand at the characters' places
    // but on the ground, hence y back to 0. The column switches start lit because line set 0 is
    // the first to be played.
    for (s32 i = 0; i < 8; ++i) {
        cQelMinigameObject::killLink(mSwitches[i]);
        auto* sw = new uQelMinigameSwitch();
        sw->setDrawView(view);
        sw->mPos = i < 4 ? columnHome(i) : rowPlace(i - 4);
        sw->mPos.y = 0.0f;
        if (i < 4)
            sw->setLit();
        else
            sw->setUnlit();
        addUnit(mSwitches[i], sw, 12, group);
    }

    // On a first call the coin units do not exist yet, so clear just resets the flags; createScene
    // then makes the units hidden, which agrees with them.
    mBoard.reset();
    mCoins.clear();
    createScene(view, group);
    if (uQelMinigame4Notice* n = getNotice()) {
        // The slot's screen is 768 x 512: x = 384 x / w + 384, y = 256 - 256 y / w.
        VxMatrix screen = vxIdentity();
        // Stays the identity if the camera cannot give both matrices, so the notice still receives
        // a defined matrix.
        VxMatrix vp = vxIdentity();
        VxMatrix v{}, p{};
        camera = cQelMinigameObject::linked<uMinigame4Camera>(mCamera);
        if (camera && camera->getViewMatrix(&v) && camera->getProjectionMatrix(&p)) vp = vxMul(v, p);
        // Applied after view and projection, as points are rows multiplied from the left. A point
        // with x / w = 0.5 and y / w = 0.5 lands at (576, 128).
        const VxMatrix toScreen{{{384.0f, 0, 0, 0}, {0, -256.0f, 0, 0}, {0, 0, 1, 0}, {384.0f, 256.0f, 0, 1}}};
        screen = vxMul(vp, toScreen);
        n->setScreenMatrix(screen);
    }

    mBoard.setLineSet(0);
    // mOrder[p] becomes the character standing at place p. playModeOf later needs the same table
    // to turn a result into a place, so it must stay as it is while these characters stand.
    cQelMinigame4Board::shuffleOrder(mOrder, gRandom);
    for (s32 p = 0; p < 4; ++p) {
        cQelMinigameObject::killLink(mCharacters[p]);
        uQelMinigame4Character* c = createMinigame4Character(mOrder[p]);
        // The place then stays empty, and every user of getCharacter checks for null.
        if (!c) continue;
        // The third point joins the two sides: it has the x of the row places and the z of the
        // column places.
        c->setPlaces(columnHome(p), rowPlace(p), {-86.0f, 30.0f, 85.0f, 0.0f});
        c->setSound(mpSound);
        c->setDrawView(view);
        addUnit(mCharacters[p], c, 12, group);
    }
    return true;
}

// ---- Requests ----

void cQelMinigame4::update() {
    if (mFinished) return;
    if (isReplaced()) {
        if (uQelMinigame4Notice* n = getNotice()) n->killMain();
        if (mpUI) mpUI->killBetTime();
        return;
    }
    if (qelMinigameSlot::stepCockpit(*this, mpUI, mpPayout)) return;
    const s32 s = getState();
    // After the jackpot no request is played any more, but each is still answered: a result is
    // marked accepted and applied, a next round ready, a finished play ends the payout. Without
    // these answers whoever asked would be left waiting.
    if (mGameOver && s != STEP_NONE) {
        if (s == STEP_POCKET) {
            setResultAccepted();
            setResultApplied();
        } else if (s == STEP_NEXT_ROUND) {
            setNextReady();
        } else if (s == STEP_PLAY_OVER && mpPayout) {
            mpPayout->end();
        }
        resetStep();
        return;
    }
    // Entry work runs on the first frame of a request only. The same request counts as new again
    // once another state has been seen in between.
    if (s != mLastState) {
        enterState(s);
        mLastState = s;
    }
    switch (s) {
        case STEP_GAME_START: resetStep(); break;
        case STEP_BET_TIME: stepBetTime(); break;
        case STEP_PLAY_WITH_BET:
        case STEP_PLAY_WITHOUT_BET: stepPlayStart(); break;
        case STEP_POCKET: playRound(true); break;
        case STEP_NEXT_ROUND: stepNextRound(); break;
        case STEP_PLAY_OVER:
        case STEP_COUNT_WIN:
        case STEP_SHOW_WIN:
        case STEP_CLOSE: resetStep(); break;
        default: break;
    }
    // The floors are synced last so that they show what the step and the coins did in this same
    // frame.
    updateCoinDrops();
    updateCamera();
    syncFloors();
}

// The one-time work when a request arrives. Every request starts the round steps again from
// ANNOUNCE, so a roll cannot resume in the middle of an earlier one.
void cQelMinigame4::enterState(s32 s) {
    mRoundStep = RoundStep::ANNOUNCE;
    uQelMinigame4Notice* notice = getNotice();
    switch (s) {
        case STEP_BET_TIME:
            if (mpUI) mpUI->openBetTime(true);
            break;
        case STEP_PLAY_WITH_BET:
            // The argument is the marker to keep; -1 keeps none.
            if (notice) notice->closeMarkersExcept(-1);
            break;
        case STEP_PLAY_WITHOUT_BET: {
            if (mpSound) mpSound->setWithBet(false);
            if (notice) notice->closeMarkersExcept(-1);
            // Play without a bet shows a random pattern of single medals. The board's count is
            // written first because setInitialMedal reads it as the number the pile stands for.
            for (s32 t : cQelMinigame4Board::idlePattern(gRandom.next())) {
                mBoard.floor(t).medals = 1;
                setInitialMedal(t, 1, 3, false);
            }
            playCue(408);
            if (mpPayout) mpPayout->end();
            break;
        }
        case STEP_POCKET: {
            setResultAccepted();
            if (mpPayout) {
                ++mpPayout->mRolls;
                // Results outside 0-5 count as a roll but not in the table of results.
                if (mResult >= 0 && mResult <= 5) ++mpPayout->mResultCount[mResult];
            }
            setResultApplied();
            // Only the win of this roll starts over. mTotalWin keeps adding up across rolls and is
            // what the verdict compares with the bet.
            mRoundWin = 0;
            // Yields PLAY_ALL, PLAY_NONE or the place of a single character. In the last case the
            // mode itself serves as the index for getCharacter and the markers.
            mPlayMode = cQelMinigame4Board::playModeOf(mResult, mOrder);
            if (mPlayMode == cQelMinigame4Board::PLAY_ALL) {
                for (s32 p = 0; p < 4; ++p)
                    if (uQelMinigame4Character* c = getCharacter(p)) c->jump();
            } else if (cQelMinigame4Board::isOneCharacter(mPlayMode)) {
                if (uQelMinigame4Character* c = getCharacter(mPlayMode)) c->jump();
            }
            break;
        }
        case STEP_PLAY_OVER:
            if (mpPayout) mpPayout->end();
            break;
        case STEP_LATE:
            if (notice) notice->openMain(0);
            if (mpPayout) mpPayout->end();
            break;
        default: break;
    }
    if (mpUI) mpUI->onRequest(s);
}

// Follows the seat's bet while betting is open and ends the request when the cockpit's bet display
// has finished closing. Without a seat the bet counts as 0.
void cQelMinigame4::stepBetTime() {
    const cQelDataSatellite* seat = getSeat();
    const u32 stock = seat ? seat->getUnitBet(static_cast<u32>(mUnitIndex)) : 0u;
    if (mpUI) mpUI->setBetCount(stock);
    // Acts on a change only. mBet takes the new value in the same frame, so each raise is handled
    // once.
    if (stock != mBet) {
        if (uQelMinigame4Notice* n = getNotice()) n->setBet(stock);
        dropAddedMedals(stock > mBet ? stock - mBet : 0u, false);
        mBet = stock;
    }
    // closeBetTime is called every frame from here on until isBetTimeDone; only then is the
    // request finished.
    if (!isBetClosed() || !mpUI) return;
    mpUI->closeBetTime();
    if (mpUI->isBetTimeDone()) resetStep();
}

// Runs the dice chance before the first roll, one step a frame: spend the dice, wait for their
// flight, place what was drawn, and finish a frame later.
void cQelMinigame4::stepPlayStart() {
    switch (mIdleStep) {
        case StartStep::DICE_CHANCE: {
            uQelMinigame4DraskJr* jr = getDraskJr();
            // The boss's son must have come to rest before dice are spent.
            if (isDraskJrOnBoard() && jr && !jr->isSettled()) return;
            const s32 dice = mpUI ? mpUI->getDiceTotal() : 0;
            // With no dice there is nothing to judge, so the judging step is skipped. A forced son
            // is then left to stepNextRound.
            if (dice != 0) {
                mpUI->useDice(dice);
                mIdleStep = StartStep::JUDGE_DICE;
                return;
            }
            mIdleStep = StartStep::DONE;
            return;
        }
        case StartStep::JUDGE_DICE:
            if (mpUI && !mpUI->isDiceChanceIdle()) return;
            if (mpPayout) {
                mpPayout->judge();
                for (s32 t = 0; t < kTiles; ++t) {
                    const s32 kind = mpPayout->mDiceKind[t];
                    // -1 means that no die was drawn for this tile.
                    if (kind == -1) continue;
                    // Takes the first free place: with places 0 and 1 held the die goes to 2, and
                    // with 0 to 2 held to 3, the last one a tile has.
                    s32 place = 0;
                    while (place < 3 && mDice[t][place].get()) ++place;
                    placeDie(kind, t, place);
                    ++mpPayout->mDicePlaced;
                }
                if (mpPayout->mDraskJrDrawn || mForceDraskJr) {
                    // Taken back as it is used, so one draw brings the son once.
                    mpPayout->mDraskJrDrawn = 0;
                    spawnDraskJr();
                }
            } else if (mForceDraskJr) {
                spawnDraskJr();
            }
            mIdleStep = StartStep::DONE;
            return;
        default: resetStep(); return;
    }
}

// Settles what the last roll left over, in a fixed order: pending medals, their fall, the son, the
// camera. Each part returns and is checked again next frame, and the round is reported ready only
// when none is left.
void cQelMinigame4::stepNextRound() {
    if (mPendingAdd != 0) {
        dropAddedMedals(mPendingAdd, false);
        mPendingAdd = 0;
        return;
    }
    // The son needs an empty tile, so he is chosen after the medals have come down.
    if (!mCoins.isIdle()) return;
    if (mDraskJrPending || (mForceDraskJr && !isDraskJrOnBoard())) {
        mDraskJrPending = 0;
        spawnDraskJr();
        return;
    }
    // spawnDraskJr takes the camera out of the overview, so this line holds back the next round
    // until the flight there and back is over.
    if (mCameraMode != CameraMode::OVERVIEW) return;
    setNextReady();
    resetStep();
}

// ---- A roll ----

void cQelMinigame4::pressActiveLine(s32 line) {
    mBoard.pressLine(line);
    if (uQelMinigameSwitch* sw = getSwitch(mBoard.getSwitchIndex(line))) {
        sw->startBlink();
        spawnEffect(mpEffects[EFFECT_SWITCH_DUST], sw->mPos);
    }
}

// Hands the current step to the part that owns it and returns true when the roll is over. With
// endRequest false the request stays open and the caller ends it.
bool cQelMinigame4::playRound(bool endRequest) {
    uQelMinigame4Notice* notice = getNotice();
    const s32 x = actingPosition();
    // May be null; each wait on the acting character then passes at once instead of hanging.
    uQelMinigame4Character* acting = getCharacter(x);
    bool over = false;
    switch (mRoundStep) {
        case RoundStep::ANNOUNCE:
        case RoundStep::PRESS_LINES:
        case RoundStep::WAIT_JUMP:
        case RoundStep::WAIT_FLOORS:
        case RoundStep::CHECK_BOARD:
        case RoundStep::NEXT_LINES:
        case RoundStep::WAIT_WALK: over = stepRoll(notice, x, acting); break;
        case RoundStep::REFILL:
        case RoundStep::WAIT_UNCOVERED:
        case RoundStep::REFILLED: over = stepRefill(notice); break;
        case RoundStep::JACKPOT_ACHIEVEMENT:
        case RoundStep::JACKPOT_SHOW:
        case RoundStep::JACKPOT_TELOP:
        case RoundStep::JACKPOT_WAIT_TELOP:
        case RoundStep::JACKPOT_OVER: over = stepJackpot(notice); break;
        case RoundStep::WATCH_WAIT:
        case RoundStep::VERDICT:
        case RoundStep::WAIT_VERDICT: over = stepVerdict(); break;
        default: over = true; break;
    }
    if (over && endRequest) resetStep();
    return over;
}

// The way of a normal roll: press the lines, drop the floors, pay, then go to the jackpot, the
// refill or the other line set. Returning false from a step means it is still waiting and will run
// again next frame.
bool cQelMinigame4::stepRoll(uQelMinigame4Notice* notice, s32 x, uQelMinigame4Character* acting) {
    bool over = false;
    switch (mRoundStep) {
        case RoundStep::ANNOUNCE:
            // No line is played on this result: the characters watch and the roll goes by
            // WATCH_WAIT to the verdict without touching the board.
            if (mPlayMode == cQelMinigame4Board::PLAY_NONE) {
                if (notice) notice->closeMarkersExcept(-1);
                for (s32 p = 0; p < 4; ++p)
                    if (uQelMinigame4Character* c = getCharacter(p)) c->playWatch();
                if (uQelMinigame4DraskJr* jr = getDraskJr()) jr->taunt();
            } else if (notice) {
                notice->closeMarkersExcept(cQelMinigame4Board::isOneCharacter(mPlayMode) ? mPlayMode : -1);
            }
            mRoundStep = RoundStep::PRESS_LINES;
            break;
        case RoundStep::PRESS_LINES: {
            if (mPlayMode == cQelMinigame4Board::PLAY_NONE) {
                for (s32 p = 0; p < 4; ++p)
                    if (uQelMinigame4Character* c = getCharacter(p); c && !c->isMotionEnd()) return false;
                mWaitTime = 0.0f;
                mRoundStep = RoundStep::WATCH_WAIT;
                break;
            }
            // The switch goes down under the landing character, so pressing waits for it.
            if (acting && !acting->hasLanded()) return false;
            const u32 before = mBoard.getLineSet() == 0 ? mBoard.getColumnMask() : mBoard.getRowMask();
            (void)before;
            // The marks of the roll before must go, or those lines would drop again with the new
            // ones.
            mBoard.clearActiveMask();
            if (mPlayMode == cQelMinigame4Board::PLAY_ALL) {
                for (s32 i = 0; i < 4; ++i) {
                    playCue(404);
                    pressActiveLine(i);
                }
            } else {
                playCue(404);
                // The other switches of the set go dark, leaving only the pressed one blinking.
                for (s32 i = 0; i < 4; ++i)
                    if (i != x)
                        if (uQelMinigameSwitch* sw = getSwitch(mBoard.getSwitchIndex(i))) sw->setUnlit();
                pressActiveLine(x);
            }
            if (isDraskJrOnBoard()) {
                const s32 t = mDraskJrFloor;
                // Columns are tested by the tile's column bit, rows by the reversed row, the same
                // numbering as kRowSwitchZ. Tile 4 is hit by column 0 or by row 2, since 3 - (4 >>
                // 2) is 2.
                const bool hit = mBoard.getLineSet() == 0 ? ((mBoard.getColumnMask() >> (t & 3)) & 1u) != 0
                                                          : ((mBoard.getRowMask() >> (3 - (t >> 2))) & 1u) != 0;
                if (hit) {
                    if (uQelMinigame4DraskJr* jr = getDraskJr()) jr->startle(gRandom.next());
                    // One of the cues 420 to 422.
                    playCue(420 + static_cast<s32>(gRandom.next() % 3u));
                }
            }
            placeLineFrames();
            mRoundStep = RoundStep::WAIT_JUMP;
            break;
        }
        case RoundStep::WAIT_JUMP:
            if (acting && !acting->isIdle()) return false;
            mRoundStep = RoundStep::WAIT_FLOORS;
            // Called at the change of step and not in WAIT_FLOORS, because it pays the medals and
            // draws the pits and must happen once per roll.
            dropFloors();
            break;
        case RoundStep::WAIT_FLOORS:
            // Moves the falling floors by one frame and is true when all have come to rest.
            if (!mBoard.updateFallingFloors()) return false;
            // Medals won from the pits come down at once on the floors left. With none standing
            // they are dropped from the count, and the refill brings its own amount. Returning
            // gives the coins a frame to start before they are waited for.
            if (mPendingAdd != 0) {
                if (mBoard.countStandingFloors() > 0) dropAddedMedals(mPendingAdd, true);
                mPendingAdd = 0;
                return false;
            }
            // The win is booked only after the coins, the win effect and the jackpot notice are
            // over, so their displays do not overlap with the get notice.
            if (!mCoins.isIdle() || mWinEffect.get() || (notice && !notice->isJackpotGone())) return false;
            // Runs once per roll, as the step moves on in the same frame. mRoundWin is kept until
            // the next roll begins; the dice have no such reset and are cleared here.
            if (mRoundWin != 0 || mRoundDice != 0) {
                if (mpUI) mpUI->showGetNotice(static_cast<s32>(mRoundWin), mRoundDice, false);
                if (mpPayout) {
                    mpPayout->mDiceAcquired += mRoundDice;
                    mpPayout->mBaseWin += mRoundWin;
                    mpPayout->mFinalWin = mpPayout->mBaseWin;
                }
                mRoundDice = 0;
            }
            // Kept for the later steps and for finishRoundLines, which all decide by this one
            // count.
            mStandingFloors = mBoard.countStandingFloors();
            mRoundStep = RoundStep::CHECK_BOARD;
            break;
        case RoundStep::CHECK_BOARD:
            if (mpUI && mpUI->hasGetNotice()) return false;
            if (mStandingFloors == 0) {
                if (mpUI) mpUI->closeBalloon();
                playCommon(71);
                if (notice) notice->showBoardCleared();
                for (s32 p = 0; p < 4; ++p)
                    if (uQelMinigame4Character* c = getCharacter(p)) c->playCheer();
            }
            mRoundStep = RoundStep::NEXT_LINES;
            break;
        case RoundStep::NEXT_LINES:
            if (notice && !notice->isBoardClearedGone()) return false;
            // Tested before the empty board: if the son fell with the last floors, the jackpot
            // ends the game and no refill is made.
            if (mDraskJrFell) {
                for (s32 i = 0; i < 8; ++i)
                    if (uQelMinigameSwitch* sw = getSwitch(i)) sw->setUnlit();
                if (notice) notice->closeMarkersExcept(-1);
                mRoundStep = RoundStep::JACKPOT_ACHIEVEMENT;
            } else if (mStandingFloors == 0) {
                qelMinigameSlot::startWipe(mWipe, mStation, mUnitIndex);
                if (notice) notice->closeMarkersExcept(-1);
                mRoundStep = RoundStep::REFILL;
            } else {
                // From the columns the characters walk over to the rows, from the rows back to
                // their home places.
                const s32 type =
                    mBoard.getLineSet() == 0 ? uQelMinigame4Character::WALK_LEAVE : uQelMinigame4Character::WALK_RETURN;
                for (s32 p = 0; p < 4; ++p)
                    if (uQelMinigame4Character* c = getCharacter(p)) c->walk(type);
                // The board is switched to the coming set just long enough to relight its floors
                // and find its switches, then switched back. The real change is made in
                // finishRoundLines, after the walk.
                mBoard.setLineSet(mBoard.getLineSet() ^ 1);
                mBoard.relightFloors();
                // The switches of the coming set light up.
                for (s32 i = 0; i < 4; ++i)
                    if (uQelMinigameSwitch* sw = getSwitch(mBoard.getSwitchIndex(i))) sw->setLit();
                mBoard.setLineSet(mBoard.getLineSet() ^ 1);
                // The prize glow is removed and set anew in finishRoundLines. The son's floor
                // keeps the effect of his landing.
                for (s32 t = 0; t < kTiles; ++t)
                    if (uQelMinigame4Floor* floor = getFloor(t); floor && !(isDraskJrOnBoard() && t == mDraskJrFloor))
                        floor->removeEffect();
                if (notice) notice->closeMarkersExcept(-1);
                mRoundStep = RoundStep::WAIT_WALK;
            }
            break;
        case RoundStep::WAIT_WALK:
            if (acting && acting->isWalking()) return false;
            finishRoundLines();
            over = true;
            break;
        default: break;
    }
    return over;
}

// Rebuilds an empty board behind a wipe.
bool cQelMinigame4::stepRefill(uQelMinigame4Notice* notice) {
    bool over = false;
    switch (mRoundStep) {
        case RoundStep::REFILL: {
            // Everything below changes the scene at a stroke, so it waits until the wipe hides it.
            if (!qelMinigameSlot::isWipeCovered(mWipe)) return false;
            auto* wipe = cQelMinigameObject::linked<uQelWipeSatellite>(mWipe);
            mBoard.reset();
            mCoins.clear();
            for (s32 t = 0; t < kTiles; ++t)
                if (uQelMinigame4Floor* floor = getFloor(t)) floor->reset();
            if (notice)
                for (s32 t = 0; t < kTiles; ++t) notice->removeTileCounter(t);
            for (s32 i = 0; i < 8; ++i)
                if (uQelMinigameSwitch* sw = getSwitch(i)) sw->setLit();
            for (s32 p = 0; p < 4; ++p)
                if (uQelMinigame4Character* c = getCharacter(p)) c->returnHome();
            if (wipe) wipe->wipeOut();
            // The first argument 1 stands for the columns, the same value finishRoundLines passes
            // for line set 0.
            if (notice) notice->showMarkers(1, false, false, false, false);
            if (mpPayout) {
                // The new medals are only noted here. stepNextRound drops them once the wipe is
                // gone, so that their fall can be seen; the son is put off in the same way.
                mPendingAdd = mpPayout->refill();
                if (mpPayout->mDraskJrDrawn) {
                    mpPayout->mDraskJrDrawn = 0;
                    mDraskJrPending = 1;
                }
            }
            mRoundStep = RoundStep::WAIT_UNCOVERED;
            break;
        }
        case RoundStep::WAIT_UNCOVERED: {
            if (!qelMinigameSlot::isWipeUncovered(mWipe)) return false;
            cQelMinigameObject::killLink(mWipe);
            mRoundStep = RoundStep::REFILLED;
            break;
        }
        case RoundStep::REFILLED: over = true; break;
        default: break;
    }
    return over;
}

// Shows the achievement, the award and the telop one after the other and then ends the game. A
// display that could not be made counts as finished, so the chain does not stop on it.
bool cQelMinigame4::stepJackpot(uQelMinigame4Notice* notice) {
    bool over = false;
    switch (mRoundStep) {
        case RoundStep::JACKPOT_ACHIEVEMENT: {
            const u32 view = cQelMinigameObject::viewMaskOf(mStation, mUnitIndex);
            const u64 group = cQelMinigameObject::groupMaskOf(mStation, mUnitIndex);
            cQelMinigameObject::killLink(mAchievement);
            auto* achievement = new uQelMiniGame4NoticeAchievement();
            achievement->setup(view, mStation);
            addUnit(mAchievement, achievement, 13, group);
            // With no floor standing, CHECK_BOARD has already set the characters cheering.
            if (mBoard.countStandingFloors() > 0)
                for (s32 p = 0; p < 4; ++p)
                    if (uQelMinigame4Character* c = getCharacter(p)) c->playCheer();
            mRoundStep = RoundStep::JACKPOT_SHOW;
            break;
        }
        case RoundStep::JACKPOT_SHOW: {
            if (auto* a = cQelMinigameObject::linked<uQelMiniGame4NoticeAchievement>(mAchievement); a && !a->isDone())
                return false;
            cQelMinigameObject::killLink(mAchievement);
            if (notice) notice->showJackpot(kJackpotAward, true);
            playCommon(95);
            mRoundStep = RoundStep::JACKPOT_TELOP;
            break;
        }
        case RoundStep::JACKPOT_TELOP: {
            // Goes on once the award is fully open, or already gone.
            if (notice && !notice->isJackpotOpen() && !notice->isJackpotGone()) return false;
            const u32 view = cQelMinigameObject::viewMaskOf(mStation, mUnitIndex);
            const u64 group = cQelMinigameObject::groupMaskOf(mStation, mUnitIndex);
            if (openOptional(mTelop, "st\\cmn\\gui\\telop_mini", 2000, 20, view, group))
                if (auto* d = cQelMinigameObject::linked<uExtGUIInstantDisp>(mTelop))
                    d->setSubItemSequence("setmlt", 10020);
            mRoundStep = RoundStep::JACKPOT_WAIT_TELOP;
            break;
        }
        case RoundStep::JACKPOT_WAIT_TELOP: {
            auto* d = cQelMinigameObject::linked<uExtGUIInstantDisp>(mTelop);
            // Closes the telop when its animation has been shown, then waits here until it is
            // closed.
            if (d && !d->isClosed()) {
                if (d->isOpen() && d->isShownAnimationEnd()) d->close();
                return false;
            }
            cQelMinigameObject::killLink(mTelop);
            // From the next frame on update answers requests without playing them.
            mGameOver = 1;
            mRoundStep = RoundStep::JACKPOT_OVER;
            over = true;
            break;
        }
        case RoundStep::JACKPOT_OVER: over = true; break;
        default: break;
    }
    return over;
}

bool cQelMinigame4::stepVerdict() {
    bool over = false;
    switch (mRoundStep) {
        case RoundStep::WATCH_WAIT:
            // Counts frames: the characters are watched for 15 of them before the verdict.
            mWaitTime += 1.0f;
            if (mWaitTime >= 15.0f) mRoundStep = RoundStep::VERDICT;
            break;
        case RoundStep::VERDICT: {
            // No reaction without a bet or below half of it. The half is rounded down: with a bet
            // of 5, a total win of 1 is passed over and 2 gets a verdict.
            if (mBet == 0 || mTotalWin < mBet / 2) {
                mRoundStep = RoundStep::VERDICT_OVER;
                over = true;
                break;
            }
            for (s32 p = 0; p < 4; ++p) {
                uQelMinigame4Character* c = getCharacter(p);
                if (!c) continue;
                switch (cQelMinigame4Board::verdictOf(mBet, mTotalWin)) {
                    case cQelMinigame4Board::VERDICT_CHEER: c->playCheer(); break;
                    case cQelMinigame4Board::VERDICT_FAIR: c->playFairResult(); break;
                    default: c->playPoorResult(); break;
                }
            }
            mRoundStep = RoundStep::WAIT_VERDICT;
            break;
        }
        case RoundStep::WAIT_VERDICT:
            // All four got the same kind of motion, so the one at place 0 stands for the rest.
            if (uQelMinigame4Character* c = getCharacter(0); c && !c->isIdle()) return false;
            mRoundStep = RoundStep::VERDICT_OVER;
            over = true;
            break;
        default: break;
    }
    return over;
}

// Makes the other line set the current one and prepares the board for the next roll: balloon,
// markers, hints and prize glow.
void cQelMinigame4::finishRoundLines() {
    uQelMinigame4Notice* notice = getNotice();
    for (UnitLink& l : mPitEffects) cQelMinigameObject::killLink(l);
    // One floor left means the next hit on it clears the board, which the balloon announces.
    if (mStandingFloors == 1) {
        playCommon(70);
        if (mpUI) mpUI->openBalloon();
    } else if (mpUI) {
        mpUI->closeBalloon();
    }
    mBoard.setLineSet(mBoard.getLineSet() ^ 1);
    const u32 marks = mBoard.hintMarks(mDraskJrFloor);
    if (notice)
        notice->showMarkers(mBoard.getLineSet() == 1 ? 0 : 1, (marks & 1u) != 0, (marks & 2u) != 0, (marks & 4u) != 0,
                            (marks & 8u) != 0);
    for (s32 j = 0; j < 4; ++j)
        if ((marks >> j) & 1u)
            if (uQelMinigame4Character* c = getCharacter(j)) c->playHint();
    // The floors have to carry the board's current medals and dice before hasPrize is asked below.
    syncFloors();
    for (s32 t = 0; t < kTiles; ++t)
        if (uQelMinigame4Floor* floor = getFloor(t); floor && floor->hasPrize())
            floor->attachEffect(spawnEffect(mpEffects[EFFECT_GLOW], tilePosition(t)));
}

// Drops the marked lines and collects what lay on them: medals go to the win, dice to mRoundDice,
// and the son starts the jackpot. Lines that meet a pit draw extra medals, which wait in
// mPendingAdd.
void cQelMinigame4::dropFloors() {
    uQelMinigame4Notice* notice = getNotice();
    // Noted before the board drops, since afterwards the loop still has to know which tiles
    // carried a pile.
    u32 held[kTiles];
    for (s32 t = 0; t < kTiles; ++t) held[t] = mBoard.floor(t).medals;
    const cQelMinigame4Board::Drop drop = mBoard.dropFloors(mDraskJrFloor);
    for (s32 t : drop.dropped) {
        // -1 marks a tile without a floor; dropAddedMedals leaves such entries alone.
        if (mpPayout) mpPayout->mMedal[t] = -1;
        spawnEffect(mpEffects[EFFECT_DUST], tilePosition(t));
        if (held[t] != 0) {
            mCoins.mTileCoin[t] = false;
            if (uQelMinigame4Coin* pile = getTileCoin(t)) pile->setVisible(false);
            if (notice) notice->removeTileCounter(t);
            playCue(406);
        }
        // Each die still linked in one of the four places counts as one won, and its unit goes
        // with the floor.
        for (s32 place = 0; place < 4; ++place) {
            if (!mDice[t][place].get()) continue;
            ++mRoundDice;
            killDie(t, place);
        }
        mBoard.floor(t).dice = 0;
        if (t == mDraskJrFloor) {
            playCue(424);
            if (uQelMinigame4DraskJr* jr = getDraskJr()) jr->fall();
            startFlight(t, CameraMode::TO_JACKPOT);
            // Tile counters would be out of place while the camera flies. updateCamera shows them
            // again when it is back at the overview.
            if (notice) notice->setCountersVisible(false);
            mDraskJrFell = 1;
        }
    }
    mRoundWin += drop.medals;
    mTotalWin += drop.medals;
    // Cleared before the pits are drawn, because dropAddedMedals puts down whatever mAdded holds
    // and would otherwise lay the last shares again.
    if (mpPayout) mpPayout->clearAdded();
    for (s32 t : drop.pits) {
        VxVector4 at = tilePosition(t);
        at.y += 30.0f;
        if (notice) notice->showPitMarker(t, at);
        // Every pit gets its marker, but the effect, the cue and the pending medals come only with
        // a draw above 0. Several pits add up: draws of 2, 0 and 3 leave 5 pending.
        const u32 v = mpPayout ? mpPayout->pitLottery() : 0u;
        if (v > 0) {
            cQelMinigameObject::killLink(mPitEffects[t]);
            mPitEffects[t] = spawnEffect(mpEffects[EFFECT_PIT], tilePosition(t));
            mPendingAdd += v;
            playCue(407);
        }
    }
    if (!drop.pits.empty() && isDraskJrOnBoard()) {
        // One of the cues 415 to 419.
        playCue(415 + static_cast<s32>(gRandom.next() % 5u));
        if (uQelMinigame4DraskJr* jr = getDraskJr()) jr->taunt();
    }
    mFloorsDropped += drop.count;
    if (mpPayout) mpPayout->mDropped += drop.count;
    if (drop.count != 0) playCue(405);
}

// ---- Medals, dice and the boss's son ----

void cQelMinigame4::setInitialMedal(s32 tile, s32 count, s32 interval, bool instant) {
    mCoins.start(tile, mBoard.floor(tile).medals, count, interval, instant);
}

// Lays the payout's added medals on the tiles. The share of each tile is read from mAdded, where 0
// means nothing falls there.
void cQelMinigame4::dropAddedMedals(u32 amount, bool instant) {
    (void)amount;
    if (!mpPayout) return;
    for (s32 t = 0; t < kTiles; ++t) {
        const u32 a = mpPayout->mAdded[t];
        if (a == 0) continue;
        mBoard.floor(t).medals += a;
        // At most 8 coins fall per tile, however large the share: 3 medals show 3 coins, 20 show
        // 8. The full amount is still handed over for the counter.
        mCoins.start(t, a, a < 8 ? static_cast<s32>(a) : 8, 3, instant);
    }
    // Gives the new counts back to the payout so both sides agree; tiles marked -1 have no floor
    // and stay so.
    for (s32 t = 0; t < kTiles; ++t)
        if (mpPayout->mMedal[t] != -1) mpPayout->mMedal[t] = static_cast<s32>(mBoard.floor(t).medals);
}

void cQelMinigame4::killDie(s32 tile, s32 place) { cQelMinigameObject::killLink(mDice[tile & 15][place & 3]); }

void cQelMinigame4::placeDie(s32 kind, s32 tile, s32 place) {
    if (tile < 0 || tile >= kTiles) return;
    // A die already in this place is replaced.
    killDie(tile, place);
    auto* die = new uQelMinigame4Dice(kind);
    die->setDrawView(cQelMinigameObject::viewMaskOf(mStation, mUnitIndex));
    VxVector4 at = tilePosition(tile);
    at.y += 35.0f;
    die->setPlace(tile, place, at);
    // The board's dice count goes up only for a die that really was added.
    if (!addUnit(mDice[tile][place & 3], die, 12, cQelMinigameObject::groupMaskOf(mStation, mUnitIndex))) return;
    ++mBoard.floor(tile).dice;
    if (cUnit* effect = spawnEffect(mpEffects[EFFECT_DICE], die->mPos)) {
        // The cast holds because spawnEffect creates nothing but uEffect. As a child of the die
        // the effect moves with it.
        static_cast<uEffect*>(effect)->setParent(die, -1);
        die->setEffect(effect);
    }
}

// Puts the son on an empty tile and starts the camera's flight to him. With no empty tile nothing
// happens at all.
void cQelMinigame4::spawnDraskJr() {
    const std::vector<s32> empty = mBoard.emptyTiles();
    if (empty.empty()) return;
    cQelMinigameObject::killLink(mDraskJr);
    auto* jr = new uQelMinigame4DraskJr();
    jr->setDrawView(cQelMinigameObject::viewMaskOf(mStation, mUnitIndex));
    jr->setSound(mpSound);
    // The tile index is set only after the unit was accepted, so a refused one leaves no new
    // position behind.
    if (!addUnit(mDraskJr, jr, 12, cQelMinigameObject::groupMaskOf(mStation, mUnitIndex))) return;
    mDraskJrFloor = mBoard.chooseDraskJrFloor(gRandom.next(), mFixDraskJrFloor != 0, mDraskJrFloorSetting);
    // If the board names no tile, the first empty one is taken; the check above made sure there is
    // one.
    if (mDraskJrFloor < 0) mDraskJrFloor = empty[0];
    VxVector4 at = tilePosition(mDraskJrFloor);
    at.y += 32.0f;
    jr->land(mDraskJrFloor, at);
    // The flight is prepared now but does not move until he has arrived, see updateCamera.
    startFlight(mDraskJrFloor, CameraMode::TO_DRASK_JR);
    if (uQelMinigame4Notice* n = getNotice()) n->setCountersVisible(false);
    playCue(409);
    if (uQelMinigame4Floor* floor = getFloor(mDraskJrFloor))
        floor->attachEffect(spawnEffect(mpEffects[EFFECT_LANDING], tilePosition(mDraskJrFloor)));
}

void cQelMinigame4::updateCoinDrops() {
    // Frames are counted before the drops are updated, so update sees this frame's values.
    mCoins.advance();
    mCoins.update(mBet != 0);
}

// The frame is kept here as well as in the unit, so the fall can be timed when the unit or its
// motion is missing.
void cQelMinigame4::Coins::playCoin(s32 coin, f32 frame) {
    mVisible[coin] = true;
    mFrame[coin] = frame;
    if (uQelMinigame4Coin* c = mpGame->getDropCoin(coin)) c->playFall(frame);
}

void cQelMinigame4::Coins::hideCoin(s32 coin) {
    mVisible[coin] = false;
    if (uQelMinigame4Coin* c = mpGame->getDropCoin(coin)) c->setVisible(false);
}

// A coin with its fall motion lands when the motion ends, one without it
// after a fixed fall.
bool cQelMinigame4::Coins::isCoinMotionEnd(s32 coin) const {
    uQelMinigame4Coin* c = mpGame->getDropCoin(coin);
    if (c && c->hasMotion()) return c->isFallEnd();
    // Uses the frame counted by advance, so a coin that cannot be drawn still lands and the drops
    // become idle.
    return mFrame[coin] >= static_cast<f32>(kCoinFallFrames);
}

f32 cQelMinigame4::Coins::getCoinFrame(s32 coin) const {
    uQelMinigame4Coin* c = mpGame->getDropCoin(coin);
    return c && c->hasMotion() ? c->getFallFrame() : mFrame[coin];
}

void cQelMinigame4::Coins::showTileCoin(s32 tile) {
    mTileCoin[tile] = true;
    if (uQelMinigame4Coin* c = mpGame->getTileCoin(tile)) c->setVisible(true);
}

// Forgets all running drops and hides both kinds of coin. Units that do not exist are skipped, so
// it can run before createScene.
void cQelMinigame4::Coins::clear() {
    reset();
    for (s32 j = 0; j < kCoins; ++j) {
        mVisible[j] = false;
        if (uQelMinigame4Coin* c = mpGame->getDropCoin(j)) c->setVisible(false);
    }
    for (s32 t = 0; t < kTiles; ++t) {
        mTileCoin[t] = false;
        if (uQelMinigame4Coin* c = mpGame->getTileCoin(t)) c->setVisible(false);
    }
}

void cQelMinigame4::Coins::advance() {
    // Hidden coins do not age; playCoin gives them their frame when they start.
    for (s32 j = 0; j < kCoins; ++j)
        if (mVisible[j]) mFrame[j] += 1.0f;
}

// Shows the tile's whole count from the board, while addCounter raises the display by the medals
// given.
void cQelMinigame4::Coins::setCounter(s32 tile) {
    if (uQelMinigame4Notice* n = mpGame->getNotice())
        n->setTileCounter(mpGame->mBoard.floor(tile).medals, tile, tilePosition(tile));
}

void cQelMinigame4::Coins::addCounter(s32 tile, u32 medals) {
    if (uQelMinigame4Notice* n = mpGame->getNotice()) n->addTileCounter(medals, tile, tilePosition(tile));
}

void cQelMinigame4::Coins::playLanding() { mpGame->playCue(408); }

// ---- Camera ----

void cQelMinigame4::startFlight(s32 tile, CameraMode kind) {
    captureCut(cutOfTile(tile), mCameraGoal[0], mCameraGoal[1]);
    captureCut(0, mCameraStart[0], mCameraStart[1]);
    mCameraMode = kind;
    mCameraT = 0.0f;
    if (auto* camera = cQelMinigameObject::linked<uMinigame4Camera>(mCamera)) camera->mUpdatePose = 0;
}

// Moves the camera from overview to goal, holds it there, and flies it back. The mode tells which
// notice opens on arrival, and HOLD is left only when those notices are gone.
void cQelMinigame4::updateCamera() {
    uQelMinigame4Notice* notice = getNotice();
    uQelMinigame4DraskJr* jr = getDraskJr();
    // The flight to the son waits until he has arrived; the other two start at once.
    const bool flying = mCameraMode == CameraMode::BACK || mCameraMode == CameraMode::TO_JACKPOT ||
        (mCameraMode == CameraMode::TO_DRASK_JR && isDraskJrOnBoard() && jr && jr->hasArrived());
    if (flying) {
        // A step of 0.05 makes a flight of about twenty frames at even speed; at 0.5 the camera is
        // halfway.
        mCameraT += 0.05f;
        VxVector4 eye, target;
        // Eye and target are blended alike, x, y and z being read as three floats in a row.
        for (s32 i = 0; i < 3; ++i) {
            (&eye.x)[i] = (&mCameraStart[0].x)[i] + ((&mCameraGoal[0].x)[i] - (&mCameraStart[0].x)[i]) * mCameraT;
            (&target.x)[i] = (&mCameraStart[1].x)[i] + ((&mCameraGoal[1].x)[i] - (&mCameraStart[1].x)[i]) * mCameraT;
        }
        eye.w = target.w = 0.0f;
        if (auto* camera = cQelMinigameObject::linked<uMinigame4Camera>(mCamera)) {
            camera->mCameraPos = eye;
            camera->mTargetPos = target;
        }
        if (mCameraT >= 1.0f) {
            switch (mCameraMode) {
                case CameraMode::TO_DRASK_JR:
                    playCommon(74);
                    if (notice) notice->showDraskJrBalloon();
                    mCameraMode = CameraMode::HOLD;
                    break;
                case CameraMode::TO_JACKPOT: {
                    playCommon(68);
                    if (notice) notice->showJackpot(kJackpotAward, false);
                    cQelMinigameObject::killLink(mWinEffect);
                    auto* effect = new uQelEffectGUIGetJpFromDesert();
                    effect->setDrawView(cQelMinigameObject::viewMaskOf(mStation, mUnitIndex));
                    if (addUnit(mWinEffect, effect, 13, cQelMinigameObject::groupMaskOf(mStation, mUnitIndex)))
                        effect->start(static_cast<u32>(mStation), static_cast<u32>(mUnitIndex), 0, kJackpotAward);
                    if (mpUI) mpUI->closeJackpotNavi();
                    if (mpPayout) ++mpPayout->mDraskJrJackpots;
                    // The son no longer counts as on the board from here, so hit tests and hints
                    // stop using his tile and the return flight does not arm the jackpot
                    // navigation.
                    mDraskJrFloor = -1;
                    mCameraMode = CameraMode::HOLD;
                    break;
                }
                case CameraMode::BACK:
                    if (isDraskJrOnBoard() && mpUI) mpUI->armJackpotNavi();
                    mCameraMode = CameraMode::OVERVIEW;
                    if (notice) notice->setCountersVisible(true);
                    break;
                default: break;
            }
        }
        return;
    }
    if (mCameraMode != CameraMode::HOLD) return;
    ++mCameraHold;
    const bool clear = !notice || (notice->isBalloonGone() && notice->isJackpotGone());
    // The view is held for at least 60 frames, and longer while the balloon, the award or the win
    // effect still shows.
    if (clear && !mWinEffect.get() && mCameraHold > 59) {
        mCameraHold = 0;
        mCameraMode = CameraMode::BACK;
        // Start and goal change places, so the same blend flies the camera back to the overview.
        for (s32 i = 0; i < 2; ++i) {
            const VxVector4 swap = mCameraGoal[i];
            mCameraGoal[i] = mCameraStart[i];
            mCameraStart[i] = swap;
        }
        mCameraT = 0.0f;
    }
}
