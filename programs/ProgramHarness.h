#pragma once
// The programs' automation harness: started with "-openautomate <socket>"
// on its command line, a program connects to the harness listening there
// (platform/automation/Remote.h) and, at the start of every frame, carries
// out what the harness asked: a touch on one of its screens goes into the
// window back end's queue as a real touch message would (the shell's window
// procedure decodes it), EXIT closes the program as its close signals do.
// Each program says which window shows which of its screens.
//
// start and stop: the program's first thread, before the shell exists and
// after it has gone; the rest runs on the frame thread.

#include <stdio.h>

#include <string>

#include "engine/app/sApp.h"
#include "engine/app/sMain.h"
#include "engine/scene/sBenchmark.h"
#include "platform/automation/Remote.h"
#include "platform/automation/ScreenTouch.h"
#include "platform/sys/Process.h"

namespace programharness {

// The window that shows a screen of the harness's touches ("MAIN", "SUB" or
// a station's), 0 (with the reason) when none does.
using ScreenWindow = platform::window::WindowId (*)(const sApp& app, const std::string& screen, std::string* reason);

struct State {
    platform::automation::Remote remote;
    ScreenWindow screenWindow = nullptr;
    bool serving = false;
};

inline State& state() {
    static State s;
    return s;
}

// The program's main and second window.
inline platform::window::WindowId programWindow(const sApp& app, const std::string& screen, std::string* reason) {
    if (screen == "MAIN") return app.getMainWindow();
    if (screen == "SUB" && app.getSubWindow() != 0) return app.getSubWindow();
    *reason = screen == "SUB" ? "the program has no second screen" : "the program has no screen " + screen;
    return 0;
}

inline bool handle(sApp& app, const platform::automation::Remote::Request& request, std::string* reason) {
    platform::window::Backend* windows = app.getWindowBackend();
    if (!windows || app.getMainWindow() == 0) {
        *reason = "the program has no windows";
        return false;
    }
    if (request.mKind == platform::automation::Remote::Request::EXIT) {
        platform::window::Event close;
        close.type = platform::window::EventType::Close;
        close.window = app.getMainWindow();
        windows->post(close);
        return true;
    }
    const platform::window::WindowId window = state().screenWindow(app, request.mTouch.mScreen, reason);
    return window != 0 && platform::automation::deliverTouch(*windows, window, request.mTouch, reason);
}

// A frame-start hook of the main system.
inline void serve() {
    State& s = state();
    sApp* app = sApp::getInstance();
    if (!s.serving || !app) return;
    s.remote.serve([app](const platform::automation::Remote::Request& request, std::string* reason) {
        return handle(*app, request, reason);
    });
}

// Connects when the command line names a harness; a harness that cannot be
// reached is said on standard error and the program runs without it.
inline void start(ScreenWindow screenWindow) {
    const std::string commandLine = platform::processCommandLine();
    char init[256];
    if (!sBenchmark::findInitString(commandLine.c_str(), init, sizeof init)) {
        if (commandLine.find("-openautomate") != std::string::npos)
            fprintf(stderr, "The automation harness's socket is named too long; running without it.\n");
        return;
    }
    State& s = state();
    s.screenWindow = screenWindow;
    std::string error;
    if (!s.remote.start(init, &error)) {
        fprintf(stderr, "The automation harness cannot be reached; running without it.\n");
        return;
    }
    s.serving = sMain::addFrameStartHook(&serve);
}

// Once the shell and its frame thread have gone.
inline void stop() {
    State& s = state();
    s.serving = false;
    s.remote.stop();
}

}  // namespace programharness
