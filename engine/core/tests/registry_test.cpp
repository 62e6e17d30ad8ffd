/*
 * Tests VxRegistry, which reads and writes keys in an ini file, through real files in a temporary
 * folder. The fixture points its own registry at config.ini in that folder; tests write text
 * there, then compare typed reads with the caller's defaults, or write keys and compare the file's
 * bytes. The path tests use the process's current folder, an environment variable and the platform
 * settings folder. Those are shared by the whole process, so what a test changes there is put back
 * before it ends.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/core/VxRegistry.h"
#include "platform/fs/Folder.h"
#include "platform/ini/PlatformSettings.h"
#include "testing/TempTree.h"

namespace registry_test {

using testing_fs::TempTree;

namespace {

// Gives each test a fresh folder and a registry of its own. No config.ini exists until a test
// calls file() or writes a key.
class RegistryTest : public ::testing::Test {
protected:
    RegistryTest() { mRegistry.setPath(VxRegistry::PATH_EXPLICIT, (mTree.root() + "\\config.ini").c_str(), 0); }
    void file(const std::string& text) { ASSERT_TRUE(mTree.write("config.ini", text)); }

    TempTree mTree;
    VxRegistry mRegistry;
};

// Runs in a folder and goes back afterwards.
class InFolder {
public:
    explicit InFolder(const std::string& path) : mBefore(platform::fs::currentFolder()) {
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor or destructor.
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    ~InFolder() { EXPECT_EQ(chdir(mBefore.c_str()), 0); }

private:
    // Filled in the initialiser list, before the constructor body changes the folder.
    std::string mBefore;
};

}  // namespace

TEST_F(RegistryTest, ReadsBooleans) {
    // ON and TRUE read as true, and numbers are true unless zero, so -1 counts. An empty value
    // gives the default, but an unknown word such as yes gives false even when the default is
    // true.
    file("[Display]\r\nA=ON\r\nB=Off\r\nC=TRUE\r\nD=false\r\nE=2\r\nF=0\r\nG=\r\nH=yes\r\nI=-1\r\n");
    struct Case {
        const char* key;
        bool def;
        bool want;
    } cases[] = {
        {"A", false, true}, {"B", true, false}, {"C", false, true},      {"D", true, false},
        {"E", false, true}, {"F", true, false}, {"G", true, true},       {"G", false, false},
        {"H", true, false}, {"I", false, true}, {"Missing", true, true}, {"Missing", false, false},
    };
    // The section is asked for as display while the file says Display: reads ignore case.
    for (const Case& c : cases) EXPECT_EQ(mRegistry.getBool("display", c.key, c.def), c.want) << c.key;
}

TEST_F(RegistryTest, ReadsNumbersAndTexts) {
    file("[S]\nN=12abc\nE=\nW=abc\nNeg= -42\nBig=99999999999\nF=59.94Hz\nT=hello world\nQ=\"  quoted \"\n");
    EXPECT_EQ(mRegistry.getInt("S", "N", 5), 12);
    EXPECT_EQ(mRegistry.getInt("S", "E", 5), 5);  // empty counts as missing
    EXPECT_EQ(mRegistry.getInt("S", "W", 5), 0);  // present but no digits
    EXPECT_EQ(mRegistry.getInt("S", "Neg", 5), -42);
    // Too large for an int, so the result stops at the largest one instead of wrapping.
    EXPECT_EQ(mRegistry.getInt("S", "Big", 5), 2147483647);
    EXPECT_EQ(mRegistry.getInt("S", "None", -3), -3);
    EXPECT_FLOAT_EQ(mRegistry.getFloat("S", "F", 1.0f), 59.94f);
    EXPECT_FLOAT_EQ(mRegistry.getFloat("S", "E", 1.5f), 1.5f);
    EXPECT_STREQ(mRegistry.getString("S", "T", "d").getText(), "hello world");
    // The quotes are removed and the blanks inside them kept.
    EXPECT_STREQ(mRegistry.getString("S", "Q", "d").getText(), "  quoted ");
    EXPECT_STREQ(mRegistry.getString("S", "None", "dflt").getText(), "dflt");
    EXPECT_STREQ(mRegistry.readString("s", "t", "d").getText(), "hello world");
    EXPECT_EQ(mRegistry.readInt("s", "n", 0), 12);

    const std::string longValue(300, 'v');
    file("[S]\nL=" + longValue + "\n");
    // Texts are cut to 255 characters; the other 45 are dropped without an error.
    EXPECT_EQ(std::string(mRegistry.getString("S", "L", "").getText()), longValue.substr(0, 255));
}

TEST_F(RegistryTest, WritesGoStraightToTheFile) {
    // The file does not exist yet; the first write creates it.
    EXPECT_TRUE(mRegistry.writeInt("Display", "Width", -640));
    EXPECT_TRUE(mRegistry.writeString("Display", "FullScreen", "ON"));
    EXPECT_TRUE(mRegistry.writeString("Sound", "Device", "default"));
    // Another program reading the file sees the keys.
    EXPECT_EQ(mTree.read("config.ini"),
              "[Display]\r\nWidth=-640\r\nFullScreen=ON\r\n\r\n[Sound]\r\nDevice=default\r\n");
    EXPECT_EQ(mRegistry.getInt("DISPLAY", "width", 0), -640);
    // Finds the existing key in spite of the different case and replaces its value.
    EXPECT_TRUE(mRegistry.writeInt("display", "WIDTH", 800));
    EXPECT_EQ(mRegistry.getInt("Display", "Width", 0), 800);
}

TEST_F(RegistryTest, DoNotWriteListAndFallbackTable) {
    // Both tables end with an entry of null pointers.
    static const VxRegistry::Key skip[] = {{"DISPLAY", "VSYNC"}, {nullptr, nullptr}};
    static const VxRegistry::Fallback fallback[] = {{"DISPLAY", "VSYNC", "off"},
                                                    {"DISPLAY", "Rate", "59.94"},
                                                    {"DISPLAY", "Long", nullptr},
                                                    {nullptr, nullptr, nullptr}};
    file("[DISPLAY]\nVSYNC=on\n");
    const std::string before = mTree.read("config.ini");
    mRegistry.setDoNotWriteList(skip);
    EXPECT_FALSE(mRegistry.writeString("DISPLAY", "VSYNC", "off"));
    EXPECT_EQ(mTree.read("config.ini"), before);
    // The write filter compares case, but finding the key in the file does not. So display passes
    // the filter and still changes the line under [DISPLAY].
    EXPECT_TRUE(mRegistry.writeString("display", "VSYNC", "off"));  // the list is exact
    EXPECT_TRUE(mRegistry.writeString("DISPLAY", "Other", "1"));
    // The file keeps its plain \n line ends, also for the added key, whereas a newly created file
    // gets \r\n.
    EXPECT_EQ(mTree.read("config.ini"), "[DISPLAY]\nVSYNC=off\nOther=1\n");

    mRegistry.setFallbackTable(fallback);
    // Rate is not in the file, so the table's text is parsed in place of the caller's 0.0f.
    EXPECT_FLOAT_EQ(mRegistry.getFloat("DISPLAY", "Rate", 0.0f), 59.94f);
    EXPECT_FLOAT_EQ(mRegistry.getFloat("display", "Rate", 1.0f), 1.0f);  // the table is exact
    EXPECT_FALSE(mRegistry.getBool("DISPLAY", "VSYNC", true));  // the file's value wins
    // A fallback whose text is null counts as no fallback, and the caller's default is used.
    EXPECT_TRUE(mRegistry.getBool("DISPLAY", "Long", true));
    mRegistry.setDoNotWriteList(nullptr);
    mRegistry.setFallbackTable(nullptr);
    EXPECT_FLOAT_EQ(mRegistry.getFloat("DISPLAY", "Rate", 2.0f), 2.0f);
}

TEST(RegistryPathTest, StartsInTheCurrentFolder) {
    const std::string expect = platform::fs::currentFolder() + "\\config.ini";
    EXPECT_EQ(std::string(VxRegistry::getInstance().getPath()), expect);
    EXPECT_EQ(VxRegistry::getInstance().getPathKind(), VxRegistry::PATH_CONFIG_INI);
}

TEST(RegistryPathTest, SetPathKinds) {
    TempTree t;
    // Declared after t and therefore destroyed first: the process has left the folder before t
    // goes away.
    InFolder in(t.root());
    // Asked for after the change of folder, so it has the spelling the registry will see.
    const std::string cwd = platform::fs::currentFolder();
    VxRegistry r;
    EXPECT_EQ(std::string(r.getPath()), cwd + "\\config.ini");

    // Besides setting the path, this creates the missing folders and moves the platform settings
    // file into the same place.
    r.setPath(VxRegistry::PATH_CONFIG_INI, "config/st", VxRegistry::FOLDER_CURRENT);
    EXPECT_EQ(std::string(r.getPath()), cwd + "\\config/st\\config.ini");
    EXPECT_TRUE(platform::fs::isFolder((cwd + "/config/st").c_str()));
    EXPECT_EQ(platform::ini::platformSettingsPath(), cwd + "/config/st/platform.ini");
    EXPECT_TRUE(r.writeInt("A", "k", 1));
    EXPECT_EQ(t.read("config/st/config.ini"), "[A]\r\nk=1\r\n");

    // With no subfolder the file sits directly in the current folder.
    r.setPath(VxRegistry::PATH_CONFIG_XML, nullptr, VxRegistry::FOLDER_CURRENT);
    EXPECT_EQ(std::string(r.getPath()), cwd + "\\config.xml");
    EXPECT_EQ(r.getPathKind(), 0);

    // An unknown kind leaves the path alone, yet getPathKind() does report the -1.
    r.setPath(-1, "ignored", 0);
    EXPECT_EQ(r.getPathKind(), -1);
    EXPECT_EQ(std::string(r.getPath()), cwd + "\\config.xml");
    r.setPath(7, "ignored", 0);
    EXPECT_EQ(std::string(r.getPath()), cwd + "\\config.xml");

    r.setPath(VxRegistry::PATH_EXPLICIT, "/some/where/else.ini", 0);
    EXPECT_STREQ(r.getPath(), "/some/where/else.ini");
    // 300 characters do not fit; the earlier path stays whole and is not replaced by a cut one.
    r.setPath(VxRegistry::PATH_EXPLICIT, std::string(300, 'x').c_str(), 0);
    EXPECT_STREQ(r.getPath(), "/some/where/else.ini");  // too long: refused

    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied, because setenv may invalidate the pointer getenv returned. Afterwards oldXdg serves
    // just to tell whether the variable was set.
    const std::string saved = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", t.path("appdata").c_str(), 1);
    r.setPath(VxRegistry::PATH_CONFIG_INI, "qel", VxRegistry::FOLDER_LOCAL_APP_DATA);
    EXPECT_EQ(std::string(r.getPath()), t.path("appdata") + "\\qel\\config.ini");
    EXPECT_TRUE(t.exists("appdata/qel"));
    if (oldXdg) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    // The setPath calls above moved this process-wide folder, so it is reset for later tests.
    platform::ini::setPlatformSettingsFolder(nullptr);
}

TEST(RegistryPathTest, RegisteredUnderTheRoot) {
    const VxDTI* dti = VxDTI::findByName("VxRegistry");
    ASSERT_NE(dti, nullptr);
    EXPECT_EQ(dti->getParent(), &VxObject::DTI);
}

}  // namespace registry_test
