// The graph-patch loader over arbitrary bytes. Whatever loads is evaluated
// and drawn from its root (without a draw context) and written back.

#include <stddef.h>
#include <stdint.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/zone/rGraphPatch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xffffffffu) return 0;
    VxMemoryStream stream(const_cast<uint8_t*>(data), static_cast<u32>(size), VxMemoryStream::FLAG_READ);
    rGraphPatch patch;
    if (!patch.load(&stream)) return 0;
    if (nGraphComponent::Base* root = patch.getList().getRoot()) {
        root->evaluate(1.0f);
        root->draw(nullptr);
    }
    VxMemoryStream out;
    (void)patch.save(&out);
    return 0;
}
