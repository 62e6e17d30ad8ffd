#pragma once
// A GUI unit that shows subtitle texts through plain property writes, the
// way timelines drive units: it binds a message resource by path
// ("MessageResourcePath"), names one message instance of its layout
// ("MessageInstanceId") and holds 22 entries ("Subtitles"). Writing an
// entry's "IndexName" shows the message of that label in the instance;
// writing its "Visible" shows or hides the instance. Either only acts when
// the entry's "Language" mask holds the language the layout uses; the entry
// keeps the value in any case.
//
// Used from the thread that updates the units, like every GUI unit.

#include "engine/gui/uGUI.h"

class rGUIMessage;
class cGUIInstMessage;

class uGUISubtitles : public uGUI {
    VX_DTI_DECLARE(uGUISubtitles)

public:
    static constexpr u32 kEntries = 22;
    static constexpr u32 kTextSize = 64;  // 63 characters and the terminator

    class Subtitles : public VxObject {
        VX_DTI_DECLARE(Subtitles)

    public:
        void registerProperties(VxPropertyList* list) override;
        const char* getIndexName() const { return mIndexName; }
        // Stores the label (cut to 63 characters) and shows its text.
        void setIndexName(const char* text);
        bool getVisible() const { return mVisible != 0; }
        // Stores the switch and shows or hides the message instance.
        void setVisible(bool on);
        // Whether the entry's mask holds the owner's current language.
        bool applies() const;

        u32 mLanguageMask = 0;
        u8 mVisible = 1;
        char mIndexName[kTextSize] = {};
        uGUISubtitles* mpOwner = nullptr;
    };

    uGUISubtitles();
    ~uGUISubtitles() override;
    void registerProperties(VxPropertyList* list) override;
    void clear() override;

    const char* getMessageResourcePath() const { return mMessagePath; }
    // Binds the message resource of the path, localised by the layout's
    // language slot; nothing without a layout, nothing when it is bound.
    void setMessageResourcePath(const char* path);
    u32 getMessageInstanceId() const { return static_cast<u32>(mMessageInstanceId); }
    void setMessageInstanceId(u32 id) { mMessageInstanceId = static_cast<s32>(id); }
    // The language number the bound layout's language slot holds.
    u32 getCurrentLanguage() const;
    rGUIMessage* getMessage() const { return mpMessage; }

    rGUIMessage* mpMessage = nullptr;
    s32 mMessageInstanceId = -1;
    Subtitles mSubtitles[kEntries];
    char mMessagePath[kTextSize] = {};

private:
    friend class Subtitles;
    // The message instance the entries act on, or null.
    cGUIInstMessage* findMessageInstance() const;
    void showLabel(const char* label);
    void showInstance(bool on);
    void releaseMessage();
};
