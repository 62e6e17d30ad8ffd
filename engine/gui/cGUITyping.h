#pragma once
// The typing machine of the two text classes (the text object of a layout
// tree and the text instance of a layout): it reveals a laid-out code chain
// one character after another at the current interval, stops at timed
// waits, waits for the owner, page breaks and end waits, and hands what
// happens to its owner through the hooks below.
//
// It works on the owner's own fields (given by reference), so each owner
// keeps its field names; an owner builds one on the stack for a call. The
// two owners differ in two ways, given by Rules. Used on the owner's thread.

#include "engine/base/VxTypes.h"

namespace nGUI {
struct MTag;
}

class cGUITyping {
public:
    // mTypingFlags bits shared by both owners.
    static constexpr u32 TYPING_EVENT = 1u << 0;
    static constexpr u32 TYPING_PER_CHARACTER = 1u << 1;
    static constexpr u32 REQUEST_CONTINUE = 1u << 8;
    static constexpr u32 REQUEST_NEXT_PAGE = 1u << 9;
    static constexpr u32 REQUEST_SKIP = 1u << 10;
    static constexpr u32 REQUEST_FINISH = 1u << 11;
    static constexpr u32 kRequests = 0xF00;

    // Typing states (the owners name them in their own words).
    static constexpr u32 STATE_IDLE = 0, STATE_TYPING = 1, STATE_TIMED_WAIT = 2, STATE_CONTINUE_WAIT = 3,
                         STATE_PAGE_END = 4, STATE_END_WAIT = 5;

    // Code kinds the machine reads (the message analyzer's).
    static constexpr u8 CODE_INTERVAL = 3, CODE_GLYPH = 4, CODE_ICON_GLYPH = 5, CODE_STEP = 6, CODE_WAIT = 9,
                        CODE_CONTINUE = 10, CODE_PAGE = 11, CODE_END_WAIT = 12, CODE_UNTIMED = 15, CODE_EVENT = 19,
                        CODE_ICON = 22;

    struct Rules {
        // Frames count by their magnitude and a wait ends on the truncated
        // time (layout objects); otherwise frames are added as given and a
        // wait ends on the time's floor (instances).
        bool mAbsoluteFrames;
        // The layout object's further codes and requests: message events,
        // timed icons, per-character callbacks, skip to the page end and
        // finish typing. Instances pass those codes over and have no such
        // requests.
        bool mObjectCodes;
    };
    static constexpr Rules kObjectRules{true, true};
    static constexpr Rules kInstanceRules{false, false};

    // The owner's typing fields.
    struct Fields {
        u32& mFlags;
        u32& mState;
        f32& mTime;
        f32& mInterval;
        u32& mTyped;
        const nGUI::MTag*& mpPage;
        const nGUI::MTag*& mpCursor;
    };

    cGUITyping(const Rules& rules, const Fields& fields) : mRules(rules), mF(fields) {}
    virtual ~cGUITyping() = default;

    // Typing start on a new code chain, and the reset of a cleared text.
    void start(const nGUI::MTag* first);
    void reset();
    // One update of a text that has codes, after its relayout.
    void update(f32 frames);
    // Types from the cursor while the gathered frames allow (state 1).
    void step();
    // Moves the cursor to the next page break that is not the page start
    // (state 4 there), or to the end of the chain.
    void skipToPageEnd();

protected:
    // The owner's state change, notified when it differs.
    virtual void changeState(u32 state) = 0;
    virtual void invalidate() = 0;
    // Characters typed in this update (TypingEvent on).
    virtual void typed(u32 count) = 0;
    // Object rules only.
    virtual void typedGlyph(const nGUI::MTag*) {}
    virtual void messageEvent(const nGUI::MTag*) {}
    virtual void typeIcon(u32) {}
    // The page's passes go; the next draw builds the new page.
    virtual void releasePage() = 0;
    // The end wait is over: the text stops showing.
    virtual void endDisplay() = 0;

private:
    bool timedStep(bool finish);

    Rules mRules;
    Fields mF;
};
