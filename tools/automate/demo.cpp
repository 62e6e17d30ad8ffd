// automate_demo: a small program with two benchmark scenes and a few shell
// options, for trying the automation harness (tools/automate) and for its
// test. Started with "-openautomate <socket>" it takes its commands from the
// harness; without, it runs every benchmark once and prints the results.

#include <cstdio>

#include "engine/app/sApp.h"
#include "engine/app/sMain.h"
#include "engine/core/VxProperty.h"
#include "engine/scene/cArea.h"
#include "engine/scene/sArea.h"
#include "engine/scene/sBenchmark.h"

class aDemoCity : public cArea {
    VX_DTI_DECLARE(aDemoCity)
};

class aDemoSea : public cArea {
    VX_DTI_DECLARE(aDemoSea)
};

VX_DTI_DEFINE(aDemoCity, cArea, 0);
VX_DTI_DEFINE(aDemoSea, cArea, 0);

namespace {

// The demo's settings, offered as shell options.
class DemoSettings : public VxObject {
public:
    u32 mQuality = 1;
    f32 mScale = 1.0f;
    s32 mShadows = 2;
    bool mVsync = true;

    template <u32 Type, class F>
    VxProperty record(const char* name, F* field) {
        VxProperty p{};
        p.initMember(this, Type, name, field, 0, 0);
        return p;
    }
};

const sApp::EnumValue kQualities[] = {{"Low", 0}, {"Middle", 1}, {"High", 2}, {nullptr, 0}};

}  // namespace

int main() {
    sApp app;
    DemoSettings settings;
    app.addEnumOption(sApp::GROUP_GRAPHICS, settings.record<VX_TYPE_U32>("Quality", &settings.mQuality), kQualities,
                      nullptr, nullptr, 0);
    app.addFloatOption(sApp::GROUP_DISPLAY, settings.record<VX_TYPE_F32>("Scale", &settings.mScale), 0.5f, 2.0f,
                       nullptr, 0);
    app.addIntOption(sApp::GROUP_GRAPHICS, settings.record<VX_TYPE_S32>("Shadows", &settings.mShadows), 0, 4, nullptr,
                     0);
    app.addBoolOption(sApp::GROUP_DISPLAY, settings.record<VX_TYPE_BOOL>("VSYNC", &settings.mVsync), nullptr, 0);

    {
        sMain main;
        main.mFps = 30.0f;
        main.setFrameWait(true);
        sArea areas;
        sBenchmark bench;
        bench.addBenchmark(&aDemoCity::DTI, "City", 6);
        bench.addBenchmark(&aDemoSea::DTI, "Sea", 3);
        const bool automated = bench.isAutomated();
        if (!automated) bench.select(-1);
        while (!main.isExitRequested()) {
            main.update();
            areas.update();
            bench.update();
            if (!automated && bench.getState() == sBenchmark::STATE_IDLE) break;
        }
        if (!automated)
            for (u32 i = 0; i < bench.getBenchmarkNum(); ++i)
                std::printf("%s AvgFPS %g\n", bench.getBenchmark(i)->mName,
                            static_cast<double>(bench.getBenchmark(i)->mAvgFPS));
        main.stopJobThreads();
    }
    app.deleteOptions();
    return 0;
}
