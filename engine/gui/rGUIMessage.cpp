#include "engine/gui/rGUIMessage.h"

#include <cstring>

#include "engine/core/VxCrc.h"
#include "engine/gui/GUIBytes.h"

VX_DTI_DEFINE(rGUIMessage, cResource, 0);

bool rGUIMessage::load(VxStream* stream) { return nGUI::readFileTag(stream, kMagic, kVersion); }

void rGUIMessage::labelHashes(const char* label, u32* h1, u32* h2, u32* h3) {
    *h1 = crc32(label, 0xFFFFFFFFu);
    *h2 = crc32(label, *h1);
    *h3 = crc32(label, *h2);
}

const rGUIMessage::Label* rGUIMessage::findLabel(const char* label) const {
    if (!label || mLabelNum == 0) return nullptr;
    u32 h1, h2, h3;
    labelHashes(label, &h1, &h2, &h3);
    for (const Label* l = mpHashTable[h1 & 0xFF]; l; l = l->mpNext) {
        if (l->mHash2 != h2 || l->mHash3 != h3) continue;
        if (!l->compareName() || (l->mpName && std::strcmp(l->mpName, label) == 0)) return l;
    }
    return nullptr;
}

s32 rGUIMessage::getMessageIndex(const char* label) const {
    const Label* l = findLabel(label);
    return l ? static_cast<s32>(l->index()) : -1;
}

const char* rGUIMessage::getMessage(u32 index) const {
    return index < mMessageNum && mpMessage && mpMessage[index] ? mpMessage[index] : "";
}

void rGUIMessage::setTables(const char* const* messages, u32 messageNum, Label* labels, u32 labelNum) {
    mpMessage = messages;
    mMessageNum = messages ? messageNum : 0;
    mLabelNum = labels ? labelNum : 0;
    std::memset(static_cast<void*>(mpHashTable), 0, sizeof(mpHashTable));
    // Chains in table order: each label is linked behind the last of its slot.
    for (u32 i = 0; i < mLabelNum; ++i) {
        u32 h1, h2, h3;
        labelHashes(labels[i].mpName ? labels[i].mpName : "", &h1, &h2, &h3);
        labels[i].mpNext = nullptr;
        const Label* tail = mpHashTable[h1 & 0xFF];
        if (!tail) {
            mpHashTable[h1 & 0xFF] = &labels[i];
            continue;
        }
        while (tail->mpNext) tail = tail->mpNext;
        const_cast<Label*>(tail)->mpNext = &labels[i];  // a label of the caller's (mutable) table
    }
}
