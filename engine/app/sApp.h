#pragma once
// The application shell: the one object that owns the program's windows.
//
// It splits the command line, picks the user-interface language, keeps a
// second copy of the program from starting, creates the main window (and on
// a two-display start the "SubDisplay" window), runs the message loop on the
// program's first thread (the message thread) and a second thread, the frame
// thread, which creates the game's main system from its class record and
// calls it once per frame. It keeps the table of shell options that the
// settings file stores, carries out on the message thread what other
// threads ask of it (cursor visibility, external-region windows), and shows
// fatal errors.
//
// The program entry constructs the shell, sets up memory, then calls init
// and run and destroys the shell when run returns:
//
//     sApp app;
//     if (!app.init("VX RUNTIME", "VX RUNTIME", &sQelMain::DTI, options)) return 1;
//     return app.run();
//
// Shell options. A system registers some of its properties as options in its
// constructor (addBoolOption, addEnumOption, addFloatOption, addIntOption);
// each option is stored under its group's section of the settings file
// (config.ini through VxRegistry), under the property's name as key. The
// frame thread loads every option right after the main system exists and
// writes them all back, so the file holds every key; it writes them once
// more after its last frame, before the main system is deleted. Values are
// always set through the property record, so the owning system sees the
// change through its own setter.

#include <atomic>
#include <memory>
#include <mutex>

#include "engine/core/VxProperty.h"
#include "engine/core/cSystem.h"
#include "platform/window/Window.h"

namespace platform::input {
class Backend;
}

class sMain;

namespace platform {
class InstanceLock;
class Thread;
}  // namespace platform

class sApp : public cSystem {
    VX_DTI_DECLARE(sApp)

public:
    // ---- Option groups: one section of the settings file each ----
    static constexpr u16 GROUP_GAME = 0x01;
    static constexpr u16 GROUP_GRAPHICS = 0x02;
    static constexpr u16 GROUP_SOUNDS = 0x04;
    static constexpr u16 GROUP_DISPLAY = 0x08;
    static constexpr u16 GROUP_ETC = 0x10;
    static constexpr u16 GROUP_DEVELOP = 0x20;
    static constexpr u16 GROUP_CPU = 0x40;
    static constexpr u16 GROUP_JOYPAD = 0x80;
    static constexpr u32 kGroupCount = 8;
    static constexpr u32 kMaxOptions = 256;
    static constexpr u32 kGroupNoteLength = 512;  // 511 characters and the terminator
    static constexpr u32 kStartFolderLength = 260;

    // ---- Option kinds ----
    static constexpr u8 KIND_ENUM = 1;  // one named value of a table
    static constexpr u8 KIND_FLAGS = 2;  // named bits of a table
    static constexpr u8 KIND_FLOAT = 3;
    static constexpr u8 KIND_INT = 4;
    static constexpr u8 KIND_BOOL = 5;

    // The owner's callbacks of an option: which table values are allowed
    // now (a bit mask) and whether the option may be changed now.
    using AllowedFn = u32 (*)(VxObject* owner);
    using EnabledFn = bool (*)(VxObject* owner);

    // One entry of an option's value table; a table ends with a null name.
    struct EnumValue {
        const char* mpName;
        u32 mValue;
    };

    // The window options the program entry passes to init.
    struct WindowOptions {
        u8 mSystemMenu = 1;  // the window has a system menu
        s32 mMinimize = 0;  // 2: no minimise box
        s32 mClose = 0;  // 1: close greyed; 2: close removed
    };

    // One shell option.
    class Item : public VxObject {
        VX_DTI_DECLARE(Item)

    public:
        Item() = default;

        // Lists the option's debug property (named after the option).
        void registerProperties(VxPropertyList* list) override;
        // Adds the option's debug-menu entries.
        virtual void buildDebugMenu(VxPropertyList* menu);

        bool isValueAllowed(s32 value) const;
        // The text form stored in the settings file, at most size - 1
        // characters.
        void formatValue(char* out, u32 size) const;
        // Applies the text read from the settings file; texts that do not
        // give an allowed value change nothing.
        void parseValue(const char* text);
        // Checked setters (the debug menu's too).
        void setInt(s32 value);
        void setBool(bool value);
        void setFloat(f32 value);
        // The current value read through the property record.
        s32 getInt() const;
        bool getBool() const;
        f32 getFloat() const;
        // The name of the table entry holding the current value, else
        // "Unknown".
        const char* getValueName() const;

        u16 mGroup = 0;
        u8 mKind = 0;
        u8 mAttr = 0;
        VxProperty mProperty{};
        AllowedFn mpAllowed = nullptr;
        EnabledFn mpEnabled = nullptr;
        s32 mMinInt = 0;
        s32 mMaxInt = 0;
        f32 mMinFloat = 0.0f;
        f32 mMaxFloat = 0.0f;
        const EnumValue* mpValues = nullptr;
    };

    sApp();
    ~sApp() override;

    // The shell, or null while none exists.
    static sApp* getInstance() { return sInstance.load(std::memory_order_acquire); }
    // Any thread (the keyboard's update): Alt+F4 was pressed; the message
    // loop, woken, sends the main window its close. No effect without a
    // shell.
    static void noteCloseKeys();

    // mLanguage and mBackgroundMove, then every option's debug property.
    void registerProperties(VxPropertyList* list) override;
    // Every option's debug-menu entries, group by group.
    void buildDebugMenu(VxPropertyList* menu) override;

    // ---- Start and run (message thread) ----
    // The single-copy check, the windows, then the frame thread starts;
    // false when the program must end at once (exit code 1).
    bool init(const char* title, const char* className, const VxDTI* mainSystemClass, const WindowOptions& options);
    // The message loop until quit; waits for the frame thread and returns
    // the exit code (0).
    s32 run();
    // Gives back what the shell changed on the desktop and frees the
    // argument list; the destructor calls it.
    void shutdown();

    // ---- Command line ----
    // Splits the text into the argument list (replacing the previous one);
    // null does nothing. The constructor splits the process's command line.
    void parseCommandLine(const char* commandLine);
    static s32 getArgCount();
    // The argument, or null past the end.
    static const char* getArg(s32 index);
    // True when an argument contains the text, letters compared without case.
    static bool hasArgContaining(const char* text);

    // The language index of a locale name ("ja_JP.UTF-8", "en_GB", "C").
    static s32 languageFromLocale(const char* locale);
    // The client size that a [DISPLAY] "Resolution" text asks for: the first
    // and second runs of characters other than blanks, '_', '-' and letters
    // as decimal numbers (1280 and 720 when missing), clamped to 640..8192
    // by 480..8192.
    static void parseResolution(const char* text, s32* width, s32* height);
    // The shell's memory categories 10-20 and the count 21.
    static void nameEngineCategories();

    // ---- What other parts of the program ask of the shell ----
    void setBackgroundMove(bool on) { mBackgroundMove = on; }
    bool getBackgroundMove() const { return mBackgroundMove; }
    void setMultiDisplay(bool on) { mMultiDisplay = on; }
    bool isMultiDisplay() const { return mMultiDisplay; }
    // Any thread; carried out by the message thread.
    void setCursorVisible(bool visible);
    // Message thread: the program gains or loses the focus.
    void setActive(bool active);
    bool isActive() const { return mActive.load(std::memory_order_acquire); }
    bool isCaptionDrag() const { return mCaptionDrag.load(std::memory_order_acquire); }
    // Any thread: has the message thread create an external-region window
    // over the rectangle (left, top, right, bottom); stores the new window in
    // *window and returns it.
    platform::window::WindowId requestExternalRegion(platform::window::WindowId* window, const s32 rect[4],
                                                     bool activate);
    // Any thread: has the message thread destroy the window; does not wait
    // for it.
    void releaseExternalRegion(platform::window::WindowId window);
    // The same two requests under the names the renderer's external regions
    // ask them by.
    platform::window::WindowId requestRegionWindow(platform::window::WindowId* window, const s32 rect[4],
                                                   bool activate) {
        return requestExternalRegion(window, rect, activate);
    }
    void requestWindowDestroy(platform::window::WindowId window) { releaseExternalRegion(window); }
    // Any thread: destroys the main window, which ends the message loop (the
    // main system's exit request).
    void requestDestroy();
    // Copies the text into the note of every group in the mask.
    void setGroupNote(u16 groupMask, const char* text);
    const char* getGroupNote(u16 group) const;
    // The fatal-error callback.
    static void onFatalError(const char* message, uintptr_t user);

    // ---- Shell options ----
    // Null when the table is full.
    Item* addOption(u8 kind, u16 groupMask, const VxProperty& property, EnabledFn enabled, u8 attr);
    bool addBoolOption(u16 groupMask, const VxProperty& property, EnabledFn enabled, u8 attr);
    bool addEnumOption(u16 groupMask, const VxProperty& property, const EnumValue* values, AllowedFn allowed,
                       EnabledFn enabled, u8 attr);
    bool addFloatOption(u16 groupMask, const VxProperty& property, f32 minimum, f32 maximum, EnabledFn enabled,
                        u8 attr);
    bool addIntOption(u16 groupMask, const VxProperty& property, s32 minimum, s32 maximum, EnabledFn enabled, u8 attr);
    void loadOptions(u16 groupMask);
    void saveOptions();
    // Deletes every option (the message loop does at its end).
    void deleteOptions();
    u32 getOptionCount() const { return mOptionCount; }
    Item* getOption(u32 index) const { return index < mOptionCount ? mpOptions[index] : nullptr; }
    // The section of a group bit ("GAME", ...), null for anything else.
    static const char* getGroupSection(u16 group);

    // ---- The windows ----
    platform::window::Backend* getWindowBackend() const { return mpWindows.get(); }
    // Replaces the window back end before init (tests hand in a headless one).
    void setWindowBackend(std::unique_ptr<platform::window::Backend> backend);
    // The input back end: chosen by init to go with the windows (unless one
    // was handed in before) and installed as the process's input back end
    // until the shell goes.
    platform::input::Backend* getInputBackend() const { return mpInput.get(); }
    void setInputBackend(std::unique_ptr<platform::input::Backend> backend);
    platform::window::WindowId getMainWindow() const { return mMainWindow; }
    platform::window::WindowId getSubWindow() const { return mSubWindow; }
    const char* getStartFolder() const { return mStartFolder; }
    bool isShutDown() const { return mShutDown; }
    // True while the frame thread has not ended.
    bool isFrameThreadRunning() const;

    // Properties.
    s32 mLanguage = 28;
    bool mBackgroundMove = false;

private:
    static std::atomic<sApp*> sInstance;

    static int64_t windowProc(void* user, const platform::window::Event& event);
    int64_t handleEvent(const platform::window::Event& event);
    bool createWindows(const char* title, const char* className, const WindowOptions& options);
    platform::window::WindowId createExternalRegionWindow(const s32 rect[4], bool activate);
    void serveRequests();
    void makeActive();
    static void frameThreadEntry(void* self);
    void frameThread();
    bool onMessageThread() const;
    void serveExternalRegion();
    void destroyExternalRegionWindow(platform::window::WindowId window);
    bool claimExternalRegion();
    void wakeMessageThread();
    void applyScreenSaver();
    // The keyboard's Alt+F4 (message thread, from the mark noteCloseKeys
    // leaves) and Alt+Enter (frame thread), each taken once per keyboard
    // update.
    void checkCloseKeys();
    void checkFullScreenKeys();

    std::unique_ptr<platform::window::Backend> mpWindows;
    std::unique_ptr<platform::input::Backend> mpInput;
    std::atomic<bool> mCloseKeysPressed{false};  // set by the keyboard, taken by the message thread
    u64 mFullScreenKeysTaken = 0;  // frame thread
    std::unique_ptr<platform::InstanceLock> mpInstanceLock;
    platform::window::WindowId mMainWindow = 0;
    platform::window::WindowId mSubWindow = 0;
    u32 mWindowStyle = 0x00CA0000;
    Item* mpOptions[kMaxOptions] = {};
    u32 mOptionCount = 0;
    char mGroupNotes[kGroupCount][kGroupNoteLength] = {};
    std::atomic<bool> mActive{false};
    char mStartFolder[kStartFolderLength] = {};
    bool mMultiDisplay = false;
    std::atomic<bool> mNcActive{false};
    u32 mMainSystemClass = 0;
    // The main system once its construction has finished (frame thread),
    // until the frame loop has ended.
    std::atomic<sMain*> mpMainSystem{nullptr};
    // A Close of the main window that came before the main system was whole:
    // kept, and posted again as soon as the main system is published.
    std::mutex mMainSystemLock;  // publishing the main system and keeping a close
    bool mCloseKept = false;
    std::unique_ptr<platform::Thread> mpFrameThread;
    std::atomic<bool> mQuit{false};
    bool mShutDown = false;
    bool mStarted = false;  // init resumed the frame thread
    // The message thread serves requests (from init until run has ended).
    std::atomic<bool> mServing{false};
    u32 mMessageThreadId = 0;
    s32 mExitCode = 0;
    // The external-region mailbox: one request at a time. A caller claims
    // it (3), fills it and raises 1 (create) or 2 (destroy); the message
    // thread marks it served (4) while it works and empties it (0).
    std::atomic<platform::window::WindowId> mExtRgnWindow{0};  // the last window created
    platform::window::WindowId mExtRgnTarget = 0;  // the window to destroy
    platform::window::WindowId* mpExtRgnResult = nullptr;  // the creating caller's slot
    s32 mExtRgnRect[4] = {};
    bool mExtRgnActivate = true;
    std::atomic<u32> mExtRgnRequest{0};
    std::atomic<bool> mCursorVisible{true};
    std::atomic<bool> mCursorRequest{false};
    std::atomic<bool> mCaptionDrag{false};
    std::atomic<bool> mDestroyRequest{false};
    // Whether the screen saver should be off; what the back end was last
    // told (message thread; -1 nothing yet).
    std::atomic<bool> mScreenSaverOff{false};
    s8 mScreenSaverApplied = -1;
    // The sub window's last rectangle, kept for the main window's Destroy
    // (the windows a window owns are destroyed before it).
    platform::window::Rect mSubRect{};
    bool mSubRectValid = false;
};
