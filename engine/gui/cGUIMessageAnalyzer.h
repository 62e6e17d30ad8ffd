#pragma once
// The message analyzer: turns a message text into a list of runs (records
// of the GUI system's pool): font, size and colour changes, characters with
// their glyphs, icons, tabs, line and page starts, ruby groups and typing
// controls. It reads the text's tags, measures every run, wraps lines that
// are too wide, shrinks lines that still do not fit, and places every run
// in its owner's box.
//
// Short-lived: an owner makes one on its stack per analysis or relayout and
// takes the list, which is the owner's from the moment it is returned. The
// analyzer takes records 16 at a time; its stacks are pool records too.
// When the pool runs out, everything the analysis took goes back and the
// result is null.
//
// The text is outside input: nothing is read past the byte limit, tag
// parameters are cut at 255 bytes, and a tag that never closes ends the
// text.

#include "engine/core/VxObject.h"

class cGUIInstMessage;
class cGUIObjMessage;
class rGUIFont;
namespace nGUI {
struct MTag;
}

class cGUIMessageAnalyzer : public VxObject {
    VX_DTI_DECLARE(cGUIMessageAnalyzer)

public:
    // Run kinds.
    enum Kind : u8 {
        KIND_FONT = 0,
        KIND_SIZE = 1,
        KIND_COLOR = 2,
        KIND_SPEED = 3,
        KIND_CHAR = 4,
        KIND_ICON = 5,
        KIND_TAB = 6,
        KIND_BREAK = 7,
        KIND_WAIT = 9,
        KIND_STAY = 10,
        KIND_PAGE = 11,
        KIND_DISP = 12,
        KIND_RUBY = 13,
        KIND_RUBY_BASE = 14,
        KIND_RUBY_TEXT = 15,
        KIND_ALIGN_CENTER = 16,
        KIND_ALIGN_LEFT = 17,
        KIND_ALIGN_RIGHT = 18,
        KIND_RGB = 20,
        KIND_LINE = 21,
    };
    // mFlag bits.
    static constexpr u32 FLAG_OVERFLOW = 1u << 0;
    static constexpr u32 FLAG_EXHAUSTED = 1u << 4;
    // mMode bits.
    static constexpr u32 MODE_TYPING = 1u << 0;
    static constexpr u32 MODE_PAGE = 1u << 1;
    static constexpr u32 MODE_SWALLOW_LF = 1u << 2;
    static constexpr u32 kParamSize = 256;

    // The owner's text settings, as the analyzer reads them.
    struct Settings {
        s32 mFontSize[2] = {16, 16};
        f32 mBox[2] = {};
        u32 mTextFlags = 8;  // 0 AutoScale, 1 Monospace, 2 UseRuby, 3 tags
        u32 mLayout = 0;  // 0-7 Layout, 8-9 LetterHAlign, 10-11 LetterVAlign, 18-19 AutoWrap
        s16 mLineSpace = 0;
        s16 mLetterSpace = 0;
        f32 mTypingSpeed = 0.0f;
        bool mTyping = false;
    };

    // page -1: the whole text; n: only page n is laid out (the SPD, COL,
    // SIZE and FONT tags of other pages still take effect).
    cGUIMessageAnalyzer() : cGUIMessageAnalyzer(static_cast<cGUIObjMessage*>(nullptr), -1) {}
    cGUIMessageAnalyzer(cGUIObjMessage* owner, s32 page);
    cGUIMessageAnalyzer(cGUIInstMessage* owner, s32 page);
    ~cGUIMessageAnalyzer() override;
    cGUIMessageAnalyzer(const cGUIMessageAnalyzer&) = delete;
    cGUIMessageAnalyzer& operator=(const cGUIMessageAnalyzer&) = delete;

    // Selectors of the SPKR and LSNR tags: 0 or 1 the first alternative, 2
    // the second, others none.
    void setSelectors(u32 speaker, u32 listener) {
        mSpeakerSelect = speaker;
        mListenerSelect = listener;
    }
    // Analyses at most maxBytes bytes of text; the first run, or null when
    // the pool runs out (nothing is kept then).
    nGUI::MTag* analyze(const char* text, u32 maxBytes);
    // Lays an existing list out again with the owner's current settings; the
    // list, or null when wrapping ran out of records (the list is then given
    // back to the pool).
    nGUI::MTag* relayout(nGUI::MTag* first);
    f32 getWidth() const { return mWidth; }
    f32 getHeight() const { return mHeight; }
    u32 getFlag() const { return mFlag; }

    // Tags this analyzer does not know: false (nothing done).
    virtual bool analyzeTag(u32 code, const char* param, bool closing);

    Settings mSettings;

private:
    struct Cursor;
    nGUI::MTag* take();
    void giveBack(nGUI::MTag* tag);
    nGUI::MTag* append(u8 kind, u8 flag = 0);
    nGUI::MTag* insertAfter(nGUI::MTag* at, u8 kind);
    bool push(nGUI::MTag** stack, u8 kind, u32 value, const void* pointer = nullptr, f32 x = 0, f32 y = 0);
    // Pops the top; `keepLast`: never the last entry. The new top or null.
    const nGUI::MTag* pop(nGUI::MTag** stack, bool keepLast);
    void start();
    void readText(const char* text, const char* end);
    bool readTag(Cursor* in);
    void handleTag(u32 code, const char* param, bool closing);
    void addChar(u32 code, u8 kind);
    void addAlternative(const char* param, u32 select);
    void appendSize(const nGUI::MTag* top, u8 flag);
    void appendFont(const nGUI::MTag* top);
    rGUIFont* resolveFont(u32 n) const;
    const void* usableGlyph(rGUIFont* font, u32 code) const;
    bool layout();
    void measure();
    void wrap();
    bool wrapLine(nGUI::MTag* line);
    void shrink();
    void place();
    void spreadRuby(nGUI::MTag* base, nGUI::MTag* text);
    bool rubySpaceOn() const;
    void freeList();

    cGUIObjMessage* mpOwner = nullptr;
    cGUIInstMessage* mpInstOwner = nullptr;
    u32 mOwnerFont = 0;
    bool hasOwner() const { return mpOwner || mpInstOwner; }
    void startMode();
    s32 mPage;
    u32 mFlag = 0;
    u32 mMode = 0;
    u32 mPageCount = 0;
    u32 mRubyState = 0;
    f32 mWidth = 0.0f;
    f32 mHeight = 0.0f;
    f32 mLetterSpace = 0.0f;
    f32 mRubyReserve = 0.0f;
    u32 mSpeakerSelect = 0;
    u32 mListenerSelect = 0;
    bool mShowing = true;
    bool mEnd = false;
    nGUI::MTag* mpHead = nullptr;
    nGUI::MTag* mpCursor = nullptr;
    nGUI::MTag* mpLine = nullptr;
    nGUI::MTag* mpStock = nullptr;
    nGUI::MTag* mpFontStack = nullptr;
    nGUI::MTag* mpSizeStack = nullptr;
    nGUI::MTag* mpColorStack = nullptr;
    nGUI::MTag* mpRgbStack = nullptr;
    nGUI::MTag* mpSpeedStack = nullptr;
};
