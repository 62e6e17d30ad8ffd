/*
 * Tests how sResource turns file paths into resources, how the "resource" property type stores
 * references, and how the archive build walks the resource folder. Small resource classes defined
 * here are found at run time by extension or by class name. The fixture creates a manager over a
 * temporary tree for each test and deletes it in TearDown. Loads and deletions are recorded in two
 * globals that SetUp clears. Reference counts matter throughout: a request hands the caller a
 * reference that must be released, and a lookup returning null shows that the last one is gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"
#include "engine/core/cResource.h"
#include "engine/core/sResource.h"
#include "testing/TempTree.h"

namespace resource_file_test {

namespace {

// Counts destroyed file resources; atomic, so a destructor may run on another thread without
// losing a count.
std::atomic<int> gFileDeletes{0};
std::vector<std::string> gArchiveLoads;

}  // namespace

// A text resource of the resource folder.
class rFileText : public cResource {
    VX_DTI_DECLARE(rFileText)

public:
    ~rFileText() override { ++gFileDeletes; }
    const char* getExtension() const override { return "ftx"; }
    // Sizes the text to the stream first, then reads into it. A short read returns false and so
    // fails the load.
    bool load(VxStream* stream) override {
        mText.assign(stream->getSize(), '\0');
        return stream->read(mText.data(), static_cast<u32>(mText.size())) == mText.size();
    }
    std::string mText;
};

// The same extension under the native folder.
class rFileTextNative : public rFileText {
    VX_DTI_DECLARE(rFileTextNative)

public:
    // Differs from its base just in this attribute, which is what lets one extension map to two
    // classes, chosen by folder.
    rFileTextNative() { mAttr = ATTR_NATIVE; }
};

// Made empty when its file is missing and the request asks for it.
class rFileCreatable : public cResource {
    VX_DTI_DECLARE(rFileCreatable)

public:
    rFileCreatable() { mAttr = ATTR_CREATABLE; }
    const char* getExtension() const override { return "fcr"; }
    bool load(VxStream*) override { return true; }
    // The assignment yields true, so one expression records the call and reports success.
    bool create() override { return mCreated = true; }
    bool mCreated = false;
};

// Stands in for the archive class: records which paths it loaded.
class rFileArchive : public cResource {
    VX_DTI_DECLARE(rFileArchive)

public:
    rFileArchive() { mAttr = ATTR_NATIVE; }
    ~rFileArchive() override { ++gFileDeletes; }
    const char* getExtension() const override { return "far"; }
    // Ignores the stream's contents; the path is the evidence the build test needs. It is
    // normalised first so that entries compare in one form.
    bool load(VxStream*) override {
        char normalized[kPathSize];
        sResource::normalizePath(normalized, mPath);
        gArchiveLoads.push_back(normalized);
        return true;
    }
};

// An object that refers to resources through the "resource" property type:
// by a field, and through an accessor pair that keeps its own reference.
class cFileRefOwner : public VxObject {
public:
    // Gives back the references of mpField and mpHeld. mpMade is not released here, so a test that
    // fills it must release it.
    ~cFileRefOwner() override {
        if (mpField) mpField->release();
        if (mpHeld) mpHeld->release();
    }
    cResource* getHeld() const { return mpHeld; }
    // Takes a pointer to the reference, as the property type passes it. The new resource is
    // referenced before the old one is released: setting the same resource again would otherwise
    // drop its count to zero and destroy it in between.
    void setHeld(cResource* const* value) {
        cResource* next = *value;
        if (next) next->addRef();
        if (mpHeld) mpHeld->release();
        mpHeld = next;
    }
    // Registers one type in three ways: a plain field, an accessor pair, and a field whose
    // attribute asks for missing resources to be made.
    void registerProperties(VxPropertyList* list) override {
        list->addCustom(this, "mpField", "resource", &mpField);
        list->addAccessorCustom<&cFileRefOwner::getHeld, &cFileRefOwner::setHeld>(this, "mpHeld", "resource");
        list->addCustom(this, "mpMade", "resource", &mpMade, VxProperty::ATTR_RESOURCE_FLAG);
    }
    cResource* mpField = nullptr;
    cResource* mpHeld = nullptr;
    cResource* mpMade = nullptr;
};

VX_DTI_DEFINE(rFileText, cResource, 0);
VX_DTI_DEFINE(rFileTextNative, rFileText, 0);
VX_DTI_DEFINE(rFileCreatable, cResource, 0);
VX_DTI_DEFINE(rFileArchive, cResource, 0);

namespace {

class ResourceFileTest : public ::testing::Test {
protected:
    // The manager must exist before its folders can be asked for. The two records are cleared
    // because they outlive a single test.
    void SetUp() override {
        mManager = new sResource();
        mManager->setRootDirectory(mTree.root().c_str());
        mResource = std::string(mManager->getResourcePath());
        mNative = std::string(mManager->getNativePath());
        gFileDeletes = 0;
        gArchiveLoads.clear();
    }
    // Runs after the test body, whose local owners have by then released their resources, and
    // before mTree is destroyed.
    void TearDown() override { delete mManager; }

    testing_fs::TempTree mTree;
    sResource* mManager = nullptr;
    std::string mResource;  // the resource folder as the manager writes it
    std::string mNative;
};

constexpr u32 kNow = sResource::REQ_LOAD_NOW;

// The two pairs a property's value reads as.
std::pair<std::string, std::string> readPairs(VxProperty* p) {
    VxCustomPropertyType* type = getCustomPropertyType(p->getType());
    VxPropertyTextPair pairs[2] = {};
    // A missing type, or a count other than two, gives a pair of question marks that no expected
    // value matches.
    if (!type || type->read(p, pairs, 2) != 2) return {"?", "?"};
    EXPECT_STREQ(pairs[0].mName, "rtype");
    EXPECT_STREQ(pairs[1].mName, "path");
    return {pairs[0].mValue, pairs[1].mValue};
}

void writePairs(VxProperty* p, const char* type, const char* path) {
    // Path comes before rtype, the reverse of the reading order, so the type has to find the pairs
    // by name.
    VxPropertyTextPair pairs[2] = {{"path", path}, {"rtype", type}};
    getCustomPropertyType(p->getType())->write(p, pairs, 2);
}

}  // namespace

// ---- Requests by file ----

TEST_F(ResourceFileTest, SplitAgainstTheResourceFolders) {
    // Matching the folder ignores case and accepts either slash. The extension starts at the first
    // dot of the name, so title.arc.xml splits into title and arc.xml. The folder must end at a
    // separator: with an x added to its name it is another folder.
    struct Case {
        std::string file;
        bool ok;
        const char* path;
        const char* extension;
        u32 kind;
    } cases[] = {
        {mResource + "\\ui\\title.ftx", true, "ui\\title", "ftx", sResource::FOLDER_RESOURCE},
        {mTree.root() + "/RESOURCE/ui/title.ftx", true, "ui\\title", "ftx", sResource::FOLDER_RESOURCE},
        {mResource + "\\ui\\title.arc.xml", true, "ui\\title", "arc.xml", sResource::FOLDER_RESOURCE},
        {mNative + "\\a\\b.far", true, "a\\b", "far", sResource::FOLDER_NATIVE},
        {mResource + "\\noext", false, "", "", sResource::FOLDER_RESOURCE},
        {mResource + "x\\a.ftx", false, "", "", 0},  // another folder; the file is not there to copy
        {mResource, false, "", "", 0},
    };
    for (const Case& c : cases) {
        sResource::FileSplit split;
        EXPECT_EQ(mManager->splitFilePath(c.file.c_str(), &split), c.ok) << c.file;
        // A refused path has no parts to compare; the remaining columns of those rows are not
        // used.
        if (!c.ok) continue;
        EXPECT_STREQ(split.mPath, c.path) << c.file;
        EXPECT_STREQ(split.mExtension, c.extension) << c.file;
        EXPECT_EQ(split.mKind, c.kind) << c.file;
        // Compares addresses, not text: the split refers to the caller's string, which must
        // outlive it.
        EXPECT_EQ(split.mFilePath, c.file.c_str());
    }
    sResource::FileSplit split;
    EXPECT_FALSE(mManager->splitFilePath(nullptr, &split));
    EXPECT_FALSE(mManager->splitFilePath("x.ftx", nullptr));
}

TEST_F(ResourceFileTest, RequestByFilePathFindsTheClassOfTheExtension) {
    // The same name exists in both folders with different text, so a mix-up would show.
    ASSERT_TRUE(mTree.write("resource/ui/title.ftx", "plain"));
    ASSERT_TRUE(mTree.write("nativeDX11/ui/title.ftx", "native"));

    // A null base class means that a class of whatever kind may answer for the extension.
    rFileText* plain = static_cast<rFileText*>(
        mManager->getResourceByFilePath((mResource + "\\ui\\title.ftx").c_str(), nullptr, kNow));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getDTI(), &rFileText::DTI);
    EXPECT_STREQ(plain->getPath(), "ui\\title");
    EXPECT_EQ(plain->mText, "plain");

    rFileText* native =
        static_cast<rFileText*>(mManager->getResourceByFilePath((mNative + "\\ui\\title.ftx").c_str(), nullptr, kNow));
    ASSERT_NE(native, nullptr);
    // The extension is the same as before; the native folder alone selects this class.
    EXPECT_EQ(native->getDTI(), &rFileTextNative::DTI);
    EXPECT_EQ(native->mText, "native");

    // Another base class, or an extension nobody owns: nothing.
    EXPECT_EQ(mManager->getResourceByFilePath((mResource + "\\ui\\title.ftx").c_str(), &rFileCreatable::DTI, kNow),
              nullptr);
    ASSERT_TRUE(mTree.write("resource/ui/title.zzz", "?"));
    // The file exists, but no class has this extension, so nothing is made.
    EXPECT_EQ(mManager->getResourceByFilePath((mResource + "\\ui\\title.zzz").c_str(), nullptr, kNow), nullptr);
    plain->release();
    native->release();
}

TEST_F(ResourceFileTest, FileFromElsewhereIsCopiedIntoTheTempFolder) {
    ASSERT_TRUE(mTree.write("elsewhere/pic.ftx", "outside"));
    rFileText* r = static_cast<rFileText*>(
        mManager->getResourceByFilePath(mTree.path("elsewhere/pic.ftx").c_str(), nullptr, kNow));
    ASSERT_NE(r, nullptr);
    // The source folder is dropped: elsewhere/pic.ftx becomes temp\pic, under which the copy is
    // then requested like an ordinary resource.
    EXPECT_STREQ(r->getPath(), "temp\\pic");
    EXPECT_EQ(r->mText, "outside");
    EXPECT_EQ(mTree.read("resource/temp/pic.ftx"), "outside");
    r->release();

    EXPECT_EQ(mManager->getResourceByFilePath(mTree.path("elsewhere/missing.ftx").c_str(), nullptr, kNow), nullptr);
}

// ---- The reference property type ----

TEST_F(ResourceFileTest, ReferencesReadAsClassNameAndPath) {
    ASSERT_TRUE(mTree.write("resource/ui/a.ftx", "a"));
    cFileRefOwner owner;
    VxPropertyList list;
    owner.registerProperties(&list);
    VxProperty* field = list.findByName("mpField");
    ASSERT_NE(getCustomPropertyType(field->getType()), nullptr);
    EXPECT_STREQ(getCustomPropertyType(field->getType())->getName(), "resource");

    // A null reference reads as the class name null with an empty path, not as a missing value.
    EXPECT_EQ(readPairs(field), std::make_pair(std::string("null"), std::string()));
    writePairs(field, "rFileText", "ui\\a");
    ASSERT_NE(owner.mpField, nullptr);
    EXPECT_TRUE(owner.mpField->isLoaded());
    EXPECT_EQ(readPairs(field), std::make_pair(std::string("rFileText"), std::string("ui\\a")));
    // The field itself holds the single reference.
    EXPECT_EQ(owner.mpField->getRefCount(), 1);

    // Another value releases the one held; a missing file or an unknown
    // class stores null instead of ending the program.
    writePairs(field, "rFileText", "ui\\missing");
    EXPECT_EQ(owner.mpField, nullptr);
    // REQ_LOOKUP finds resources already held by the manager and does not load, so null here
    // proves that the old one was released.
    EXPECT_EQ(mManager->getResource(&rFileText::DTI, "ui\\a", sResource::REQ_LOOKUP), nullptr);
    writePairs(field, "rFileText", "ui\\a");
    ASSERT_NE(owner.mpField, nullptr);
    // An unknown name, the word for no reference, the base class, and two classes that are not
    // resources. The first of them empties the field; the later ones must leave it empty.
    for (const char* type : {"rNoSuchClass", "null", "cResource", "VxObject", "sResource"}) {
        writePairs(field, type, "ui\\a");
        EXPECT_EQ(owner.mpField, nullptr) << type;
    }
    EXPECT_EQ(mManager->getResource(&rFileText::DTI, "ui\\a", sResource::REQ_LOOKUP), nullptr);
    // A path that climbs out with .. stores null as well.
    writePairs(field, "rFileText", "..\\..\\etc\\passwd");
    EXPECT_EQ(owner.mpField, nullptr);
}

TEST_F(ResourceFileTest, SetterKeepsItsOwnReferenceAndCopiesShare) {
    ASSERT_TRUE(mTree.write("resource/ui/b.ftx", "b"));
    // Locals of the test body, so their destructors release what they hold while the manager still
    // exists.
    cFileRefOwner first;
    cFileRefOwner second;
    VxPropertyList a;
    VxPropertyList b;
    first.registerProperties(&a);
    second.registerProperties(&b);

    writePairs(a.findByName("mpHeld"), "rFileText", "ui\\b");
    ASSERT_NE(first.mpHeld, nullptr);
    // The request's reference was handed back after the setter had added its own.
    EXPECT_EQ(first.mpHeld->getRefCount(), 1);  // the setter's only
    EXPECT_EQ(readPairs(a.findByName("mpHeld")), std::make_pair(std::string("rFileText"), std::string("ui\\b")));

    // Copying a value between objects goes through the pairs and shares the resource.
    ASSERT_EQ(a.findByName("mpHeld")->getType(), static_cast<u32>(VX_TYPE_CUSTOM));  // the first custom type
    // The two properties differ in name and in storage, a field against an accessor pair; sharing
    // the custom type is enough.
    EXPECT_TRUE(b.findByName("mpField")->copyFrom(*a.findByName("mpHeld")));
    EXPECT_EQ(second.mpField, first.mpHeld);
    EXPECT_EQ(first.mpHeld->getRefCount(), 2);

    // The setter is given null for a reference to nothing.
    writePairs(a.findByName("mpHeld"), "null", "");
    EXPECT_EQ(first.mpHeld, nullptr);
    // Clearing one owner takes the count from 2 to 1, and the other keeps the resource alive.
    EXPECT_EQ(second.mpField->getRefCount(), 1);
}

TEST_F(ResourceFileTest, CreateAttributeMakesAMissingResource) {
    cFileRefOwner owner;
    VxPropertyList list;
    owner.registerProperties(&list);
    writePairs(list.findByName("mpMade"), "rFileCreatable", "made\\one");
    ASSERT_NE(owner.mpMade, nullptr);
    EXPECT_TRUE(static_cast<rFileCreatable*>(owner.mpMade)->mCreated);
    // Same class, which is itself creatable: the property's attribute has to allow it too.
    writePairs(list.findByName("mpField"), "rFileCreatable", "made\\two");
    EXPECT_EQ(owner.mpField, nullptr);  // without the attribute a missing file stays missing
    // The owner's destructor does not touch this field, so its reference is given back by hand.
    owner.mpMade->release();
    owner.mpMade = nullptr;
}

// ---- The archive build ----

TEST_F(ResourceFileTest, BuildRequestsEveryDescribedArchiveAndReleasesIt) {
    // Three descriptions should count, one with its extension in capitals. The rest must be passed
    // over: folders starting with a dot, q.arc, and a name that goes on after .xml. q.far has no
    // description, which shows that the build goes by descriptions and not by the native files.
    for (const char* file :
         {"resource/ui/x.arc.xml", "resource/a/b/y.ARC.XML", "resource/top.arc.xml", "resource/.hidden/z.arc.xml",
          "resource/ui/q.arc", "resource/ui/r.arc.xml.bak", "nativeDX11/ui/x.far", "nativeDX11/a/b/y.far",
          "nativeDX11/top.far", "nativeDX11/.hidden/z.far", "nativeDX11/ui/q.far"}) {
        ASSERT_TRUE(mTree.write(file, "data")) << file;
    }
    mManager->buildArchives(&rFileArchive::DTI);
    EXPECT_TRUE(mManager->isBuildComplete());
    // The order in which folders are listed is not fixed, so the paths are sorted before
    // comparing.
    std::sort(gArchiveLoads.begin(), gArchiveLoads.end());
    EXPECT_EQ(gArchiveLoads, (std::vector<std::string>{"a\\b\\y", "top", "ui\\x"}));
    // No release is called here, so three deletions mean the build gave back its own references.
    EXPECT_EQ(gFileDeletes, 3);  // each released at once
}

TEST_F(ResourceFileTest, BuildArchiveEvent) {
    ASSERT_TRUE(mTree.write("resource/ui/x.arc.xml", "data"));
    VxPropertyList list;
    mManager->registerProperties(&list);
    VxProperty* event = list.findByName("Build Archive");
    ASSERT_NE(event, nullptr);
    EXPECT_FALSE(mManager->isBuildComplete());
    // Invoking the property runs the build within the call, since the flag is already set on the
    // next line.
    EXPECT_TRUE(event->invoke());
    EXPECT_TRUE(mManager->isBuildComplete());
    EXPECT_TRUE(list.findByName("mBuildComplete")->getU8());
}

// ---- The remote-source record ----

TEST(sResourceRemoteInfoTest, DefaultsTextsAndProperties) {
    EXPECT_EQ(VxDTI::findByName("sResource::RemoteInfo"), &sResource::RemoteInfo::DTI);
    EXPECT_EQ(sResource::RemoteInfo::DTI.mpParent, &VxObject::DTI);
    sResource::RemoteInfo info;
    EXPECT_FALSE(info.mEnable);
    EXPECT_STREQ(info.getFileName(), "remote.xml");
    EXPECT_STREQ(info.getPCName(), "");

    VxPropertyList list;
    info.registerProperties(&list);
    // The count is checked before getAt() is used with fixed positions; a property added or moved
    // breaks the attribute checks below.
    ASSERT_EQ(list.getCount(), 3u);
    EXPECT_STREQ(list.getAt(0)->getName(), "mEnable");
    EXPECT_EQ(list.getAt(0)->getAttr(), 0x0003u);
    EXPECT_EQ(list.getAt(1)->getAttr(), 0x0080u);
    EXPECT_EQ(list.getAt(2)->getAttr(), 0x0080u);
    const std::string longName(100, 'n');
    EXPECT_TRUE(list.findByName("mPCName")->setCString(longName.c_str()));
    // The property setter cuts the text to 63 characters instead of refusing it.
    EXPECT_EQ(std::string(info.getPCName()), longName.substr(0, 63));
    info.setFolderName("share");
    // The method and the property work on the same text.
    EXPECT_STREQ(list.findByName("mFolderName")->getString(), "share");
    info.setFolderName(nullptr);
    // Null clears the name, and the getter then gives an empty text, not null.
    EXPECT_STREQ(info.getFolderName(), "");
}

TEST(sResourceTypeInfoTest, Registered) {
    EXPECT_EQ(VxDTI::findByName("sResource::TypeInfo"), &sResource::TypeInfo::DTI);
    EXPECT_EQ(sResource::TypeInfo::DTI.mpParent, &VxObject::DTI);
    // The nested class is registered as a concrete type, directly under the root object.
    EXPECT_FALSE(sResource::TypeInfo::DTI.isAbstract());
}

}  // namespace resource_file_test
