/*
 * Checks the lookup order and the conversions through the public functions, with a real
 * platform.ini in a temporary folder. The folder and the environment belong to the whole process,
 * so the steps depend on their order, and the test clears what it set when it runs to its end.
 */
#include "platform/ini/PlatformSettings.h"

#include "testing/TempTree.h"

#include <gtest/gtest.h>

#include <stdlib.h>

using namespace platform::ini;
using testing_fs::TempTree;

TEST(PlatformSettingsTest, VariableOverFileOverDefault) {
    TempTree t;
    ASSERT_TRUE(t.write("config/st/platform.ini", "[Serial]\nCOM1=/dev/ttyS4\nBaud=38400\nFast=on\nEmpty=\n"));
    // Mixed separators and a trailing one, which the path below must show as single forward
    // slashes.
    setPlatformSettingsFolder((t.root() + "\\config/st\\").c_str());
    EXPECT_EQ(platformSettingsPath(), t.root() + "/config/st/platform.ini");
    EXPECT_EQ(platformSettingVariable("serial", "COM1"), "QEL_SERIAL_COM1");
    EXPECT_EQ(platformSettingVariable("back-end", "gpu.kind"), "QEL_BACK_END_GPU_KIND");

    // A variable inherited from the calling environment would hide the file's value.
    unsetenv("QEL_SERIAL_COM1");
    EXPECT_EQ(platformSetting("serial", "com1", "/dev/null"), "/dev/ttyS4");
    setenv("QEL_SERIAL_COM1", "/dev/pts/7", 1);
    EXPECT_EQ(platformSetting("serial", "com1", "/dev/null"), "/dev/pts/7");
    setenv("QEL_SERIAL_COM1", "", 1);  // empty: not set
    EXPECT_EQ(platformSetting("serial", "com1", "/dev/null"), "/dev/ttyS4");
    unsetenv("QEL_SERIAL_COM1");

    EXPECT_EQ(platformSetting("Serial", "Empty", "dflt"), "dflt");
    EXPECT_EQ(platformSetting("Serial", "None", nullptr), "");
    EXPECT_EQ(platformSettingInt("Serial", "Baud", 9600), 38400);
    EXPECT_EQ(platformSettingInt("Serial", "COM1", 9600), 9600);  // no number
    EXPECT_EQ(platformSettingInt("Serial", "None", 9600), 9600);
    EXPECT_TRUE(platformSettingBool("Serial", "Fast", false));
    EXPECT_FALSE(platformSettingBool("Serial", "None", false));
    // The key is spelled "Fast" but its variable is upper case; "OFF" must win over both the
    // file's "on" and the default true.
    setenv("QEL_SERIAL_FAST", "OFF", 1);
    EXPECT_FALSE(platformSettingBool("Serial", "Fast", true));
    setenv("QEL_SERIAL_FAST", "2", 1);
    EXPECT_TRUE(platformSettingBool("Serial", "Fast", false));
    unsetenv("QEL_SERIAL_FAST");

    setPlatformSettingsFolder(nullptr);
    EXPECT_EQ(platformSettingsPath(), "platform.ini");
}
