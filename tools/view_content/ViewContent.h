#pragma once
// The satellite's sub-screen view textures: the render targets the view
// control shows (the white alpha mask, the dice, minigame and lucky scene
// pictures of both seats), read and written by the render-target texture's
// own loader and saver as members of the archive "arch\st\view_ctrl".

#include <string>
#include <vector>

#include "engine/base/VxTypes.h"

namespace view_content {

struct Target {
    const char* mPath;
    u32 mWidth;
    u32 mHeight;
};

// The targets, in the view control's order.
const std::vector<Target>& targets();

// The archive's bytes; false with a message.
bool buildArchive(std::vector<u8>* out, std::string* error);

}  // namespace view_content
