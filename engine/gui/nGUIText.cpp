/*
 * Supplies the small lookups and conversions that GUI text needs: the properties of a wrap rule,
 * language codes, UTF-8 decoding, the frame rate and the index strip for glyph quads. The
 * functions keep no state between calls. decodeUtf8 takes its length from utf8Length, and the
 * three entry lookups share one list walk that tells entries apart by kind and key.
 */
#include "engine/gui/nGUIText.h"

#include "engine/core/VxPropertyList.h"

namespace nGUI {

VX_DTI_DEFINE_NAMED(WrapPoint, "nGUI::WrapPoint", VxObject, 0);
VX_DTI_DEFINE_NAMED(BlendState, "nGUI::BlendState", VxObject, 0);
VX_DTI_DEFINE_NAMED(SamplerState, "nGUI::SamplerState", VxObject, 0);
VX_DTI_DEFINE_NAMED(Language, "nGUI::Language", VxObject, 0);

void WrapPoint::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "Unicode", &mCode, VxProperty::ATTR_READONLY);
    list->addMember<VX_TYPE_BOOL>(this, "Start a new line after continued wrap points", &mBreakAfterRun);
    list->addMember<VX_TYPE_BOOL>(this, "Valid", &mValid);
}

namespace {
constexpr const char* kLanguageCodes[kLanguageCount] = {"jpn", "eng", "fre", "spa", "ger", "ita", "kor", "chT",
                                                        "chS", "por", "rus", "pol", "dut", "fin", "swe", "dan",
                                                        "nor", "cze", "hun", "slo", "oth", "ptB"};

DrawEntry* findEntry(DrawEntry* entry, u8 kind, const void* key) {
    // Kind and key must both match, so an entry of another kind with the same key is passed over;
    // the first match wins, and a null list gives null.
    for (; entry; entry = entry->mpNext)
        if (entry->mKind == kind && entry->mpKey == key) return entry;
    return nullptr;
}
}  // namespace

const char* getLanguageCode(u32 language) { return language < kLanguageCount ? kLanguageCodes[language] : nullptr; }

u32 utf8Length(const char* lead) {
    const u8 b = static_cast<u8>(*lead);
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    if ((b & 0xFC) == 0xF8) return 5;
    if ((b & 0xFE) == 0xFC) return 6;
    return 1;
}

u32 decodeUtf8(u32* code, const char** text) {
    const char* p = *text;
    const u32 n = utf8Length(p);
    if (n == 1) {
        *code = static_cast<u32>(static_cast<s32>(static_cast<s8>(*p)));
        *text = p + 1;
        return 1;
    }
    // The shift leaves the lead byte's payload bits: for E3 81 82, n is 3, the mask is 0x0F, and
    // the value goes 3, 0xC1, 0x3042.
    u32 value = static_cast<u8>(p[0]) & (0x7Fu >> n);
    for (u32 i = 1; i < n; ++i) {
        // A sequence cut by the terminator ends there; the terminator stays.
        if (p[i] == '\0') {
            *code = 0xFFFD;
            *text = p + i;
            return i;
        }
        value = (value << 6) | (static_cast<u8>(p[i]) & 0x3Fu);
    }
    *code = value;
    *text = p + n;
    return n;
}

f32 getFrameRate(u32 mode) { return mode == 1 ? 30.0f : 60.0f; }

void writeQuadStrip(u16* out, u32 firstVertex, u32 quads) {
    for (u32 q = 0; q < quads; ++q) {
        const u32 v = firstVertex + 4 * q;
        // Repeated indices make zero-area triangles that join the quads without drawing. Two quads
        // from vertex 0 give 0 1 2 3 3 4 4 5 6 7, which is 6 * 2 - 2 = 10 indices.
        if (q > 0) *out++ = static_cast<u16>(v);
        for (u32 k = 0; k < 4; ++k) *out++ = static_cast<u16>(v + k);
        if (q + 1 < quads) *out++ = static_cast<u16>(v + 3);
    }
}

DrawEntry* findGlyphEntry(DrawEntry* first, const void* run) { return findEntry(first, kEntryGlyph, run); }
DrawEntry* findLineEntry(DrawEntry* first, const void* lineRun) { return findEntry(first, kEntryLine, lineRun); }
DrawEntry* findBatchEntry(DrawEntry* first, const void* texture) { return findEntry(first, kEntryBatch, texture); }

}  // namespace nGUI
