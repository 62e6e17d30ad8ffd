// Minigame 3, the fishing, in sections:
//
//   Creation and what the game asks of others
//   The scene
//   The frame and the requests
//   The play of a roll: the catches, the result, the chances up, the reactions
//   The next roll

#include "game/satellite/minigames/cQelMiniGame3.h"

#include "engine/core/VxRandom.h"
#include "game/common/rQelPayoutMinigame.h"
#include "game/satellite/minigames/QelMinigameSlot.h"
#include "game/satellite/minigames/cQelMiniGame3UI.h"
#include "game/satellite/minigames/cQelMiniGameSound.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/records/cQelPayoutMinigame3.h"
#include "game/satellite/state/cQelDataSatellite.h"
#include "game/satellite/state/cQelSatelliteFlowServices.h"

#include <cstdio>

#include "engine/app/sMain.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/rScheduler.h"
#include "engine/gui/uScheduler.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "engine/scene/sCamera.h"
#include "engine/scene/sUnit.h"
#include "game/common/uExtGUIInstantDisp.h"
#include "game/satellite/minigames/cQelMiniGame3FishManager.h"
#include "game/satellite/minigames/cQelMiniGame3ShadowManager.h"
#include "game/satellite/minigames/uQelMiniGame3Angler.h"
#include "game/satellite/minigames/uQelMiniGame3Camera.h"
#include "game/satellite/minigames/uQelMiniGame3Notice.h"
#include "game/satellite/minigames/uQelMiniGame3Rod.h"
#include "game/satellite/minigames/uQelMinigameNotice2.h"
#include "game/satellite/seat/QelSeatUnits.h"

namespace {

// The places in this list are fixed numbers elsewhere: startCatch spawns 0 for small fish, 2 for
// other categories and 1 in addition for a giant, and hands the fish manager 6 and 3 for an
// ordinary spot, 7 and 4 for a giant one. Reordering the paths changes what is shown.
constexpr const char* kEffectPath[11] = {"eff\\mini3\\efl\\ef_mini3_wt01_hit_nm",
                                         "eff\\mini3\\efl\\ef_mini3_wt01_hit_sp",
                                         "eff\\mini3\\efl\\ef_mini3_wt01_hit_ex",
                                         "eff\\mini3\\efl\\ef_mini3_wt02_loop_nm",
                                         "eff\\mini3\\efl\\ef_mini3_wt02_loop_sp",
                                         "eff\\mini3\\efl\\ef_mini3_wt02_loop_ex",
                                         "eff\\mini3\\efl\\ef_mini3_wt02_hit_nm",
                                         "eff\\mini3\\efl\\ef_mini3_wt02_hit_sp",
                                         "eff\\mini3\\efl\\ef_mini3_wt02_hit_ex",
                                         "eff\\cmn\\efl\\ef_c_stan00",
                                         "eff\\cmn\\efl\\ef_c_hit_nm"};
constexpr const char* kRipplePath[4] = {"eff\\mini3\\efl\\ef_mini3_wt00_loop", "eff\\mini3\\efl\\ef_mini3_wt00_hit",
                                        "eff\\mini3\\efl\\ef_mini3_wt01_loop",
                                        "eff\\mini3\\efl\\ef_mini3_wt01_loop_sp"};

VxVector4 vec(const rQelMiniGame3::Vec& v) { return VxVector4{v.x, v.y, v.z, 0.0f}; }

f32 frameRate() {
    sMain* main = sMain::getInstance();
    return main && main->mFps > 0.0f ? main->mFps : 30.0f;
}

// The unit joins its move line with the slot's view and groups; false (and
// deleted) without a unit system.
bool place(UnitLink& link, cUnit* unit, u32 line, s32 station, s32 unitIndex) {
    // The view goes in first because addUnit may delete the unit; after a false return the pointer
    // must not be used.
    unit->setDrawView(cQelMinigameObject::viewMaskOf(station, unitIndex));
    return qelMinigameSlot::addUnit(link, unit, line, cQelMinigameObject::groupMaskOf(station, unitIndex));
}

}  // namespace

VX_DTI_DEFINE(cQelMiniGame3, cQelMinigameBase, VxDTI::ATTR_ABSTRACT);

QEL_REGISTER_MODE(cQelGameBaseSatellite::MODE_MINIGAME_3, cQelMiniGame3::create(args.mStation, args.mIndex));

// ---- creation and what the game asks of others ----

cQelGameBaseSatellite* cQelMiniGame3::create(s32 station, s32 unitIndex) {
    // Without its payout table no win could be settled, without the
    // cockpit's screens nothing could be shown: the slot gets no game
    // rather than the program ending.
    if (!qelMinigameSlot::hasContent("minigame 3", &rQelPayoutMinigame3::DTI, "st\\payout\\minigame3")) return nullptr;
    return new cQelMiniGame3(station, unitIndex);
}

cQelMiniGame3::~cQelMiniGame3() {
    // The scene's units were given mpSound, the icon layout and this object as owner, so they are
    // killed before any of those goes.
    releaseScene();
    for (rEffectList*& e : mpEffects) {
        if (e) e->release();
        e = nullptr;
    }
    if (mpIconLayout) mpIconLayout->release();
    mpIconLayout = nullptr;
    for (s32 i = 0; i < kSpots; ++i) {
        delete mpFish[i];
        delete mpShadow[i];
        mpFish[i] = nullptr;
        mpShadow[i] = nullptr;
    }
    delete mpGiantShadow;
    mpGiantShadow = nullptr;
    delete mpPayout;
    mpPayout = nullptr;
    delete mpSound;
    mpSound = nullptr;
    delete mpUI;
    mpUI = nullptr;
    // release() is what kills the camera and light units; here the links are just emptied.
    mLight = nullptr;
    mCamera = nullptr;
}

cQelPayoutMinigame3* cQelMiniGame3::createPayout() {
    auto* payout = new cQelPayoutMinigame3();
    payout->setup(mStation, mUnitIndex);
    return payout;
}

cQelDataSatellite* cQelMiniGame3::getSeat() const {
    cQelSatelliteFlowServices* flow = cQelSatelliteFlowServices::getInstance();
    return flow ? flow->getDataSatellite(static_cast<u32>(mStation)) : nullptr;
}

void cQelMiniGame3::playCue(s32 cue) {
    if (mpSound) mpSound->play(cue);
}

void cQelMiniGame3::playCommonCue(s32 id) {
    if (mpSound) mpSound->playCommon(id);
}

// Null for a spot outside 0 to 3 and for a link without such a unit, as after a failed add; the
// frame code then carries on without it.
uQelMiniGame3Angler* cQelMiniGame3::getAngler(s32 spot) const {
    return spot >= 0 && spot < kSpots ? cQelMinigameObject::linked<uQelMiniGame3Angler>(mAngler[spot]) : nullptr;
}
uQelMiniGame3Rod* cQelMiniGame3::getRod(s32 spot) const {
    return spot >= 0 && spot < kSpots ? cQelMinigameObject::linked<uQelMiniGame3Rod>(mRod[spot]) : nullptr;
}
uQelMiniGame3Buoy* cQelMiniGame3::getFloat(s32 spot) const {
    return spot >= 0 && spot < kSpots ? cQelMinigameObject::linked<uQelMiniGame3Buoy>(mFloat[spot]) : nullptr;
}
uQelMiniGame3Camera* cQelMiniGame3::getCamera() const {
    return cQelMinigameObject::linked<uQelMiniGame3Camera>(mCamera);
}
uQelMiniGame3NoticeFint* cQelMiniGame3::getTotalCounter() const {
    return cQelMinigameObject::linked<uQelMiniGame3NoticeFint>(mTotal);
}

uQelMiniGame3Notice* cQelMiniGame3::getResultNotice() const {
    return cQelMinigameObject::linked<uQelMiniGame3Notice>(mResultNotice);
}

// Buoy, shadow and water effects take their place from here so that they agree. A giant (kind 7)
// lies 50 further along z: a data z of 100 gives 150. It reads mCatch, so the spot's kind must be
// set before the call.
VxVector4 cQelMiniGame3::floatPosition(s32 spot) const {
    VxVector4 at = vec(mData.floatPos[spot]);
    if (mCatch[spot].mKind == 7) at.z += 50.0f;
    return at;
}

// Does nothing for an index outside 0 to 10 or a list that was not loaded. No link to the effect
// is kept, so later code here cannot move or stop it.
void cQelMiniGame3::spawnEffect(s32 index, const VxVector4& at) {
    rEffectList* list = index >= 0 && index < 11 ? mpEffects[index] : nullptr;
    sUnit* units = sUnit::getInstance();
    if (!list || !units) return;
    auto* e = new uEffect();
    e->setEffectList(list);
    e->mPos = VxVector4{at.x, at.y, at.z, 0.0f};
    e->setDrawView(cQelMinigameObject::viewMaskOf(mStation, mUnitIndex));
    if (!units->addUnit(14, e, cQelMinigameObject::groupMaskOf(mStation, mUnitIndex))) delete e;
}

// Multiplies the point as a row vector by view and projection, divides by w and maps -1 to 1 onto
// the rectangle, with y turned over. The result counts from the rectangle's own corner: in a 640
// by 480 view a point at the centre with offset -50 gives 320, 190.
bool cQelMiniGame3::screenPoint(const VxMatrix& view, const VxMatrix& projection, const VxVector4& at,
                                const s32 (&rect)[4], f32 offset, f32& x, f32& y) {
    const VxMatrix m = vxMul(view, projection);
    const f32 cx = at.x * m.m[0][0] + at.y * m.m[1][0] + at.z * m.m[2][0] + m.m[3][0];
    const f32 cy = at.x * m.m[0][1] + at.y * m.m[1][1] + at.z * m.m[2][1] + m.m[3][1];
    const f32 cw = at.x * m.m[0][3] + at.y * m.m[1][3] + at.z * m.m[2][3] + m.m[3][3];
    // A point level with or behind the eye has no place on the screen; x and y stay as they were.
    if (cw <= 0.0f) return false;
    x = (cx / cw + 1.0f) * static_cast<f32>(rect[2] - rect[0]) * 0.5f;
    y = (1.0f - cy / cw) * static_cast<f32>(rect[3] - rect[1]) * 0.5f + offset;
    return true;
}

// Each chosen spot's chance-up mark stands over its angler's head.
void cQelMiniGame3::placeChanceUpNotices() {
    uQelMiniGame3Camera* camera = getCamera();
    sCamera* cameras = sCamera::getInstance();
    const u32 view = cQelMinigameObject::viewMaskOf(mStation, mUnitIndex);
    if (!camera || !cameras || view == 0) return;
    // The viewport number is the lowest set bit of the view mask, 8 for mask 0x100. The loop ends
    // because a zero mask was refused above.
    u32 number = 0;
    while (((view >> number) & 1u) == 0) ++number;
    const VxRect& region = cameras->getViewport(number).mRegion;
    const s32 rect[4] = {region.left, region.top, region.right, region.bottom};
    VxMatrix viewMatrix, projection;
    camera->getViewMatrix(&viewMatrix);
    camera->getProjectionMatrix(&projection);
    for (s32 i = 0; i < kSpots; ++i) {
        auto* up = cQelMinigameObject::linked<uQelMiniGame3NoticeChanceUp>(mChanceUp[i]);
        uQelMiniGame3Angler* angler = getAngler(i);
        if (!mSpotChosen[i] || !up || !angler) continue;
        // The head joint is asked for only once the model is there; until then the mark uses the
        // unit's own position. Row 3 of the joint matrix holds the translation.
        const VxMatrix* head = angler->getModel() ? angler->getJointMatrix(angler->headJoint()) : nullptr;
        const VxVector4 at = head ? VxVector4{head->m[3][0], head->m[3][1], head->m[3][2], 0.0f} : angler->mPos;
        f32 x = 0.0f, y = 0.0f;
        if (screenPoint(viewMatrix, projection, at, rect, i == 2 ? -40.0f : -50.0f, x, y)) up->setPosition(x, y);
    }
}

void cQelMiniGame3::showNormalBackground(bool on) {
    mNormalBackground = on ? 1 : 0;
    for (s32 i = 0; i < 2; ++i) {
        cUnit* bg = mBackground[i].get();
        if (!bg) continue;
        // Exactly one of the two is meant to show: with on false, entry 0 gets false and entry 1
        // gets true.
        const bool shown = (i == 0) == on;
        bg->setDisplaySwitch(shown);
        if (bg->isKindOf(&uScheduler::DTI)) {
            auto* timeline = static_cast<uScheduler*>(bg);
            for (u32 t = 0; t < timeline->getUnitTrackNum(); ++t)
                if (cUnit* child = timeline->getTrackObject(t)) child->setDisplaySwitch(shown);
        }
    }
}

// ---- the scene ----

void cQelMiniGame3::buildScene() {
    if (auto* data = qelLookUp<rQelMiniGame3>("st\\mini\\mini3\\data")) {
        // The data is copied, so the resource can go back at once; without it mData keeps what it
        // already holds.
        mData = data->mData;
        data->release();
    } else {
        std::fprintf(stderr, "minigame 3: its scene data is not loaded; the built-in layout is used\n");
    }
    // These references are held for the length of the method and given back at its end, after the
    // units and managers have been set up; any of them may be null. The icon layout and the effect
    // lists are kept until the destructor instead, and their null tests keep a second build from
    // taking another reference.
    rModel* fint = qelLookUp<rModel>("chr\\npc\\fint\\fint_m2");
    rMotionList* fintMotion = qelLookUp<rMotionList>("chr\\npc\\fint\\mot\\fint");
    rModel* die = qelLookUp<rModel>("chr\\obj\\dice01\\mod\\dice01");
    rMotionList* dieMotion = qelLookUp<rMotionList>("chr\\obj\\dice01\\mot\\dice01");
    if (!mpIconLayout) mpIconLayout = qelFindResidentLayout("st\\mini\\mini3\\gui\\cha_ntc");
    rEffectList* ripple[4] = {};
    for (s32 i = 0; i < 4; ++i) ripple[i] = qelLookUp<rEffectList>(kRipplePath[i]);
    for (s32 i = 0; i < 11; ++i)
        if (!mpEffects[i]) mpEffects[i] = qelLookUp<rEffectList>(kEffectPath[i]);

    // The normal and the giant background timelines, the giant one hidden.
    static constexpr const char* kBackground[2] = {"st\\mini\\mini3\\sch\\mini3_BG",
                                                   "st\\mini\\mini3\\sch\\mini3big_BG"};
    for (s32 i = 0; i < 2; ++i) {
        rScheduler* timeline = qelLookUp<rScheduler>(kBackground[i]);
        if (!timeline) continue;
        auto* bg = new uScheduler();
        bg->setScheduler(timeline);
        timeline->release();
        bg->setPause(false);
        bg->mLoop = true;
        if (!place(mBackground[i], bg, 5, mStation, mUnitIndex)) continue;
        // The first step makes the timeline's models, in the slot's view.
        bg->move();
        qelMinigameSlot::showTimelineUnits(*bg);
    }
    // This waits until both timelines have made their models, since the switch is set on the
    // models too.
    showNormalBackground(true);

    const u32 view = cQelMinigameObject::viewMaskOf(mStation, mUnitIndex);
    auto* result = new uQelMiniGame3Notice();
    result->setSound(mpSound);
    result->setStation(mStation);
    // The result notice reads and drives its display (line 13) in its move:
    // it stands on the notice line 8, as the framework notice does, since
    // the units of one line may move side by side on the job threads and
    // the line before has finished before the next one starts.
    place(mResultNotice, result, 8, mStation, mUnitIndex);
    auto* notice = new uQelMinigameNotice2();
    notice->setOwner(this);
    notice->setStation(mStation);
    notice->setUnitIndex(mUnitIndex);
    notice->setSound(mpSound);
    place(mNotice, notice, 8, mStation, mUnitIndex);
    place(mTotal, new uQelMiniGame3NoticeFint(), 13, mStation, mUnitIndex);
    auto* giant = new uQelMiniGame3NoticeGiantFint();
    giant->setup(view, mStation);
    place(mGiantNotice, giant, 13, mStation, mUnitIndex);

    for (s32 i = 0; i < kSpots; ++i) {
        // The spots' anglers, from the first spot on.
        uQelMiniGame3Angler* angler = nullptr;
        if (i == 0)
            angler = new uQelMiniGame3Tobin();
        else if (i == 1)
            angler = new uQelMiniGame3Rumbo();
        else if (i == 2)
            angler = new uQelMiniGame3Selka();
        else
            angler = new uQelMiniGame3Garvo();
        angler->mHome = vec(mData.spot[i]);
        angler->mBaseAngle = mData.baseAngle[i];
        angler->setHoldTime(mData.holdSeconds);
        angler->setIconLayout(mpIconLayout);
        angler->setSound(mpSound);
        angler->mSpot = i;
        angler->setStation(mStation, mUnitIndex);
        place(mAngler[i], angler, 12, mStation, mUnitIndex);
    }
    for (s32 i = 0; i < kSpots; ++i) {
        auto* rod = new uQelMiniGame3Rod();
        rod->setAngler(getAngler(i));
        rod->mHome = vec(mData.spot[i]);
        rod->mRestOffset = vec(mData.rodOffset);
        rod->mRestAngles = vec(mData.rodAngles);
        rod->setStation(mStation, mUnitIndex);
        rod->setSound(mpSound);
        place(mRod[i], rod, 13, mStation, mUnitIndex);
        // The rod is read back through its link: if it could not be added, the angler gets null
        // and not a deleted unit. The same holds for the rod's float below.
        if (uQelMiniGame3Angler* angler = getAngler(i)) angler->setRod(getRod(i));
        auto* buoy = new uQelMiniGame3Buoy();
        buoy->mHome = vec(mData.floatPos[i]);
        buoy->setRipples(ripple);
        buoy->setSound(mpSound);
        place(mFloat[i], buoy, 14, mStation, mUnitIndex);
        if (uQelMiniGame3Rod* r = getRod(i)) r->setFloat(getFloat(i));
        auto* stand = new uQelMiniGame3Stand();
        stand->mPos = vec(mData.spot[i]);
        stand->mHome = vec(mData.standOffset);
        place(mStand[i], stand, 12, mStation, mUnitIndex);

        // The managers outlive releaseScene, which merely releases what they hold, so a second
        // build sets the same objects up again.
        if (!mpFish[i]) mpFish[i] = new cQelMiniGame3FishManager();
        mpFish[i]->mStation = mStation;
        mpFish[i]->mUnitIndex = mUnitIndex;
        mpFish[i]->setLaunch(vec(mData.floatPos[i]));
        mpFish[i]->setFintModels(fint, fintMotion);
        mpFish[i]->setDiceModels(die, dieMotion);
        mpFish[i]->setSound(mpSound);
        if (!mpShadow[i]) mpShadow[i] = new cQelMiniGame3ShadowManager();
        mpShadow[i]->mStation = mStation;
        mpShadow[i]->mUnitIndex = mUnitIndex;
        mpShadow[i]->setCentre(vec(mData.floatPos[i]));
        mpShadow[i]->setModels(fint, fintMotion);
        mpShadow[i]->setSound(mpSound);
        // One small fish of kind 2 to begin with, until setupSpots brings in the drawn catch.
        mpShadow[i]->setKind(2, 1, 0, 0);

        auto* up = new uQelMiniGame3NoticeChanceUp();
        up->setup(view, mStation, i);
        place(mChanceUp[i], up, 13, mStation, mUnitIndex);
        auto* mark = new uQelMiniGame3NoticeDice();
        mark->setup(view, mStation, i);
        place(mDiceNotice[i], mark, 13, mStation, mUnitIndex);
    }
    if (!mpGiantShadow) mpGiantShadow = new cQelMiniGame3ShadowManager();
    mpGiantShadow->mStation = mStation;
    mpGiantShadow->mUnitIndex = mUnitIndex;
    mpGiantShadow->setModels(fint, fintMotion);
    mpGiantShadow->setSound(mpSound);

    for (rEffectList* r : ripple)
        if (r) r->release();
    for (cResource* r : {static_cast<cResource*>(fint), static_cast<cResource*>(fintMotion),
                         static_cast<cResource*>(die), static_cast<cResource*>(dieMotion)})
        if (r) r->release();
}

// Runs from release and again from the destructor, so it copes with empty links and missing
// managers. The rod's effects and the angler's own units are let go before their links are killed,
// because afterwards getRod and getAngler no longer reach them. The managers stay; they release
// what they hold.
void cQelMiniGame3::releaseScene() {
    for (s32 i = 0; i < kSpots; ++i) {
        if (mpShadow[i]) mpShadow[i]->release();
        if (mpFish[i]) mpFish[i]->release();
        cQelMinigameObject::killLink(mStand[i]);
        if (uQelMiniGame3Rod* rod = getRod(i)) rod->dropEffects();
        cQelMinigameObject::killLink(mRod[i]);
        cQelMinigameObject::killLink(mFloat[i]);
        if (uQelMiniGame3Angler* angler = getAngler(i)) angler->releaseUnits();
        cQelMinigameObject::killLink(mAngler[i]);
        cQelMinigameObject::killLink(mChanceUp[i]);
        cQelMinigameObject::killLink(mDiceNotice[i]);
    }
    if (mpGiantShadow) mpGiantShadow->release();
    for (UnitLink& l : mBackground) cQelMinigameObject::killLink(l);
    for (UnitLink* l : {&mTotal, &mGiantNotice, &mRank, &mGiantCall, &mResultNotice, &mNotice})
        cQelMinigameObject::killLink(*l);
}

s32 cQelMiniGame3::getDiceStock() const { return mpUI ? mpUI->getDiceTotal() : 0; }

// Sorts the payout's kinds: 2 to 5 are small fish, 6 big ones, 7 the giant, and anything else, 0
// included, is no catch.
s32 cQelMiniGame3::categoryOf(s32 kind) {
    if (kind >= 2 && kind <= 5) return CATEGORY_FINT;
    if (kind == 6) return CATEGORY_BIG;
    if (kind == 7) return CATEGORY_GIANT;
    return CATEGORY_NONE;
}

// ---- the frame and the requests ----

bool cQelMiniGame3::init() {
    // The next update then sees a pending request as new and runs onRequest for it.
    mLastRequest = STEP_NONE;
    mSettleStep = SettleStep::IDLE;
    mPlayState = PlayState::ODDS;

    auto* camera = new uQelMiniGame3Camera();
    // The camera is made before buildScene reads the same data, so its places are read here as
    // well.
    if (auto* data = qelLookUp<rQelMiniGame3>("st\\mini\\mini3\\data")) {
        mData = data->mData;
        data->release();
    }
    camera->mDefaultPos = vec(mData.cameraPos);
    camera->mDefaultTarget = vec(mData.cameraTarget);
    for (s32 i = 0; i < kSpots; ++i) {
        camera->m_aFishPosArray[i] = vec(mData.fishViewPos[i]);
        camera->m_aFishTargetArray[i] = vec(mData.fishViewTarget[i]);
    }
    // Entry 4, after the four spots, is the wide view.
    camera->m_aFishPosArray[4] = vec(mData.wideViewPos);
    camera->m_aFishTargetArray[4] = vec(mData.wideViewTarget);
    qelMinigameSlot::addCameraAndLight(mCamera, mLight, mStation, mUnitIndex, camera);

    // The order matters: the interface is given both the payout and the sound, and buildScene
    // hands the sound to its units. Objects from an earlier init are kept.
    if (!mpSound) {
        mpSound = new cQelMiniGameSound();
        mpSound->setup(mStation, 2, mUnitIndex);
    }
    if (!mpPayout) mpPayout = createPayout();
    if (!mpUI) {
        mpUI = new cQelMiniGame3UI();
        mpUI->mStation = mStation;
        mpUI->mUnitIndex = mUnitIndex;
        mpUI->setPayout3(mpPayout);
        mpUI->setSound(mpSound);
        mpUI->setup();
    }
    buildScene();
    setupSpots();
    return true;
}

// Payout, sound, interface and resources stay until the destructor, so init can build the scene
// again around them.
void cQelMiniGame3::release() {
    releaseScene();
    cQelMinigameObject::killLink(mCamera);
    cQelMinigameObject::killLink(mLight);
}

void cQelMiniGame3::update() {
    if (mFinished) return;
    if (isReplaced()) {
        if (auto* notice = cQelMinigameObject::linked<uQelMinigameNotice2>(mNotice)) notice->killMain();
        if (mpUI) mpUI->killBetTime();
        return;
    }
    // After an accepted game change the payout is already settled, so no request may run in this
    // frame.
    if (qelMinigameSlot::stepCockpit(*this, mpUI, mpPayout)) return;
    // onRequest runs once when the request changes, runRequest in each frame that gets this far. A
    // request stays until its step calls resetStep, and both calls can fall in the same frame.
    const s32 request = getState();
    if (request != mLastRequest) onRequest(request);
    runRequest(request);
    if (mpGiantShadow && mpGiantShadow->hasShadow() && mpGiantShadow->allReady()) mpGiantShadow->clear();
    // One frame's step of the announcement's ticks, 30 frames apart.
    if (mTickCount != 0) {
        // The timer keeps its value between announcements. Left at 30 by an earlier one, a count
        // of 2 sounds cue 304 after 30 and after 60 updates. It counts updates, not time.
        mTickTimer -= 1.0f;
        if (mTickTimer <= 0.0f) {
            mTickTimer = 30.0f;
            --mTickCount;
            playCue(304);
        }
    }
}

void cQelMiniGame3::onRequest(s32 request) {
    // Any change of request restarts the next-roll sequence from its first step.
    mStep = NextStep::DRAW_SPOTS;
    switch (request) {
        case STEP_BET_TIME:
            if (mpSound) mpSound->setWithBet(true);
            if (mpUI) mpUI->openBetTime(false);
            break;
        case STEP_PLAY_WITH_BET:
            if (mpSound) mpSound->setWithBet(true);
            break;
        case STEP_PLAY_WITHOUT_BET:
            if (mpSound) mpSound->setWithBet(false);
            if (mpPayout) mpPayout->end();
            break;
        // enterPlay must come before the anglers and the camera are told below: it works out
        // mChosenArg.
        case STEP_POCKET: enterPlay(); break;
        case STEP_PLAY_OVER:
            if (mpPayout) mpPayout->end();
            break;
        case STEP_LATE:
            if (auto* notice = cQelMinigameObject::linked<uQelMinigameNotice2>(mNotice)) notice->openMain(0);
            if (mpPayout) mpPayout->end();
            break;
        default: break;
    }
    // For a roll this is the spot 0 to 3, or the result itself when not exactly one spot is
    // chosen; the other requests pass 0.
    const s32 chosen = request == STEP_POCKET ? mChosenArg : 0;
    for (s32 i = 0; i < kSpots; ++i)
        if (uQelMiniGame3Angler* angler = getAngler(i)) angler->onRequest(request, chosen);
    cameraRequest(request, chosen);
    if (mpUI) mpUI->onRequest(request);
    mLastRequest = request;
}

void cQelMiniGame3::runRequest(s32 request) {
    switch (request) {
        case STEP_GAME_START:
        case STEP_END_AT_ONCE:
        case STEP_PLAY_OVER:
        case STEP_COUNT_WIN:
        case STEP_SHOW_WIN:
        case STEP_CLOSE: resetStep(); break;
        case STEP_BET_TIME: {
            if (!mpUI) {
                resetStep();
                break;
            }
            if (const cQelDataSatellite* seat = getSeat())
                mpUI->setBetCount(seat->getUnitBet(static_cast<u32>(mUnitIndex)));
            if (!isBetClosed()) break;
            // Asked again each frame until the panel reports that it is done; the request stays
            // open meanwhile.
            mpUI->closeBetTime();
            if (!mpUI->isBetTimeDone()) break;
            // The total is cleared here and not at each roll, since the table is read with the sum
            // of all rolls since the bet time.
            mFintAtPlayStart = mFintTotal = 0;
            resetStep();
            break;
        }
        case STEP_PLAY_WITH_BET:
        case STEP_PLAY_WITHOUT_BET:
            // The spots are changed only while the anglers wait, so no catch is exchanged under a
            // running movement.
            if (!anglersIdle()) break;
            setupSpots();
            for (s32 i = 0; i < kSpots; ++i)
                if (uQelMiniGame3Angler* angler = getAngler(i)) angler->showLevel(mCatch[i].mKind, mCatch[i].mCount);
            mPlayState = PlayState::SMALL_CATCHES;
            resetStep();
            break;
        case STEP_POCKET: stepPlay(); break;
        case STEP_NEXT_ROUND: stepNextRoll(); break;
        default: break;
    }
}

void cQelMiniGame3::setupSpots() {
    if (!mpPayout) return;
    bool giantAtSpot = false;
    for (s32 i = 0; i < kSpots; ++i) {
        const cQelPayoutMinigame3::Spot& s = mpPayout->mSpot[i];
        Catch& c = mCatch[i];
        // The old catch is wiped so that at most one of the three counts is set: kind 4 with size
        // 3 gives mCount 3, kind 6 with size 2 gives mBig 2, and kind 7 gives mGiant 1 whatever
        // its size.
        c = Catch{};
        c.mKind = s.mKind;
        switch (categoryOf(s.mKind)) {
            case CATEGORY_FINT: c.mCount = s.mSize; break;
            case CATEGORY_BIG: c.mBig = s.mSize; break;
            case CATEGORY_GIANT: c.mGiant = 1; break;
            default: break;
        }
        giantAtSpot = giantAtSpot || c.mKind == 7;
        // Comes after mKind is set, because floatPosition takes the giant's shift from it.
        const VxVector4 at = floatPosition(i);
        if (uQelMiniGame3Buoy* buoy = getFloat(i)) {
            buoy->mHome = at;
            buoy->mGiant = c.mKind == 7 ? 1 : 0;
            buoy->reset();
        }
        if (mpShadow[i]) {
            mpShadow[i]->setCentre(at);
            mpShadow[i]->setKind(c.mKind, c.mCount, c.mBig, c.mGiant);
        }
    }
    // A giant announced but not yet at a spot passes by, ticking twice.
    if (mpPayout->mNoticeFlag && !giantAtSpot) {
        if (mpGiantShadow) mpGiantShadow->passGiant();
        mTickCount = 2;
        if (auto* notice = cQelMinigameObject::linked<uQelMiniGame3NoticeGiantFint>(mGiantNotice))
            notice->request(true);
    }
    // This switches one way: once the giant background is up, mNormalBackground is 0 and this
    // method leaves it so, until buildScene shows the normal one again.
    if (mNormalBackground && giantAtSpot) {
        showNormalBackground(false);
        if (mpGiantShadow) mpGiantShadow->clear();
    }
    if (giantAtSpot && !mGiantCallShown) {
        // The flag is set before the call is placed, so the announcement and its cue come once
        // even when the display cannot be placed.
        mGiantCallShown = 1;
        auto* call = new uExtGUIInstantDisp();
        if (uExtGUI* placed = qelPlaceSeatUnit(call, "st\\mini\\mini3\\gui\\call_bigfint", 13, 10, 2500,
                                               cQelMinigameObject::viewMaskOf(mStation, mUnitIndex),
                                               cQelMinigameObject::groupMaskOf(mStation, mUnitIndex))) {
            mGiantCall = placed;
            call->setParts("insanm");
            call->open();
        }
        playCue(316);
    }
}

// A spot without an angler counts as idle, so a unit that could not be added does not hold up the
// game.
bool cQelMiniGame3::anglersIdle() const {
    for (s32 i = 0; i < kSpots; ++i)
        if (uQelMiniGame3Angler* a = getAngler(i); a && a->getState() != uQelMiniGame3Angler::S_WAITING) return false;
    return true;
}

bool cQelMiniGame3::anglersResting() const {
    for (s32 i = 0; i < kSpots; ++i)
        if (uQelMiniGame3Angler* a = getAngler(i); a && a->getState() != uQelMiniGame3Angler::S_RESTING) return false;
    return true;
}

void cQelMiniGame3::cameraRequest(s32 request, s32 chosen) {
    if (uQelMiniGame3Camera* camera = getCamera()) camera->onRequest(request, chosen);
}

// ---- the play of a roll ----

void cQelMiniGame3::enterPlay() {
    setResultAccepted();
    // The roll's own catch is later the difference between mFintTotal and this value.
    mFintAtPlayStart = mFintTotal;
    mSettleStep = SettleStep::BEGIN;
    const s32 r = getResult();
    mDiceCaught = 0;
    for (s32 i = 0; i < kSpots; ++i) mCatchPending[i] = mSpotChosen[i] = mGiantWait[i] = mCatchTaken[i] = 0;
    mNoSpotChosen = 1;
    // The marks close as the roll starts, but mDiceAtSpot keeps the dice: startCatch collects them
    // if the spot is chosen, and otherwise they lie there for the next roll.
    for (s32 i = 0; i < kSpots; ++i)
        if (mDiceAtSpot[i])
            if (auto* mark = cQelMinigameObject::linked<uQelMiniGame3NoticeDice>(mDiceNotice[i])) mark->close();
    // mCatchPending lasts until startCatch, mSpotChosen for the whole roll, and mGiantWait holds
    // back a giant until stepCatches lets it bite; for other kinds it is cleared after the small
    // catches.
    auto choose = [this](s32 spot) {
        mCatchPending[spot] = 1;
        mGiantWait[spot] = 1;
        mSpotChosen[spot] = 1;
        mNoSpotChosen = 0;
    };
    // Giants are left out here because they bite one by one later.
    auto bite = [this](s32 spot) {
        if (mCatch[spot].mKind != 7 && mpShadow[spot]) mpShadow[spot]->bite();
    };
    // Results 0 to 3 name a character and choose its spot. Result 5 chooses all four spots. Any
    // other, such as 4, chooses none, though the fish still bite at the spots without a giant, so
    // that those anglers can stop waiting.
    if (r >= 0 && r <= 3) {
        mChosen = kSpotOfCharacter[r];
        choose(mChosen);
        bite(mChosen);
    } else {
        for (s32 i = 0; i < kSpots; ++i) {
            if (r == 5) choose(i);
            bite(i);
        }
        mChosen = r;
    }
    mChosenArg = mChosen;
    if (mpPayout) {
        ++mpPayout->mPlays;
        if (r >= 0 && r <= 5) ++mpPayout->mResultCount[r];
        mpPayout->mLastResult = r;
        mpPayout->mChosen = mChosen;
    }
    setResultApplied();
    mPlayState = PlayState::SMALL_CATCHES;
}

// Polled each frame: the angler is released from waiting once the spot's shadows are ready, and
// the camera's zoom is applied at that moment.
void cQelMiniGame3::stepBite(s32 spot) {
    uQelMiniGame3Angler* angler = getAngler(spot);
    if (!angler || !angler->isWaitingForBite() || !mpShadow[spot] || !mpShadow[spot]->allReady()) return;
    angler->stopWaiting();
    if (uQelMiniGame3Camera* camera = getCamera()) camera->applyZoom();
}

// Called again each frame while mCatchPending is set; it waits for the hook, then clears the flag
// and so runs its main part once a roll. The dice leave the spot here and are added to
// mDiceCaught, which settle shows and books.
void cQelMiniGame3::startCatch(s32 spot, bool giant) {
    uQelMiniGame3Angler* angler = getAngler(spot);
    // Without its angler a spot's catch starts at once.
    if (angler && !angler->isHooked()) return;
    const Catch& c = mCatch[spot];
    mCatchPending[spot] = 0;
    const s32 dice = mDiceAtSpot[spot];
    mDiceAtSpot[spot] = 0;
    mDiceCaught += dice;
    if (mpUI) mpUI->markSpot(spot, false);
    const s32 category = categoryOf(c.mKind);
    const VxVector4 target = angler ? angler->mPos : VxVector4{};
    if (mpFish[spot])
        mpFish[spot]->start(category - 1, c.mCount, c.mBig, c.mGiant, dice, target, mpEffects[giant ? 7 : 6],
                            mpEffects[giant ? 4 : 3]);
    // The catch now flies through mpFish, so the shadow under water is hidden.
    if (mpShadow[spot]) mpShadow[spot]->setVisible(false);
    if (giant) spawnEffect(1, floatPosition(spot));
    spawnEffect(category == CATEGORY_FINT ? 0 : 2, floatPosition(spot));
    playCue(309);
    // When fish are in flight, countLandings books them as they come down; booking them here too
    // would double them.
    if (mpFish[spot] && mpFish[spot]->hasCatch()) return;
    // No unit could fly: the catch lands at once.
    auto land = [this](s32 n, s32 kind, u32 size) {
        // Books the catch one fish at a time with the same sums as countLandings: three small fish
        // worth 5 each add 15 to the total and 3 to mLanded[0]. Without a payout each is worth 1.
        const s32 value = mpPayout ? mpPayout->getFishValue(kind) : 1;
        for (s32 k = 0; k < n; ++k) {
            mCounterAdd += static_cast<u32>(value);
            mFintTotal += static_cast<u32>(value);
            if (mpPayout) ++mpPayout->mLanded[size];
            playCue(314);
        }
    };
    land(c.mCount, 3, 0);
    land(c.mBig, 6, 1);
    land(c.mGiant, 7, 2);
    for (s32 d = 0; d < dice; ++d) playCue(331);
}

// Called each frame while the catch flies, and books at most one landing a call. At a giant spot,
// plain and big landings are not looked at.
void cQelMiniGame3::countLandings(s32 spot, bool giant) {
    cQelMiniGame3FishManager* fish = mpFish[spot];
    if (!fish || !fish->hasCatch()) return;
    if (giant && fish->landedFirstBounce()) {
        mGiantLanded = 1;
        if (uQelMiniGame3Camera* camera = getCamera()) camera->shake();
    }
    s32 kind = 0;
    u32 size = 0;
    if (!giant && fish->landedPlain()) {
        kind = 3;
        size = 0;
    } else if (!giant && fish->landedBig()) {
        kind = 6;
        size = 1;
    } else if (fish->landedGiant()) {
        kind = 7;
        size = 2;
    }
    if (kind != 0) {
        const s32 value = mpPayout ? mpPayout->getFishValue(kind) : 1;
        // mFintTotal is what the payout is worked out from; mCounterAdd holds back the same amount
        // until addToCounter shows it.
        mCounterAdd += static_cast<u32>(value);
        mFintTotal += static_cast<u32>(value);
        if (mpPayout) ++mpPayout->mLanded[size];
        playCue(314);
    } else if (fish->landedDie()) {
        playCue(331);
    }
}

// The last fish of a spot has landed: its angler takes the catch once.
void cQelMiniGame3::offerCatch(s32 spot, s32 cue) {
    if (spot < 0 || spot >= kSpots) return;
    if (mCatchTaken[spot] || !mSpotChosen[spot] || mCatchPending[spot]) return;
    const Catch& c = mCatch[spot];
    cQelMiniGame3FishManager* fish = mpFish[spot];
    const bool flown = fish && fish->hasCatch();
    if (flown && !fish->lastLanded()) return;
    uQelMiniGame3Angler* angler = getAngler(spot);
    // With nothing flown, the grade comes from the catch itself: 2 if it holds any fish, 1 for
    // none.
    const s32 grade = flown ? fish->grade() : (c.mCount >= 1 || categoryOf(c.mKind) >= CATEGORY_BIG ? 2 : 1);
    // An angler that cannot take the catch yet refuses it; the offer is made again next frame.
    if (angler && !angler->catchDone(grade)) return;
    mCatchTaken[spot] = 1;
    // Cue 312 sounds for any giant; cue 311 needs small fish, so a spot with big fish passes in
    // silence.
    if (cue == 312 || c.mCount > 0) playCue(cue);
}

// Called once after the small catches and once after the giants. mCounterAdd is emptied so that
// the second call adds just what landed since.
void cQelMiniGame3::addToCounter() {
    if (uQelMiniGame3NoticeFint* total = getTotalCounter()) total->add(mCounterAdd);
    mShownTotal += mCounterAdd;
    mCounterAdd = 0;
}

// One group of states is stepped each frame. A roll goes from the small catches to the giants, the
// result and the settlement; with a chosen spot it then passes the draw of new spots to DONE,
// without one it goes through the anglers' reactions. DONE calls resetStep, which ends the
// request, and a state not listed here is turned into DONE so that the roll still ends.
void cQelMiniGame3::stepPlay() {
    switch (mPlayState) {
        case PlayState::SMALL_CATCHES:
        case PlayState::GIANT_BEGIN:
        case PlayState::GIANT_CATCHES: stepCatches(); break;
        case PlayState::WAIT_ZOOM:
        case PlayState::ODDS:
        case PlayState::RESULT_SHOW:
        case PlayState::RESULT_CLOSE:
        case PlayState::RESULT_WAIT_GONE:
        case PlayState::WAIT_ODDS:
        case PlayState::SETTLE:
        case PlayState::AFTER_SETTLE: stepResult(); break;
        case PlayState::DRAW_SPOTS:
        case PlayState::CHANCE_UP:
        case PlayState::CHANCE_UP_SHOWN:
        case PlayState::CHANCE_UP_OVER:
        case PlayState::TO_REACTIONS: stepChanceUp(); break;
        case PlayState::WAIT_ANGLERS:
        case PlayState::TURN_BACK:
        case PlayState::WAIT_TURNED:
        case PlayState::REACT:
        case PlayState::WAIT_REACTION:
        case PlayState::DONE: stepReactions(); break;
        default: mPlayState = PlayState::DONE; break;
    }
}

void cQelMiniGame3::stepCatches() {
    switch (mPlayState) {
        case PlayState::SMALL_CATCHES: {
            bool done = true;
            for (s32 i = 0; i < kSpots; ++i) {
                const bool giant = categoryOf(mCatch[i].mKind) == CATEGORY_GIANT;
                // Also done for spots that were not chosen, whose anglers may be waiting for the
                // bite as well.
                stepBite(i);
                // Start, count, offer in this order: a catch that lands at once can be taken in
                // the same frame.
                if (mSpotChosen[i] && !giant && mCatchPending[i]) startCatch(i, false);
                if (!giant) countLandings(i, false);
                if (!giant) offerCatch(i, 311);
                // Unchosen and giant spots do not hold this state up; the others must have handed
                // over their catch.
                done = done && (!mSpotChosen[i] || giant || mCatchTaken[i]);
            }
            if (!done) break;
            addToCounter();
            // After this mGiantWait is set at chosen giant spots alone, which makes it the queue
            // for the next states.
            for (s32 i = 0; i < kSpots; ++i)
                if (categoryOf(mCatch[i].mKind) != CATEGORY_GIANT) mGiantWait[i] = 0;
            mPlayState = PlayState::GIANT_BEGIN;
            break;
        }
        case PlayState::GIANT_BEGIN:
            mGiantLanded = -1;
            // Zero lets the first giant bite as soon as any time has passed, without a wait.
            mGiantBiteTimer = 0.0f;
            mPlayState = PlayState::GIANT_CATCHES;
            break;
        case PlayState::GIANT_CATCHES: {
            sMain* main = sMain::getInstance();
            mGiantBiteTimer -= main ? main->mDeltaTime : 1.0f;
            bool mayBite = false;
            if (mGiantBiteTimer < 0.0f) {
                // At 30 frames a second this is 1000 / 30 * 0.4, about 13.3, counted down by
                // mDeltaTime before the next giant may bite.
                mGiantBiteTimer = 1000.0f / frameRate() * 0.4f;
                mayBite = true;
            }
            bool done = true;
            // Giant spots bite one after another, spot 3 first.
            for (s32 i = kSpots - 1; i >= 0; --i) {
                const bool giant = categoryOf(mCatch[i].mKind) == CATEGORY_GIANT;
                if (mayBite && mGiantWait[i] && giant) {
                    if (mpShadow[i]) mpShadow[i]->bite();
                    mGiantWait[i] = 0;
                    mayBite = false;
                }
                stepBite(i);
                // A giant whose bite has not been given yet may not be pulled out.
                if (giant && mSpotChosen[i] && mCatchPending[i] && !mGiantWait[i]) startCatch(i, true);
                if (giant) {
                    countLandings(i, true);
                    offerCatch(i, 312);
                }
                done = done && (mNoSpotChosen || !giant || !mSpotChosen[i] || mCatchTaken[i]);
            }
            // Still counting what lands after the anglers took their catch.
            for (s32 i = 0; i < kSpots; ++i)
                if (categoryOf(mCatch[i].mKind) != CATEGORY_GIANT) countLandings(i, false);
            if (!done) break;
            if (mNoSpotChosen)
                for (s32 i = 0; i < kSpots; ++i)
                    if (uQelMiniGame3Angler* a = getAngler(i)) a->missReaction();
            addToCounter();
            mPlayState = PlayState::WAIT_ZOOM;
            break;
        }
        default: break;
    }
}

void cQelMiniGame3::stepResult() {
    switch (mPlayState) {
        case PlayState::WAIT_ZOOM:
            if (uQelMiniGame3Camera* camera = getCamera(); camera && camera->isZooming()) break;
            if (auto* notice = cQelMinigameObject::linked<uQelMiniGame3NoticeGiantFint>(mGiantNotice))
                notice->request(false);
            mPlayState = PlayState::ODDS;
            break;
        case PlayState::ODDS:
            if (mpUI) mpUI->setOddsTarget(mFintTotal);
            mPlayState = mFintAtPlayStart < mFintTotal ? PlayState::RESULT_SHOW : PlayState::WAIT_ODDS;
            break;
        case PlayState::RESULT_SHOW: {
            // With 12 at the start of the roll and 20 now, the notice and the rank are given 8.
            const s32 caught = static_cast<s32>(mFintTotal - mFintAtPlayStart);
            if (auto* result = cQelMinigameObject::linked<uQelMiniGame3Notice>(mResultNotice)) {
                result->mNumber = caught;
                result->start(1);
            }
            auto* rank = new uQelMiniGame3NoticeFisherRank();
            rank->setup(cQelMinigameObject::viewMaskOf(mStation, mUnitIndex), mStation, caught);
            place(mRank, rank, 13, mStation, mUnitIndex);
            playCommonCue(91);
            mPlayState = PlayState::RESULT_CLOSE;
            break;
        }
        case PlayState::RESULT_CLOSE: {
            auto* result = cQelMinigameObject::linked<uQelMiniGame3Notice>(mResultNotice);
            if (result && result->hasDisplay() && !result->isShownLong()) break;
            if (result) result->mCloseRequest = 1;
            if (auto* rank = cQelMinigameObject::linked<uQelMiniGame3NoticeFisherRank>(mRank)) rank->requestClose();
            mPlayState = PlayState::RESULT_WAIT_GONE;
            break;
        }
        case PlayState::RESULT_WAIT_GONE: {
            auto* result = cQelMinigameObject::linked<uQelMiniGame3Notice>(mResultNotice);
            auto* rank = cQelMinigameObject::linked<uQelMiniGame3NoticeFisherRank>(mRank);
            if ((result && result->hasDisplay()) || (rank && !rank->isDone())) break;
            cQelMinigameObject::killLink(mRank);
            mPlayState = PlayState::WAIT_ODDS;
            break;
        }
        case PlayState::WAIT_ODDS:
            if (mpUI && mpUI->isOddsBusy()) break;
            mPlayState = PlayState::SETTLE;
            [[fallthrough]];
        case PlayState::SETTLE:
            // settle answers true while it still has work, so this state repeats; on false the
            // frame goes straight on to the next state.
            if (settle()) break;
            mPlayState = PlayState::AFTER_SETTLE;
            [[fallthrough]];
        case PlayState::AFTER_SETTLE:
            mPlayState = mNoSpotChosen ? PlayState::TO_REACTIONS : PlayState::DRAW_SPOTS;
            break;
        default: break;
    }
}

void cQelMiniGame3::stepChanceUp() {
    switch (mPlayState) {
        case PlayState::DRAW_SPOTS:
            // The kinds are saved before drawSpots overwrites them; the test below needs to know
            // where a giant stood.
            for (s32 i = 0; i < kSpots; ++i) mPrevKind[i] = mpPayout ? mpPayout->mSpot[i].mKind : 0;
            if (mpPayout) {
                mpPayout->mFintCount = static_cast<s32>(mFintTotal);
                // The new spots stay in the payout; mCatch keeps the old catch until setupSpots
                // runs for the next roll.
                mpPayout->drawSpots();
            }
            for (s32 i = 0; i < kSpots; ++i) {
                if (!mSpotChosen[i] || !mpPayout) continue;
                const s32 kind = mpPayout->mSpot[i].mKind;
                if (kind < 2 || kind > 7) continue;
                // A spot that already had the giant gets no chance-up mark for another kind 6 or
                // 7.
                if (kind >= 6 && mPrevKind[i] == 7) continue;
                // Kinds 2 to 5 give rod levels 0 to 3; kinds 6 and 7 both give 4.
                const s32 level = kind >= 6 ? 4 : kind - 2;
                if (uQelMiniGame3Angler* a = getAngler(i)) {
                    a->goHome();
                    a->setRodLevel(level);
                }
                if (auto* up = cQelMinigameObject::linked<uQelMiniGame3NoticeChanceUp>(mChanceUp[i])) up->start();
                playCue(332);
            }
            mPlayState = PlayState::CHANCE_UP;
            break;
        case PlayState::CHANCE_UP: {
            // Repeated each frame so that the marks follow the anglers' heads while they move.
            placeChanceUpNotices();
            bool finished = true;
            for (s32 i = 0; i < kSpots; ++i)
                if (auto* up = cQelMinigameObject::linked<uQelMiniGame3NoticeChanceUp>(mChanceUp[i]))
                    finished = finished && up->isFinished();
            if (finished) mPlayState = PlayState::CHANCE_UP_SHOWN;
            break;
        }
        case PlayState::CHANCE_UP_SHOWN: mPlayState = PlayState::CHANCE_UP_OVER; break;
        case PlayState::CHANCE_UP_OVER: mPlayState = PlayState::TO_REACTIONS; break;
        // With a chosen spot the roll is over here; the reactions are for a roll that chose none.
        case PlayState::TO_REACTIONS: mPlayState = mNoSpotChosen ? PlayState::WAIT_ANGLERS : PlayState::DONE; break;
        default: break;
    }
}

void cQelMiniGame3::stepReactions() {
    switch (mPlayState) {
        case PlayState::WAIT_ANGLERS: {
            bool rested = true;
            for (s32 i = 0; i < kSpots; ++i)
                if (uQelMiniGame3Angler* a = getAngler(i)) rested = rested && !a->isBusy();
            if (rested) mPlayState = PlayState::TURN_BACK;
            break;
        }
        case PlayState::TURN_BACK:
            for (s32 i = 0; i < kSpots; ++i)
                if (uQelMiniGame3Angler* a = getAngler(i)) a->detachAndTurnBack();
            mPlayState = PlayState::WAIT_TURNED;
            break;
        case PlayState::WAIT_TURNED:
            if (anglersResting()) mPlayState = PlayState::REACT;
            break;
        case PlayState::REACT: {
            const u32 bet = mpPayout ? mpPayout->mBet : 0;
            const u32 win = mpPayout ? mpPayout->mBaseWin : 0;
            for (s32 i = 0; i < kSpots; ++i) {
                uQelMiniGame3Angler* a = getAngler(i);
                if (!a) continue;
                // The win is held against half the bet and the whole bet. For a bet of 10, a win
                // up to 4 is low, 5 to 9 middle, 10 and more high. A bet of 0 is low whatever the
                // win.
                if (bet == 0 || win < (bet >> 1))
                    a->lowReaction();
                else if (win < bet)
                    a->middleReaction();
                else
                    a->highReaction();
            }
            mPlayState = PlayState::WAIT_REACTION;
            break;
        }
        case PlayState::WAIT_REACTION:
            if (anglersResting()) mPlayState = PlayState::DONE;
            break;
        case PlayState::DONE: resetStep(); break;
        default: break;
    }
}

// Pays for one roll, a step each frame, and returns true until it is finished. enterPlay sets
// BEGIN; IDLE is the end and answers false.
bool cQelMiniGame3::settle() {
    switch (mSettleStep) {
        case SettleStep::BEGIN: mSettleStep = mNoSpotChosen ? SettleStep::IDLE : SettleStep::PAY; return true;
        case SettleStep::PAY: {
            // The table is read with the total since the bet time, not with the roll's catch;
            // raisePaid gives back the gain, and that is what gets added to mBaseWin. With neither
            // gain nor dice there is no notice and the settlement ends.
            const s32 level = mpUI ? mpUI->tableValue(mFintTotal) : 0;
            const s32 gain = mpUI ? mpUI->raisePaid(level) : 0;
            if (gain == 0 && mDiceCaught == 0) {
                mSettleStep = SettleStep::IDLE;
                return true;
            }
            if (mpUI) mpUI->showGetNotice(gain, mDiceCaught, false);
            if (mpPayout) {
                mpPayout->mBaseWin += static_cast<u32>(gain);
                mpPayout->mFinalWin = mpPayout->mBaseWin;
                mpPayout->mDiceAcquired += mDiceCaught;
            }
            mSettleStep = SettleStep::SHOWN;
            return true;
        }
        case SettleStep::SHOWN: mSettleStep = SettleStep::WAIT_NOTICE; return true;
        case SettleStep::WAIT_NOTICE:
            if (mpUI && mpUI->hasGetNotice()) return true;
            for (cQelMiniGame3FishManager* f : mpFish)
                if (f) f->clear();
            mSettleStep = SettleStep::IDLE;
            return true;
        default: return false;
    }
}

// ---- the next roll ----

void cQelMiniGame3::stepNextRoll() {
    mPlayState = PlayState::SMALL_CATCHES;
    mGiantLanded = -1;
    // Nothing is exchanged until the anglers wait again, the zoom has ended and the last result is
    // gone.
    if (!anglersIdle()) return;
    if (uQelMiniGame3Camera* camera = getCamera(); camera && camera->isZooming()) return;
    if (auto* result = cQelMinigameObject::linked<uQelMiniGame3Notice>(mResultNotice); result && result->hasDisplay())
        return;
    switch (mStep) {
        case NextStep::DRAW_SPOTS:
            setupSpots();
            mDiceToHand = mDiceHanded = getDiceStock();
            mStep = NextStep::CLOSE_GIANT_CALL;
            return;
        case NextStep::CLOSE_GIANT_CALL:
            if (auto* call = cQelMinigameObject::linked<uExtGUIInstantDisp>(mGiantCall)) {
                // close is asked for while the call is open; the step then waits until it reports
                // closed. Without a call the sequence moves on directly.
                if (call->isOpen()) call->close();
                if (!call->isClosed()) return;
                cQelMinigameObject::killLink(mGiantCall);
            }
            mStep = NextStep::HAND_DICE;
            return;
        case NextStep::HAND_DICE: {
            if (mpUI) mpUI->clearSpotMarks();
            // The two low bits give a first spot from 0 to 3, from which the loop goes round at
            // most once. With 2 drawn, two dice in stock and spot 3 taken, the dice go to spots 2
            // and 0.
            s32 r = static_cast<s32>(gRandom.next() & 3u);
            // At most one die per spot: dice that find no free spot stay in
            // the stock.
            for (s32 tried = 0; mDiceToHand > 0 && tried < kSpots; ++tried, r = (r + 1) % kSpots) {
                // The die of an earlier roll may still lie here if its spot was not chosen.
                if (mDiceAtSpot[r]) continue;
                mDiceAtSpot[r] = 1;
                if (mpUI) {
                    mpUI->useDice(1);
                    mpUI->markSpot(r, true);
                }
                --mDiceToHand;
                if (mpPayout) ++mpPayout->mDicePlaced;
            }
            bool any = false;
            for (s32 d : mDiceAtSpot) any = any || d != 0;
            mStep = any ? NextStep::SHOW_DICE : NextStep::READY;
            return;
        }
        case NextStep::SHOW_DICE:
            if (mpUI && !mpUI->isDiceChanceIdle()) return;
            for (s32 i = 0; i < kSpots; ++i) {
                // Dice kept from earlier rolls are shown again too, since enterPlay closed their
                // marks.
                if (!mDiceAtSpot[i]) continue;
                if (auto* mark = cQelMinigameObject::linked<uQelMiniGame3NoticeDice>(mDiceNotice[i])) mark->start();
                playCommonCue(90);
            }
            mStep = NextStep::WAIT_DICE;
            return;
        case NextStep::WAIT_DICE:
            for (s32 i = 0; i < kSpots; ++i) {
                auto* mark = cQelMinigameObject::linked<uQelMiniGame3NoticeDice>(mDiceNotice[i]);
                if (mDiceAtSpot[i] && mark && !mark->isStanding()) return;
            }
            mStep = NextStep::READY;
            return;
        default:
            // READY comes here: the request ends, mStep is put back for the following roll, and
            // the anglers get the level of the catch that setupSpots filled in. Fish still held
            // from the last roll are cleared, also when the settlement did not get as far as
            // clearing them.
            setNextReady();
            mStep = NextStep::DRAW_SPOTS;
            resetStep();
            for (s32 i = 0; i < kSpots; ++i) {
                if (uQelMiniGame3Angler* a = getAngler(i)) a->showLevel(mCatch[i].mKind, mCatch[i].mCount);
                if (mpFish[i]) mpFish[i]->clear();
            }
            return;
    }
}
