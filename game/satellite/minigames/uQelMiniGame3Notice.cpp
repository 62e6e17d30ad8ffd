/*
 * Runs the on-screen notices as small state machines that move() steps once per call. Callers
 * raise request flags or start a notice, and move() takes the flags up when the current animation
 * allows it, so a request may wait several frames. The result number creates its display on demand
 * and destroys it after closing, while the other notices are display units themselves. The die
 * mark and the giant notice share stepLook(); the chance-up mark runs on a plain timer. Values
 * given through setup() must be in place before startup(), which reads them once.
 */
#include "game/satellite/minigames/uQelMiniGame3Notice.h"

#include <cstdio>

#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/rGUI.h"
#include "game/satellite/minigames/cQelMinigameObject.h"
#include "game/satellite/seat/QelSeatUnits.h"

VX_DTI_DEFINE(uQelMiniGame3Notice, cUnit, 0);
VX_DTI_DEFINE(uQelMiniGame3NoticeFint, uExtGUICounterPlus, 0);
VX_DTI_DEFINE(uQelMiniGame3SpotNotice, uExtGUI, VxDTI::ATTR_ABSTRACT);
VX_DTI_DEFINE(uQelMiniGame3NoticeChanceUp, uQelMiniGame3SpotNotice, 0);
VX_DTI_DEFINE(uQelMiniGame3NoticeDice, uQelMiniGame3SpotNotice, 0);
VX_DTI_DEFINE(uQelMiniGame3NoticeFisherRank, uExtGUIInstantDisp, 0);
VX_DTI_DEFINE(uQelMiniGame3NoticeGiantFint, uQelMiniGame3SpotNotice, 0);

namespace {

constexpr u32 kMoveLine = 13;

// The resident layout of the path, or null with a word on stderr.
rGUI* layoutOf(const char* path) {
    // The caller owns the reference returned: bind() gives it back at once, the result number
    // keeps it until its destructor.
    rGUI* layout = qelFindResidentLayout(path);
    if (!layout) std::fprintf(stderr, "minigame 3: the layout [%s] is not loaded; the notice is left out\n", path);
    return layout;
}

void bind(uGUI& unit, const char* path) {
    rGUI* layout = layoutOf(path);
    if (!layout) return;
    unit.setResource(layout);
    layout->release();
}

// Screen x and y by spot; from one spot to the next x grows by 84 and y drops by 10.
constexpr f32 kDicePos[4][2] = {{308, 92}, {392, 82}, {476, 72}, {560, 62}};

}  // namespace

// ---- result number ----

uQelMiniGame3Notice::~uQelMiniGame3Notice() {
    cQelMinigameObject::killLink(mDisplay);
    if (mpLayout) mpLayout->release();
}

uExtGUIInstantDisp* uQelMiniGame3Notice::getDisplay() const {
    return cQelMinigameObject::linked<uExtGUIInstantDisp>(mDisplay);
}

void uQelMiniGame3Notice::startup() {
    cUnit::startup();
    // The check keeps a second startup() from taking another reference that the destructor would
    // not release.
    if (!mpLayout) mpLayout = layoutOf("st\\mini\\mini3\\gui\\result_num");
}

// Does nothing while an earlier display is still linked. Set mNumber beforehand, since it is read
// only here. Kind 1 shows the number and waits for the game to set mCloseRequest; other kinds get
// a display without a layout that asks for its own close, so they end once their 30 frames are
// over.
void uQelMiniGame3Notice::start(s32 kind) {
    if (mDisplay.get()) return;
    mKind = kind;
    uExtGUIInstantDisp* display = nullptr;
    if (kind == 1) {
        auto* counter = new uExtGUICounterPlus();
        if (!cQelMinigameObject::addDisplay(mDisplay, counter, mpLayout, 1000, 30, getDrawView(), kMoveLine,
                                            getUnitGroup()))
            return;
        counter->setParts("insanm_1", "insanm_2");
        counter->setNumberParts("setnum", "insnum_1", "insnum_2");
        // One digit below 10, otherwise two. A negative number is drawn as 0: -3 gives style 1 and
        // value 0.
        counter->setDigitStyle(mNumber < 10 ? 1 : 2);
        counter->setValue(mNumber < 0 ? 0u : static_cast<u32>(mNumber));
        display = counter;
    } else {
        display = new uExtGUIInstantDisp();
        if (!cQelMinigameObject::addDisplay(mDisplay, display, static_cast<rGUI*>(nullptr), 0, 0, getDrawView(),
                                            kMoveLine, getUnitGroup()))
            return;
    }
    mCloseRequest = kind == 1 ? 0 : 1;
    display->open();
    mState = STATE_SHOWN;
    mShownTime = 0.0f;
}

void uQelMiniGame3Notice::move() {
    uExtGUIInstantDisp* d = getDisplay();
    if (mState == STATE_SHOWN) {
        // Without its layout the display is timed as if it were shown.
        if (d && (d->isOpen() || !d->getResource())) {
            mShownTime += mDeltaTime;
            // Holding the time at 30 keeps isShownLong() true for as long as the close request is
            // outstanding.
            if (mShownTime > 30.0f) mShownTime = 30.0f;
        }
        if (mShownTime >= 30.0f && mCloseRequest) {
            if (d) d->close();
            mCloseRequest = 0;
            mShownTime = 0.0f;
            // The number is used up with the close, so the next start() shows 0 unless it is set
            // again.
            mNumber = 0;
            mState = STATE_CLOSING;
        }
    } else if (mState == STATE_CLOSING) {
        // A display that has vanished or has no layout cannot report that it closed, so it counts
        // as closed. Killing the link is what lets start() work again.
        if (!d || d->isClosed() || !d->getResource()) {
            mState = STATE_HIDDEN;
            cQelMinigameObject::killLink(mDisplay);
        }
    }
}

// ---- Fint total ----

uQelMiniGame3NoticeFint::~uQelMiniGame3NoticeFint() = default;

void uQelMiniGame3NoticeFint::startup() {
    uExtGUICounterPlus::startup();
    bind(*this, "st\\mini\\mini3\\gui\\total_fint");
    setPriority(2000);
    setScreenLayer(10);
    setParts("insanm");
    setNumberParts("setnum", "insnum_1", "insnum_2", "insnum_3");
    showTotal();
    open();
}

void uQelMiniGame3NoticeFint::showTotal() {
    // The style follows the number of digits: 9 gives 1, 10 gives 2, 100 and above give 3.
    setDigitStyle(mTotal < 10 ? 1 : mTotal < 100 ? 2 : 3);
    setValue(mTotal);
}

void uQelMiniGame3NoticeFint::add(u32 n) {
    mTotal += n;
    showTotal();
}

// ---- spot marks ----

uQelMiniGame3SpotNotice::~uQelMiniGame3SpotNotice() = default;

void uQelMiniGame3SpotNotice::place(const char* path, u32 priority, const f32 (*positions)[2]) {
    bind(*this, path);
    setDrawView(mViewMask);
    if (positions) {
        // A spot outside 0 to 3 falls back to the first position instead of reading past the
        // table.
        const s32 spot = mSpot >= 0 && mSpot < 4 ? mSpot : 0;
        setPosition(positions[spot][0], positions[spot][1]);
    }
    setScreenLayer(10);
    setPriority(priority);
    mpPart = findAnimationPart("insanm");
    setDisplaySwitch(false);
}

void uQelMiniGame3SpotNotice::playPartSequence(s32 sequence) { playPart(mpPart, sequence, true); }

// Without a part each sequence counts as ended, so stepLook() still passes through its states.
bool uQelMiniGame3SpotNotice::isPartSequenceEnded() const { return !mpPart || isPartEnded(mpPart); }

// Makes at most one state change per call and clears the request flag it acts on. With open set
// while hidden, the first call notes it, the second starts the part and shows the unit, and later
// calls wait for the sequence; with no part the third call already returns LOOK_STOOD. LOOK_STOOD
// and LOOK_HIDDEN are each returned once, on the call that gets there, so callers must store the
// result.
uQelMiniGame3SpotNotice::LookStep uQelMiniGame3SpotNotice::stepLook(s32& state, u8& open, u8& close, bool closeLater) {
    switch (state) {
        case LOOK_HIDDEN_STATE:
            if (!open) break;
            open = 0;
            state = LOOK_OPEN_ASKED;
            break;
        case LOOK_OPEN_ASKED:
            playPartSequence(kSeqOpen);
            startPlayback(true);
            setDisplaySwitch(true);
            state = LOOK_OPENING;
            break;
        case LOOK_OPENING:
            if (!isPartSequenceEnded()) break;
            playPartSequence(kSeqShown);
            state = LOOK_STANDING;
            return LOOK_STOOD;
        case LOOK_STANDING:
            // The close flag is looked at only here, so one raised during the opening stays set
            // until the part stands.
            if (!close) break;
            close = 0;
            if (closeLater) {
                state = LOOK_CLOSE_LATER;
                break;
            }
            [[fallthrough]];
        case LOOK_CLOSE_LATER:
            playPartSequence(kSeqClose);
            state = LOOK_CLOSING;
            break;
        case LOOK_CLOSING:
            if (!isPartSequenceEnded()) break;
            setDisplaySwitch(false);
            startPlayback(false);
            state = LOOK_HIDDEN_STATE;
            return LOOK_HIDDEN;
        default: break;
    }
    return LOOK_NONE;
}

uQelMiniGame3NoticeChanceUp::~uQelMiniGame3NoticeChanceUp() = default;

void uQelMiniGame3NoticeChanceUp::startup() {
    uExtGUI::startup();
    // The priority falls with the spot, 2303 for spot 0 down to 2300 for spot 3, so the four marks
    // never share one. No positions are passed because sPosition has four values per row and is
    // applied below.
    place("st\\mini\\mini3\\gui\\cha_chanceup", static_cast<u32>(2303 - mSpot), nullptr);
    const f32* at = sPosition[mSpot >= 0 && mSpot < 4 ? mSpot : 0];
    setPosition(at[0], at[1], at[2]);
    if (mpPart) mpPart->setSequence(1);
    mTimer = 0.0f;
    mFinished = 1;
    mIdle = 1;
}

// Calling this while the mark is up starts the 45 frames afresh.
void uQelMiniGame3NoticeChanceUp::start() {
    startPlayback(true);
    setDisplaySwitch(true);
    mTimer = 45.0f;
    mFinished = 0;
    mIdle = 0;
}

void uQelMiniGame3NoticeChanceUp::move() {
    uExtGUI::move();
    if (mIdle) return;
    mTimer -= mDeltaTime;
    // The mark goes only once the timer is below zero: with a delta of 1 it reaches 0 on the 45th
    // move and hides on the 46th.
    if (mTimer >= 0.0f) return;
    startPlayback(false);
    setDisplaySwitch(false);
    mFinished = 1;
    mIdle = 1;
}

uQelMiniGame3NoticeDice::~uQelMiniGame3NoticeDice() = default;

void uQelMiniGame3NoticeDice::startup() {
    uExtGUI::startup();
    place("st\\mini\\mini3\\gui\\cha_dice", static_cast<u32>(2203 - mSpot), kDicePos);
    mState = LOOK_HIDDEN_STATE;
}

// mShown is set when the mark stands and cleared when it is hidden, so isStanding() stays true
// through the closing sequence.
void uQelMiniGame3NoticeDice::move() {
    uExtGUI::move();
    if (mState == LOOK_OPEN_ASKED) mShown = 0;
    // A close asked for while opening is kept: it closes once it stands.
    switch (stepLook(mState, mStart, mCloseRequest, false)) {
        case LOOK_STOOD: mShown = 1; break;
        case LOOK_HIDDEN: mShown = 0; break;
        default: break;
    }
}

// ---- fisher rank ----

uQelMiniGame3NoticeFisherRank::~uQelMiniGame3NoticeFisherRank() = default;

// The limits are inclusive: up to 1 gives 10020, 2 and 3 give 10021, 4 to 19 give 10022, and 20 or
// more 10023.
s32 uQelMiniGame3NoticeFisherRank::rankItem(s32 count) {
    if (count <= 1) return 10020;
    if (count <= 3) return 10021;
    if (count < 20) return 10022;
    return 10023;
}

void uQelMiniGame3NoticeFisherRank::startup() {
    uExtGUIInstantDisp::startup();
    bind(*this, "st\\mini\\mini3\\gui\\result_rank");
    setDrawView(mViewMask);
    setScreenLayer(30);
    setPriority(1100);
    setParts("insmlt");
    findItemInParts("setmlt", rankItem(mCount));
}

void uQelMiniGame3NoticeFisherRank::move() {
    uExtGUIInstantDisp::move();
    switch (mState) {
        case STATE_OPEN:
            open();
            mState = STATE_OPENING;
            break;
        case STATE_OPENING:
            if (isOpen() || !getResource()) mState = STATE_SHOWN;
            break;
        case STATE_SHOWN:
            // The close needs both the request and, when there is a layout, the end of the
            // animation. The request is never cleared, so one made during the opening still
            // counts.
            if (!mCloseRequest || (getResource() && !isAnimationEnd())) break;
            close();
            mState = STATE_CLOSING;
            break;
        case STATE_CLOSING:
            if (isClosed() || !getResource()) mState = STATE_DONE;
            break;
        // isDone() turns true one move after the closing has ended.
        case STATE_DONE: mDone = 1; break;
        default: break;
    }
}

// ---- giant notice ----

uQelMiniGame3NoticeGiantFint::~uQelMiniGame3NoticeGiantFint() = default;

void uQelMiniGame3NoticeGiantFint::startup() {
    uExtGUI::startup();
    place("st\\mini\\mini3\\gui\\ntc_bigfint", 2400, nullptr);
    mState = LOOK_HIDDEN_STATE;
}

// A single flag serves both directions, because stepLook() reads it as open when hidden and as
// close when standing. mStable drops at once, before the next move(), so a caller that polls
// isStable() right after asking does not see the old state as final.
void uQelMiniGame3NoticeGiantFint::request(bool open) {
    if ((mClosed && open) || (!mClosed && !open)) {
        mRequest = 1;
        mStable = 0;
    }
}

void uQelMiniGame3NoticeGiantFint::move() {
    uExtGUI::move();
    // closeLater puts LOOK_CLOSE_LATER in between, so the close sequence starts one move after the
    // request is taken.
    switch (stepLook(mState, mRequest, mRequest, true)) {
        case LOOK_STOOD:
            mClosed = 0;
            mStable = 1;
            break;
        case LOOK_HIDDEN:
            mClosed = 1;
            mStable = 1;
            break;
        default: break;
    }
}
