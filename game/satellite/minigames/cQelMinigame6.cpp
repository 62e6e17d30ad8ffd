// Minigame 6, the balloons, in sections:
//
//   Creation and what the game asks of others
//   Requests
//   A roll: the pops, the win and the bonus, the fever
//   The field
//   Popping

#include "game/satellite/minigames/cQelMinigame6.h"

#include <math.h>

#include "engine/core/VxRandom.h"
#include "engine/core/sResource.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/uScheduler.h"
#include "engine/model/uModel.h"
#include "engine/scene/sUnit.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/common/uQelWipeSatellite.h"
#include "game/satellite/minigames/QelMinigameSlot.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigame6UI.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/minigames/rQelMinigame6.h"
#include "game/satellite/minigames/uQelMinigame6Balloon.h"
#include "game/satellite/minigames/uQelMinigame6Character.h"
#include "game/satellite/minigames/uQelMinigame6Notice.h"
#include "game/satellite/records/cQelPayoutMinigame6.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"

VX_DTI_DEFINE(cQelMinigame6, cQelMinigameBase, VxDTI::ATTR_ABSTRACT);

QEL_REGISTER_MODE(cQelGameBaseSatellite::MODE_MINIGAME_6, cQelMinigame6::create(args.mStation, args.mIndex));

using qelMinigameSlot::addUnit;
using B = uQelMinigame6Balloon;

namespace {

// The order is fixed by the code below: createBalloon() picks entries 0 to 5 as hit effects, 6 is
// the bonus effect, and launchIcon() uses 7 and 8 as trails.
constexpr const char* kMinigame6EffectPath[10] = {
    "eff\\mini6\\efl\\ef_mini6_hit_char",   "eff\\mini6\\efl\\ef_mini6_hit_gold",
    "eff\\mini6\\efl\\ef_mini6_hit_mystra", "eff\\mini6\\efl\\ef_mini6_hit_rainbow",
    "eff\\cmn\\efl\\ef_c_hit_nm",           "eff\\mini6\\efl\\ef_mini6_hit_gold",
    "eff\\cmn\\efl\\ef_c_clear02_m6",       "eff\\mini6\\efl\\ef_mini6_line00",
    "eff\\mini6\\efl\\ef_mini6_line01",     "eff\\mini6\\efl\\ef_mini6_item00"};
// Fever stock targets in the scene, over the cockpit's gauge.
constexpr f32 kStockTargetX[5] = {31.0f, 46.0f, 61.0f, 76.0f, 91.0f};
constexpr f32 kStockTargetY = -23.0f;
constexpr f32 kIconZ = 50.0f;
// A burst reaches row and fever balloons whose x lies from -40 to 160, both ends included. The two
// outer clouds made in init() stand at the same x values.
constexpr f32 kBurstLeft = -40.0f;
constexpr f32 kBurstRight = 160.0f;

// Gold is not a kind of its own but a character balloon with character -1, so a test of the kind
// alone cannot tell the two apart. Null gives false.
bool isGold(const B* b) { return b && b->getKind() == B::KIND_CHARA && b->getCharacter() == -1; }
// Reads the balloon without a null test, so callers check the pointer first.
bool inBurst(const B* b) { return b->mPos.x >= kBurstLeft && b->mPos.x <= kBurstRight; }

}  // namespace

constexpr f32 cQelMinigame6::kStackHeight[3];

cQelMinigame6::cQelMinigame6(s32 station, s32 unitIndex) : cQelMinigameBase(station, unitIndex) {}

// ---- creation and what the game asks of others ----

cQelGameBaseSatellite* cQelMinigame6::create(s32 station, s32 unitIndex) {
    // Without its payout table no win could be settled, without its screens
    // nothing could be shown: the slot gets no game rather than the program
    // ending.
    if (!qelMinigameSlot::hasContent("minigame 6", &rQelPayoutMinigame6::DTI, "st\\payout\\minigame6",
                                     "st\\mini\\mini6\\gui\\total_balloon"))
        return nullptr;
    return new cQelMinigame6(station, unitIndex);
}

cQelMinigame6::~cQelMinigame6() {
    delete mpPayout;
    mpPayout = nullptr;
    delete mpUI;
    mpUI = nullptr;
    delete mpSound;
    mpSound = nullptr;
    for (UnitLink* l : {&mNotice, &mCamera, &mLight, &mWipe, &mBonusEffect}) cQelMinigameObject::killLink(*l);
    for (UnitLink& l : mCharacters) cQelMinigameObject::killLink(l);
    for (UnitLink& l : mRowBalloons) cQelMinigameObject::killLink(l);
    for (UnitLink& l : mStackBalloons) cQelMinigameObject::killLink(l);
    for (UnitLink& l : mFeverBalloons) cQelMinigameObject::killLink(l);
    for (rEffectList*& list : mEffectLists) {
        if (list) list->release();
        list = nullptr;
    }
    for (UnitLink& l : mIcons) cQelMinigameObject::killLink(l);
    for (UnitLink* l : {&mSky, &mCloudLeft, &mCloudRight}) cQelMinigameObject::killLink(*l);
    for (UnitLink& l : mClouds) cQelMinigameObject::killLink(l);
    for (UnitLink& l : mLaneEffects) cQelMinigameObject::killLink(l);
    // The timelines go last, after the sky, clouds and lane effects that play them have been
    // dropped.
    for (rScheduler*& timeline : mpSchedulers) {
        if (timeline) timeline->release();
        timeline = nullptr;
    }
}

// init() loads these in order into mpSchedulers, and createScheduler() uses its index argument on
// that array.
const char* const cQelMinigame6::kSchedulerPath[4] = {
    "st\\mini\\mini6\\sch\\bg\\aozora_bg_hiru", "st\\mini\\mini6\\sch\\bg\\aozora_bg_yoru",
    "st\\mini\\mini6\\sch\\cloud\\idle", "st\\mini\\mini6\\sch\\cloud\\jump"};

uScheduler* cQelMinigame6::getSky() const { return cQelMinigameObject::linked<uScheduler>(mSky); }

uScheduler* cQelMinigame6::createScheduler(s32 index, bool loop, const VxVector4& position) {
    // An index out of range or a timeline that is not loaded still produces a unit, just one with
    // nothing to play.
    rScheduler* timeline = index >= 0 && index < 4 ? mpSchedulers[index] : nullptr;
    auto* unit = new uScheduler();
    if (timeline) unit->setScheduler(timeline);
    unit->setPause(false);
    unit->mLoop = loop;
    const u32 view = cQelMinigameObject::viewMaskOf(mStation, mUnitIndex);
    unit->setDrawView(view);
    // This link serves only the addUnit() call. The caller stores the returned unit in a link of
    // its own, and null means the unit was not added.
    UnitLink link;
    if (!addUnit(link, unit, 5, cQelMinigameObject::groupMaskOf(mStation, mUnitIndex))) return nullptr;
    // The first step makes the track objects.
    unit->move();
    // The view mask goes to each object the timeline made, but only models are moved to the
    // position. Tracks without an object are skipped.
    for (u32 i = 0; i < unit->getUnitTrackNum(); ++i) {
        cUnit* object = unit->getTrackObject(i);
        if (!object) continue;
        object->setDrawView(view);
        if (object->isKindOf(&uModel::DTI)) static_cast<uModel*>(object)->mPos = position;
    }
    return unit;
}

cQelPayoutMinigame6* cQelMinigame6::createPayout() {
    auto* payout = new cQelPayoutMinigame6();
    payout->setup(mStation, mUnitIndex);
    return payout;
}

cQelDataSatellite* cQelMinigame6::getSeat() const { return qelMinigameSlot::seatOf(mStation); }

void cQelMinigame6::playCue(s32 cue) {
    if (mpSound) mpSound->play(cue);
}
void cQelMinigame6::playCommon(s32 id) {
    if (mpSound) mpSound->playCommon(id);
}

uQelMinigame6Notice* cQelMinigame6::getNotice() const {
    return cQelMinigameObject::linked<uQelMinigame6Notice>(mNotice);
}
uQelMinigame6Character* cQelMinigame6::getCharacter(s32 lane) const {
    return lane >= 0 && lane < kLanes ? cQelMinigameObject::linked<uQelMinigame6Character>(mCharacters[lane]) : nullptr;
}
B* cQelMinigame6::getRowBalloon(s32 i) const {
    return i >= 0 && i < kRow ? cQelMinigameObject::linked<B>(mRowBalloons[i]) : nullptr;
}
// Three entries per lane: lane 2, row 1 is entry 7. An index out of range gives null just like an
// empty place, so callers need a single test.
B* cQelMinigame6::getStackBalloon(s32 lane, s32 row) const {
    return lane >= 0 && lane < kLanes && row >= 0 && row < 3
        ? cQelMinigameObject::linked<B>(mStackBalloons[lane * 3 + row])
        : nullptr;
}
// Four entries per column: column 5, row 2 is entry 22. Row 0 is the top row, which alone takes
// the inserted dice.
B* cQelMinigame6::getFeverBalloon(s32 column, s32 row) const {
    return column >= 0 && column < kFeverColumns && row >= 0 && row < 4
        ? cQelMinigameObject::linked<B>(mFeverBalloons[column * 4 + row])
        : nullptr;
}

// Turns a character number into the lane it stands in, since the order is shuffled at the start.
// With lanes holding 2, 0, 3, 1, character 3 gives lane 2. A number that stands nowhere gives -1.
s32 cQelMinigame6::laneOfCharacter(s32 number) const {
    for (s32 l = 0; l < kLanes; ++l)
        if (mLaneCharacter[l] == number) return l;
    return -1;
}

// Takes a plain function pointer, so the lambdas passed in cannot capture anything. Lanes without
// a character are skipped.
void cQelMinigame6::allCharacters(void (*what)(uQelMinigame6Character&)) {
    for (s32 l = 0; l < kLanes; ++l)
        if (uQelMinigame6Character* c = getCharacter(l)) what(*c);
}

// Can run again: sound, payout, screens and resources are kept if present, while the linked units
// are dropped and made anew. The order matters because later parts are handed pointers to earlier
// ones.
bool cQelMinigame6::init() {
    const u32 view = cQelMinigameObject::viewMaskOf(mStation, mUnitIndex);
    const u64 group = cQelMinigameObject::groupMaskOf(mStation, mUnitIndex);
    sResource* resources = sResource::getInstance();

    // The fever field's drift; without the data file the balloons' own.
    if (auto* data = resources ? static_cast<rQelMinigame6*>(resources->getResource(
                                     &rQelMinigame6::DTI, "st\\mini\\mini6\\data", sResource::REQ_LOOKUP))
                               : nullptr) {
        mFeverSpeed = data->mFeverSpeed;
        data->release();
    }
    qelMinigameSlot::addCameraAndLight(mCamera, mLight, mStation, mUnitIndex);

    if (!mpSound) {
        mpSound = new cQelMiniGameSound();
        mpSound->setup(mStation, 5, mUnitIndex);
    }
    // Needed before the notice and the cockpit below, which are both given this pointer and the
    // sound object's.
    if (!mpPayout) mpPayout = createPayout();

    cQelMinigameObject::killLink(mNotice);
    auto* notice = new uQelMinigame6Notice();
    notice->setOwner(this);
    notice->setStation(mStation);
    notice->setUnitIndex(mUnitIndex);
    notice->setDrawView(view);
    notice->setSound(mpSound);
    notice->setPayout(mpPayout);
    addUnit(mNotice, notice, 8, group);

    if (!mpUI) {
        mpUI = new cQelMinigame6UI();
        mpUI->mStation = mStation;
        mpUI->mUnitIndex = mUnitIndex;
        mpUI->setPayout6(mpPayout);
        mpUI->setSound(mpSound);
        mpUI->setup();
    }

    // The timelines are fetched before the first createScheduler() call, which would otherwise
    // make a sky with nothing to play.
    for (s32 i = 0; i < 4 && resources; ++i)
        if (!mpSchedulers[i])
            mpSchedulers[i] = static_cast<rScheduler*>(
                resources->getResource(&rScheduler::DTI, kSchedulerPath[i], sResource::REQ_LOOKUP));
    cQelMinigameObject::killLink(mSky);
    mSky = createScheduler(TIMELINE_DAY, true, VxVector4{0.0f, 0.0f, 0.0f, 0.0f});

    for (s32 k = 0; k < kLanes; ++k) mLaneCharacter[k] = k;
    for (s32 k = 0; k < kLanes; ++k) {
        // The mask gives a lane from 0 to 3. Because entries are merely swapped, each character
        // stays in exactly one lane, which laneOfCharacter() relies on.
        const s32 j = static_cast<s32>(gRandom.next() & 3u);
        const s32 swap = mLaneCharacter[k];
        mLaneCharacter[k] = mLaneCharacter[j];
        mLaneCharacter[j] = swap;
    }
    // Handed over after the shuffle, so the notice receives the final order.
    if (uQelMinigame6Notice* n = getNotice()) n->setLaneCharacters(mLaneCharacter);
    for (s32 l = 0; l < kLanes; ++l) {
        cQelMinigameObject::killLink(mCharacters[l]);
        uQelMinigame6Character* c = createMinigame6Character(mLaneCharacter[l]);
        if (!c) continue;
        c->mPos = {kLaneWidth * static_cast<f32>(l), 0.0f, 0.0f, 0.0f};
        c->mHomeX = c->mPos.x;
        c->setDrawView(view);
        addUnit(mCharacters[l], c, 12, group);
    }
    for (s32 l = 0; l < kLanes; ++l) {
        cQelMinigameObject::killLink(mClouds[l]);
        mClouds[l] =
            createScheduler(TIMELINE_CLOUD, true, VxVector4{kLaneWidth * static_cast<f32>(l), 0.0f, 0.0f, 0.0f});
    }
    cQelMinigameObject::killLink(mCloudLeft);
    mCloudLeft = createScheduler(TIMELINE_CLOUD, true, VxVector4{-40.0f, 0.0f, 0.0f, 0.0f});
    cQelMinigameObject::killLink(mCloudRight);
    mCloudRight = createScheduler(TIMELINE_CLOUD, true, VxVector4{160.0f, 0.0f, 0.0f, 0.0f});

    for (u32 i = 0; i < 10; ++i)
        if (!mEffectLists[i] && resources)
            mEffectLists[i] = static_cast<rEffectList*>(
                resources->getResource(&rEffectList::DTI, kMinigame6EffectPath[i], sResource::REQ_LOOKUP));

    // Without a payout the codes are 0. They have to be set before buildRowBalloons(), which makes
    // the row from them.
    for (s32 i = 0; i < kRow; ++i) mRowCodes[i] = mpPayout ? mpPayout->mRowTable[i] : 0;
    for (s32 c = 0; c < kFeverColumns; ++c) mFeverCodes[c] = mpPayout ? mpPayout->mFeverTable[0][c] : 0;
    buildRowBalloons();
    if (mpUI) mpUI->openTotalCounter();
    return true;
}

// Drops the camera alone; the remaining units go in the destructor.
void cQelMinigame6::release() { cQelMinigameObject::killLink(mCamera); }

// mFinished makes update() return at once. An open lane choice gets touch set 0 here, and
// cancelFinish() gives it set 5 again.
void cQelMinigame6::requestFinish() {
    mFinished = true;
    if (uQelMinigame6Notice* n = getNotice())
        if (n->isSelectionOpen()) n->registerTouchSet(0);
}

void cQelMinigame6::cancelFinish() {
    mFinished = false;
    if (uQelMinigame6Notice* n = getNotice())
        if (n->isSelectionOpen()) n->registerTouchSet(5);
}

// ---- Requests ----

void cQelMinigame6::update() {
    // The order of tests decides who owns the frame: a finished game does nothing, a replaced one
    // takes down its main notice and bet time, and the shared cockpit step may claim the frame
    // before any request is looked at.
    if (mFinished) return;
    uQelMinigame6Notice* notice = getNotice();
    if (isReplaced()) {
        if (notice) notice->killMain();
        if (mpUI) mpUI->killBetTime();
        return;
    }
    if (qelMinigameSlot::stepCockpit(*this, mpUI, mpPayout)) return;
    const s32 s = getState();
    // enterRequest() runs once per change of state and in the same frame as the first
    // runRequest(), which therefore starts from the mStep it has just reset.
    if (s != mLastState) {
        enterRequest(s);
        if (mpUI) mpUI->onRequest(s);
        mLastState = s;
    }
    if (s != STEP_BET_TIME) stepSelection();
    runRequest(s);
    if (notice) {
        // (x, y) to (384 x + 384, 256 - 256 y) on the slot's 768 x 512 plane.
        const VxMatrix toScreen{{{384.0f, 0, 0, 0}, {0, -256.0f, 0, 0}, {0, 0, 1, 0}, {384.0f, 256.0f, 0, 1}}};
        // The translation sits in the last row of the matrix. The point (0.5, -0.5) lands on (576,
        // 384).
        notice->setViewMatrix(toScreen);
    }
    // One of the two fields runs at a time. updateFeverField() moves the icons itself, which is
    // why updateIcons() is called only in the other branch.
    if (mFever) {
        updateFeverField();
    } else {
        updateField();
        updateIcons();
    }
}

void cQelMinigame6::stepSelection() {
    uQelMinigame6Notice* notice = getNotice();
    if (!notice) return;
    // A lane can be chosen on the last roll of a game with a bet; otherwise the choice is closed.
    // During a fever it is left as it is.
    if (!isLastRoll() || (mpSound && mpSound->isWithoutBet())) {
        notice->closeSelection();
        return;
    }
    if (mFever) return;
    notice->openSelection();
    if (!notice->isSelectionChanged()) return;
    const s32 selected = notice->getSelected();
    uQelMinigame6Character* chosen = getCharacter(selected);
    // Tested so that a motion already playing is not started over.
    if (chosen && !chosen->isSelectedMotion()) {
        chosen->playSelected();
        for (s32 l = 0; l < kLanes; ++l)
            if (l != selected)
                if (uQelMinigame6Character* c = getCharacter(l)) c->playIdle();
    }
    // The choice does not change what can be won: the stack with the highest value is moved to
    // whichever lane was picked.
    swapLanes(selected, findBestLane());
}

void cQelMinigame6::enterRequest(s32 request) {
    // The steppers count from kStepBegin, so this reset comes before whatever the request does on
    // entry.
    mStep = kStepBegin;
    uQelMinigame6Notice* notice = getNotice();
    switch (request) {
        case STEP_BET_TIME:
            if (mpUI) mpUI->openBetTime(false);
            markRowBalloons();
            break;
        case STEP_PLAY_WITH_BET:
            // Judging comes first because buildStacks() reads the payout's mStack.
            if (mpPayout) mpPayout->judge();
            buildStacks();
            if (mpUI) mpUI->resetFeverGauge();
            break;
        case STEP_PLAY_WITHOUT_BET:
            // stepSelection() asks the sound object whether play is without a bet, so this setting
            // also bears on the lane choice.
            if (mpSound) mpSound->setWithBet(false);
            if (mpPayout) {
                mpPayout->end();
                mpPayout->judge();
            }
            if (mpUI) mpUI->showBadMark();
            buildStacks();
            if (mpUI) mpUI->resetFeverGauge();
            break;
        case STEP_POCKET: startRoll(); break;
        // The characters return to idle here; stepNextRoll() then gives the selected motion to the
        // chosen one, or to all lanes in a fever.
        case STEP_NEXT_ROUND: allCharacters([](uQelMinigame6Character& c) { c.playIdle(); }); break;
        case STEP_PLAY_OVER:
            if (mpPayout) mpPayout->end();
            break;
        case STEP_LATE:
            if (notice) notice->openMain(0);
            if (mpPayout) mpPayout->end();
            break;
        default: break;
    }
}

void cQelMinigame6::runRequest(s32 request) {
    switch (request) {
        case STEP_GAME_START:
        case STEP_BALL:
        case STEP_END_AT_ONCE:
        case STEP_PLAY_OVER:
        case STEP_COUNT_WIN:
        case STEP_SHOW_WIN:
        // These requests have nothing to wait for in this game, so the step is reset in the frame
        // it arrives.
        case STEP_CLOSE: resetStep(); break;
        case STEP_BET_TIME: qelMinigameSlot::stepBetTime(*this, mpUI, getSeat()); break;
        case STEP_PLAY_WITH_BET:
        // Before the first roll the insertion starts at once from kStepBegin, hence 1. Between
        // rolls stepNextRoll() uses up one step first and passes 2.
        case STEP_PLAY_WITHOUT_BET: stepDiceInsertion(1); break;
        case STEP_POCKET: stepRoll(); break;
        case STEP_NEXT_ROUND: stepNextRoll(); break;
        default: break;
    }
}

// Walks mStep through four stages: at next - 1 it takes the dice from the cockpit, at next it puts
// them into the field, then it holds, and at kStepDone it resets the step. Without dice it goes
// from the first stage straight to the last.
void cQelMinigame6::stepDiceInsertion(s32 next) {
    uQelMinigame6Notice* notice = getNotice();
    if (notice && notice->isSelectionChanged())
        if (uQelMinigame6Character* c = getCharacter(notice->getSelected()); c && !c->isSelectedMotion())
            c->playSelected();
    if (mStep == next - 1) {
        const s32 n = mpUI ? mpUI->getDiceTotal() : 0;
        if (n > 0) {
            // The count is kept here before useDice() spends it, because the balloons are placed
            // in a later frame.
            mDiceToInsert += n;
            mpUI->useDice(n);
            mStep = next;
        } else {
            mStep = kStepDone;
        }
        return;
    }
    if (mStep == next) {
        // The balloons wait until the dice-chance effect in the cockpit has played out.
        if (mpUI && !mpUI->isDiceChanceIdle()) return;
        while (mDiceToInsert > 0) {
            --mDiceToInsert;
            mFever ? insertFeverDiceBalloon() : insertDiceBalloon();
            // mDiceGiven counts dice inserted between rolls, where next is 2, and not those put in
            // before the first roll.
            if (next == 2 && mpPayout) ++mpPayout->mDiceGiven;
        }
        mStep = kStepHold;
        return;
    }
    // mStep doubles as the frame counter of the pause, rising by one per frame from kStepHold to
    // kStepDone.
    if (mStep >= kStepHold && mStep < kStepDone) {
        ++mStep;
        return;
    }
    if (mStep >= kStepDone) resetStep();
}

// The first frame prepares the next roll and the following ones insert dice. In a fever no stacks
// are built, because the fever field takes their place.
void cQelMinigame6::stepNextRoll() {
    if (mStep == kStepBegin) {
        if (!mFever) {
            if (mpPayout) mpPayout->judge();
            buildStacks();
            if (uQelMinigame6Notice* n = getNotice())
                if (uQelMinigame6Character* c = getCharacter(n->getSelected())) c->playSelected();
        } else {
            allCharacters([](uQelMinigame6Character& c) { c.playSelected(); });
        }
        setNextReady();
        mStep = kStepBegin + 1;  // the insertion below takes the dice from here
        return;
    }
    stepDiceInsertion(2);
}

// ---- A roll ----

void cQelMinigame6::startRoll() {
    if (uQelMinigame6Notice* n = getNotice()) n->startRoll();
    mRollStep = RollStep::JUMP;
    mStep = kStepBegin;
    // The marks and popup count start from zero with each roll; popBalloon() passes them on as the
    // running number of the popups it shows.
    mPopupCount = mGoodMarks = mBadMarks = 0;
    setResultAccepted();
    // The roll takes many frames, so its steps work from this copy of the result and not from
    // mResult.
    mRollResult = mResult;
    if (mpPayout) {
        ++mpPayout->mGames;
        if (mFever) ++mpPayout->mFeverGames;
        // The range test also keeps the index within the six counters.
        if (mResult >= 0 && mResult <= 5) ++mpPayout->mResultCount[mResult];
    }
    // On result 4 no lane jumps. The characters take a pose by comparing the win with the bet
    // instead.
    if (mResult == 4 && mpPayout) {
        const u32 bet = mpPayout->mBet, win = mpPayout->mBaseWin;
        // Half the bet, rounded up. For a bet of 5 that is 3: a win of 2 gives pose 0, a win of 3
        // or 4 pose 1, and 5 or more pose 2. A bet of zero gives pose 0.
        const u32 half = (bet + 1) / 2;
        const s32 pose = bet == 0 || win < half ? 0 : win < bet ? 1 : 2;
        for (s32 l = 0; l < kLanes; ++l)
            if (uQelMinigame6Character* c = getCharacter(l)) c->setPose(pose);
        if (mpPayout->mPops < cQelPayoutMinigame6::kMinimumPops && mpUI) mpUI->showBadMark();
    }
    setResultApplied();
}

// Starts a jump from the roll itself or from an icon that has arrived. A lane effect left from an
// earlier jump is dropped first, so there is one per lane.
void cQelMinigame6::jumpLane(s32 lane) {
    playCue(607);
    if (lane >= 0 && lane < kLanes) {
        cQelMinigameObject::killLink(mLaneEffects[lane]);
        mLaneEffects[lane] =
            createScheduler(TIMELINE_LANE, false, VxVector4{kLaneWidth * static_cast<f32>(lane), 0.0f, 0.0f, 0.0f});
    }
    if (uQelMinigame6Character* c = getCharacter(lane)) c->jump();
}

// The path is JUMP, WAIT_POPS, ADD_POPS, PAY, BONUS, AFTER_WIN. From there it goes to FINISH
// directly, through the two FEVER steps when the stock is full, or through the three FEVER_END
// steps. Steps wait by returning without changing mRollStep.
void cQelMinigame6::stepRoll() {
    uQelMinigame6Notice* notice = getNotice();
    switch (mRollStep) {
        case RollStep::JUMP:
        case RollStep::WAIT_POPS:
        case RollStep::ADD_POPS:
        case RollStep::PAY: stepRollPops(notice); break;
        case RollStep::BONUS:
        case RollStep::AFTER_WIN:
        case RollStep::FEVER_COVERED:
        case RollStep::FEVER_UNCOVERED: stepRollWin(notice); break;
        case RollStep::FEVER_END_BANNER:
        case RollStep::FEVER_END_COVERED:
        case RollStep::FEVER_END_UNCOVERED:
        case RollStep::FINISH: stepRollFeverEnd(notice); break;
        default: break;
    }
}

void cQelMinigame6::stepRollPops(uQelMinigame6Notice* notice) {
    switch (mRollStep) {
        case RollStep::JUMP:
            // Result 5 makes all lanes jump. Results 0 to 3 name a character, not a lane, so they
            // go through laneOfCharacter() first.
            if (mRollResult == 5) {
                for (s32 l = 0; l < kLanes; ++l) {
                    jumpLane(l);
                    // Marks the lane as taken, so launchIcon() does not send an icon to it and the
                    // wait below does not end before the jump has shown.
                    mLaneUsed[l] = true;
                }
            } else if (mRollResult >= 0 && mRollResult <= 3) {
                const s32 lane = laneOfCharacter(mRollResult);
                if (lane >= 0) {
                    jumpLane(lane);
                    mLaneUsed[lane] = true;
                }
            }
            // Cleared before the field is updated later in this same frame, so the pops of this
            // jump are counted from zero.
            mRollPops = 0;
            mRollStep = RollStep::WAIT_POPS;
            break;
        case RollStep::WAIT_POPS: {
            // The roll goes on once no lane is marked, the characters are idle or leaving and no
            // icon is flying. An arriving icon can start another jump, so whole chains are waited
            // out here.
            bool busy = false;
            for (s32 l = 0; l < kLanes; ++l) {
                uQelMinigame6Character* c = getCharacter(l);
                const s32 st = c ? c->getState() : 0;
                if (st == uQelMinigame6Character::STATE_LEAVING || st == uQelMinigame6Character::STATE_BACK)
                    mLaneUsed[l] = false;
                // The mark covers the time between launching an icon and its jump, when the target
                // character is still idle and would look finished.
                busy = busy || mLaneUsed[l] ||
                    (c && st != uQelMinigame6Character::STATE_IDLE && st != uQelMinigame6Character::STATE_LEAVING);
            }
            for (const UnitLink& l : mIcons)
                if (auto* icon = cQelMinigameObject::linked<uQelMinigame6Icon>(l); icon && !icon->hasArrived())
                    busy = true;
            if (busy) break;
            // No icon is flying any more, so the next roll can fill the icon places from 0 again.
            mIconCount = 0;
            if (mRollPops > 0 && notice) notice->showRollCount(static_cast<u32>(mRollPops));
            mRollStep = RollStep::ADD_POPS;
            break;
        }
        case RollStep::ADD_POPS:
            if (notice && !notice->isRollCountGone()) break;
            if (mpUI) {
                mpUI->addBalloons(static_cast<u32>(mRollPops));
                mpUI->setBonusProgress(mpPayout ? mpPayout->getBonusProgress() : 0u);
            }
            // Pops add up over the rolls, and the odds table is moved to the running total, not to
            // this roll's count.
            mGamePops += mRollPops;
            if (mpUI) mpUI->setOddsTarget(static_cast<u32>(mGamePops));
            mRollStep = RollStep::PAY;
            break;
        case RollStep::PAY: {
            if (mpUI && mpUI->isOddsBusy()) break;
            // The table is read with the total so far: after rolls of 12 and 9 pops the second
            // lookup uses 21. A negative win shows as given but is booked as zero.
            const s32 win = mpUI ? mpUI->getTableWin(static_cast<u32>(mGamePops)) : 0;
            if (mpUI) mpUI->showGetNotice(win, mDicePopped, false);
            if (mpPayout) {
                mpPayout->mBaseWin += static_cast<u32>(win < 0 ? 0 : win);
                mpPayout->mFinalWin = mpPayout->mBaseWin;
                mpPayout->mDicePopped += mDicePopped;
                mpPayout->mDiceAcquired += mDicePopped;
            }
            // Cleared once shown and booked; otherwise the next roll would book the same dice
            // again.
            mDicePopped = 0;
            mRollStep = RollStep::BONUS;
            break;
        }
        default: break;
    }
}

void cQelMinigame6::stepRollWin(uQelMinigame6Notice* notice) {
    switch (mRollStep) {
        case RollStep::BONUS:
            // Waits for the win notice to go, because the bonus puts up a notice of its own.
            if (mpUI && mpUI->hasGetNotice()) break;
            if (mpPayout && mpPayout->isBonusDue()) {
                playCommon(71);
                if (notice) notice->showBonusBanner();
                if (mpUI) {
                    mpUI->showGetNotice(static_cast<s32>(mpUI->getPayoutCounterValue()), 0, true);
                    mpUI->swapPayoutCounter(true);
                    mpPayout->mBaseWin += mpUI->getPayoutCounterValue();
                    mpUI->showSpecialBonus();
                } else {
                    // Without a cockpit there is no counter to read, so the amount comes from the
                    // payout record.
                    mpPayout->mBaseWin += static_cast<u32>(mpPayout->mAchievement);
                }
                mpPayout->mFinalWin = mpPayout->mBaseWin;
                ++mpPayout->mBonusCount;
                if (mEffectLists[6]) {
                    auto* effect = new uEffect();
                    effect->setEffectList(mEffectLists[6]);
                    effect->setDrawView(cQelMinigameObject::viewMaskOf(mStation, mUnitIndex));
                    addUnit(mBonusEffect, effect, 14, cQelMinigameObject::groupMaskOf(mStation, mUnitIndex));
                }
                mRollStep = RollStep::AFTER_WIN;
                break;
            }
            // With no bonus due there is no new notice to wait for, so the next step runs in the
            // same frame.
            mRollStep = RollStep::AFTER_WIN;
            [[fallthrough]];
        case RollStep::AFTER_WIN:
            if (mpUI && mpUI->hasGetNotice()) break;
            // Tested before mFeverEnd: a full stock starts a new fever even when a barbo balloon
            // has just ended the current one.
            if (mpUI && mpUI->isStockFull()) {
                qelMinigameSlot::startWipe(mWipe, mStation, mUnitIndex);
                allCharacters([](uQelMinigame6Character& c) { c.playIdle(); });
                mRollStep = RollStep::FEVER_COVERED;
            } else if (mFeverEnd) {
                if (notice) notice->showFeverBanner(false);
                playCue(619);
                allCharacters([](uQelMinigame6Character& c) { c.playFeverEnd(); });
                mRollStep = RollStep::FEVER_END_BANNER;
            } else {
                // The stack balloons shrink away here rather than vanish. In a fever there are
                // none, as buildFeverField() has dropped them.
                clearStacks();
                mRollStep = RollStep::FINISH;
            }
            break;
        case RollStep::FEVER_COVERED:
            // The field and sky are exchanged only while the wipe covers the slot, and wipeOut()
            // comes after that, so the change itself is not seen.
            if (!qelMinigameSlot::isWipeCovered(mWipe)) break;
            buildFeverField();
            cQelMinigameObject::killLink(mSky);
            mSky = createScheduler(TIMELINE_NIGHT, false, VxVector4{0.0f, 0.0f, 0.0f, 0.0f});
            if (mpUI) {
                mpUI->showFeverTime();
                mpUI->playFlameEffect2();
            }
            playCue(618);
            if (notice) notice->showFeverBanner(true);
            if (auto* w = cQelMinigameObject::linked<uQelWipeSatellite>(mWipe)) w->wipeOut();
            mRollStep = RollStep::FEVER_UNCOVERED;
            break;
        case RollStep::FEVER_UNCOVERED:
            if (!qelMinigameSlot::isWipeUncovered(mWipe)) break;
            cQelMinigameObject::killLink(mWipe);
            // Set after the wipe has uncovered the field. Until then update() still runs the
            // normal field, so the new fever balloons cannot be hit.
            mFever = true;
            mFeverEnd = false;
            // The next stock fills from the first place again.
            mFeverStock = 0;
            if (mpPayout) ++mpPayout->mFeverTimes;
            mRollStep = RollStep::FINISH;
            break;
        default: break;
    }
}

void cQelMinigame6::stepRollFeverEnd(uQelMinigame6Notice* notice) {
    switch (mRollStep) {
        case RollStep::FEVER_END_BANNER:
            if (notice && !notice->isBannerGone()) break;
            qelMinigameSlot::startWipe(mWipe, mStation, mUnitIndex);
            mRollStep = RollStep::FEVER_END_COVERED;
            break;
        case RollStep::FEVER_END_COVERED:
            if (!qelMinigameSlot::isWipeCovered(mWipe)) break;
            if (mpUI) mpUI->resetFeverGauge();
            cQelMinigameObject::killLink(mSky);
            mSky = createScheduler(TIMELINE_DAY, true, VxVector4{0.0f, 0.0f, 0.0f, 0.0f});
            // Cleared while the slot is still covered, so update() turns to the normal field from
            // this frame on.
            mFever = false;
            if (auto* w = cQelMinigameObject::linked<uQelWipeSatellite>(mWipe)) w->wipeOut();
            // Has to come before killFeverField(), because it looks for dice balloons left in the
            // fever field and carries them over to the row.
            buildRowCodes();
            killFeverField();
            // The old markers go before the new row is built and marked, so none of the fever
            // field's remain beside them.
            if (notice) notice->clearMarkers();
            buildRowBalloons();
            markRowBalloons();
            allCharacters([](uQelMinigame6Character& c) { c.playIdle(); });
            if (mpUI) mpUI->stopFlameEffect2();
            mRollStep = RollStep::FEVER_END_UNCOVERED;
            break;
        case RollStep::FEVER_END_UNCOVERED:
            if (!qelMinigameSlot::isWipeUncovered(mWipe)) break;
            cQelMinigameObject::killLink(mWipe);
            mFever = false;
            mFeverEnd = false;
            mRollStep = RollStep::FINISH;
            break;
        case RollStep::FINISH: {
            if (notice && !notice->isBannerGone()) break;
            // After result 4 the characters are still in their pose, so the roll also waits until
            // all of them are idle.
            if (mRollResult == 4)
                for (s32 l = 0; l < kLanes; ++l)
                    if (uQelMinigame6Character* c = getCharacter(l);
                        c && c->getState() != uQelMinigame6Character::STATE_IDLE)
                        return;
            resetStep();
            break;
        }
        default: break;
    }
}

// ---- The field ----

B* cQelMinigame6::createBalloon(s32 code) {
    if (code == CODE_RAINBOW_OR_BARBO) {
        // Scales the 32-bit random number to the range 0 to 1. The share is the chance of a
        // rainbow: with a share of 0.3, a draw of 0.2 gives a rainbow and a draw of 0.3 a barbo.
        // Without a payout it is one in two.
        const f32 u = static_cast<f32>(static_cast<f64>(gRandom.next()) * (1.0 / 4294967296.0));
        const f32 share = mpPayout ? mpPayout->mRainbowShare : 0.5f;
        code = share <= u ? CODE_BARBO : CODE_RAINBOW;
    }
    B* b = nullptr;
    s32 effect = -1;
    switch (code) {
        case CODE_PLAIN: b = new B(); break;
        case CODE_GOLD: {
            auto* c = new uQelMinigame6CharaBalloon();
            // setGold() is what separates this balloon from a character one; the class is the same
            // and so is its hit effect.
            c->setGold();
            b = c;
            effect = 0;
            break;
        }
        case CODE_CHARA:
            b = new uQelMinigame6CharaBalloon();
            effect = 0;
            break;
        case CODE_FEVER: {
            auto* f = new uQelMinigame6FeverBalloon();
            f->setColour(mpPayout ? mpPayout->nextFeverColour() : 0);
            b = f;
            effect = 1;
            break;
        }
        case CODE_RAINBOW:
            b = new uQelMinigame6RainbowBalloon();
            effect = 3;
            break;
        case CODE_MYSTRO:
            b = new uQelMinigame6MystroBalloon();
            effect = 2;
            break;
        case CODE_BARBO:
            b = new uQelMinigame6BarboBalloon();
            effect = 4;
            break;
        case CODE_DICE:
            b = new uQelMinigame6DiceBalloon();
            effect = 5;
            break;
        // An unknown code makes no balloon. Callers that take codes from a table have to expect
        // null.
        default: return nullptr;
    }
    // The number is an index into kMinigame6EffectPath. A plain balloon has no hit effect.
    if (effect >= 0) b->mpHitEffect = mEffectLists[effect];
    b->setDrawView(cQelMinigameObject::viewMaskOf(mStation, mUnitIndex));
    return b;
}

// Drops the old unit before anything else, so a caller that reuses the old balloon's place or
// speed has to copy them before this call. A null balloon leaves the place empty.
void cQelMinigame6::placeBalloon(UnitLink& link, B* balloon, const VxVector4& at, u32 line) {
    cQelMinigameObject::killLink(link);
    if (!balloon) return;
    balloon->mPos = at;
    addUnit(link, balloon, line, cQelMinigameObject::groupMaskOf(mStation, mUnitIndex));
}

// Rainbow balloons get a good marker and barbo balloons a bad one; other kinds are left unmarked.
void cQelMinigame6::markBalloon(B* balloon) {
    uQelMinigame6Notice* notice = getNotice();
    if (!notice || !balloon) return;
    if (balloon->getKind() == B::KIND_RAINBOW) notice->addGoodMarker(balloon);
    if (balloon->getKind() == B::KIND_BARBO) notice->addBadMarker(balloon);
}

void cQelMinigame6::putRowBalloon(s32 i, s32 code) {
    if (i < 0 || i >= kRow) return;
    B* b = createBalloon(code);
    // A code that makes no balloon empties the place, so no balloon of an earlier row stays
    // behind.
    if (!b) {
        cQelMinigameObject::killLink(mRowBalloons[i]);
        return;
    }
    b->mKeep = true;
    // The drift is given the number of places in the row; fever balloons pass their column count
    // instead.
    b->startDrift(kRow);
    placeBalloon(mRowBalloons[i], b, {B::kSpacing * static_cast<f32>(i), 100.0f, 0.0f, 0.0f}, 12);
}

void cQelMinigame6::putStackBalloon(s32 lane, s32 row, s32 code) {
    // Lane and row are brought into range, not rejected: lane 5 becomes 1 and row 7 becomes 2. The
    // old balloon is dropped even when code 0 then leaves the place empty.
    UnitLink& link = mStackBalloons[(lane & 3) * 3 + (row < 0 ? 0 : row > 2 ? 2 : row)];
    cQelMinigameObject::killLink(link);
    if (code == 0) return;
    placeBalloon(link, createBalloon(code),
                 {kLaneWidth * static_cast<f32>(lane & 3),
                  kStackHeight[row < 0       ? 0
                                   : row > 2 ? 2
                                             : row],
                  0.0f, 0.0f},
                 12);
}

void cQelMinigame6::buildRowBalloons() {
    for (s32 i = 0; i < kRow; ++i) putRowBalloon(i, mRowCodes[i]);
}

void cQelMinigame6::markRowBalloons() {
    for (s32 i = 0; i < kRow; ++i) markBalloon(getRowBalloon(i));
}

void cQelMinigame6::buildStacks() {
    for (s32 l = 0; l < kLanes; ++l)
        for (s32 r = 0; r < 3; ++r) putStackBalloon(l, r, mpPayout ? mpPayout->mStack[l * 3 + r] : 0);
    const uQelMinigame6Notice* notice = getNotice();
    // The best stack goes to the chosen lane, or to lane 0 without a notice. This comes before the
    // marking, so rainbows are marked at their final place.
    swapLanes(notice ? notice->getSelected() : 0, findBestLane());
    for (s32 i = 0; i < kStack; ++i)
        if (B* b = cQelMinigameObject::linked<B>(mStackBalloons[i]); b && b->getKind() == B::KIND_RAINBOW)
            markBalloon(b);
}

void cQelMinigame6::clearStacks() {
    for (UnitLink& l : mStackBalloons)
        if (B* b = cQelMinigameObject::linked<B>(l); b && b->getKind() != B::KIND_NONE) b->shrink();
}

// Adds up a value per lane: rainbow 1000, fever 100, mystro 20, character 10, gold 1. The steps
// are wide enough that three fevers (300) stay below one rainbow and three mystros (60) below one
// fever. Two characters and a gold (21) beat a single mystro.
s32 cQelMinigame6::findBestLane() const {
    s32 best = 0, bestValue = -1;
    for (s32 l = 0; l < kLanes; ++l) {
        s32 value = 0;
        for (s32 r = 0; r < 3; ++r) {
            const B* b = getStackBalloon(l, r);
            if (!b) continue;
            switch (b->getKind()) {
                case B::KIND_CHARA: value += b->getCharacter() == -1 ? 1 : 10; break;
                case B::KIND_FEVER: value += 100; break;
                case B::KIND_MYSTRO: value += 20; break;
                case B::KIND_RAINBOW: value += 1000; break;
                default: break;
            }
        }
        // Equal values go to the higher lane, so with nothing in the stacks the last lane is
        // returned.
        if (value >= bestValue) {
            bestValue = value;
            best = l;
        }
    }
    return best;
}

// Exchanges both the positions and the links, so entry lane * 3 + row still stands at that lane
// and height. Equal or invalid lanes change nothing.
void cQelMinigame6::swapLanes(s32 a, s32 b) {
    if (a == b || a < 0 || b < 0 || a >= kLanes || b >= kLanes) return;
    for (s32 r = 0; r < 3; ++r) {
        UnitLink& la = mStackBalloons[a * 3 + r];
        UnitLink& lb = mStackBalloons[b * 3 + r];
        if (B* x = cQelMinigameObject::linked<B>(lb))
            x->mPos = {kLaneWidth * static_cast<f32>(a), kStackHeight[r], 0, 0};
        if (B* x = cQelMinigameObject::linked<B>(la))
            x->mPos = {kLaneWidth * static_cast<f32>(b), kStackHeight[r], 0, 0};
        // Both units are read before either link is written; assigning the first link straight
        // from the second would lose its unit.
        cUnit* ua = la.get();
        cUnit* ub = lb.get();
        la = ub;
        lb = ua;
    }
}

// Starts from the payout's row and carries over dice balloons that were not popped in the fever's
// top row. It reads those balloons, so they have to exist still.
void cQelMinigame6::buildRowCodes() {
    for (s32 i = 0; i < kRow; ++i) mRowCodes[i] = mpPayout ? mpPayout->mRowTable[i] : 0;
    for (s32 c = 0; c < kFeverColumns; ++c) {
        const B* b = getFeverBalloon(c, 0);
        if (!b || b->getKind() != B::KIND_DICE) continue;
        for (s32 k = 0; k < kRow; ++k) {
            // Searches from the dice's own column onwards and wraps round, taking the first place
            // with code 0 or 1. If place 3 holds something else, the dice goes to place 4. A place
            // given 20 no longer qualifies, so two dice do not share one.
            s32& code = mRowCodes[(c + k) % kRow];
            if (code == 0 || code == 1) {
                code = 20;
                break;
            }
        }
    }
}

// The same carrying over in the other direction: dice balloons in the row move to the fever's top
// row. It has to run while the row still exists.
void cQelMinigame6::buildFeverCodes() {
    for (s32 c = 0; c < kFeverColumns; ++c) mFeverCodes[c] = mpPayout ? mpPayout->mFeverTable[0][c] : 0;
    for (s32 i = 0; i < kRow; ++i) {
        const B* b = getRowBalloon(i);
        if (!b || b->getKind() != B::KIND_DICE) continue;
        for (s32 k = 0; k < kFeverColumns; ++k) {
            s32& code = mFeverCodes[(i + k) % kFeverColumns];
            if (code == 0 || code == 1) {
                code = 20;
                break;
            }
        }
    }
}

void cQelMinigame6::buildFeverField() {
    for (UnitLink& l : mStackBalloons) cQelMinigameObject::killLink(l);
    if (uQelMinigame6Notice* n = getNotice()) n->clearMarkers();
    // Comes before the row is dropped on the next line, since the dice to carry over are read from
    // those balloons.
    buildFeverCodes();
    for (UnitLink& l : mRowBalloons) cQelMinigameObject::killLink(l);
    static constexpr f32 kY[4] = {100.0f, 80.0f, 60.0f, 40.0f};
    for (s32 c = 0; c < kFeverColumns; ++c) {
        for (s32 r = 0; r < 4; ++r) {
            // The top row uses the prepared codes with the carried dice; rows 1 to 3 come straight
            // from the payout table, where code 0 means an empty place.
            const s32 code = r == 0 ? mFeverCodes[c] : mpPayout ? mpPayout->mFeverTable[r][c] : 0;
            if (r > 0 && code == 0) continue;
            B* b = createBalloon(code);
            if (!b) continue;
            b->mKeep = true;
            b->mSpeed = mFeverSpeed;
            b->startDrift(kFeverColumns);
            // The top row is shifted by 10 against the three below. updateFeverField() later uses
            // the top balloon's x to decide whether a column is near a character.
            const f32 x = B::kSpacing * static_cast<f32>(c) + (r == 0 ? 10.0f : 0.0f);
            placeBalloon(mFeverBalloons[c * 4 + r], b, {x, kY[r], 0.0f, 0.0f}, 13);
            markBalloon(b);
        }
    }
}

void cQelMinigame6::killFeverField() {
    for (UnitLink& l : mFeverBalloons) cQelMinigameObject::killLink(l);
}

// Turns one empty or gold balloon into a dice balloon and returns whether a place was found. Only
// balloons at or beyond kDiceEdge qualify, so no dice appears to the left of it.
bool cQelMinigame6::insertDiceBalloon() {
    s32 start = 0;
    for (s32 i = 0; i < kRow; ++i)
        if (const B* b = getRowBalloon(i); b && b->mPos.x < kDiceEdge) {
            // The search begins just after the first balloon found left of the edge. If that is
            // balloon 3, places 4, 5 and so on are tried in turn, wrapping round to 0.
            start = (i + 1) % kRow;
            break;
        }
    for (s32 k = 0; k < kRow; ++k) {
        const s32 i = (start + k) % kRow;
        B* b = getRowBalloon(i);
        if (!b || b->mPos.x < kDiceEdge || !(b->getKind() == B::KIND_NONE || isGold(b))) continue;
        // Copied first because placeBalloon() drops the old balloon.
        const VxVector4 at = b->mPos;
        B* dice = createBalloon(CODE_DICE);
        dice->mKeep = true;
        dice->startDrift(kRow);
        placeBalloon(mRowBalloons[i], dice, at, 12);
        return true;
    }
    return false;
}

// The same search in the fever's top row. The dice also takes over the speed of the balloon it
// replaces, so it keeps its distance to its neighbours.
bool cQelMinigame6::insertFeverDiceBalloon() {
    s32 start = 0;
    for (s32 c = 0; c < kFeverColumns; ++c)
        if (const B* b = getFeverBalloon(c, 0); b && b->mPos.x < kDiceEdge) {
            start = (c + 1) % kFeverColumns;
            break;
        }
    for (s32 k = 0; k < kFeverColumns; ++k) {
        const s32 c = (start + k) % kFeverColumns;
        B* b = getFeverBalloon(c, 0);
        if (!b || b->mPos.x < kDiceEdge || !(b->getKind() == B::KIND_NONE || isGold(b))) continue;
        const VxVector4 at = b->mPos;
        B* dice = createBalloon(CODE_DICE);
        dice->mKeep = true;
        dice->mSpeed = b->mSpeed;
        dice->startDrift(kFeverColumns);
        placeBalloon(mFeverBalloons[c * 4], dice, at, 13);
        return true;
    }
    return false;
}

// Columns with code 6 get a new draw between rainbow and barbo once their top balloon has wrapped
// round. buildFeverCodes() writes dice over codes 0 and 1 alone, so these columns keep their code
// through the fever.
void cQelMinigame6::rerollFeverBalloons() {
    for (s32 c = 0; c < kFeverColumns; ++c) {
        if (mFeverCodes[c] != 6) continue;
        B* old = getFeverBalloon(c, 0);
        if (!old || !old->hasWrapped()) continue;
        const VxVector4 at = old->mPos;
        B* b = createBalloon(CODE_RAINBOW_OR_BARBO);
        b->mKeep = true;
        b->mSpeed = mFeverSpeed;
        b->startDrift(kFeverColumns);
        placeBalloon(mFeverBalloons[c * 4], b, at, 12);
        markBalloon(b);
    }
}

// ---- Popping ----

bool cQelMinigame6::hits(const uQelMinigame6Character& c, const B& b) const {
    const VxVector4 centre = c.getCollisionCentre();
    if (b.mPos.x < c.mPos.x - 30.0f || b.mPos.x >= c.mPos.x + 30.0f) return false;
    const f32 dx = centre.x - b.mPos.x, dy = centre.y - b.mPos.y, dz = centre.z - b.mPos.z;
    // The radii are cut to 90 percent, so a bare touch does not count. Two radii of 10 reach 18,
    // and the squared distance is compared with 324, which saves a square root.
    const f32 reach = 0.9f * (c.getRadius() + b.getRadius());
    return dx * dx + dy * dy + dz * dz <= reach * reach;
}

// After a dice has popped, its place goes back to the balloon from the payout's row, with the same
// position and speed. It acts only on a popped dice, so it can be called after any hit.
void cQelMinigame6::replaceRowDice(s32 i) {
    B* b = getRowBalloon(i);
    if (!b || b->getKind() != B::KIND_DICE || !b->isPopped()) return;
    const VxVector4 at = b->mPos;
    const f32 speed = b->mSpeed;
    B* fresh = createBalloon(mpPayout ? mpPayout->mRowTable[i] : 0);
    if (!fresh) return;
    fresh->mKeep = true;
    fresh->mSpeed = speed;
    fresh->startDrift(kRow);
    placeBalloon(mRowBalloons[i], fresh, at, 13);
    // Hidden at first, so the new balloon does not show up where the dice has just burst and the
    // visibility tests in updateField() pass it over.
    fresh->hide();
}

void cQelMinigame6::replaceFeverDice(s32 column) {
    B* b = getFeverBalloon(column, 0);
    if (!b || b->getKind() != B::KIND_DICE || !b->isPopped()) return;
    const VxVector4 at = b->mPos;
    const f32 speed = b->mSpeed;
    // The fever version always puts a balloon of code 1 in the place, not the one from the table.
    B* fresh = createBalloon(1);
    fresh->mKeep = true;
    fresh->mSpeed = speed;
    fresh->startDrift(kFeverColumns);
    placeBalloon(mFeverBalloons[column * 4], fresh, at, 13);
    fresh->hide();
}

// First the stacks are tested by height, then the row by distance, and a burst is worked out after
// both. That way several rainbows in one frame still give one cue and one sweep.
void cQelMinigame6::updateField() {
    bool burst = false;
    s32 burstLane = 0;
    for (s32 l = 0; l < kLanes; ++l) {
        uQelMinigame6Character* c = getCharacter(l);
        if (!c || c->getState() != uQelMinigame6Character::STATE_RISING) continue;
        for (s32 r = 0; r < 3; ++r) {
            B* b = getStackBalloon(l, r);
            // A stack balloon pops once the character's y plus 16 reaches its height: one at
            // height 40 goes at y = 24. This applies while the character is rising, not on the way
            // down.
            if (b && b->getKind() != B::KIND_NONE && !b->isPopped() && c->mPos.y + 16.0f >= kStackHeight[r] &&
                popBalloon(b, l, false)) {
                burst = true;
                burstLane = l;
            }
        }
    }
    for (s32 l = 0; l < kLanes; ++l) {
        uQelMinigame6Character* c = getCharacter(l);
        if (!c || !c->isInAir()) continue;
        for (s32 i = 0; i < kRow; ++i) {
            B* b = getRowBalloon(i);
            if (!b || b->getKind() == B::KIND_NONE || !b->isVisible() || !hits(*c, *b)) continue;
            if (popBalloon(b, l, false)) {
                burst = true;
                burstLane = l;
            }
            // Called straight after the pop, so a dice place is filled again before the burst
            // below goes over the row.
            replaceRowDice(i);
        }
    }
    if (!burst) return;
    playCue(615);
    for (s32 i = 0; i < kRow; ++i) {
        B* b = getRowBalloon(i);
        // A burst spares barbo balloons and row balloons outside its range.
        if (!b || b->getKind() == B::KIND_NONE || b->getKind() == B::KIND_BARBO || !b->isVisible() || !inBurst(b))
            continue;
        // The return value is ignored on purpose of the flow: the sweep already covers the field,
        // so a rainbow popped by it starts no second one.
        popBalloon(b, burstLane, true);
        replaceRowDice(i);
    }
    // The stacks are swept without the range test, so a burst takes them whole apart from barbo
    // balloons.
    for (UnitLink& link : mStackBalloons) {
        B* b = cQelMinigameObject::linked<B>(link);
        if (b && b->getKind() != B::KIND_NONE && b->getKind() != B::KIND_BARBO && b->isVisible())
            popBalloon(b, burstLane, true);
    }
}

void cQelMinigame6::updateFeverField() {
    bool burst = false;
    s32 burstLane = 0;
    for (s32 l = 0; l < kLanes; ++l) {
        uQelMinigame6Character* c = getCharacter(l);
        if (!c || !c->isInAir()) continue;
        for (s32 col = 0; col < kFeverColumns; ++col) {
            const B* top = getFeverBalloon(col, 0);
            // The top balloon's x decides for the whole column, so columns away from the character
            // are skipped before the single distance tests.
            if (!top || top->mPos.x < c->mPos.x - 30.0f || top->mPos.x >= c->mPos.x + 30.0f) continue;
            for (s32 r = 0; r < 4; ++r) {
                B* b = getFeverBalloon(col, r);
                if (!b || b->getKind() == B::KIND_NONE || !b->isVisible() || !hits(*c, *b)) continue;
                // Read before the pop, because the test below still needs to know what was hit.
                const bool barbo = b->getKind() == B::KIND_BARBO;
                if (popBalloon(b, l, false)) {
                    burst = true;
                    burstLane = l;
                }
                if (barbo) {
                    c->hurt(true);
                    // Just noted here. The fever runs on until the roll reaches AFTER_WIN, so pops
                    // and wins of this roll still count.
                    mFeverEnd = true;
                }
                if (r == 0) replaceFeverDice(col);
                // Rows are tried from the top down and the first hit ends the column, so a
                // character pops at most one balloon per column in a frame.
                break;
            }
        }
    }
    if (burst) {
        playCue(615);
        for (s32 col = 0; col < kFeverColumns; ++col)
            for (s32 r = 0; r < 4; ++r) {
                B* b = getFeverBalloon(col, r);
                if (!b || b->getKind() == B::KIND_NONE || b->getKind() == B::KIND_BARBO || !b->isVisible() ||
                    !inBurst(b))
                    continue;
                popBalloon(b, burstLane, true);
                if (r == 0) replaceFeverDice(col);
            }
    }
    // Follows the pops, so a balloon replaced here is not hit before the next frame.
    rerollFeverBalloons();
    updateIcons();
}

// Books one popped balloon and returns whether it starts a burst, which a rainbow does and a
// mystro on draw 4. Empty balloons, and barbo ones during a burst, are refused before anything is
// counted.
bool cQelMinigame6::popBalloon(B* balloon, s32 lane, bool burst) {
    if (!balloon || balloon->getKind() == B::KIND_NONE) return false;
    const s32 kind = balloon->getKind();
    if (burst && kind == B::KIND_BARBO) return false;
    bool result = kind == B::KIND_RAINBOW;
    uQelMinigame6Notice* notice = getNotice();
    const VxVector4 at = balloon->mPos;
    if (notice) notice->showScorePopup(at, mPopupCount);
    ++mPopupCount;
    ++mRollPops;
    if (mpPayout) {
        ++mpPayout->mPops;
        if (mFever) ++mpPayout->mFeverPops;
    }
    s32 draw = 0;
    if (kind == B::KIND_MYSTRO && mpPayout) {
        draw = mpPayout->drawMystro(mFever);
        // Draw 2 sends out a character and is void in a burst; draw 3 adds to the fever stock and
        // is void during a fever. What remains is 0, 2, 3 or 4, where 0 has no further effect.
        if (draw == 2 && burst) draw = 0;
        if (draw == 3 && mFever) draw = 0;
        if (draw == 4) result = true;
        if (draw != 2 && draw != 3 && draw != 4) draw = 0;
    }
    const bool gold = isGold(balloon);
    // Comes before pop(), since it reads the balloon's kind and place. It also raises mFeverStock,
    // which the count for fever balloons below depends on.
    launchIcon(balloon, lane, burst, draw);
    balloon->pop();
    if (kind == B::KIND_DICE) ++mDicePopped;
    switch (kind) {
        case B::KIND_CHARA:
            // Balloons taken by a burst make no sound of their own, as the burst has already
            // played its cue.
            if (!burst) playCue(gold ? 608 : 609);
            if (mpPayout) ++(gold ? mpPayout->mGoldPops : mpPayout->mCharaPops);
            break;
        case B::KIND_FEVER:
            if (!burst) playCue(610);
            if (mpPayout) {
                ++mpPayout->mFeverBalloonPops;
                // launchIcon() has already raised the stock, so the first fever balloon is seen
                // with stock 1 and counted in entry 0.
                if (mFeverStock >= 1 && mFeverStock <= 5) ++mpPayout->mFeverStockPops[mFeverStock - 1];
            }
            break;
        case B::KIND_MYSTRO:
            if (!burst) playCue(612);
            if (draw == 4 && notice) notice->showGoodPopup(at, mGoodMarks);
            if (mpPayout) ++mpPayout->mMystroPops;
            break;
        case B::KIND_RAINBOW:
            if (!burst) playCue(611);
            if (notice) notice->showGoodPopup(at, mGoodMarks);
            ++mGoodMarks;
            if (mpPayout) ++mpPayout->mRainbowPops;
            break;
        case B::KIND_BARBO:
            if (!burst) playCue(616);
            if (notice) notice->showBadPopup(at, mBadMarks);
            ++mBadMarks;
            if (mpPayout) ++mpPayout->mBarboPops;
            break;
        case B::KIND_DICE:
            if (!burst) playCue(624);
            break;
        default: break;
    }
    return result;
}

// Decides whether a popped balloon sends out an icon: to an idle character, which then jumps, or
// to the fever stock. The target is fixed at launch and carried in the icon's value.
void cQelMinigame6::launchIcon(B* balloon, s32 lane, bool burst, s32 draw) {
    (void)lane;
    s32 candidates[kLanes];
    s32 n = 0;
    for (s32 l = 0; l < kLanes; ++l) {
        const uQelMinigame6Character* c = getCharacter(l);
        // Characters already jumping or waiting for another icon are left out, so one lane is not
        // called twice.
        if (c && c->getState() == uQelMinigame6Character::STATE_IDLE && !mLaneUsed[l]) candidates[n++] = l;
    }
    const u32 r = gRandom.next();
    // The test of n also keeps the remainder from dividing by zero when no lane is free.
    const s32 chosen = n > 0 ? candidates[r % static_cast<u32>(n)] : -1;
    enum { NONE, CHARA, FEVER } icon = NONE;
    switch (balloon->getKind()) {
        case B::KIND_CHARA:
            // A character balloon sends an icon when it was hit directly and a lane is free. Gold
            // ones do not.
            if (!isGold(balloon) && n > 0 && !burst) icon = CHARA;
            break;
        case B::KIND_MYSTRO:
            if (draw == 2 && n > 0) icon = CHARA;
            if (draw == 3) icon = FEVER;
            break;
        case B::KIND_FEVER: icon = FEVER; break;
        default: break;
    }
    if (icon == NONE) return;
    s32 value = 0;
    VxVector4 target{};
    s32 trail = 7;
    if (icon == CHARA) {
        // Values 1 to 4 stand for characters and 5 to 9 for stock places, and updateIcons() tells
        // them apart by that. Character 2 travels as 3, the first stock place as 5.
        value = mLaneCharacter[chosen] + 1;
        target = {kLaneWidth * static_cast<f32>(chosen), 0.0f, 0.0f, 0.0f};
        // Marked at launch, so a second icon in the same frame picks another lane and the roll
        // waits for this one to land.
        mLaneUsed[chosen] = true;
    } else {
        // The place stops at 4: with a stock of 5 a further fever balloon aims at the last place
        // again and the stock stays at 5.
        const s32 slot = mFeverStock < 4 ? mFeverStock : 4;
        value = slot + 5;
        target = {kStockTargetX[slot], kStockTargetY, kIconZ, 0.0f};
        trail = 8;
        mFeverStock = slot + 1;
    }
    if (mIconCount >= kIcons) return;
    auto* unit = new uQelMinigame6Icon();
    unit->setDrawView(cQelMinigameObject::viewMaskOf(mStation, mUnitIndex));
    unit->setValue(value);
    unit->mStart = {balloon->mPos.x, balloon->mPos.y, kIconZ, 0.0f};
    unit->mPos = unit->mStart;
    unit->mTarget = target;
    unit->startFlight();
    const u64 group = cQelMinigameObject::groupMaskOf(mStation, mUnitIndex);
    if (!addUnit(mIcons[mIconCount], unit, 12, group)) return;
    if (mEffectLists[trail]) {
        auto* effect = new uEffect();
        effect->setEffectList(mEffectLists[trail]);
        effect->setDrawView(unit->getDrawView());
        // The trail is attached to the icon only when it was added, so that it follows the flight.
        if (addUnit(unit->mTrail, effect, 14, group)) effect->attachParent(unit);
    }
    // Advances only after the icon was added, so a failed one leaves its place free for the next.
    ++mIconCount;
}

// Acts on icons that have arrived and leaves the others flying. mIconCount is not lowered here;
// the roll resets it once all icons have landed.
void cQelMinigame6::updateIcons() {
    for (UnitLink& link : mIcons) {
        auto* icon = cQelMinigameObject::linked<uQelMinigame6Icon>(link);
        if (!icon || !icon->hasArrived()) continue;
        const s32 v = icon->getValue();
        if (v >= 1 && v <= 4) {
            playCue(613);
            // The value carries the character number plus one, so it is turned back into a number
            // and then into that character's lane. The jump started here can pop more balloons and
            // send out further icons.
            const s32 lane = laneOfCharacter(v - 1);
            if (lane >= 0) jumpLane(lane);
        } else if (v >= 5 && v <= 9) {
            playCue(614);
            if (mpUI) mpUI->fillStock(v - 5);
        }
        // Dropped in the frame it arrives, so its jump or stock place is triggered a single time.
        cQelMinigameObject::killLink(link);
    }
}
