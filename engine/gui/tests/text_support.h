/*
 * Turns plain tables of glyphs, labels and texts into byte strings that tests load into font and
 * message resources and compare with what saving gives back. Both builders append to one byte
 * vector strictly in file order, numbers lowest byte first (0x12345678 becomes 78 56 34 12) and
 * names with a terminator. The position of a field therefore follows from the sizes of those
 * before it, and tests that patch single words count on that. Values are written as given, without
 * checks, so a table can also describe a file that must be refused.
 */
#pragma once
// Builders of font and message files for the text tests: the bytes as the
// file formats lay them out, from plain tables.

#include <bit>
#include <string>
#include <vector>

#include "engine/gui/rGUIFont.h"
#include "engine/gui/rGUIMessage.h"

namespace text_test {

inline void put(std::vector<u8>& out, u32 v) {
    for (u32 i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}
inline void putText(std::vector<u8>& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

struct FontFile {
    u32 attr = 0;
    u32 suffix = 0;
    u32 type = 0;
    u32 size = 20;
    u32 pages = 0;
    f32 ascent = 12.0f;
    f32 descent = 4.0f;
    std::vector<f32> offsets;
    std::string name = "font";
    std::vector<rGUIFont::Glyph> glyphs;
    // Dynamic fonts.
    u32 cacheNum = 1;
    u32 cacheSize = 4;
    u32 format = 7;
    u32 usage = 0;
    std::vector<u32> dynamic;  // three words per glyph; empty: zeros

    std::string bytes() const {
        std::vector<u8> out;
        put(out, rGUIFont::kMagic);
        put(out, rGUIFont::kVersion);
        for (u32 v :
             {attr, suffix, type, size, pages, static_cast<u32>(glyphs.size()), static_cast<u32>(offsets.size())})
            put(out, v);
        put(out, std::bit_cast<u32>(ascent));
        put(out, std::bit_cast<u32>(descent));
        for (f32 o : offsets) put(out, std::bit_cast<u32>(o));
        // The length leaves out the terminator that putText adds: 4 for "font", though five bytes
        // follow.
        put(out, static_cast<u32>(name.size()));
        putText(out, name);
        for (const rGUIFont::Glyph& g : glyphs)
            for (u32 v : {g.mCode, g.mPlace, g.mSize, g.mAdvance}) put(out, v);
        if (attr & rGUIFont::ATTR_DYNAMIC) {
            for (u32 v : {cacheNum, cacheSize, format, usage}) put(out, v);
            // A short table is filled up with zeros, so the block has 12 bytes per glyph whatever
            // the test gives.
            for (size_t i = 0; i < glyphs.size() * 3; ++i) put(out, i < dynamic.size() ? dynamic[i] : 0);
        }
        return std::string(out.begin(), out.end());
    }
};

// index is the number of the label's text; compareName becomes bit 31 of the stored index word.
struct MessageLabel {
    std::string name;
    u32 index;
    bool compareName = true;
};

// A message file; labels are chained in their order behind the others of
// their hash slot.
inline std::string messageFile(const std::vector<std::string>& texts, const std::vector<MessageLabel>& labels,
                               const std::string& name = "talk") {
    std::vector<u8> names;
    std::vector<u32> offsets;
    for (const MessageLabel& l : labels) {
        offsets.push_back(static_cast<u32>(names.size()));
        names.insert(names.end(), l.name.begin(), l.name.end());
        names.push_back(0);
    }
    std::vector<u8> text;
    for (const std::string& t : texts) putText(text, t);
    const u32 L = static_cast<u32>(labels.size());
    // While building, 0xFFFFFFFE marks an empty slot, as 0 is a real label index.
    std::vector<u32> heads(256, 0xFFFFFFFEu), links(L, 0);
    // In the file 0 means no label, so label 0 is written as 0xFFFFFFFF and the other indices as
    // they are.
    auto encode = [](u32 k) { return k == 0 ? 0xFFFFFFFFu : k; };
    std::vector<u32> hash2(L), hash3(L);
    std::vector<u32> tails(256, 0xFFFFFFFEu);
    for (u32 i = 0; i < L; ++i) {
        u32 h1;
        rGUIMessage::labelHashes(labels[i].name.c_str(), &h1, &hash2[i], &hash3[i]);
        const u32 slot = h1 & 0xFF;
        // The first label of a slot becomes its head, and a later one is linked behind the tail.
        // With labels 0 and 1 in one slot, the head is 0 and links[0] is 1.
        if (tails[slot] == 0xFFFFFFFEu)
            heads[slot] = i;
        else
            links[tails[slot]] = encode(i);
        tails[slot] = i;
    }
    std::vector<u8> out;
    put(out, rGUIMessage::kMagic);
    put(out, rGUIMessage::kVersion);
    put(out, 0x12345678u);
    put(out, 0x9ABCDEF0u);
    put(out, 0x0FEDCBA9u);
    put(out, L);
    put(out, static_cast<u32>(texts.size()));
    put(out, static_cast<u32>(names.size()));
    put(out, static_cast<u32>(text.size()));
    put(out, static_cast<u32>(name.size()));
    putText(out, name);
    // Without labels both the entries and the 256 slot words are left out.
    if (L) {
        for (u32 i = 0; i < L; ++i) {
            put(out, labels[i].index | (labels[i].compareName ? 0x80000000u : 0));
            put(out, hash2[i]);
            put(out, hash3[i]);
            put(out, offsets[i]);
            put(out, links[i]);
        }
        for (u32 h : heads) put(out, h == 0xFFFFFFFEu ? 0 : encode(h));
    }
    out.insert(out.end(), names.begin(), names.end());
    out.insert(out.end(), text.begin(), text.end());
    return std::string(out.begin(), out.end());
}

}  // namespace text_test
