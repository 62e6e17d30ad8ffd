#pragma once
// The test mode's text screen: a grid of 9 x 18 pixel cells on a station's
// 1280 x 720 screen, with coloured texts, texts over filled cells and
// horizontal lines, rebuilt every frame by the unit's move and emptied by
// its draw. Colours hold red in the lowest byte, then green, blue, alpha;
// a colour with alpha 0 is not drawn. Frame thread only.

#include <vector>

#include "engine/scene/cUnit.h"

namespace nGUI {
class Draw;
}
class cQelLineInfo;
class cQelStringInfo;
class rTexture;

class uQelTestDrawString : public cUnit {
    VX_DTI_DECLARE(uQelTestDrawString)

public:
    static constexpr s32 kCellWidth = 9;
    static constexpr s32 kCellHeight = 18;
    // The station's screen that the grid lies on, mapped onto the view.
    static constexpr s32 kScreenWidth = 1280;
    static constexpr s32 kScreenHeight = 720;
    static constexpr u32 kTextCapacity = 128;
    static constexpr u32 kLineCapacity = 32;
    static constexpr u32 kFormatBuffer = 1024;

    static constexpr u32 kWhite = 0xFFFFFFFFu;
    static constexpr u32 kBlack = 0xFF000000u;
    static constexpr u32 kRed = 0xFF0000FFu;
    static constexpr u32 kMagenta = 0xFFFF00FFu;
    static constexpr u32 kDarkRed = 0xFF00008Bu;
    static constexpr u32 kDarkGrey = 0xFF404040u;

    static constexpr const char* kFontPath = "st\\sys\\test\\qel_font_00_ID_HQ";
    static constexpr u32 kFontWidth = 512;
    static constexpr u32 kFontHeight = 256;
    static constexpr u32 kFontCellsPerRow = 56;

    // One glyph as the draw lays it out: its screen rectangle and its
    // texture position (pixels), the colours, whether it has a background.
    struct Glyph {
        s32 mX, mY, mWidth;
        s32 mU, mV;
        u32 mColor;
        u32 mBackColor;
        bool mBackground;
    };

    uQelTestDrawString();
    ~uQelTestDrawString() override;

    void setPlacement(u32 layer, s32 station, s32 originCol, s32 originRow, s32 priority);

    // The adders: false when the list already held its capacity (the entry
    // is added all the same). drawText takes its text as a format without
    // arguments ("%%" prints one percent sign).
    bool drawText(s32 col, s32 row, const char* text);
    bool drawTextColor(s32 col, s32 row, u32 colour, const char* format, ...) __attribute__((format(printf, 5, 6)));
    bool drawTextHighlight(s32 col, s32 row, u32 textColour, u32 backColour, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    bool drawLine(s32 col, s32 row, s32 lengthCols, u32 colour, bool atTop);

    // Loads the font (without it the texts are not drawn) and writes the layer.
    void startup() override;
    // Records this frame's texts (the filled cells under each text's glyphs,
    // then its glyphs) and lines on the station's screen, and empties both
    // lists.
    void draw(cDraw* context) override;

    // The texture position of a character's glyph: a byte below 0x80, or a
    // two-byte Shift-JIS character (first byte in the high byte).
    static void glyphCell(u32 code, s32* u, s32* v);
    // Every glyph of this frame's texts, in the order drawn.
    void layoutGlyphs(std::vector<Glyph>* out) const;
    // The glyphs of one text.
    static void layoutText(const cQelStringInfo& text, std::vector<Glyph>* out);

    u32 getTextCount() const { return static_cast<u32>(mTexts.size()); }
    const cQelStringInfo* getTextEntry(u32 i) const { return i < mTexts.size() ? mTexts[i] : nullptr; }
    u32 getLineCount() const { return static_cast<u32>(mLines.size()); }
    const cQelLineInfo* getLineEntry(u32 i) const { return i < mLines.size() ? mLines[i] : nullptr; }
    // The text of the first entry at the cell (null when none).
    const char* findText(s32 col, s32 row) const;
    // The first entry whose text contains the string (null when none).
    const cQelStringInfo* findEntry(const char* text) const;

    u32 getLayer() const { return mLayer; }
    s32 getStation() const { return mStation; }
    s32 getPriority() const { return mPriority; }
    s32 getOriginCol() const { return mOriginCol; }
    s32 getOriginRow() const { return mOriginRow; }

protected:
    void clearEntries();
    // An untextured rectangle of the station's screen (pixels), drawn in the
    // screen's order and before what its draw records next: a page's box.
    // A colour with alpha 0 or an empty rectangle draws nothing.
    void recordBox(cDraw* context, s32 x, s32 y, s32 width, s32 height, u32 colour);
    void beginScreen(nGUI::Draw* gui, cDraw* context) const;
    void recordScreen(cDraw* context);
    bool addText(s32 col, s32 row, const char* text, u32 colour, bool background, u32 backColour);

    u32 mLayer = 0;
    s32 mStation = -1;
    s32 mPriority = 16;
    std::vector<cQelStringInfo*> mTexts;
    std::vector<cQelLineInfo*> mLines;
    rTexture* mpFont = nullptr;
    s32 mCellWidth = kCellWidth;
    s32 mCellHeight = kCellHeight;
    s32 mOriginCol = 0;
    s32 mOriginRow = 0;
};
