/*
 * Carries label and visibility writes on an entry through to one message instance of the layout.
 * The entry stores the value, checks its language mask against the owner's language, and the owner
 * then looks the label up in the bound message resource. The instance is searched again on each
 * write, so no pointer to it is kept. Binding a message resource does not replay stored labels, so
 * the resource and the instance id have to be set before the labels are written.
 */
#include "engine/gui/uGUISubtitles.h"

#include <cstring>

#include "engine/core/VxPropertyList.h"
#include "engine/core/sResource.h"
#include "engine/gui/cGUIInstMessage.h"
#include "engine/gui/rGUIMessage.h"
#include "engine/gui/sGUI.h"

VX_DTI_DEFINE(uGUISubtitles, uGUI, 0);
VX_DTI_DEFINE_NAMED(uGUISubtitles::Subtitles, "uGUISubtitles::Subtitles", VxObject, 0);

namespace {
// Copies at most 63 characters and the terminator.
void copyCut(char (&out)[uGUISubtitles::kTextSize], const char* text) {
    const char* from = text ? text : "";
    size_t n = 0;
    while (n + 1 < uGUISubtitles::kTextSize && from[n]) ++n;
    // memmove, because the source can be the destination itself, as when an entry's own label is
    // written back to it.
    std::memmove(out, from, n);
    out[n] = '\0';
}
}  // namespace

// ---- Entries ----

void uGUISubtitles::Subtitles::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U32>(this, "Language", &mLanguageMask);
    list->addAccessor<VX_TYPE_STRING, &Subtitles::getIndexName, &Subtitles::setIndexName>(this, "IndexName");
    list->addAccessor<VX_TYPE_BOOL, &Subtitles::getVisible, &Subtitles::setVisible>(this, "Visible");
}

bool uGUISubtitles::Subtitles::applies() const {
    if (!mpOwner || !mpOwner->getResource()) return false;
    // Bit n stands for language n, and the modulo keeps the shift within the mask's width. A mask
    // of 5 accepts languages 0 and 2; the default mask of 0 accepts none.
    return ((mLanguageMask >> (mpOwner->getCurrentLanguage() % 32)) & 1) != 0;
}

void uGUISubtitles::Subtitles::setIndexName(const char* text) {
    copyCut(mIndexName, text);
    if (applies()) mpOwner->showLabel(mIndexName);
}

void uGUISubtitles::Subtitles::setVisible(bool on) {
    mVisible = on ? 1 : 0;
    if (applies()) mpOwner->showInstance(on);
}

// ---- Unit ----

uGUISubtitles::uGUISubtitles() {
    // Entries reach the layout through this pointer; without an owner applies() is false and a
    // write is merely stored.
    for (Subtitles& s : mSubtitles) s.mpOwner = this;
}

uGUISubtitles::~uGUISubtitles() { releaseMessage(); }

void uGUISubtitles::registerProperties(VxPropertyList* list) {
    uGUI::registerProperties(list);
    list->addAccessor<VX_TYPE_STRING, &uGUISubtitles::getMessageResourcePath, &uGUISubtitles::setMessageResourcePath>(
        this, "MessageResourcePath");
    list->addAccessor<VX_TYPE_U32, &uGUISubtitles::getMessageInstanceId, &uGUISubtitles::setMessageInstanceId>(
        this, "MessageInstanceId");
    list->addMemberArray<VX_TYPE_CLASS>(this, "Subtitles", mSubtitles);
}

void uGUISubtitles::clear() {
    releaseMessage();
    uGUI::clear();
}

void uGUISubtitles::releaseMessage() {
    mMessagePath[0] = '\0';
    if (mpMessage) mpMessage->release();
    mpMessage = nullptr;
}

u32 uGUISubtitles::getCurrentLanguage() const {
    const sGUI* gui = sGUI::getInstance();
    const rGUI* layout = getResource();
    return gui && layout ? gui->getLanguage(layout->getLanguageSettingNo()) : 0;
}

void uGUISubtitles::setMessageResourcePath(const char* path) {
    const rGUI* layout = getResource();
    if (!layout) return;
    char localised[kTextSize];
    copyCut(localised, path);
    if (const sGUI* gui = sGUI::getInstance()) gui->localizePath(localised, localised, layout->getLanguageSettingNo());
    // Compared with the localised name, so writing the same path again keeps the bound resource.
    if (mpMessage && std::strcmp(mpMessage->getPath(), localised) == 0) return;
    releaseMessage();
    sResource* resources = sResource::getInstance();
    if (!resources || !*localised) return;
    // The localised name is tried first, with REQ_LOOKUP. The path as written is requested with
    // REQ_LOAD_NOW only if that yields nothing.
    cResource* found = resources->getResource(&rGUIMessage::DTI, localised, sResource::REQ_LOOKUP);
    if (!found && path && *path) {
        char written[kTextSize];
        copyCut(written, path);
        found = resources->getResource(&rGUIMessage::DTI, written, sResource::REQ_LOAD_NOW);
    }
    if (!found) return;
    // The request handed over a reference, so a resource of another class has to be given back
    // before leaving.
    if (!found->isKindOf(&rGUIMessage::DTI)) {
        found->release();
        return;
    }
    mpMessage = static_cast<rGUIMessage*>(found);
    // Stores the path that was really bound, so the property can read back differently from what
    // was written.
    copyCut(mMessagePath, mpMessage->getPath());
}

cGUIInstMessage* uGUISubtitles::findMessageInstance() const {
    if (!getRoot()) return nullptr;
    cGUIInstance* found = findInstanceById(static_cast<u32>(mMessageInstanceId));
    return found && found->isKindOf(&cGUIInstMessage::DTI) ? static_cast<cGUIInstMessage*>(found) : nullptr;
}

void uGUISubtitles::showLabel(const char* label) {
    if (!mpMessage) return;
    cGUIInstMessage* target = findMessageInstance();
    if (!target) return;
    const s32 index = mpMessage->getMessageIndex(label);
    // An unknown label leaves the text shown so far in place.
    if (index < 0) return;
    const char* text = mpMessage->getMessage(static_cast<u32>(index));
    target->setText(text, static_cast<u32>(std::strlen(text)));
}

void uGUISubtitles::showInstance(bool on) {
    if (cGUIInstMessage* target = findMessageInstance()) target->setVisible(on);
}
