#pragma once
// Font filters: an extra drawing pass of a text (border, shadow, a texture
// laid over the glyphs). The base class is the interface the message
// objects draw through; its defaults make a filter that is enabled, keeps
// the text's own pass, needs no line entries and draws one quad per glyph.
// Filters hold only settings and are shared by the texts that name them.

#include "engine/core/VxObject.h"

namespace nGUI {
class Draw;
struct MTag;
}  // namespace nGUI

class cGUIFontFilter : public VxObject {
    VX_DTI_DECLARE(cGUIFontFilter)

public:
    // What a filter pass hands the filter: the pass's vertex and index
    // memory (null when not mapped), its layer, the colours and flags.
    struct PassContext {
        u8* mpVertices;
        u16* mpIndices;
        u32 mLayer;
        u32 mColor;
        u32 mIconColor;
        bool mYUp;
    };

    void registerProperties(VxPropertyList* list) override;
    virtual void listProperties(VxPropertyList*) {}
    // Vertex and index counts of a font-page node with n glyphs.
    virtual void countGeometry(nGUI::MTag* node);
    virtual bool isEnabled() const { return true; }
    virtual void buildGlyphQuads(PassContext*, const nGUI::MTag*) {}
    virtual void buildIndices(PassContext*, nGUI::MTag*) {}
    virtual void computeLineMapping(PassContext*, nGUI::MTag*) {}
    virtual void bindTexture(nGUI::Draw*) {}
    virtual void endPass(nGUI::Draw*) {}
    virtual void writeConstants(nGUI::Draw*, const nGUI::MTag*) {}
    virtual bool keepsBaseText() const { return true; }
    virtual bool needsLineEntries() const { return false; }
    virtual u32 quadsPerGlyph() const { return 1; }

    u32 mReserved[2] = {};
};
