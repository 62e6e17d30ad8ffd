#pragma once
// A full-screen display of one GUI layout that opens and closes. So far it
// keeps what it was given (layout, draw-view mask, unit groups, move line,
// screen layer, priority, part) and opens and closes at once; the drawing
// comes with the GUI widgets' own work. Frame thread only.

#include <string>

#include "engine/base/VxTypes.h"

class uExtGUIInstantDisp {
public:
    uExtGUIInstantDisp(const char* layout, bool loadNow) : mLayout(layout ? layout : ""), mLoadNow(loadNow) {}
    virtual ~uExtGUIInstantDisp() = default;

    virtual void open() { mOpenState = kOpen; }
    virtual void close() { mOpenState = kClosed; }
    virtual bool isOpen() const { return mOpenState == kOpen; }
    virtual bool isClosed() const { return mOpenState == kClosed; }

    const std::string& getLayout() const { return mLayout; }
    bool isLoadedNow() const { return mLoadNow; }

    u32 mDrawView = 0;
    u32 mGroups = 0;
    s32 mMoveLine = 0;
    s32 mScreenLayer = 0;
    s32 mPriority = 0;
    std::string mPart;

protected:
    enum { kNew, kOpen, kClosed };
    s32 mOpenState = kNew;

private:
    std::string mLayout;
    bool mLoadNow;
};
