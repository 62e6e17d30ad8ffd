/*
 * Plays the jackpot boss as a state machine: setActionState() accepts or refuses an action and
 * resets its step and timers, and move() runs that action after the base class has moved. Steps
 * advance on the frame or end of the current motion, or on time summed from mDeltaTime. Some
 * actions hand over by themselves: the wall hit leads to the laugh, the shrink to the small idle,
 * and hurt back to the laugh or the big form. The hit effect and the companion are separate units,
 * ended together with the boss.
 */
#include "game/center/modes/uQelJpCenterGrumm.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRandom.h"
#include "engine/effect/rEffectList.h"
#include "engine/effect/uEffect.h"
#include "engine/math/VxConstants.h"
#include "engine/scene/sUnit.h"
#include "game/center/modes/uQelJpCenterPanel.h"
#include "game/center/sound/cQelSoundCenter.h"

VX_DTI_DEFINE(uQelJpCenterGrumm, uQelJpCharaBase, 0);

namespace {
constexpr s32 kGrummLastSceneSe = 78;

}  // namespace

uQelJpCenterGrumm::uQelJpCenterGrumm() : mpSound(cQelSoundCenter::getInstance()) {}

uQelJpCenterGrumm::~uQelJpCenterGrumm() {
    qelJpPanel::release(mpHitEffectList);
    mpHitEffectList = nullptr;
    qelJpPanel::kill(mHitEffect);
    qelJpPanel::kill(mCompanion);
}

void uQelJpCenterGrumm::kill() {
    qelJpPanel::kill(mHitEffect);
    qelJpPanel::kill(mCompanion);
    uQelJpCharaBase::kill();
}

void uQelJpCenterGrumm::registerProperties(VxPropertyList* list) {
    uQelJpCharaBase::registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "m_eActionState", &m_eActionState);
    list->addMember<VX_TYPE_S32>(this, "m_iActionStep", &m_iActionStep);
    list->addMember<VX_TYPE_BOOL>(this, "m_bHugeEnd", &m_bHugeEnd);
    list->addMember<VX_TYPE_BOOL>(this, "m_bGameStart", &m_bGameStart);
    list->addMember<VX_TYPE_BOOL>(this, "m_bChangeBig", &m_bChangeBig);
    list->addMember<VX_TYPE_BOOL>(this, "m_bAirWhoop", &m_bAirWhoop);
    list->addMember<VX_TYPE_BOOL>(this, "m_bLaughPause", &m_bLaughPause);
}

void uQelJpCenterGrumm::se(s32 n) {
    // Asks for the sound center again in case there was none at construction. Numbers above 78 are
    // dropped silently; stopSe() has no such limit.
    cQelSoundCenter* s = mpSound ? mpSound : cQelSoundCenter::getInstance();
    if (s && n <= kGrummLastSceneSe) s->playEventSe(n);
}

void uQelJpCenterGrumm::stopSe(s32 n) {
    cQelSoundCenter* s = mpSound ? mpSound : cQelSoundCenter::getInstance();
    if (s) s->stopEventSe(n);
}

void uQelJpCenterGrumm::startup() {
    load("chr\\npc\\drask\\mod\\grumm", "chr\\npc\\drask\\mot_60fps\\drask_60f");
    play(56);
    // -80 degrees about x, in radians.
    setAngle(VxVector4{-1.3962634f, 0.0f, 0.0f, 0.0f});
    mPos = VxVector4{0.0f, -170.0f, 0.0f, 0.0f};
    scaleAll(1.0f);
    if (!mpHitEffectList)
        mpHitEffectList =
            static_cast<rEffectList*>(qelJpPanel::load(&rEffectList::DTI, "eff\\jp\\efl\\ef_jp_hit_wall"));
    // A repeated startup() replaces the companion instead of adding a second one.
    qelJpPanel::kill(mCompanion);
    if (sUnit* units = sUnit::getInstance()) {
        auto* companion = new uQelModel();
        companion->mPos = VxVector4{0.0f, 10.0f, 0.0f, 0.0f};
        companion->setAngleY(kVxPi);
        companion->setParent(this, -1);
        companion->setDrawView(getDrawView());
        if (units->addUnit(14, companion, getUnitGroup()))
            mCompanion = companion;
        else
            delete companion;
    }
    uQelJpCharaBase::startup();
}

bool uQelJpCenterGrumm::setActionState(s32 n) {
    // The wall hit starts only from none or the small idle, hurt only from the laugh or the big
    // form; other actions are taken at once. A refusal leaves action, step and timers as they
    // were, so a second hurt during a hurt changes nothing.
    if (n == kActionWallHit && m_eActionState != kActionNone && m_eActionState != kActionIdleSmall) return false;
    if (n == kActionHurt) {
        if (m_eActionState == kActionLaugh) {
            stopSe(56);
        } else if (m_eActionState == kActionBig) {
            // stepBig() picks one of 22 to 24 at random and does not record which, so all three
            // are stopped.
            for (s32 s : {56, 22, 23, 24}) stopSe(s);
        } else {
            return false;
        }
    }
    if (n == kActionBig) m_bChangeBig = true;
    m_eActionState = n;
    m_iActionStep = 0;
    mIdleTime = 0.0f;
    mGrowTime = 0.0f;
    return true;
}

void uQelJpCenterGrumm::setTarget(s32 piece) {
    static constexpr f32 kFacing[4] = {0.0f, 1.5f * kVxPi, kVxPi, 0.5f * kVxPi};
    // Pieces 1 to 4 face 0, 270, 180 and 90 degrees. Another number keeps the last facing but is
    // still stored; stepFinal() then uses piece 1.
    if (piece >= 1 && piece <= 4) mFacing = kFacing[piece - 1];
    mTargetPiece = piece;
}

void uQelJpCenterGrumm::move() {
    uQelJpCharaBase::move();
    step();
}

void uQelJpCenterGrumm::step() {
    const f32 delta = mDeltaTime;
    switch (m_eActionState) {
        case kActionWallHit: stepWallHit(delta); break;
        case kActionShrink:
            if (m_iActionStep == 0) {
                if (!isMotionEnded()) break;
                play(23);
                mGrowTime = 0.0f;
                m_iActionStep = 1;
            } else if (m_iActionStep == 1) {
                bool shrunk = mScale.x <= 1.0f;
                if (!shrunk) {
                    mGrowTime += delta;
                    const f32 length = motionLength();
                    const f32 c = length > 0.0f ? mGrowTime / length : 2.0f;
                    // Shrinks from 5.3 to 1.0 over the length of motion 23; halfway the scale is
                    // 5.3 - 2.15 = 3.15. A motion without length gives c = 2 and so goes straight
                    // to 1.0.
                    scaleAll(5.3f - 4.3f * (c < 1.0f ? c : 1.0f));
                    shrunk = c > 1.0f;
                }
                if (isMotionEnded() && shrunk) setActionState(kActionIdleSmall);
            }
            break;
        case kActionLaugh:
            if (m_iActionStep == 0) {
                if (!isMotionEnded()) break;
                play(37);
                mIdleTime = 0.0f;
                m_iActionStep = 1;
            } else if (m_bGameStart) {
                if (m_bLaughPause) {
                    // A pause restarts the wait, so the next laugh comes a full 300 after it ends.
                    mIdleTime = 0.0f;
                } else if ((mIdleTime += delta) >= 300.0f) {
                    play(13);
                    se(56);
                    m_iActionStep = 0;
                }
            }
            break;
        case kActionHurt:
            if (m_iActionStep == 0) {
                se(14 + static_cast<s32>(gRandom.next() % 3u));
                play(m_bChangeBig ? 71 : 60);
                m_iActionStep = 1;
            } else if (isMotionEnded()) {
                setActionState(m_bChangeBig ? kActionBig : kActionLaugh);
            }
            break;
        case kActionFall:
            if (m_iActionStep == 0) {
                play(82);
                se(24);
                m_iActionStep = 1;
            } else if (m_iActionStep == 1 && isMotionEnded()) {
                play(83);
                // Step 2 has no code of its own: the boss stays in motion 83 until another action
                // is set.
                m_iActionStep = 2;
            }
            break;
        case kActionFinal: stepFinal(delta); break;
        case kActionBig: stepBig(delta); break;
        default: break;
    }
}

// The wall hit: the boss grows a little and strikes the stage; a piece breaks off.
void uQelJpCenterGrumm::stepWallHit(f32 delta) {
    setAngleY(mFacing);
    mGrowTime += delta;
    const f32 g = mGrowTime * 0.05f;
    // mGrowTime was zeroed with the action, so growth starts at 1.0. It reaches 5.3 after 20 units
    // of time (10 give 3.15), the size from which the shrink starts.
    scaleAll(1.0f + 4.3f * (g < 1.0f ? g : 1.0f));
    if (m_iActionStep == 0) {
        play(25);
        m_iActionStep = 1;
    } else if (m_iActionStep == 1) {
        // The blow lands once 30% of the motion is past: with a length of 100, after frame 30.
        if (motionFrame() <= 0.3f * motionLength()) return;
        qelJpPanel::kill(mHitEffect);
        sUnit* units = sUnit::getInstance();
        if (mpHitEffectList && units) {
            auto* effect = new uEffect();
            effect->setEffectList(mpHitEffectList);
            effect->setParent(this, 46);
            effect->setDrawView(getDrawView());
            if (units->addUnit(14, effect, getUnitGroup()))
                mHitEffect = effect;
            else
                delete effect;
        }
        se(37);
        m_iActionStep = 2;
    } else if (m_iActionStep == 2 && isMotionEnded()) {
        play(13);
        se(56);
        setActionState(kActionLaugh);
    }
}

// The final attack: the boss jumps to its piece and grows to a giant.
void uQelJpCenterGrumm::stepFinal(f32 delta) {
    if (m_iActionStep == 0) {
        if (!isMotionEnded()) return;
        play(84);
        se(25);
        m_iActionStep = 1;
    } else if (m_iActionStep == 1) {
        static constexpr f32 kTarget[4][3] = {
            {0.0f, -350.0f, 170.0f}, {-170.0f, -350.0f, 0.0f}, {0.0f, -350.0f, -170.0f}, {170.0f, -350.0f, 0.0f}};
        const s32 p = mTargetPiece >= 1 && mTargetPiece <= 4 ? mTargetPiece - 1 : 0;
        const f32 frame = motionFrame();
        if (frame >= 170.0f) {
            // The jump runs from frame 170 to 360. At frame 265 k is 0.5, which puts the boss at
            // (-85, -260, 0) for piece 2.
            const f32 t = (frame - 170.0f) / 190.0f;
            const f32 k = t > 1.0f ? 1.0f : t;
            mPos = VxVector4{kTarget[p][0] * k, -170.0f + (kTarget[p][1] + 170.0f) * k, kTarget[p][2] * k, 0.0f};
        }
        if (frame >= 260.0f) {
            mGrowTime += delta;
            const f32 r = mGrowTime * 0.01f;
            // Growth from 5.3 to 11.5 takes 100 units of time, counted from frame 260. Past half
            // of it, at a scale above 8.4, the collapse point is flagged; past its end, step 2
            // leaves size and position as they are.
            if (r > 1.0f) {
                mGrowTime = 0.0f;
                m_bHugeEnd = true;
                scaleAll(11.5f);
                m_iActionStep = 2;
            } else {
                if (r > 0.5f) mCollapsePoint = true;
                scaleAll(5.3f + 6.2f * r);
            }
        }
    }
}

// The big form: the boss laughs from above the wheel.
void uQelJpCenterGrumm::stepBig(f32 delta) {
    if (m_iActionStep == 0) {
        play(65);
        mPos = VxVector4{0.0f, -300.0f, 0.0f, 0.0f};
        // Once the opening call of step 1 has been made, a return from hurt goes straight to the
        // wait in step 3.
        m_iActionStep = m_bAirWhoop ? 3 : 1;
    } else if (m_iActionStep == 1) {
        if (!isMotionEnded()) return;
        play(55);
        se(22 + static_cast<s32>(gRandom.next() % 3u));
        m_bAirWhoop = true;
        m_iActionStep = 2;
    } else if (m_iActionStep == 2) {
        if (!isMotionEnded()) return;
        play(65);
        mIdleTime = 0.0f;
        m_iActionStep = 3;
    } else if (m_bLaughPause) {
        mIdleTime = 0.0f;
    } else if ((mIdleTime += delta) >= 480.0f) {
        play(85);
        se(56);
        // Step 2 waits out motion 85, then starts the 480 afresh.
        m_iActionStep = 2;
    }
}
