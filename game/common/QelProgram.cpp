#include "game/common/QelProgram.h"

#include <stdio.h>

#include <string>

#include "engine/app/sApp.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxFile.h"
#include "engine/core/VxMemory.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRegistry.h"
#include "engine/core/VxTextSearch.h"
#include "game/common/QelBuild.h"
#include "game/common/QelMemory.h"
#include "game/common/sQelMain.h"
#include "platform/sys/CloseSignals.h"
#include "platform/sys/Debugger.h"

namespace {

// SIGINT and SIGTERM close the main window the way its close box does: the
// main system is asked, then the program shuts down in order. The log says
// who asked, as a close nobody meant is otherwise an exit without a cause.
void onCloseSignal(int signal, int sender, void* user) {
    if (sender > 0)
        printf("sQelMain: signal %d from process %d: closing\n", signal, sender);
    else
        printf("sQelMain: signal %d: closing\n", signal);
    fflush(stdout);
    auto* app = static_cast<sApp*>(user);
    platform::window::Backend* windows = app->getWindowBackend();
    if (!windows || app->getMainWindow() == 0) return;
    platform::window::Event close;
    close.type = platform::window::EventType::Close;
    close.window = app->getMainWindow();
    windows->post(close);
}

}  // namespace

bool readTwoDisplayFlag(const QelBuild& build) {
    if (!build.mReadDisplaySwitches) return false;
    bool two = true;
    const s32 count = sApp::getArgCount();
    for (s32 i = 0; i < count && two; ++i) {
        const char* arg = sApp::getArg(i);
        if (!arg) continue;
        if (findTextNoCase(arg, "/singledisplay") || findTextNoCase(arg, "-singledisplay") ||
            findTextNoCase(arg, "/viewer"))
            two = false;
    }
    return two;
}

s32 runQelProgram() {
    const QelBuild* build = QelBuild::get();
    if (!build) VxErrorHandler::fatal("The program has no build record.");

    // Before any thread exists, so that every thread leaves the two
    // signals to the watcher.
    platform::blockCloseSignals();

    // The settings file (and platform.ini beside it) under the folder the
    // program was started from, read before the folder changes.
    VxRegistry::getInstance().setPath(1, build->mConfigFolder, 0);
    // The shell's windows are made from the display settings: the program's
    // own are in the file before it makes them.
    build->writeDisplayDefaults(platform::isDebuggerAttached());

    s32 result = 1;
    {
        sApp app;
        setupMemory();
        app.setMultiDisplay(readTwoDisplayFlag(*build));

        if (!platform::isDebuggerAttached()) {
            const std::string folder = platform::programFolder(sApp::getArg(0));
            if (folder.empty() || !VxFile::setCurrentFolder(folder.c_str()))
                fprintf(stderr, "The program's folder cannot be entered; staying in the current folder.\n");
        }

        sApp::WindowOptions options;
        options.mSystemMenu = 1;
        options.mMinimize = 0;
        options.mClose = 0;
        if (app.init("VX RUNTIME", "VX RUNTIME", &sQelMain::DTI, options)) {
            platform::CloseSignalWatcher watcher;
            watcher.start(&onCloseSignal, &app);
            result = app.run();
            watcher.stop();
        }
    }
    // The heaps go last, once the shell and everything it held from them
    // have gone.
    VxPropertyList::freePoolBlocks();
    destroyAllAllocators();
    return result;
}
