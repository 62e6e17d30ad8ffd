#pragma once
// The message instance of a layout: shows a text inside a box. So far it
// keeps the text that game code or the layout gives it, its colour and its
// character size; turning the text into runs and drawing them come with
// the message instance's own work.
//
// Used by the owning unit's thread.

#include <string>

#include "engine/gui/cGUIInstNull.h"

class cGUIInstMessage : public cGUIInstNull {
    VX_DTI_DECLARE(cGUIInstMessage)

public:
    cGUIInstMessage();
    ~cGUIInstMessage() override;
    void registerProperties(VxPropertyList* list) override;

    // The text, length bytes of it (a null text clears it).
    void setText(const char* text, u32 length);
    const char* getText() const { return mText.c_str(); }
    // Bytes R, G, B, A from low to high.
    void setColor(u32 color) { mColor = color; }
    u32 getColor() const { return mColor; }
    void setCharSize(s32 width, s32 height) { mFontSize[0] = width, mFontSize[1] = height; }
    s32 getCharWidth() const { return mFontSize[0]; }
    s32 getCharHeight() const { return mFontSize[1]; }

    u32 mColor = 0xFFFFFFFF;
    s32 mFontSize[2] = {16, 16};

private:
    std::string mText;
};
