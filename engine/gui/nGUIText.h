#pragma once
// The small settings classes of the GUI text path: the line-wrap rule
// record, the marker classes that name GUI value sets, the language code
// table, UTF-8 helpers, the layout frame-rate rule and the lookups over a
// text's draw-entry list. Everything here may be used from any thread.

#include "engine/core/VxObject.h"

class VxPropertyList;
class VxDTI;

namespace nGUI {

// One line-wrap rule of the GUI system's wrap-point list.
class WrapPoint : public VxObject {
    VX_DTI_DECLARE(WrapPoint)

public:
    WrapPoint() = default;
    WrapPoint(u32 code, bool breakAfterRun, bool valid) : mCode(code), mBreakAfterRun(breakAfterRun), mValid(valid) {}
    void registerProperties(VxPropertyList* list) override;

    u32 mCode = 0;
    bool mBreakAfterRun = false;
    bool mValid = false;
};

// Markers: their class records name the value sets that GUI properties
// store as plain numbers.
class BlendState : public VxObject {
    VX_DTI_DECLARE(BlendState)
};
class SamplerState : public VxObject {
    VX_DTI_DECLARE(SamplerState)
};
class Language : public VxObject {
    VX_DTI_DECLARE(Language)
};

constexpr u32 kLanguageCount = 22;

// The three-letter code of a language number; null above 21.
const char* getLanguageCode(u32 language);
// Length of the UTF-8 sequence that the lead byte starts (1 to 6); 1 for a
// byte that starts none.
u32 utf8Length(const char* lead);
// Decodes one character and advances the text past it; returns the bytes
// taken. A single byte gives itself as a signed 8-bit value. A sequence cut
// short by a NUL stops at the NUL and gives U+FFFD.
u32 decodeUtf8(u32* code, const char** text);
// Layout frames per second: 30 for mode 1, else 60.
f32 getFrameRate(u32 mode);

// A draw entry of a text instance: kind byte, next pointer, and the key
// that the lookups compare (the glyph run, the Line run or the texture).
struct DrawEntry {
    u8 mKind;
    DrawEntry* mpNext;
    const void* mpKey;
};
constexpr u8 kEntryGlyph = 22;
constexpr u8 kEntryBatch = 23;
constexpr u8 kEntryLine = 24;

// A batch's glyph quads as one triangle strip: 6 indices a quad less the
// two of the first, each quad joined to the next by repeating its last
// vertex and the next one's first.
inline u32 quadStripIndexCount(u32 quads) { return quads ? 6 * quads - 2 : 0; }
// Writes the strip of `quads` quads whose vertices start at `firstVertex`
// (four a quad) to `out`, quadStripIndexCount(quads) indices.
void writeQuadStrip(u16* out, u32 firstVertex, u32 quads);

DrawEntry* findGlyphEntry(DrawEntry* first, const void* run);
DrawEntry* findLineEntry(DrawEntry* first, const void* lineRun);
DrawEntry* findBatchEntry(DrawEntry* first, const void* texture);

}  // namespace nGUI
