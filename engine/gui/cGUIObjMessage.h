#pragma once
// Message and text objects of the GUI object tree. A message shows a text
// laid out by the message analyzer in a font of its layout: the layout
// codes become glyph quads, one strip per font page, drawn in a main pass
// and in up to two font-filter passes. A text is a message whose
// characters appear one after another (typing), with timed waits, waits
// for the owner, page breaks and events reported to the owning GUI unit.
//
// Pass nodes and codes come from the GUI system's record pool; pass
// geometry lives in the GUI vertex memory. A pass holds at most
// kMaxPassQuads quads (the 16-bit indices of one strip): glyphs beyond are
// dropped and counted in mDroppedGlyphs.

#include "engine/gui/cGUIObject.h"

class cGUIFontFilter;
class cGUIMessageAnalyzer;
class rGUIFont;

class cGUIObjMessage : public cGUIObj2D {
    VX_DTI_DECLARE(cGUIObjMessage)

public:
    // mMessageFlags bits.
    static constexpr u32 MSG_AUTO_SCALE = 1u << 0;
    static constexpr u32 MSG_MONOSPACE = 1u << 1;
    static constexpr u32 MSG_USE_RUBY = 1u << 2;
    static constexpr u32 MSG_MARKUP = 1u << 3;
    static constexpr u32 MSG_RELAYOUT = 1u << 16;
    static constexpr u32 MSG_NODES_BUILT = 1u << 17;
    static constexpr u32 MSG_MAIN_OFF = 1u << 18;
    // mMessageAttr default: LetterVAlign 3, IconColorType 2.
    static constexpr u32 kAttrDefault = (3u << 10) | (2u << 16);
    static constexpr u32 kMaxPassQuads = 16384;
    static constexpr u32 kNoFilter = 0xFFFFFFFFu;
    static constexpr u32 kSystemFilter = 1u << 24;

    // Code kinds the drawing and typing read.
    enum Code : u8 {
        CODE_FONT = 0,
        CODE_OFFSET = 1,
        CODE_COLOR = 2,
        CODE_INTERVAL = 3,
        CODE_GLYPH = 4,
        CODE_ICON_GLYPH = 5,
        CODE_STEP = 6,
        CODE_WAIT = 9,
        CODE_CONTINUE = 10,
        CODE_PAGE = 11,
        CODE_END_WAIT = 12,
        CODE_UNTIMED = 15,
        CODE_EVENT = 19,
        CODE_RGB = 20,
        CODE_FILTER_HOOK = 21,
        CODE_ICON = 22,
    };
    static constexpr u8 NODE_ICON = 22;
    static constexpr u8 NODE_PAGE = 23;
    static constexpr u8 NODE_FILTER = 24;

    // The geometry of one pass: vertex and index ranges and its node list.
    struct Pass {
        nGUI::Range mVertex;
        nGUI::Range mIndex;
        nGUI::MTag* mpNodes = nullptr;
    };
    // What one draw of a pass works with.
    struct PassState {
        Pass* mpPass;
        cGUIFontFilter* mpFilter;
        u32 mIndex;  // 0 main, 1 and 2 the filters
        s32 mOrder;
        u32 mColor;
        u32 mSecondColor;
        const nGUI::MTag* mpFirst;
        const nGUI::MTag* mpEnd;
        bool mTyping;
        bool mYUp;
        rGUIFont* mpFont;
        u32 mOffset[2];
        u8* mpVertices;  // the pass's vertices in the mapped slot, or null
        u16* mpIndices;
    };

    cGUIObjMessage();
    ~cGUIObjMessage() override;
    void registerProperties(VxPropertyList* list) override;
    bool isDrawClass() const override { return true; }
    u32 getResolutionAdjust() const override;
    void getBoundingBox(nGUI::Box* out) const override;
    bool hitTest(const VxVector4& point, f32 scale, const nGUI::Ray* ray) const override;
    void update(f32 frames) override;
    void draw(nGUI::Draw* context) override;
    void onHide() override;
    void invalidateVertices() override;

    // ---- Text ----
    virtual void setText(const char* text, u32 length, s32 page);
    virtual void setTextEx(const char* text, u32 speaker, u32 listener, u32 length);
    virtual void clearText();
    virtual void relayout();
    virtual const nGUI::MTag* getFirstCode() const { return mpCode; }
    virtual const nGUI::MTag* getEndCode() const { return nullptr; }
    virtual bool isTyping() const { return false; }
    virtual void placeIcon(PassState*, const nGUI::MTag*) {}
    virtual void drawIcon(PassState*, nGUI::Draw*) {}

    // The font of a slot: the GUI system's slot table without a layout or
    // with system fonts on, else the layout's font entry (null when none).
    rGUIFont* getFontSlotId(u32 slot) const;
    // The filter of an id (bit 24: the GUI system's table), or null.
    cGUIFontFilter* findFilter(u32 id) const;

    // ---- Pass drawing (the steps of draw) ----
    void setupPass(PassState* pass, u32 index, cGUIFontFilter* filter, s32 order);
    // Builds the pass's nodes and allocates its ranges; false when the
    // vertex memory cannot hold it.
    bool buildPassNodes(PassState* pass);
    void buildPassVertices(PassState* pass);
    void addGlyphQuad(PassState* pass, const nGUI::MTag* code);
    void applyColorCode(PassState* pass, const nGUI::MTag* code);
    void applyColorReset(PassState* pass, const nGUI::MTag* code);
    void drawGlyphs(PassState* pass, nGUI::Draw* context);
    // Second colour of a colour by IconColorType (type 3 keeps `current`).
    u32 secondColor(u32 color, u32 current) const;
    // Re-evaluates whether a set filter turns the main pass off.
    void refreshMainPass();

    u32 getLetterVAlign() const { return (mMessageAttr >> 10) & 3; }
    u32 getLetterHAlign() const { return (mMessageAttr >> 8) & 3; }
    u32 getLayout() const { return mMessageAttr & 0xFF; }
    u32 getIconColorType() const { return (mMessageAttr >> 16) & 3; }

    nGUI::MTag* mpCode = nullptr;
    f32 mTextSize[2] = {};
    u32 mColor = 0xFFFFFFFFu;
    s32 mFontSize[2] = {16, 16};
    f32 mSize[2] = {};
    Pass mMain;
    u32 mMessageFlags = MSG_MARKUP;
    u32 mFont = 0;
    u32 mMessageAttr = kAttrDefault;
    s16 mLineSpace = 0;
    s16 mLetterSpace = 0;
    u32 mMessageId = 0xFFFFFFFFu;
    const char* mpLabel = nullptr;
    u32 mFontFilter[2] = {kNoFilter, kNoFilter};
    Pass mFilterPass[2];
    u32 mDroppedGlyphs = 0;

protected:
    // Returns every pass's nodes and ranges; keeps the code chain.
    void releasePasses();
    void releasePass(Pass* pass);
    void clearMessageText();
    // The analysis of a text after the clear: the codes, the measured size
    // and the drawable bit.
    void analyzeText(cGUIMessageAnalyzer* analyzer, const char* text, u32 length);
    // Finds and sets the text of a label of the current message resource.
    void selectLabel(const char* label);

private:
    template <u32 Shift, u32 Width>
    u32 getAttrBits() const {
        return (mMessageAttr >> Shift) & ((1u << Width) - 1);
    }
    template <u32 Shift, u32 Width>
    void setAttrBits(u32 v) {
        const u32 mask = ((1u << Width) - 1) << Shift;
        mMessageAttr = (mMessageAttr & ~mask) | ((v << Shift) & mask);
    }
    template <u32 Shift, u32 Width>
    void setAttrBitsInvalidate(u32 v) {
        const u32 before = mMessageAttr;
        setAttrBits<Shift, Width>(v);
        if (before != mMessageAttr) invalidateVertices();
    }
    void setResolutionAdjustProperty(u32 v) {
        const u32 before = mMessageAttr;
        setAttrBits<20, 4>(v);
        if (before != mMessageAttr) markMatrixDirty();
    }
    template <u32 Bit>
    bool getMessageFlag() const {
        return (mMessageFlags & Bit) != 0;
    }
    template <u32 Bit>
    void setMessageFlag(bool on) {
        mMessageFlags = on ? (mMessageFlags | Bit) : (mMessageFlags & ~Bit);
    }
    u32 getColor() const { return mColor; }
    void setColor(u32 v);
    u8 getAlpha() const { return static_cast<u8>(mColor >> 24); }
    void setAlpha(u8 v) { setColor((mColor & 0x00FFFFFFu) | static_cast<u32>(v) << 24); }
    void setRGB(u32 v) { setColor((mColor & 0xFF000000u) | (v & 0x00FFFFFFu)); }
    u32 getFont() const { return mFont; }
    void setFont(u32 v) { mFont = v; }
    template <u32 I>
    u32 getFontFilter() const {
        return mFontFilter[I];
    }
    template <u32 I>
    void setFontFilter(u32 id) {
        setFontFilterAt(I, id);
    }
    void setFontFilterAt(u32 i, u32 id);
    s32 getLineSpace() const { return mLineSpace; }
    void setLineSpace(s32 v) { mLineSpace = static_cast<s16>(static_cast<u16>(static_cast<u32>(v))); }
    s32 getLetterSpace() const { return mLetterSpace; }
    void setLetterSpace(s32 v) { mLetterSpace = static_cast<s16>(static_cast<u16>(static_cast<u32>(v))); }
    nGUI::Size2 getFontSizeProperty() const { return nGUI::Size2{mFontSize[0], mFontSize[1]}; }
    void setFontSizeProperty(const nGUI::Size2& v);
    nGUI::Float2 getSizeProperty() const { return nGUI::Float2{mSize[0], mSize[1]}; }
    void setSizeProperty(const nGUI::Float2& v) {
        mSize[0] = v.x;
        mSize[1] = v.y;
    }
    u32 getMessageId() const { return mMessageId; }
    void setMessageId(u32 id);
    const char* getMessageIndex() const { return mpLabel ? mpLabel : ""; }
    void setMessageIndex(const char* label) { selectLabel(label); }
};

class cGUIObjText : public cGUIObjMessage {
    VX_DTI_DECLARE(cGUIObjText)

public:
    // mTypingFlags bits.
    static constexpr u32 TYPING_EVENT = 1u << 0;
    static constexpr u32 TYPING_PER_CHARACTER = 1u << 1;
    static constexpr u32 REQUEST_CONTINUE = 1u << 8;
    static constexpr u32 REQUEST_NEXT_PAGE = 1u << 9;
    static constexpr u32 REQUEST_SKIP = 1u << 10;
    static constexpr u32 REQUEST_FINISH = 1u << 11;
    static constexpr u32 kRequests = 0xF00;

    enum State : u32 {
        STATE_IDLE = 0,
        STATE_TYPING = 1,
        STATE_TIMED_WAIT = 2,
        STATE_CONTINUE_WAIT = 3,
        STATE_PAGE_END = 4,
        STATE_END_WAIT = 5,
    };

    cGUIObjText() = default;
    ~cGUIObjText() override = default;
    void registerProperties(VxPropertyList* list) override;
    void update(f32 frames) override;

    void setText(const char* text, u32 length, s32 page) override;
    void setTextEx(const char* text, u32 speaker, u32 listener, u32 length) override;
    void clearText() override;
    const nGUI::MTag* getFirstCode() const override { return mpPageCode; }
    const nGUI::MTag* getEndCode() const override { return mpTypingCode; }
    bool isTyping() const override { return true; }
    virtual void setTypingSpeed(f32 speed) {
        mTypingSpeed = speed;
        mTypingInterval = speed;
    }
    virtual void typeIcon(u32) {}

    void processEvents();
    void setTypingState(u32 state);
    void skipToPageEnd();

    u32 mTypingFlags = 0;
    f32 mTypingSpeed = 10.0f;
    u32 mTypingState = STATE_IDLE;
    f32 mTypingTime = 0.0f;
    // Starts equal to the speed: no code may have set it before a text types.
    f32 mTypingInterval = 10.0f;
    u32 mTypedNum = 0;
    const nGUI::MTag* mpPageCode = nullptr;
    const nGUI::MTag* mpTypingCode = nullptr;

private:
    class Typist;
    void startTyping();
    f32 getTypingSpeed() const { return mTypingSpeed; }
    void setTypingSpeedProperty(f32 v) { setTypingSpeed(v); }
    bool getTypingEvent() const { return (mTypingFlags & TYPING_EVENT) != 0; }
    void setTypingEvent(bool on) { mTypingFlags = on ? (mTypingFlags | TYPING_EVENT) : (mTypingFlags & ~TYPING_EVENT); }
};
