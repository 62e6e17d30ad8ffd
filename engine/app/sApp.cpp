// The application shell: command line, language, single copy, windows,
// the message loop and the frame thread. The shell options live in
// sAppOptions.cpp.
//
// Index (its sections, in order):
//   Construction
//   Command line
//   Language and memory names
//   Start
//   The window procedure
//   Requests served on the message thread
//   The message loop
//   The frame thread
//   Fatal errors

#include "engine/app/sApp.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/RenderView.h"
#include "engine/app/TouchReceiver.h"
#include "engine/app/sKeyboard.h"
#include "engine/app/sMain.h"
#include "engine/app/sMouse.h"
#include "engine/app/sPad.h"
#include "engine/core/VxCrc.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxFile.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxRegistry.h"
#include "engine/core/VxTextEncoding.h"
#include "engine/core/VxTextSearch.h"
#include "platform/input/Input.h"
#include "platform/sys/Instance.h"
#include "platform/sys/Process.h"
#include "platform/sys/Thread.h"

VX_DTI_DEFINE(sApp, cSystem, 0);

// Set by the constructor and cleared by the destructor only while it still points to that same
// object.
std::atomic<sApp*> sApp::sInstance{nullptr};

namespace {

using platform::window::Event;
using platform::window::EventType;
using platform::window::Rect;
using platform::window::WindowDesc;
using platform::window::WindowId;

// Window style bits kept in mWindowStyle (informational: the window layer
// gets the same choices as WindowDesc flags).
constexpr u32 kStyleSysMenu = 0x00080000;
constexpr u32 kStyleMinimizeBox = 0x00020000;
constexpr u32 kStyleMaximizeBox = 0x00010000;

// The shell's own Request codes (param1).
constexpr int64_t kRequestDestroy = 1;  // destroy the main window
constexpr int64_t kRequestWake = 2;  // serve the pending requests

// External-region mailbox states.
constexpr u32 kExtRgnNone = 0;
// The mailbox goes from none to claimed while the asking thread fills in the plain mExtRgn fields,
// then to create or destroy, then to serving while the message thread reads them, and back to
// none. Claimed and serving each reserve those fields for one thread, which is why they need no
// lock.
constexpr u32 kExtRgnCreate = 1;
constexpr u32 kExtRgnDestroy = 2;
constexpr u32 kExtRgnClaimed = 3;
constexpr u32 kExtRgnServing = 4;

// How long the message loop waits for an event before it looks at the
// requests again: every request and the close keys wake it, so this only
// bounds the wait. While the frame thread ends the loop looks more often.
constexpr uint32_t kWaitMs = 100;
constexpr uint32_t kExitWaitMs = 5;

constexpr const char* kExtRgnName = "ExternalRegion";
constexpr const char* kExtRgnProperty = "ExtRgnHandle";

// The process-wide argument list.
char** gArgs = nullptr;
// parseCommandLine fills the list and freeArgs empties it, so a pointer from getArg is good only
// until the next parse or until shutdown.
s32 gArgCount = 0;

void freeArgs() {
    for (s32 i = 0; i < gArgCount; ++i) delete[] gArgs[i];
    delete[] gArgs;
    gArgs = nullptr;
    gArgCount = 0;
}

// A response file's text up to its first line break (a Shift-JIS
// double-byte character is stepped over whole, so its trail byte is never
// taken for one) or its first zero byte. A file that cannot be opened gives
// no text. Reads only as far as it needs.
std::string readResponseLine(const std::string& name) {
    std::string text;
    if (name.empty()) return text;
    VxFile file;
    if (!file.tryOpen(name.c_str(), VxFile::MODE_READ)) return text;
    std::string bytes;
    // Everything before scan has been looked at and holds no line break. It keeps its value across
    // blocks, so no byte is judged twice and a pair split by a block edge is judged only when both
    // halves are there.
    size_t scan = 0;
    bool atEnd = false;
    char buffer[4096];
    for (;;) {
        // Look through what has come so far; a lead byte at the very end
        // waits for the next block.
        while (scan < bytes.size()) {
            const char c = bytes[scan];
            if (c == '\r' || c == '\n' || c == '\0') {
                file.close();
                return bytes.substr(0, scan);
            }
            if (scan + 1 < bytes.size()) {
                scan += isSjisDoubleByte(&bytes[scan]) ? 2u : 1u;
            } else if (atEnd) {
                // No more bytes will come, so a lone last byte counts as a single character.
                ++scan;
            } else {
                break;
            }
        }
        if (atEnd) break;
        const u32 n = file.read(buffer, sizeof(buffer));
        if (n == 0)
            atEnd = true;
        else
            bytes.append(buffer, n);
    }
    file.close();
    return bytes;
}

// Splits the text: blanks outside double quotes end an argument, a quote
// toggles the quoting and stays in the argument, Shift-JIS pairs stay whole.
std::vector<std::string> splitArguments(const std::string& text) {
    std::vector<std::string> args;
    std::string current;
    bool open = false;
    bool quoted = false;
    const size_t size = text.size();
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        // Both bytes are taken together so that the second is never compared with a quote or a
        // blank.
        if (i + 1 < size && isSjisDoubleByte(&text[i])) {
            current.push_back(c);
            current.push_back(text[i + 1]);
            open = true;
            ++i;
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            current.push_back(c);
            // open records that an argument has begun even if it will turn out empty: a bare pair
            // of quotes gives one empty argument instead of none.
            open = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (open) {
                args.push_back(current);
                current.clear();
                open = false;
            }
        } else {
            current.push_back(c);
            open = true;
        }
    }
    // The last argument has no blank after it to end it. An unclosed quote also ends here and
    // takes the rest of the text with it.
    if (open) args.push_back(current);
    // Quotes go only when they enclose the whole argument: "a b" becomes a b, while /x="a b" stays
    // one argument and keeps its quotes.
    for (std::string& a : args)
        if (a.size() >= 2 && a.front() == '"' && a.back() == '"') a = a.substr(1, a.size() - 2);
    return args;
}

// One run of a resolution text as a decimal number (as atoi reads it, but
// saturating instead of overflowing).
s32 readNumber(const char* begin, const char* end) {
    const char* p = begin;
    while (p < end && (*p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')) ++p;
    if (p < end && *p == '+') ++p;
    s64 value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Testing after each digit keeps value below 2^31 before the next multiplication, so the
        // 64-bit sum cannot overflow however long the run is.
        if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
    }
    // A run that does not start with a digit gives 0, which parseResolution then raises to its
    // lower limit.
    return static_cast<s32>(value);
}

s32 clampValue(s32 v, s32 lo, s32 hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// ---- Construction ----

sApp::sApp() {
    VxErrorHandler::setCallback(&sApp::onFatalError, 0);
    // Published before the remaining steps so that onFatalError, installed just above, can find
    // the object if one of them fails.
    sInstance.store(this, std::memory_order_release);
    freeArgs();

    // The back end does not exist yet: init hands it this state.
    mScreenSaverOff.store(true, std::memory_order_release);

    mLanguage = languageFromLocale(platform::userLocaleName().c_str());

    parseCommandLine(platform::processCommandLine().c_str());
    // Searches the list that parseCommandLine has just built, so it has to come after it.
    // createWindows uses the result to decide on the second window.
    mMultiDisplay = hasArgContaining("/multidisplay") || hasArgContaining("-multidisplay");

    // The thread is created here but does its work only after init calls resume, because
    // frameThread needs the main-system class and the windows that init sets up.
    mpFrameThread = std::make_unique<platform::Thread>();
    if (!mpFrameThread->create(&sApp::frameThreadEntry, this, 0, "sApp::FrameThread", true))
        VxErrorHandler::fatal("The frame thread cannot be created.");
}

sApp::~sApp() {
    // A frame thread that init started but run never waited for ends here;
    // requests it may still make are not served any more.
    mQuit.store(true, std::memory_order_release);
    // A frame thread waiting in claimExternalRegion or requestExternalRegion polls this flag and
    // gives up once it is false. Without it the join below could wait for a thread that is itself
    // waiting for an answer.
    mServing.store(false, std::memory_order_release);
    if (mpFrameThread) {
        mpFrameThread->join();
        mpFrameThread.reset();
    }
    // Comes after the join because the frame thread still saves the options on its way out.
    deleteOptions();
    shutdown();
    if (mpInput) {
        // Uninstalls the input back end only if it is still the current one, and does so before it
        // is destroyed, so that no pointer to a dead object stays installed.
        if (&platform::input::current() == mpInput.get()) platform::input::install(nullptr);
        mpInput.reset();
    }
    mpInstanceLock.reset();
    sApp* self = this;
    sInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

void sApp::shutdown() {
    freeArgs();
    mScreenSaverOff.store(false, std::memory_order_release);
    // A thread id of 0 means init has not yet named a message thread, so there is no other thread
    // to leave the call to.
    if (mpWindows && (mMessageThreadId == 0 || onMessageThread())) applyScreenSaver();
    // From now on handleEvent answers 0 to everything and init refuses to start.
    mShutDown = true;
}

// ---- Command line ----

void sApp::parseCommandLine(const char* commandLine) {
    if (!commandLine) return;
    const char* p = commandLine;
    while (*p == ' ' || *p == '\t') ++p;

    std::string text;
    // A leading @ names a response file whose first line takes the place of the name, with the
    // rest of the command line behind it. If opts.txt holds "-a -b", then "@opts.txt /x" becomes
    // "-a -b /x"; p stops on the blank, which keeps the two parts separate.
    if (*p == '@') {
        ++p;
        if (*p == '"') ++p;
        const char* nameBegin = p;
        while (*p && *p != ' ' && *p != '\t') ++p;
        std::string name(nameBegin, p);
        if (!name.empty() && name.back() == '"') name.pop_back();
        text = readResponseLine(name);
        text += p;
    } else {
        text = p;
    }

    const std::vector<std::string> args = splitArguments(text);
    freeArgs();
    if (args.empty()) return;
    gArgs = new char*[args.size()];
    for (const std::string& a : args) {
        char* copy = new char[a.size() + 1];
        // One byte more than the size, so the terminating zero is copied too.
        std::memcpy(copy, a.c_str(), a.size() + 1);
        gArgs[gArgCount++] = copy;
    }
}

s32 sApp::getArgCount() { return gArgCount; }

const char* sApp::getArg(s32 index) { return index >= 0 && index < gArgCount ? gArgs[index] : nullptr; }

// The text may stand anywhere in an argument, so a longer argument that contains it also matches.
bool sApp::hasArgContaining(const char* text) {
    for (s32 i = 0; i < gArgCount; ++i)
        if (findTextNoCase(gArgs[i], text)) return true;
    return false;
}

// ---- Language and memory names ----

s32 sApp::languageFromLocale(const char* locale) {
    constexpr s32 kOther = 28;
    if (!locale) return kOther;
    // "language[_territory][.codeset][@modifier]"; the language is two or
    // three letters.
    char language[4] = {};
    size_t n = 0;
    const char* p = locale;
    while (isAsciiLetter(*p)) {
        if (n == 3) return kOther;
        language[n++] = lowerAscii(*p++);
    }
    if (n < 2) return kOther;
    char territory[4] = {};
    if (*p == '_' || *p == '-') {
        ++p;
        size_t t = 0;
        while (isAsciiLetter(*p) && t < 3) territory[t++] = upperAscii(*p++);
        // A fourth letter shows that this is no territory code. "en-Latn" reads as LAT with a
        // letter left over, so the territory is dropped and the result is 1, as for plain "en".
        if (isAsciiLetter(*p)) territory[0] = '\0';  // a script name, not a territory
    }
    const std::string lang = language;
    const std::string terr = territory;
    if (lang == "en") return terr == "GB" ? 21 : 1;
    if (lang == "es") return terr == "MX" ? 23 : 3;
    if (lang == "pt") return terr == "BR" ? 20 : 9;
    if (lang == "zh") return terr == "TW" ? 7 : 8;
    struct Entry {
        const char* mCode;
        s32 mIndex;
    };
    static const Entry kTable[] = {
        {"ja", 0},  {"fr", 2},  {"de", 4},  {"it", 5},  {"ko", 6},  {"ru", 10}, {"pl", 11}, {"nl", 12},
        {"fi", 13}, {"sv", 14}, {"da", 15}, {"nb", 16}, {"nn", 16}, {"no", 16}, {"cs", 17}, {"hu", 18},
        {"sk", 19}, {"tr", 22}, {"ar", 24}, {"th", 25}, {"el", 26}, {"uk", 27},
    };
    for (const Entry& e : kTable)
        if (lang == e.mCode) return e.mIndex;
    return kOther;
}

void sApp::nameEngineCategories() {
    static const char* const kNames[] = {"RESOURCE", "SYSTEM", "UNIT",   "AREA", "SOUND",     "PHYSICS",
                                         "NETWORK",  "AI",     "EFFECT", "GUI",  "INSTANCING"};
    // The eleven names take categories 10 to 20, and the count set below is one past the last. A
    // name added to the list needs that count raised as well.
    u32 category = 10;
    for (const char* name : kNames) setAllocatorCategoryName(category++, name);
    setAllocatorCategoryCount(21);
}

// ---- Start ----

void sApp::setWindowBackend(std::unique_ptr<platform::window::Backend> backend) {
    // Once started, both threads use the back end, so it is no longer replaced; one passed in too
    // late is destroyed with the parameter.
    if (!mStarted) mpWindows = std::move(backend);
}

void sApp::setInputBackend(std::unique_ptr<platform::input::Backend> backend) {
    if (!mStarted) mpInput = std::move(backend);
}

bool sApp::isFrameThreadRunning() const { return mStarted && mpFrameThread && !mpFrameThread->hasExited(); }

// False on every thread until init has stored the id, since 0 stands for no message thread.
bool sApp::onMessageThread() const { return mMessageThreadId != 0 && mMessageThreadId == platform::currentThreadId(); }

bool sApp::init(const char* title, const char* className, const VxDTI* mainSystemClass, const WindowOptions& options) {
    if (mStarted || mShutDown) return false;
    if (!mainSystemClass) {
        std::fprintf(stderr, "sApp::init: no main-system class.\n");
        return false;
    }
    platform::currentFolder(mStartFolder, sizeof(mStartFolder));

    // One copy per main-system class and launch folder: programs started
    // from different folders run side by side.
    char key[VxDTI::kMaxNameLength + 16];
    // The key is the class name, a dash and eight hex digits. With the terminating zero that is
    // ten characters beyond the name, which the 16 spare ones in the buffer cover.
    std::snprintf(key, sizeof(key), "%s-%08x", mainSystemClass->getName() ? mainSystemClass->getName() : "",
                  static_cast<unsigned>(~crc32(mStartFolder, 0xFFFFFFFFu)));
    mpInstanceLock = std::make_unique<platform::InstanceLock>();
    if (!mpInstanceLock->acquire(key)) {
        mpInstanceLock.reset();
        // The copy that holds the lock listens under the same key (see listenForRestore below), so
        // it can bring its window back while this one gives up.
        platform::window::Backend::requestRestore(key);
        return false;
    }

    // The thread that calls init becomes the message thread, and run has to be called on it. The
    // id is stored before any window exists because onMessageThread decides whether requests are
    // carried out directly or posted.
    mMessageThreadId = platform::currentThreadId();
    if (!mpWindows) mpWindows = platform::window::createFromSettings();
    if (!mpWindows) return false;
    applyScreenSaver();

    if (!createWindows(title, className, options)) return false;
    mpWindows->listenForRestore(mMainWindow, key);
    // Built after the windows because the input back end is given the window back end.
    if (!mpInput) mpInput = platform::input::createFromSettings(mpWindows.get());
    platform::input::install(mpInput.get());

    mMainSystemClass = mainSystemClass->getId();
    // The class id, this flag and mStarted are all set before resume. The frame thread reads the
    // id first thing, and an external-region request made while mServing is false would be
    // withdrawn instead of answered.
    mServing.store(true, std::memory_order_release);
    mStarted = true;
    mpFrameThread->resume();
    return true;
}

// Takes the first two runs of characters that are not separators. "1920x1080" gives 1920 and 1080,
// because the x is a separator. "800" gives 800 by the default 720, and "0x0" is raised to 640 by
// 480. Null or empty text gives 1280 by 720.
void sApp::parseResolution(const char* text, s32* width, s32* height) {
    static const char kSeparators[] = " _-abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // strchr also finds the terminating zero of the set, so without the first test the end of the
    // text would count as a separator and the skipping loop would run past it.
    auto isSeparator = [](char c) { return c != '\0' && std::strchr(kSeparators, c) != nullptr; };
    s32 values[2] = {1280, 720};
    int found = 0;
    const char* p = text ? text : "";
    while (*p && found < 2) {
        while (isSeparator(*p)) ++p;
        if (!*p) break;
        const char* begin = p;
        while (*p && !isSeparator(*p)) ++p;
        values[found++] = readNumber(begin, p);
    }
    if (width) *width = clampValue(values[0], 640, 8192);
    if (height) *height = clampValue(values[1], 480, 8192);
}

bool sApp::createWindows(const char* title, const char* className, const WindowOptions& options) {
    VxRegistry& registry = VxRegistry::getInstance();
    s32 width = 0;
    s32 height = 0;
    parseResolution(registry.readString("DISPLAY", "Resolution", "1280x720").getText(), &width, &height);

    WindowDesc desc;
    desc.title = title ? title : "";
    desc.className = className ? className : "";
    desc.x = registry.readInt("Window", "MainX", 32);
    desc.y = registry.readInt("Window", "MainY", 32);
    desc.clientWidth = width;
    desc.clientHeight = height;

    // mWindowStyle and the WindowDesc flags below record the same choice and have to be changed
    // together.
    if (options.mSystemMenu) {
        mWindowStyle |= kStyleSysMenu;
        if (options.mMinimize == 2) mWindowStyle &= ~kStyleMinimizeBox;
    } else {
        mWindowStyle &= ~(kStyleSysMenu | kStyleMinimizeBox | kStyleMaximizeBox);
    }
    desc.systemMenu = options.mSystemMenu != 0;
    // Both boxes depend on the system menu: without it they are off whatever the other options
    // say.
    desc.minimizeBox = desc.systemMenu && options.mMinimize != 2;
    desc.closeBox = desc.systemMenu && options.mClose != 1 && options.mClose != 2;

    // this comes back as the user pointer, which windowProc casts to reach handleEvent.
    mMainWindow = mpWindows->createWindow(desc, &sApp::windowProc, this);
    if (!mMainWindow) return false;

    if (mMultiDisplay) {
        // The second window copies the main one's size and boxes; only its title, position and
        // owner differ.
        WindowDesc sub = desc;
        sub.title = "SubDisplay";
        sub.x = registry.readInt("Window", "SubX", 64);
        sub.y = registry.readInt("Window", "SubY", 64);
        sub.owner = mMainWindow;
        mSubWindow = mpWindows->createWindow(sub, &sApp::windowProc, this);
        if (!mSubWindow || !mpWindows->registerTouch(mSubWindow)) return false;
    }

    if (!mpWindows->registerTouch(mMainWindow)) return false;

    // Nothing is shown until the windows exist and have touch registered, so a failed start does
    // not leave a half-ready window on the screen.
    mpWindows->show(mMainWindow, true);
    mpWindows->acceptFiles(mMainWindow);
    if (mSubWindow) mpWindows->show(mSubWindow, true);
    return true;
}

// ---- The window procedure ----

int64_t sApp::windowProc(void* user, const Event& event) { return static_cast<sApp*>(user)->handleEvent(event); }

// Passes the wanted state on only when it differs from the one last applied. mScreenSaverApplied
// is a plain field, so once the loop runs this belongs to the message thread; other threads set
// mScreenSaverOff and wake it.
void sApp::applyScreenSaver() {
    if (!mpWindows) return;
    const s8 off = mScreenSaverOff.load(std::memory_order_acquire) ? 1 : 0;
    if (off == mScreenSaverApplied) return;
    mScreenSaverApplied = off;
    mpWindows->setScreenSaverEnabled(off == 0);
}

void sApp::makeActive() {
    mActive.store(true, std::memory_order_release);
    sKeyboard::setShortcutsAllowedIfPresent(false);
    mScreenSaverOff.store(true, std::memory_order_release);
    if (onMessageThread())
        applyScreenSaver();
    else
        wakeMessageThread();
}

void sApp::setActive(bool active) {
    if (active) {
        makeActive();
        return;
    }
    mActive.store(false, std::memory_order_release);
    // Unless mBackgroundMove is set, the frame loop stops calling update once mActive is false, so
    // running vibrations are stopped here.
    sPad::stopAllVibrationIfPresent();
    sKeyboard::setShortcutsAllowedIfPresent(true);
    mScreenSaverOff.store(false, std::memory_order_release);
    if (onMessageThread())
        applyScreenSaver();
    else
        wakeMessageThread();
}

int64_t sApp::handleEvent(const Event& event) {
    if (mShutDown || !mpWindows) return 0;
    platform::window::Backend& windows = *mpWindows;
    const bool isMain = event.window == mMainWindow;
    switch (event.type) {
        case EventType::Destroy: {
            if (event.window == mSubWindow && mSubWindow != 0) {
                // The position is taken while the window can still be measured. If the second
                // window goes first, the main window's Destroy below writes this remembered value.
                mSubRectValid = windows.getWindowRect(mSubWindow, &mSubRect);
            }
            // A minimized main window writes no positions, so the ones stored earlier stay in the
            // settings.
            if (isMain && !windows.isMinimized(mMainWindow)) {
                VxRegistry& registry = VxRegistry::getInstance();
                Rect rect;
                if (windows.getWindowRect(mMainWindow, &rect)) {
                    registry.writeInt("Window", "MainX", rect.left);
                    registry.writeInt("Window", "MainY", rect.top);
                }
                if (mSubWindow != 0) {
                    if (windows.exists(mSubWindow)) mSubRectValid = windows.getWindowRect(mSubWindow, &mSubRect);
                    if (mSubRectValid) {
                        registry.writeInt("Window", "SubX", mSubRect.left);
                        registry.writeInt("Window", "SubY", mSubRect.top);
                    }
                }
            }
            // Reached for the main window and the second one alike, so the end of either ends the
            // loop in run.
            windows.postQuit(0);
            return 0;
        }
        case EventType::Close:
            if (!isMain) return windows.defaultProcedure(event);
            // Only a main system that is whole is asked; once the loop has
            // ended it may be going away. A close during start-up is kept
            // until the main system exists.
            if (!mQuit.load(std::memory_order_acquire)) {
                sMain* main;
                {
                    // Pairs with the same lock in frameThread, which publishes the main system and
                    // takes mCloseKept in one step. Either the pointer is seen here or the flag is
                    // seen there; without the lock a close could fall between the two and be lost.
                    std::lock_guard<std::mutex> lock(mMainSystemLock);
                    main = mpMainSystem.load(std::memory_order_acquire);
                    if (!main) mCloseKept = true;
                }
                if (main && main->canClose()) main->requestExit();
            }
            return 0;
        case EventType::ActivateApp:
            if (event.param1 == 0)
                setActive(false);
            else if (!windows.isMinimized(event.window))
                makeActive();
            return 0;
        case EventType::Activate:
            if (event.param1 != 0) {
                if (!isActive()) {
                    if (!windows.isMinimized(event.window)) makeActive();
                } else if (!mNcActive.load(std::memory_order_acquire)) {
                    setActive(false);
                }
            }
            return 0;
        case EventType::NcActivate:
            if (event.param1 != 0) {
                if (!isActive() && !windows.isMinimized(event.window)) makeActive();
                mNcActive.store(true, std::memory_order_release);
            } else {
                mNcActive.store(false, std::memory_order_release);
            }
            return windows.defaultProcedure(event);
        case EventType::KillFocus:
            sMouse::dropNextMotion();
            if (mpInput) mpInput->releaseCursorClip();
            return windows.defaultProcedure(event);
        case EventType::Touch:
            decodeTouchInput(windows, event.window, static_cast<u32>(event.param2), static_cast<u64>(event.param1),
                             mSubWindow != 0 && event.window == mSubWindow);
            return windows.defaultProcedure(event);
        case EventType::CaptionButtonDown:
            // Stays set until the next HitTest event clears it.
            mCaptionDrag.store(true, std::memory_order_release);
            return windows.defaultProcedure(event);
        case EventType::HitTest:
            mCaptionDrag.store(false, std::memory_order_release);
            return windows.defaultProcedure(event);
        case EventType::KeyDown: return 0;
        case EventType::Request:
            // A wake needs no branch of its own, since serveRequests looks at everything that is
            // pending.
            if (event.param1 == kRequestDestroy) mDestroyRequest.store(true, std::memory_order_release);
            serveRequests();
            return 0;
        case EventType::Restore:
            // The back end has already brought the window back.
            return 0;
        default: return windows.defaultProcedure(event);
    }
}

// ---- Requests served on the message thread ----

void sApp::wakeMessageThread() {
    if (!mpWindows) return;
    Event wake;
    wake.type = EventType::Request;
    wake.window = mMainWindow;
    wake.param1 = kRequestWake;
    mpWindows->post(wake);
}

void sApp::serveRequests() {
    if (!mpWindows) return;
    // The flag is taken before the value is read, and setCursorVisible stores them in the opposite
    // order. A change that arrives in between raises the flag again and is served on the next
    // pass.
    if (mCursorRequest.exchange(false, std::memory_order_acq_rel))
        mpWindows->setCursorVisible(mCursorVisible.load(std::memory_order_acquire));
    serveExternalRegion();
    applyScreenSaver();
    // Comes last because an external-region window can only be created while the main window
    // exists.
    if (mDestroyRequest.exchange(false, std::memory_order_acq_rel) && mMainWindow != 0 &&
        mpWindows->exists(mMainWindow))
        mpWindows->destroyWindow(mMainWindow);
}

void sApp::requestDestroy() {
    if (!mpWindows || mMainWindow == 0) return;
    if (onMessageThread()) {
        if (mpWindows->exists(mMainWindow)) mpWindows->destroyWindow(mMainWindow);
        return;
    }
    // The event sets this flag a second time when it arrives. If a pass has already destroyed the
    // window by then, the exists test in serveRequests drops the repeat.
    mDestroyRequest.store(true, std::memory_order_release);
    Event request;
    request.type = EventType::Request;
    request.window = mMainWindow;
    request.param1 = kRequestDestroy;
    mpWindows->post(request);
}

void sApp::setCursorVisible(bool visible) {
    mCursorVisible.store(visible, std::memory_order_release);
    mCursorRequest.store(true, std::memory_order_release);
    if (onMessageThread())
        serveRequests();
    else
        wakeMessageThread();
}

bool sApp::claimExternalRegion() {
    for (;;) {
        u32 expected = kExtRgnNone;
        // The weak form may fail even when the mailbox is free; the loop simply tries again.
        // mServing is looked at only after a failed try.
        if (mExtRgnRequest.compare_exchange_weak(expected, kExtRgnClaimed, std::memory_order_acq_rel)) return true;
        if (!mServing.load(std::memory_order_acquire)) return false;
        platform::sleepMs(1);
    }
}

WindowId sApp::requestExternalRegion(WindowId* window, const s32 rect[4], bool activate) {
    static const s32 kEmpty[4] = {0, 0, 0, 0};
    if (!rect) rect = kEmpty;
    WindowId result = 0;
    if (onMessageThread()) {
        // Served at once; a request another thread left waiting goes first.
        serveExternalRegion();
        result = createExternalRegionWindow(rect, activate);
        mExtRgnWindow.store(result, std::memory_order_release);
    } else if (mpWindows && claimExternalRegion()) {
        std::memcpy(mExtRgnRect, rect, sizeof(mExtRgnRect));
        mExtRgnActivate = activate;
        // Points to a local variable of this call, so the wait below must go on until the message
        // thread is done with it or the request has been taken back.
        mpExtRgnResult = &result;
        // The release store makes the plain fields written above visible to the thread that sees
        // this state.
        mExtRgnRequest.store(kExtRgnCreate, std::memory_order_release);
        wakeMessageThread();
        for (;;) {
            const u32 state = mExtRgnRequest.load(std::memory_order_acquire);
            if (state == kExtRgnNone) break;
            if (!mServing.load(std::memory_order_acquire)) {
                // Nobody serves any more: take the request back unless the
                // message thread is working on it right now.
                u32 expected = kExtRgnCreate;
                // Fails if the message thread has already moved the state to serving. The loop
                // then keeps waiting, because the result is about to be written.
                if (mExtRgnRequest.compare_exchange_strong(expected, kExtRgnNone, std::memory_order_acq_rel)) {
                    result = 0;
                    break;
                }
            }
            platform::sleepMs(1);
        }
    }
    if (window) *window = result;
    return result;
}

void sApp::releaseExternalRegion(WindowId window) {
    if (window == 0) return;
    if (onMessageThread()) {
        serveExternalRegion();
        destroyExternalRegionWindow(window);
        return;
    }
    if (!mpWindows || !claimExternalRegion()) return;
    mExtRgnTarget = window;
    // Unlike a creation this is not waited for, so the window may still exist when the call
    // returns.
    mExtRgnRequest.store(kExtRgnDestroy, std::memory_order_release);
    wakeMessageThread();
}

void sApp::serveExternalRegion() {
    u32 state = mExtRgnRequest.load(std::memory_order_acquire);
    if (state != kExtRgnCreate && state != kExtRgnDestroy) return;
    // Losing this exchange means the asking thread took its request back after the load above, so
    // its fields must not be touched.
    if (!mExtRgnRequest.compare_exchange_strong(state, kExtRgnServing, std::memory_order_acq_rel)) return;
    if (state == kExtRgnCreate) {
        const WindowId id = createExternalRegionWindow(mExtRgnRect, mExtRgnActivate);
        mExtRgnWindow.store(id, std::memory_order_release);
        if (mpExtRgnResult) *mpExtRgnResult = id;
    } else {
        destroyExternalRegionWindow(mExtRgnTarget);
    }
    mpExtRgnResult = nullptr;
    mExtRgnTarget = 0;
    // Has to be the last step: from here on the asking thread may return, which ends the life of
    // its result variable, and another thread may claim the fields.
    mExtRgnRequest.store(kExtRgnNone, std::memory_order_release);
}

WindowId sApp::createExternalRegionWindow(const s32 rect[4], bool activate) {
    if (!mpWindows || mMainWindow == 0 || !mpWindows->exists(mMainWindow)) return 0;
    WindowDesc desc;
    desc.title = kExtRgnName;
    desc.className = kExtRgnName;
    // rect holds left, top, right and bottom: {10, 20, 110, 70} gives a window at 10, 20 that is
    // 100 wide and 50 high.
    desc.x = rect[0];
    desc.y = rect[1];
    // An inverted rectangle makes an empty window.
    desc.clientWidth = rect[2] > rect[0] ? static_cast<int32_t>(static_cast<s64>(rect[2]) - rect[0]) : 0;
    desc.clientHeight = rect[3] > rect[1] ? static_cast<int32_t>(static_cast<s64>(rect[3]) - rect[1]) : 0;
    desc.owner = mMainWindow;
    desc.popup = true;
    desc.systemMenu = false;
    desc.minimizeBox = false;
    desc.closeBox = false;
    // The renderer's procedure takes these windows over once it exists.
    const WindowId id = mpWindows->createWindow(desc, nullptr, nullptr);
    if (!id) return 0;
    mpWindows->setProperty(id, kExtRgnProperty, this);
    mpWindows->show(id, activate);
    return id;
}

void sApp::destroyExternalRegionWindow(WindowId window) {
    if (!mpWindows || window == 0 || !mpWindows->exists(window)) return;
    // The property was set at creation and is taken off while the window still exists.
    mpWindows->removeProperty(window, kExtRgnProperty);
    mpWindows->destroyWindow(window);
}

// ---- The message loop ----

s32 sApp::run() {
    if (!mStarted || !mpWindows) return 1;
    platform::window::Backend& windows = *mpWindows;

    for (bool quit = false; !quit;) {
        Event event;
        if (windows.waitEvent(&event, kWaitMs)) {
            if (event.type == EventType::Quit) {
                // postQuit's value arrives in param1 and becomes the return value of run.
                mExitCode = static_cast<s32>(event.param1);
                quit = true;
            } else {
                windows.dispatch(event);
            }
        }
        if (!quit) checkCloseKeys();
        serveRequests();
    }

    // The frame thread finishes its frame, saves the options and deletes the
    // main system; the queue stays alive meanwhile.
    mQuit.store(true, std::memory_order_release);
    // Waiting in join alone could hang, because the frame thread may be waiting for an
    // external-region window that only this thread creates. Events are therefore still dispatched
    // and requests served until it has exited; further Quit events are dropped.
    while (!mpFrameThread->hasExited()) {
        Event event;
        if (windows.waitEvent(&event, kExitWaitMs) && event.type != EventType::Quit) windows.dispatch(event);
        serveRequests();
    }
    mpFrameThread->join();
    mServing.store(false, std::memory_order_release);
    // One more pass for requests that came in after the last one in the loop.
    serveRequests();
    deleteOptions();
    return mExitCode;
}

// Only leaves a note, so it can be called from either thread. On the message thread no wake is
// needed, since run calls checkCloseKeys after the current event.
void sApp::noteCloseKeys() {
    sApp* app = getInstance();
    if (!app) return;
    app->mCloseKeysPressed.store(true, std::memory_order_release);
    if (!app->onMessageThread()) app->wakeMessageThread();
}

void sApp::checkCloseKeys() {
    // Several presses between two passes become one Close event.
    if (!mCloseKeysPressed.exchange(false, std::memory_order_acq_rel)) return;
    if (mMainWindow != 0) {
        Event close;
        close.type = EventType::Close;
        mpWindows->send(mMainWindow, close);
    }
}

// ---- The frame thread ----

void sApp::checkFullScreenKeys() {
    u64 update = 0;
    const u32 keys = sKeyboard::getShellKeys(&update);
    // One keyboard update is judged once, even if several frames see it. Otherwise a single press
    // of Alt and Enter could switch the mode back and forth.
    if (update == 0 || update == mFullScreenKeysTaken) return;
    mFullScreenKeysTaken = update;
    if (!(keys & sKeyboard::SHELL_ALT) || !(keys & sKeyboard::SHELL_ENTER)) return;
    RenderView* view = RenderView::getCurrent();
    if (!view) return;
    u32 width = 0, height = 0;
    view->getScreenSize(&width, &height);
    // Keeps the current size and only flips between full screen and window.
    view->setScreenSize(width, height, !view->isFullScreen(), false);
}

void sApp::frameThreadEntry(void* self) { static_cast<sApp*>(self)->frameThread(); }

void sApp::frameThread() {
    const VxDTI* dti = VxDTI::findById(mMainSystemClass);
    if (!dti) VxErrorHandler::fatal("The main system (class id %08X) is not registered.", mMainSystemClass);
    VxObject* object = dti->newInstance();
    cSystem* main = object ? object->as<cSystem>() : nullptr;
    if (!main) VxErrorHandler::fatal("The main system %s cannot be created.", dti->getName());

    // Every key is in the settings file from the first start on.
    loadOptions(0xFFFF);
    saveOptions();
    bool closeKept;
    {
        std::lock_guard<std::mutex> lock(mMainSystemLock);
        mpMainSystem.store(object->as<sMain>(), std::memory_order_release);
        closeKept = mCloseKept;
        mCloseKept = false;
    }
    if (closeKept) {
        // The operator closed the window while the program was starting.
        Event close;
        close.type = EventType::Close;
        // The window has to be filled in, because handleEvent asks the main system only for a
        // Close of the main window. Posting lets the message thread handle it.
        close.window = mMainWindow;
        mpWindows->post(close);
    }

    while (!mQuit.load(std::memory_order_acquire)) {
        // A paused program still comes round about every millisecond, so it notices mQuit and a
        // return to the front. mBackgroundMove keeps the frames running regardless.
        if (!mBackgroundMove && !isActive()) {
            platform::sleepMs(1);
            continue;
        }
        // The mode change comes ahead of resetDevice and update, so all three happen in that order
        // within one frame.
        checkFullScreenKeys();
        if (RenderView* view = RenderView::getCurrent()) view->resetDevice();
        main->update();
    }

    // After the last frame and before any system goes away.
    mpMainSystem.store(nullptr, std::memory_order_release);
    saveOptions();
    delete main;
}

// ---- Fatal errors ----

void sApp::onFatalError(const char* message, uintptr_t /*user*/) {
    // VxErrorHandler::fatal has written the text to standard error already.
    // The box is shown as soon as the windows exist, so that an error of the
    // main system's construction (a processor it cannot use, say) reaches
    // the operator too.
    sApp* app = getInstance();
    if (!app) return;
    platform::window::Backend* windows = app->mpWindows.get();
    // Until createWindows has stored the main window there is nothing to attach a box to, and the
    // text on standard error is all that appears.
    if (windows && app->mMainWindow != 0) windows->messageBox(app->mMainWindow, message ? message : "", "Fatal error.");
}
