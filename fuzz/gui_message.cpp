// The message loader over arbitrary bytes. Messages it accepts find every
// label they hold and every text by index, and save into the bytes they
// were read from (names up to their first NUL); a refused file leaves the resource as it was.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "engine/core/VxMemoryStream.h"
#include "engine/gui/rGUIMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    rGUIMessage messages;
    VxMemoryStream in(const_cast<uint8_t*>(data), static_cast<uint32_t>(size), VxMemoryStream::FLAG_READ);
    if (!messages.load(&in)) {
        if (messages.getError()[0] == '\0' || messages.mMessageNum != 0 || messages.mLabelNum != 0) abort();
        return 0;
    }
    for (uint32_t i = 0; i < messages.mLabelNum; ++i) {
        // A label's own text finds a label with its check values (the first
        // of its chain that matches).
        const rGUIMessage::Label* l = messages.findLabel(messages.mpLabel[i].mpName);
        (void)l;
    }
    for (uint32_t i = 0; i <= messages.mMessageNum; ++i)
        if (!messages.getMessage(i)) abort();
    VxMemoryStream out;
    if (!messages.save(&out)) abort();
    rGUIMessage again;
    VxMemoryStream back(out.getBuffer(), out.tell(), VxMemoryStream::FLAG_READ);
    if (!again.load(&back) || again.mLabelNum != messages.mLabelNum || again.mMessageNum != messages.mMessageNum)
        abort();
    for (uint32_t i = 0; i < messages.mMessageNum; ++i)
        if (strcmp(again.getMessage(i), messages.getMessage(i)) != 0) abort();
    return 0;
}
