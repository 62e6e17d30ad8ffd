// The layout builder: its layouts load and play, the same source gives the
// same bytes, and bad sources are refused with the line.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/gui/cGUIInstance.h"
#include "engine/gui/cGUIVariable.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "tools/guibuild/GuiBuild.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class EventUnit : public uGUI {
public:
    void onEvent(u32 step, u32 event) override {
        mLastStep = step;
        mEvent = event;
        ++mEvents;
    }
    void onFlowEnd() override { ++mEnds; }
    u32 mLastStep = 0, mEvent = 99, mEvents = 0, mEnds = 0;
};

TEST(GuiBuild, TitleLayoutLoadsAndPlays) {
    sGUI gui(sGUI::Values{64, 4096, 4096, 1});
    const std::string source = readFile(QEL_CONTENT_GUI_SOURCE "/title.txt");
    ASSERT_FALSE(source.empty());
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(guibuild::build(source, &bytes, &error)) << error;

    // The file built at build time is the same.
    const std::string built = readFile(QEL_CONTENT_GUI_OUTPUT "/title.gui");
    EXPECT_EQ(built, std::string(bytes.begin(), bytes.end()));
    std::vector<u8> again;
    ASSERT_TRUE(guibuild::build(source, &again, &error));
    EXPECT_EQ(bytes, again);

    rGUI* layout = new rGUI();
    ASSERT_TRUE(layout->loadFromMemory(bytes.data(), static_cast<u32>(bytes.size()))) << layout->getError();
    ASSERT_NE(layout->findAnimation(1), nullptr);
    EXPECT_EQ(layout->findAnimation(1)->mObjectCount, 2u);
    EXPECT_NE(layout->findTexture(1), nullptr);
    {
        EventUnit unit;
        unit.setResource(layout);
        unit.setPlay(1);
        for (int frame = 0; frame < 200 && unit.isPlaying(); ++frame) unit.stepFlow(unit.frameStep(30.0f));
        EXPECT_FALSE(unit.isPlaying());
        EXPECT_EQ(unit.mEnds, 1u);
        EXPECT_EQ(unit.mEvents, 1u);
        EXPECT_EQ(unit.mEvent, 0u);
        EXPECT_EQ(unit.mLastStep, 1u);
        unit.clear();
    }
    layout->release();
}

TEST(GuiBuild, BadSourcesNameTheirLine) {
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        {"instance name=a class=NoSuchClass parent=-", "line 1"},
        {"\nstep name=a kind=jump to=nowhere", "line 2"},
        {"step name=a kind=play sequence=none", "unknown sequence"},
        {"instance name=a class=cGUIInstRoot parent=zz", "unknown parent"},
        {"sequence name=s\ntrack sequence=s target=1 name=x type=int keys=5:step:1,4:step:2", "frame order"},
        {"layout width", "without '='"},
    };
    for (const Case& c : cases) {
        std::vector<u8> bytes;
        std::string error;
        EXPECT_FALSE(guibuild::build(c.source, &bytes, &error)) << c.source;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

}  // namespace
