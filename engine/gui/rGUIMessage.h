#pragma once
// The GUI message resource ("gmd"): numbered message texts and labels that
// name them, found through a 256-slot hash of the label text.
//
// The file is outside input: counts, offsets and links are checked against
// the file before they are used (every label inside the label-name block
// and terminated there, every link and slot head a label of the file, no
// chain that loops, at least as many texts as the count says). A file that
// fails leaves the resource as it was, with the reason in getError().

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

    rGUIMessage();
    ~rGUIMessage() override;
    const char* getExtension() const override { return "gmd"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override { clear(); }
    // Frees the contents: no labels, no texts.
    void clear();

    // The three check values of a label text: each a CRC-32 pass over the
    // text starting from the register the previous pass ended with.
    static void labelHashes(const char* label, u32* h1, u32* h2, u32* h3);
    // The label entry of a label text, or null.
    const Label* findLabel(const char* label) const;
    // The message index a label names, or -1.
    s32 getMessageIndex(const char* label) const;
    // Text number `index`; the empty text (never null) past the end.
    const char* getMessage(u32 index) const;
    // Why the last load failed ("" after a good one).
    const char* getError() const { return mpError; }

    virtual void* allocBlock(size_t size);
    virtual void freeBlock(void* block);

    u32 mVersion = kVersion;
    u32 mHeaderValue32 = 0xFFFFFFFFu;
    u64 mHeaderValue64 = 0;
    u32 mLabelNum = 0;
    Label* mpLabel = nullptr;
    u32 mLabelNameSize = 0;
    char* mpLabelName = nullptr;
    u32 mMessageNum = 0;
    char* mpName = nullptr;
    u32 mTextSize = 0;
    char* mpText = nullptr;
    const char** mpMessage = nullptr;
    const Label* mpHashTable[kHashSlots] = {};

private:
    const char* mpError = "";
};
