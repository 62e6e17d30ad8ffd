#pragma once
// The error system's screens on a seat's display: the error screen with
// its door and adjust tabs, the error's kind, message, help text, code and
// seconds, and its error text; the picture beside an error; the picture
// of the seat's switches; and the one-line notice dialog. Each plays one
// layout taken from the loaded resources (a missing layout ends the
// program). The error system fills a setup record, adds the unit to the
// unit system and kills it; the error screen makes and kills its two
// pictures itself.
//
// Frame thread only.

#include <string>

#include "engine/scene/UnitLink.h"
#include "game/common/uExtGUI.h"

class cGUIInstMessage;

// Draw-view masks of a seat's main screen and the pictures' unit groups.
constexpr u32 kQelSeatViewEven = 32;
constexpr u32 kQelSeatViewOdd = 2048;

class uQelGuiErrorPhoto : public uExtGUI {
    VX_DTI_DECLARE(uQelGuiErrorPhoto)

public:
    struct Setup {
        u32 mLayerMask = 0;
        s32 mStation = 0;
        f32 mPos[3] = {};
        s32 mValue = 0;
    };
    static constexpr const char* kLayout = "st\\sys\\error\\gui\\error_pic_00";

    uQelGuiErrorPhoto() = default;
    void setup(const Setup& s) { mSetup = s; }
    void startup() override;
    s32 getValue() const { return mSetup.mValue; }
    cGUIInstAnimation* getPic() const { return mpPic; }

protected:
    void startPicture(const char* path, s32 sequence, u32 priority);

    Setup mSetup;
    cGUIInstAnimation* mpPic = nullptr;
};

class uQelGuiErrorPhotoSateSw : public uQelGuiErrorPhoto {
    VX_DTI_DECLARE(uQelGuiErrorPhotoSateSw)

public:
    static constexpr const char* kLayout = "st\\sys\\error\\gui\\error_pic_90";

    uQelGuiErrorPhotoSateSw() = default;
    void startup() override;
};

class uQelGuiError : public uExtGUI {
    VX_DTI_DECLARE(uQelGuiError)

public:
    struct Setup {
        u32 mLayerMask = 0;
        s32 mStation = 0;
        f32 mPos[3] = {};
        u8 mDoor = 0;
        u8 mAdjust = 0;
        s32 mKind = 0;
        s32 mMessage = 0;
        s32 mCode = 0;
        const char* mpText = nullptr;  // at most 63 characters are kept
        s32 mCount = 0;  // seconds
        s32 mTextNumber = 0;
        s32 mPhoto = 0;
    };
    static constexpr const char* kLayout = "st\\sys\\error\\gui\\error";
    enum Part : u32 { BASE, TAB_DOOR, TAB_CODE, CATEGORY, WORD, TIME, CODE, TEXT, PART_COUNT };
    static constexpr u32 kPhotoMoveLine = 13;

    uQelGuiError() = default;
    // Kills the two pictures that still exist.
    ~uQelGuiError() override;
    void registerProperties(VxPropertyList* list) override;

    void setup(const Setup& s);
    void setCount(u32 seconds) { mCount = seconds; }
    void setDoor(bool on) { mDoor = on ? 1 : 0; }
    void setAdjust(bool on) { mAdjust = on ? 1 : 0; }
    void startup() override;
    void move() override;

    const char* getErrorText() const { return mErrorText.c_str(); }
    cGUIInstAnimation* getPartAt(Part p) const { return p < PART_COUNT ? mpParts[p] : nullptr; }
    uQelGuiErrorPhoto* getPhoto() const { return static_cast<uQelGuiErrorPhoto*>(mpPhoto.get()); }
    uQelGuiErrorPhotoSateSw* getPhotoSateSw() const {
        return static_cast<uQelGuiErrorPhotoSateSw*>(mpPhotoSateSw.get());
    }

    // Four digits of the code, ones first: leading zeros blank, 0 all
    // blank, above 9999 unchanged.
    void setCodeDigits(u32 value);
    // Two digits of the seconds: 0 blank, above 99 unchanged.
    void setTimeDigits(u32 value);

private:
    void applyCategory();
    template <class T>
    T* createPicture(s32 value);

    u32 mLayerMask = 0;
    s32 mStation = 0;
    f32 mPosition[3] = {};
    u8 mDoor = 0;
    u8 mAdjust = 0;
    s32 mKind = 0;
    s32 mMessage = 0;
    s32 mTextNumber = 0;
    u32 mCode = 0;
    u32 mPhoto = 1;
    char mTextBuffer[64] = {};
    std::string mErrorText;
    u32 mCount = 0;
    u32 mControl = 0;
    cGUIInstAnimation* mpParts[PART_COUNT] = {};
    cGUIInstMessage* mpMessage = nullptr;
    UnitLink mpPhoto;  // cleared by the unit system when the picture dies
    UnitLink mpPhotoSateSw;
};

class uQelGuiNoticeDialog : public uExtGUI {
    VX_DTI_DECLARE(uQelGuiNoticeDialog)

public:
    struct Setup {
        u32 mLayerMask = 0;
        s32 mStation = 0;
        f32 mPos[3] = {};
        const char* mpText = nullptr;  // at most 63 characters are kept
        u32 mCode = 0;  // the error number, shown by the code's label
    };

    uQelGuiNoticeDialog() = default;
    void registerProperties(VxPropertyList* list) override;
    void setup(const Setup& s);
    void startup() override;
    const char* getErrorText() const { return mErrorText.c_str(); }

private:
    Setup mSetup;
    char mTextBuffer[64] = {};
    std::string mErrorText;
    u32 mControl = 0;
    cGUIInstAnimation* mpParts[uQelGuiError::PART_COUNT] = {};
    cGUIInstMessage* mpMessage = nullptr;
};

// Shared by the error screens: the layout bound from the loaded resources,
// the part names, the digit items, the "Message" text.
namespace qelErrorScreen {
void bind(uExtGUI& unit, const char* path);
void findParts(uExtGUI& unit, cGUIInstAnimation* (&parts)[uQelGuiError::PART_COUNT]);
void setCodeDigits(cGUIInstAnimation* code, u32 value);
void setTimeDigits(cGUIInstAnimation* time, u32 value);
cGUIInstMessage* showMessage(uExtGUI& unit, const char* text);
// Copies at most 63 characters and the NUL; a null text gives "".
void copyText(char (&buffer)[64], std::string& text, const char* source);
}  // namespace qelErrorScreen
