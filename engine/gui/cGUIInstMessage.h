#pragma once
// The message instance of a layout: shows a text inside a box. It keeps the
// text settings, turns a text into runs with the message analyzer and
// draws them as glyph quads, one strip per font page texture, in a base
// pass and up to two font-filter passes. The text instance types the runs
// out one character after another and stops at the text's wait, stay, page
// and display controls.
//
// Runs, draw entries and vertex ranges belong to the GUI system's pools and
// go back to them when a text is cleared or the instance is destroyed.
// Used by the owning unit's thread.

#include <string>

#include "engine/gui/cGUIInstNull.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/sGUI.h"

class cGUIFontFilter;
class rGUIFont;

class cGUIInstMessage : public cGUIInstNull {
    VX_DTI_DECLARE(cGUIInstMessage)

public:
    // mTextFlags bits.
    static constexpr u32 TEXT_AUTO_SCALE = 1u << 0;
    static constexpr u32 TEXT_MONOSPACE = 1u << 1;
    static constexpr u32 TEXT_USE_RUBY = 1u << 2;
    static constexpr u32 TEXT_TAGS = 1u << 3;
    static constexpr u32 TEXT_RELAYOUT = 1u << 16;
    static constexpr u32 TEXT_BASE_BUILT = 1u << 17;
    static constexpr u32 TEXT_BASE_OFF = 1u << 18;
    // mLayout default: LetterVAlign 3, IconColorType 2.
    static constexpr u32 kLayoutDefault = (3u << 10) | (2u << 16);
    static constexpr u32 kNoFilter = 0xFFFFFFFFu;
    static constexpr u32 kSystemFilter = 1u << 24;
    // Draw-entry kinds.
    static constexpr u8 ENTRY_BATCH = 23;
    static constexpr u8 ENTRY_LINE = 24;

    // One pass's draw entries and buffer ranges.
    struct Pass {
        nGUI::Range mVertex;
        nGUI::Range mIndex;
        nGUI::MTag* mpEntries = nullptr;
    };

    cGUIInstMessage();
    ~cGUIInstMessage() override;
    void registerProperties(VxPropertyList* list) override;
    void update(f32 frames) override;
    void draw(nGUI::Draw* context) override;
    // The text box (Size) grown by (scale - 1) / 2 of its size on every
    // side: in 2D around the point, in 3D crossed by the ray.
    bool hitTest(const VxVector4& point, f32 scale, const nGUI::Ray* ray, const VxMatrix* camera) override;
    void getBoundingBox(nGUI::Box* out, const VxMatrix* camera) override;
    // Stopped (hold cleared): clears the text when the instance's bit 6
    // asks for it.
    void onStop() override;
    // Billboard 0: the instance's matrix under the unit's; 1 or 2 the
    // camera-facing matrix of that mode.
    void getDrawMatrix(VxMatrix* out, const VxMatrix* camera);

    virtual void setText(const char* text, u32 length, s32 page);
    void setText(const char* text, u32 length) { setText(text, length, -1); }
    virtual void setTextWithSelectors(const char* text, u32 speaker, u32 listener, u32 length);
    virtual void clearText();
    virtual void relayout();
    virtual void invalidateVertices();
    virtual const nGUI::MTag* getDrawStart() const { return mpRuns; }
    virtual const nGUI::MTag* getDrawEnd() const { return nullptr; }
    virtual bool isTyping() const { return false; }

    // Font number n: the layout's font record without system fonts, else
    // the GUI system's slot n (0-7); null when none.
    rGUIFont* findFont(u32 n) const;
    // Filter identifier: bit 24 the GUI system's filter, else the layout's
    // embedded object; null for -1 or unknown.
    cGUIFontFilter* findFilter(u32 id) const;
    // Re-checks whether a filter takes the base text over.
    void refreshFilterFlags();
    // Returns the draw entries and ranges of every pass.
    void freeVertexData();

    // The text last set (empty after a clear), as game code gave it.
    const char* getText() const { return mText.c_str(); }
    void setColor(u32 v);
    u32 getColor() const { return mColor; }
    void setCharSize(s32 width, s32 height);
    s32 getCharWidth() const { return mFontSize[0]; }
    s32 getCharHeight() const { return mFontSize[1]; }
    u32 getLayoutBits(u32 shift, u32 width) const { return (mLayout >> shift) & ((1u << width) - 1); }

    nGUI::MTag* mpRuns = nullptr;
    f32 mTextWidth = 0.0f;
    f32 mTextHeight = 0.0f;
    u32 mColor = 0xFFFFFFFFu;
    s32 mFontSize[2] = {16, 16};
    f32 mBoxSize[2] = {};
    u32 mTextFlags = TEXT_TAGS;
    u32 mFont = 0;
    u32 mLayout = kLayoutDefault;
    s16 mLineSpace = 0;
    s16 mLetterSpace = 0;
    u32 mMessageId = 0xFFFFFFFFu;
    const char* mpLabel = nullptr;
    u32 mFontFilter[2] = {kNoFilter, kNoFilter};
    // Passes: 0 base text, 1 and 2 font filters 0 and 1.
    Pass mPass[3];

protected:
    void analyzeText(const char* text, u32 length, s32 page, bool selectors, u32 speaker, u32 listener);
    void selectLabel(const char* label);

public:
    // What one pass of a draw works with.
    struct PassState {
        Pass* mpPass;
        cGUIFontFilter* mpFilter;
        u32 mLayer;
        const nGUI::MTag* mpStart;
        const nGUI::MTag* mpEnd;
        bool mTyping;
        bool mYUp;
        rGUIFont* mpFont;
        f32 mSize;
        u32 mColor;
        u32 mIconColor;
        nGUI::MTag* mpLine;  // current line entry
        u8* mpVertices;  // the pass's vertices in the mapped buffer, or null
        u16* mpIndices;
    };
    // The pass state of pass index (0 base, 1 and 2 the filters), writing nowhere.
    PassState makePassState(u32 index, cGUIFontFilter* filter, u32 layer);
    // Builds the pass's draw entries and allocates its ranges; false when
    // there is nothing to draw or no room.
    bool buildEntries(PassState* ps);
    // Fills the pass's quads and indices through ps's write addresses.
    void fillPass(PassState* ps);

private:
    std::string mText;
    void writeQuad(PassState* ps, const nGUI::MTag* run);
    void recordDraws(PassState* ps, nGUI::Draw* context);
    void runPass(u32 index, cGUIFontFilter* filter, u32 layer, nGUI::Draw* context);
    u32 iconColor(u32 color, u32 current) const;

    template <u32 Shift, u32 Width>
    u32 getBitsProperty() const {
        return getLayoutBits(Shift, Width);
    }
    template <u32 Shift, u32 Width>
    void setBitsProperty(u32 v) {
        const u32 mask = ((1u << Width) - 1) << Shift;
        mLayout = (mLayout & ~mask) | ((v << Shift) & mask);
    }
    void setSamplerProperty(u32 v);
    u32 getOwnResolution() const { return getOwnResolutionAdjust(); }
    void setOwnResolution(u32 v) { setResolutionAdjust(v); }
    void setBillboardProperty(u32 v);
    template <u32 Bit>
    bool getFlagProperty() const {
        return (mTextFlags & Bit) != 0;
    }
    template <u32 Bit>
    void setFlagProperty(bool on) {
        mTextFlags = on ? (mTextFlags | Bit) : (mTextFlags & ~Bit);
    }
    u8 getAlpha() const { return static_cast<u8>(mColor >> 24); }
    void setAlpha(u8 v) { setColor((mColor & 0x00FFFFFFu) | static_cast<u32>(v) << 24); }
    void setRGB(u32 v) { setColor((mColor & 0xFF000000u) | (v & 0x00FFFFFFu)); }
    u32 getFont() const { return mFont; }
    void setFont(u32 v) { mFont = v; }
    template <u32 I>
    u32 getFilterProperty() const {
        return mFontFilter[I];
    }
    template <u32 I>
    void setFilterProperty(u32 id) {
        setFontFilterAt(I, id);
    }
    void setFontFilterAt(u32 i, u32 id);
    s32 getLineSpace() const { return mLineSpace; }
    void setLineSpace(s32 v) { mLineSpace = static_cast<s16>(v); }
    s32 getLetterSpace() const { return mLetterSpace; }
    void setLetterSpace(s32 v) { mLetterSpace = static_cast<s16>(v); }
    nGUI::Size2 getFontSizeProperty() const { return nGUI::Size2{mFontSize[0], mFontSize[1]}; }
    void setFontSizeProperty(const nGUI::Size2& v) { setCharSize(v.w, v.h); }
    nGUI::Float2 getSizeProperty() const { return nGUI::Float2{mBoxSize[0], mBoxSize[1]}; }
    void setSizeProperty(const nGUI::Float2& v) {
        mBoxSize[0] = v.x;
        mBoxSize[1] = v.y;
    }
    u32 getMessageId() const { return mMessageId; }
    void setMessageId(u32 id);
    const char* getMessageIndex() const { return mpLabel ? mpLabel : ""; }
    void setMessageIndex(const char* label) { selectLabel(label); }
};

class cGUIInstText : public cGUIInstMessage {
    VX_DTI_DECLARE(cGUIInstText)

public:
    static constexpr u32 TYPING_EVENT = 1u << 0;
    static constexpr u32 REQUEST_STAY_CANCEL = 1u << 8;
    static constexpr u32 REQUEST_NEXT_PAGE = 1u << 9;
    static constexpr u32 kRequests = 0xF00;

    enum State : u32 {
        STATE_IDLE = 0,
        STATE_TYPING = 1,
        STATE_WAIT = 2,
        STATE_STAY = 3,
        STATE_PAGE_END = 4,
        STATE_DISP = 5,
    };

    cGUIInstText() = default;
    ~cGUIInstText() override = default;
    void registerProperties(VxPropertyList* list) override;
    void registerEventProperties(VxPropertyList* list) override;
    void update(f32 frames) override;
    void setText(const char* text, u32 length, s32 page) override;
    using cGUIInstMessage::setText;
    void setTextWithSelectors(const char* text, u32 speaker, u32 listener, u32 length) override;
    void clearText() override;
    const nGUI::MTag* getDrawStart() const override { return mpPageStart; }
    const nGUI::MTag* getDrawEnd() const override { return mpTypingCursor; }
    bool isTyping() const override { return true; }
    virtual void setTypingSpeed(f32 speed) {
        mTypingSpeed = speed;
        mTypingInterval = speed;
    }

    void setTypingState(u32 state);
    // Types from the cursor while the gathered frames allow.
    void typeStep();

    u32 mTypingFlags = 0;
    f32 mTypingSpeed = 10.0f;
    u32 mTypingState = STATE_IDLE;
    f32 mTypingTime = 0.0f;
    f32 mTypingInterval = 10.0f;
    u32 mTypedCount = 0;
    const nGUI::MTag* mpPageStart = nullptr;
    const nGUI::MTag* mpTypingCursor = nullptr;

private:
    class Typist;
    void startTyping();
    void stayCancelEvent() { mTypingFlags |= REQUEST_STAY_CANCEL; }
    void nextPageEvent() { mTypingFlags |= REQUEST_NEXT_PAGE; }
    f32 getTypingSpeed() const { return mTypingSpeed; }
    void setTypingSpeedProperty(f32 v) { setTypingSpeed(v); }
    bool getTypingEvent() const { return (mTypingFlags & TYPING_EVENT) != 0; }
    void setTypingEvent(bool on) { mTypingFlags = on ? (mTypingFlags | TYPING_EVENT) : (mTypingFlags & ~TYPING_EVENT); }
};
