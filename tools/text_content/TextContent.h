#pragma once
// Text content: the GUI fonts (rGUIFont with its page texture) rasterised
// from a TrueType font through FreeType, the test screen's glyph sheet (a
// texture of fixed cells), and message files (rGUIMessage) from readable
// sources. The bytes go through the engine's own readers and writers. One
// thread.

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

namespace textcontent {

// Printable ASCII, the characters the fonts hold.
constexpr u32 kFirstCode = 0x20;
constexpr u32 kLastCode = 0x7E;

struct Font {
    std::vector<u8> gfd;  // the font file
    std::vector<u8> page;  // its one page texture
};

// A font of the TrueType file at `pixels` high (em size), whose page
// texture is "<name>_00" (the name is the font's resource path). False with
// the reason for a face FreeType does not read or glyphs that do not fit.
bool buildFont(const std::string& ttf, u32 pixels, const std::string& name, Font* out, std::string* error);

// The test screen's glyph sheet: cells of cellW x cellH texels, cellsPerRow
// to a row, the printable ASCII characters from cell 0 on, in a texture of
// width x height texels (the coverage in every channel).
bool buildGlyphSheet(const std::string& ttf, u32 width, u32 height, u32 cellW, u32 cellH, u32 cellsPerRow,
                     std::vector<u8>* tex, std::string* error);

// A message file of a source: one message per line, "LABEL TEXT" (the text
// to the line's end, "\n" for a line break in it); '#' lines are comments.
// False with "line N: why" for a line that is not a message or a label
// that repeats.
bool buildMessages(const std::string& source, const std::string& name, std::vector<u8>* gmd, std::string* error);

}  // namespace textcontent
