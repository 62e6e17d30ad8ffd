#pragma once
// The GUI message resource ("gmd"): numbered message texts and labels that
// name them. This is the part the layouts and the message objects need so
// far: the class, its file check, and the label and text lookups over
// tables (set up from memory until the file reader comes with the message
// work).

#include "engine/core/cResource.h"

class rGUIMessage : public cResource {
    VX_DTI_DECLARE(rGUIMessage)

public:
    static constexpr u32 kMagic = 0x00444D47;  // "GMD\0"
    static constexpr u32 kVersion = 0x10302;
    static constexpr u32 kHashSlots = 256;

    // A label: message index (bits 0-30) and compare-name bit (31), the
    // second and third check values of its text, the text, the next label
    // of its hash slot.
    struct Label {
        u32 mIndexWord;
        u32 mHash2;
        u32 mHash3;
        const char* mpName;
        const Label* mpNext;

        u32 index() const { return mIndexWord & 0x7FFFFFFFu; }
        bool compareName() const { return (mIndexWord & 0x80000000u) != 0; }
    };

    rGUIMessage() { mAttr = ATTR_NATIVE; }
    const char* getExtension() const override { return "gmd"; }
    bool load(VxStream* stream) override;

    // The three check values of a label text: each a CRC-32 pass over the
    // text starting from the register the previous pass ended with.
    static void labelHashes(const char* label, u32* h1, u32* h2, u32* h3);
    // The label entry of a label text, or null.
    const Label* findLabel(const char* label) const;
    // The message index a label names, or -1.
    s32 getMessageIndex(const char* label) const;
    // Text number `index`; the empty text (never null) past the end.
    const char* getMessage(u32 index) const;

    // Tables: the caller keeps them alive.
    void setTables(const char* const* messages, u32 messageNum, Label* labels, u32 labelNum);
    const Label* mpHashTable[kHashSlots] = {};
    const char* const* mpMessage = nullptr;
    u32 mMessageNum = 0;
    u32 mLabelNum = 0;
};
