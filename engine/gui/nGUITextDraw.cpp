// The draw context's operations for the font-filter passes of texts.

#include <cstring>

#include "engine/gui/cGUIFontFilter.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/render/draw/cDraw.h"

namespace nGUI {

void Draw::setFilterTexture(nDraw::Texture* texture) {
    if (mpDraw) mpDraw->bindTexture(cGUIFontFilter::INPUT_FILTER_TEXTURE, texture);
}

void Draw::setFilterConstants(const f32* values, u32 count) {
    if (!mpDraw || count == 0 || count > 8) return;
    if (f32* block = mpDraw->writeConstantBlock(cGUIFontFilter::BLOCK_FILTER, count))
        std::memcpy(block, values, count * sizeof(f32));
}

}  // namespace nGUI
