#pragma once
// Font filters: an extra drawing pass of a text: a border around the
// glyphs, a drop shadow, or a texture laid over or blended into them. For
// every pass the text asks the filter how many quads each glyph needs, lets
// it write them into the pass's vertex memory and indices, binds the
// filter's texture and constants, draws, and lets the filter restore the
// state. Filters hold only settings and are shared by the texts that name
// them; all geometry is rebuilt from the glyph layout.
//
// The base class is abstract (its class record creates nothing); its
// defaults make a filter that is enabled, keeps the text's own pass, needs
// no line entries and draws one quad per glyph.

#include "engine/core/VxObject.h"

class cResource;
class rGUIFont;
class rTexture;
namespace nGUI {
class Draw;
struct MTag;
}  // namespace nGUI

class cGUIFontFilter : public VxObject {
    VX_DTI_DECLARE(cGUIFontFilter)

public:
    // The filter constant block and texture input of the filter passes.
    static constexpr u32 BLOCK_FILTER = 712;
    static constexpr u32 INPUT_FILTER_TEXTURE = 933;
    // The GUI technique's variants of a text's glyphs and of a texture
    // filter's pass (the program that reads the filter texture and block).
    static constexpr u32 VARIANT_TEXT = 1, VARIANT_FILTER_PASS = 2;
    // Pass node kinds (the text's draw entries).
    static constexpr u8 NODE_BATCH = 23;
    static constexpr u8 NODE_LINE = 24;

    // What a filter pass hands the filter. A batch node (kind 23) holds the
    // page texture (mpValue), glyphs filled (mQuads), quad capacity
    // (mCapacity), first vertex, first index and index count; a line entry
    // (kind 24) its Line run (mpValue) and four mapping values (mX, mY,
    // mDrawWidth, mBearing).
    struct PassContext {
        rGUIFont* mpFont;
        f32 mDrawSize;  // 0: the font's own size
        u32 mLayer;  // the z of every vertex
        u32 mColor;  // of characters
        u32 mIconColor;  // of icons
        bool mYUp;  // 3D: y values are negated
        u8* mpVertices;  // the pass's vertex memory, or null (nothing is written)
        u16* mpIndices;
        nGUI::MTag* mpNodes;
        nGUI::MTag* mpLine;  // the current line entry, or null
    };

    void registerProperties(VxPropertyList* list) override;
    virtual void listProperties(VxPropertyList*) {}
    // A batch's vertex and index counts: 4 and 6 per quad, less 2.
    virtual void countGeometry(nGUI::MTag* batch);
    virtual bool isEnabled() const { return true; }
    virtual void buildGlyphQuads(PassContext*, const nGUI::MTag*) {}
    // One strip over the quads of the glyphs filled.
    virtual void buildIndices(PassContext* pass, nGUI::MTag* batch);
    virtual void computeLineMapping(PassContext*, nGUI::MTag*) {}
    virtual void bindTexture(nGUI::Draw*) {}
    virtual void endPass(nGUI::Draw*) {}
    virtual void writeConstants(nGUI::Draw*, const nGUI::MTag*) {}
    virtual bool keepsBaseText() const { return true; }
    virtual bool needsLineEntries() const { return false; }
    virtual u32 quadsPerGlyph() const { return 1; }

    u32 mReserved[2] = {};

protected:
    // The batch of a glyph run's page texture, searched from the current
    // line entry; null when there is none or it is full.
    nGUI::MTag* findBatch(const PassContext* pass, const nGUI::MTag* run) const;
    // Quad k of the glyph being filled into `batch`: the glyph's whole image
    // stretched over (x0, y0)-(x1, y1) (2D coordinates).
    void writeQuad(const PassContext* pass, const nGUI::MTag* batch, u32 k, const nGUI::MTag* run, f32 x0, f32 y0,
                   f32 x1, f32 y1, u32 z, u32 color) const;
    // The run's colour (character or icon) and its alpha.
    static u32 runColor(const PassContext* pass, const nGUI::MTag* run);
    // A filter colour over a run: its R, G, B and alpha x the run's / 255.
    static u32 blendAlpha(u32 filterColor, u32 runColor);
    // Draw size / font size, or 1.
    static f32 scaleOf(const PassContext* pass);
};

class cGUIFontFilterBorder : public cGUIFontFilter {
    VX_DTI_DECLARE(cGUIFontFilterBorder)

public:
    void listProperties(VxPropertyList* list) override;
    void buildGlyphQuads(PassContext* pass, const nGUI::MTag* run) override;
    u32 quadsPerGlyph() const override;

    u32 getType() const { return mWord & 0xF; }
    s32 getDistance() const;
    void setType(u32 type) { mWord = (mWord & ~0xFu) | (type & 0xF); }
    void setDistance(s32 distance) { mWord = (mWord & ~0xFFF0u) | (static_cast<u32>(distance) & 0xFFF) << 4; }

    u32 mWord = 1u << 4;  // type 0, distance 1
    u32 mColor = 0xFF000000u;

private:
    u32 getColor() const { return mColor; }
    void setColor(u32 v) { mColor = v; }
};

class cGUIFontFilterShadow : public cGUIFontFilter {
    VX_DTI_DECLARE(cGUIFontFilterShadow)

public:
    cGUIFontFilterShadow() { updateOffset(); }
    void listProperties(VxPropertyList* list) override;
    void buildGlyphQuads(PassContext* pass, const nGUI::MTag* run) override;

    u32 getDistance() const { return mWord & 0xFFF; }
    u32 getRotation() const { return (mWord >> 12) & 0x3FF; }
    void setDistance(u32 v);
    void setRotation(u32 v);

    u32 mWord = 5u | 45u << 12;
    f32 mOffset[2] = {};
    u32 mColor = 0xFF000000u;

private:
    void updateOffset();
    u32 getColor() const { return mColor; }
    void setColor(u32 v) { mColor = v; }
};

class cGUIFontFilterShading : public cGUIFontFilter {
    VX_DTI_DECLARE(cGUIFontFilterShading)

public:
    void listProperties(VxPropertyList* list) override;
    // Reserves a quad per glyph and writes none.
    void buildGlyphQuads(PassContext* pass, const nGUI::MTag* run) override;

    u32 mColor = 0xFF000000u;

private:
    u32 getColor() const { return mColor; }
    void setColor(u32 v) { mColor = v; }
};

// What the two texture filters share (no class record of its own): a quad
// over each glyph in the run's colour, with the filter's texture bound; with
// a texture they replace the text's own pass, without one they are off.
class cGUIFontFilterTextured : public cGUIFontFilter {
public:
    ~cGUIFontFilterTextured() override;
    bool isEnabled() const override { return mpTexture != nullptr; }
    bool keepsBaseText() const override { return mpTexture == nullptr; }
    bool needsLineEntries() const override { return true; }
    void buildGlyphQuads(PassContext* pass, const nGUI::MTag* run) override;
    void bindTexture(nGUI::Draw* context) override;
    void endPass(nGUI::Draw* context) override;
    // Holds a reference to the texture; the old one is released.
    void setTexture(rTexture* texture);

    rTexture* mpTexture = nullptr;

protected:
    cResource* getTextureProperty() const;
    void setTextureProperty(cResource* const* v);
};

class cGUIFontFilterGradationOverlay : public cGUIFontFilterTextured {
    VX_DTI_DECLARE(cGUIFontFilterGradationOverlay)

public:
    void listProperties(VxPropertyList* list) override;
    void computeLineMapping(PassContext* pass, nGUI::MTag* line) override;
    void writeConstants(nGUI::Draw* context, const nGUI::MTag* line) override;
};

class cGUIFontFilterTextureBlend : public cGUIFontFilterTextured {
    VX_DTI_DECLARE(cGUIFontFilterTextureBlend)

public:
    void listProperties(VxPropertyList* list) override;
    void computeLineMapping(PassContext* pass, nGUI::MTag* line) override;
    void writeConstants(nGUI::Draw* context, const nGUI::MTag* line) override;

    u32 getType() const { return mWord & 0xF; }
    void setType(u32 type) { mWord = (mWord & ~0xFu) | (type & 0xF); }

    u32 mWord = 1;
};
