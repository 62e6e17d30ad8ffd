/*
 * Gives an area its readiness test, its names and its shader archive. isReady builds the archive's
 * path from the platform and area names, queues the load on the first poll that finds a file, and
 * reads the archive's state on later polls. The area holds that one reference until
 * releaseResource gives it back.
 */
#include "engine/scene/cArea.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/core/VxFile.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/rArchive.h"
#include "engine/core/sResource.h"
#include "engine/render/shader/sShader2.h"

VX_DTI_DEFINE(cArea, VxObject, VxDTI::ATTR_ABSTRACT);

// The derived part is already gone here, so the base version is named outright. It nulls the
// pointer, so an earlier releaseResource call does no harm.
cArea::~cArea() { cArea::releaseResource(); }

void cArea::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    using P = VxProperty;
    list->addMember<VX_TYPE_BOOL>(this, "mInit", &mInit, P::ATTR_READONLY);
    list->addMember<VX_TYPE_U32>(this, "mRno", &mRno, P::ATTR_READONLY);
    list->addMember<VX_TYPE_S32>(this, "mAreaPt", &mAreaPt, P::ATTR_READONLY);
    list->addAccessorCustom<&cArea::getShaderArchiveResource>(this, "mpShaderArchive", "resource");
}

cResource* cArea::getShaderArchiveResource() const { return mpShaderArchive; }

// The shader system's folder name for its platform; without a shader system,
// this platform's ("DX11").
const char* cArea::getShaderPlatformName() {
    const sShader2* shaders = sShader2::getInstance();
    return shaders ? shaders->getPlatformName() : "DX11";
}

bool cArea::isReady() {
    if (!mpShaderArchive) {
        sResource* resources = sResource::getInstance();
        if (!resources) return true;
        char path[cResource::kPathSize * 8];
        std::snprintf(path, sizeof path, "sa\\%s\\%s", getShaderPlatformName(), getAreaName());
        // A path the resource system cannot name has no file either.
        char file[sResource::kFilePathSize * 2];
        if (!resources->makeClassFilePath(file, sizeof file, &rArchive::DTI, path)) return true;
        if (!VxFile::exists(file)) return true;
        cResource* archive = resources->getResource(&rArchive::DTI, path, sResource::REQ_QUEUE);
        mpShaderArchive = archive ? archive->as<rArchive>() : nullptr;
        // A resource of another type is not kept in the member, so its reference has to be given
        // back here.
        if (!mpShaderArchive && archive) archive->release();
    }
    if (!mpShaderArchive) return false;
    const u32 state = mpShaderArchive->getState();
    if ((state & cResource::STATE_FAILED) && !mFailureLogged) {
        // The area goes on without it, as it would without an archive at all.
        std::fprintf(stderr, "cArea: the shader archive \"%s\" of area %s failed to load; the area starts without it\n",
                     mpShaderArchive->getPath(), getName());
        mFailureLogged = true;
    }
    return (state & (cResource::STATE_LOADED | cResource::STATE_FAILED)) != 0;
}

void cArea::releaseResource() {
    if (mpShaderArchive) {
        mpShaderArchive->release();
        mpShaderArchive = nullptr;
    }
}

// The root names itself as parent, so a walk up the tree must stop at this record and not wait for
// null.
const VxDTI* cArea::getParentArea() const { return &cArea::DTI; }

const char* cArea::getName() const {
    const char* name = getDTI()->getName();
    return name ? name : "";
}

const char* cArea::getAreaName() {
    const char* name = getName();
    // "aTitle" becomes "Title", while "area" stays whole. The cast is needed because isupper is
    // undefined for negative char values.
    if (name[0] == 'a' && std::isupper(static_cast<unsigned char>(name[1]))) ++name;
    char text[kMaxAreaNameLength + 1];
    u32 n = 0;
    // "Stage<int>" becomes "Stage_int_": the name goes into a file path, and Windows file names
    // cannot hold angle brackets.
    for (; n < kMaxAreaNameLength && name[n]; ++n) text[n] = (name[n] == '<' || name[n] == '>') ? '_' : name[n];
    text[n] = '\0';
    // Assigned only when the text differs, so pointers returned by earlier calls stay valid.
    if (std::strcmp(mName.getText(), text) != 0) mName = text;
    return mName.getText();
}
