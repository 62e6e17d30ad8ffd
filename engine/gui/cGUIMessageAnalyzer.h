#pragma once
// The message analyzer: turns a message text into a chain of layout codes
// (runs) from the GUI system's record pool, measures them in the owner's
// font and size and places them in the owner's box. Short-lived: an owner
// makes one on its stack per analysis or relayout and takes the chain.
//
// This is the part the message objects need so far: plain text (UTF-8,
// line feeds) in the owner's font slot, with the page records, line
// metrics, letter and line spacing and the alignments; the markup tags,
// wrapping, shrinking and ruby come with the text work. The chain of the
// owner is the owner's from the moment it is returned.

#include "engine/core/VxObject.h"

class cGUIObjMessage;
class rGUIFont;
namespace nGUI {
struct MTag;
}

class cGUIMessageAnalyzer : public VxObject {
    VX_DTI_DECLARE(cGUIMessageAnalyzer)

public:
    // Code kinds the analyzer writes.
    enum Kind : u8 {
        KIND_FONT = 0,
        KIND_SIZE = 1,
        KIND_COLOR = 2,
        KIND_SPEED = 3,
        KIND_CHAR = 4,
        KIND_ICON = 5,
        KIND_TAB = 6,
        KIND_PAGE = 11,
        KIND_LINE = 21,
    };

    // page -1: the whole text; n: only page n is laid out.
    cGUIMessageAnalyzer() = default;
    cGUIMessageAnalyzer(cGUIObjMessage* owner, s32 page) : mpOwner(owner), mPage(page) {}

    // Speaker and listener selectors of the markup (kept for the tags).
    void setSelectors(u32 speaker, u32 listener) {
        mSpeakerSelect = speaker;
        mListenerSelect = listener;
    }
    // Analyses at most maxBytes bytes of text; the first code, or null when
    // the pool runs out (nothing is kept then).
    nGUI::MTag* analyze(const char* text, u32 maxBytes);
    // Measures and places an existing chain again.
    void relayout(nGUI::MTag* first);
    f32 getWidth() const { return mWidth; }
    f32 getHeight() const { return mHeight; }

private:
    nGUI::MTag* append(u8 kind);
    void addChar(u32 code, rGUIFont* font);
    void returnReserve();
    void measure(nGUI::MTag* first);
    void place(nGUI::MTag* first);

    cGUIObjMessage* mpOwner = nullptr;
    s32 mPage = -1;
    u32 mSpeakerSelect = 0;
    u32 mListenerSelect = 0;
    nGUI::MTag* mpFirst = nullptr;
    nGUI::MTag* mpCursor = nullptr;
    nGUI::MTag* mpReserve = nullptr;  // records taken from the pool ahead
    bool mFailed = false;
    f32 mWidth = 0.0f;
    f32 mHeight = 0.0f;
};
