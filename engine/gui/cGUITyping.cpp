/*
 * Walks a chain of codes with a cursor, paying for timed characters out of gathered frame time,
 * and moves the owner between typing, waiting and idle. update() adds the frames and acts by
 * state, calling step() while typing. A wait leaves the cursor on the code that caused it, and
 * once its count or request is met typing goes on from the code after it. Time, cursor, page start
 * and request flags live in the owner's fields, so a call picks up where the last one stopped.
 */
#include "engine/gui/cGUITyping.h"

#include <cmath>

#include "engine/gui/sGUI.h"

using nGUI::MTag;

void cGUITyping::start(const MTag* first) {
    mF.mpPage = mF.mpCursor = first;
    changeState(STATE_TYPING);
    // Requests still pending for the former text must not act on the new one.
    mF.mFlags &= ~kRequests;
    mF.mTime = 0.0f;
    mF.mTyped = 0;
}

void cGUITyping::reset() {
    mF.mpCursor = mF.mpPage = nullptr;
    changeState(STATE_IDLE);
    mF.mFlags &= ~kRequests;
    mF.mTime = 0.0f;
    mF.mTyped = 0;
}

bool cGUITyping::timedStep(bool finish) {
    // With an interval of 2 and a time of 5, two characters pass and 1 stays for the next update.
    // An interval of 0 lets characters through while the time is not negative. With finish set the
    // interval is still subtracted, so the time can go below zero.
    if (mF.mTime < mF.mInterval && !finish) return false;
    ++mF.mTyped;
    mF.mTime -= mF.mInterval;
    return true;
}

void cGUITyping::step() {
    bool finish = false;
    if (mRules.mObjectCodes) {
        // The request is used up here and holds for this one call.
        finish = (mF.mFlags & REQUEST_FINISH) != 0;
        mF.mFlags &= ~REQUEST_FINISH;
    }
    bool untimed = false;
    while (mF.mpCursor && mF.mState == STATE_TYPING) {
        const MTag* c = mF.mpCursor;
        switch (c->mKind) {
            case CODE_INTERVAL: mF.mInterval = c->mValueF; break;
            case CODE_GLYPH:
            case CODE_ICON_GLYPH:
            case CODE_STEP:
                // Inside an untimed span the code costs no time and does not count in mTyped.
                if (untimed) break;
                // Returning here leaves the cursor on the code, so the next update tries it again
                // with more time.
                if (!timedStep(finish)) return;
                if (mRules.mObjectCodes && c->mKind == CODE_GLYPH && c->mpValue && (mF.mFlags & TYPING_PER_CHARACTER))
                    typedGlyph(c);
                break;
            case CODE_WAIT:
                mF.mTime = 0.0f;
                changeState(STATE_TIMED_WAIT);
                break;
            case CODE_CONTINUE: changeState(STATE_CONTINUE_WAIT); break;
            case CODE_PAGE:
                // A page code that opens the current page is not a break, so a chain that starts
                // with one does not stop at once.
                if (c != mF.mpPage) changeState(STATE_PAGE_END);
                break;
            case CODE_END_WAIT:
                mF.mTime = 0.0f;
                changeState(STATE_END_WAIT);
                break;
            case CODE_UNTIMED: untimed = !(c->mFlag & nGUI::kTagRestore); break;
            case CODE_EVENT:
                if (mRules.mObjectCodes) messageEvent(c);
                break;
            case CODE_ICON:
                if (!mRules.mObjectCodes) break;
                // An icon without the visible flag takes no time but is still handed to
                // typeIcon().
                if ((c->mFlag & nGUI::kTagVisible) && !timedStep(finish)) return;
                typeIcon(c->mArg[1]);
                break;
            default: break;
        }
        // Leaves before the cursor moves, because update() reads the wait's count from the code
        // under it.
        if (mF.mState != STATE_TYPING) return;
        mF.mpCursor = c->mpNext;
    }
    if (!mF.mpCursor) changeState(STATE_IDLE);
}

void cGUITyping::skipToPageEnd() {
    const MTag* c = mF.mpCursor;
    while (c) {
        // If no further break is found, the cursor ends as null and the state stays; a following
        // step() then goes idle.
        if (c->mKind == CODE_PAGE && c != mF.mpPage) {
            changeState(STATE_PAGE_END);
            break;
        }
        c = c->mpNext;
    }
    mF.mpCursor = c;
    invalidate();
}

void cGUITyping::update(f32 frames) {
    if (mRules.mObjectCodes && (mF.mFlags & REQUEST_SKIP)) {
        // The skip replaces the whole update: the frames passed in are not added to the time.
        skipToPageEnd();
        mF.mFlags &= ~REQUEST_SKIP;
        return;
    }
    mF.mTime += mRules.mAbsoluteFrames ? std::fabs(frames) : frames;
    // The whole frames of the time, against a wait's count.
    const f32 whole = mRules.mAbsoluteFrames ? std::trunc(mF.mTime) : std::floor(mF.mTime);
    switch (mF.mState) {
        case STATE_TYPING: {
            const u32 before = mF.mTyped;
            step();
            if (mF.mTyped != before) {
                invalidate();
                if (mF.mFlags & TYPING_EVENT) typed(mF.mTyped - before);
            }
            break;
        }
        case STATE_TIMED_WAIT:
            if (mF.mpCursor && whole >= static_cast<f32>(mF.mpCursor->mValue)) {
                // Time beyond the wait is kept: a count of 30 met at 31.5 leaves 1.5 for typing,
                // which starts on the next update.
                mF.mTime -= static_cast<f32>(mF.mpCursor->mValue);
                changeState(STATE_TYPING);
                mF.mpCursor = mF.mpCursor->mpNext;
            }
            break;
        case STATE_CONTINUE_WAIT:
            if (mF.mFlags & REQUEST_CONTINUE) {
                mF.mFlags &= ~REQUEST_CONTINUE;
                changeState(STATE_TYPING);
                mF.mTime = 0.0f;
                if (mF.mpCursor) mF.mpCursor = mF.mpCursor->mpNext;
            }
            break;
        case STATE_PAGE_END:
            if (mF.mFlags & REQUEST_NEXT_PAGE) {
                mF.mFlags &= ~REQUEST_NEXT_PAGE;
                changeState(STATE_TYPING);
                mF.mTime = 0.0f;
                mF.mTyped = 0;
                // The code after the break becomes the new page start, so it must be set together
                // with the cursor.
                mF.mpPage = mF.mpCursor = mF.mpCursor ? mF.mpCursor->mpNext : nullptr;
                releasePage();
            }
            break;
        case STATE_END_WAIT:
            if (mF.mpCursor && whole >= static_cast<f32>(mF.mpCursor->mValue)) {
                endDisplay();
                changeState(STATE_IDLE);
            }
            break;
        default: break;
    }
}
