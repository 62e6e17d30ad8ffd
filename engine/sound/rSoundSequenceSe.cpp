/*
 * Holds command lists together with a counted reference to the request resource they play from.
 * The resource owns its sequences and each sequence owns its commands, so deleting a sequence
 * deletes its commands too. load fills a second object of the same class and takes over its
 * sequences, pause status and request only once the read has succeeded.
 */
#include "engine/sound/rSoundSequenceSe.h"

#include "engine/core/VxPropertyList.h"
#include "engine/core/VxSerializer.h"
#include "engine/core/sResource.h"
#include "engine/sound/uSoundSe.h"

VX_DTI_DEFINE(rSoundSequenceSe, cResource, 0);
VX_DTI_DEFINE_NAMED(rSoundSequenceSe::SequenceSe, "rSoundSequenceSe::SequenceSe", VxObject, 0);
VX_DTI_DEFINE_NAMED(rSoundSequenceSe::SequenceSe::Command, "rSoundSequenceSe::SequenceSe::Command", VxObject, 0);

void rSoundSequenceSe::SequenceSe::Command::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U8>(this, "mCommand", &mCommand);
    list->addMember<VX_TYPE_F32>(this, "mValue1", &mValue1);
    list->addMember<VX_TYPE_F32>(this, "mValue2", &mValue2);
}

void rSoundSequenceSe::SequenceSe::registerProperties(VxPropertyList* list) {
    VxObject::registerProperties(list);
    list->addMember<VX_TYPE_U16>(this, "RequestNo", &RequestNo);
    list->addMember<VX_TYPE_CLASS>(this, "Command", &mCommand);
}

// The list owns the new command; the pointer returned is for further setting and must not be
// deleted by the caller.
rSoundSequenceSe::SequenceSe::Command* rSoundSequenceSe::SequenceSe::addCommand(u8 code, f32 value1, f32 value2) {
    auto* c = new Command();
    c->mCommand = code;
    c->mValue1 = value1;
    c->mValue2 = value2;
    mCommand.push(c);
    return c;
}

rSoundSequenceSe::rSoundSequenceSe() {
    mAttr = 0x16;
    mSeqSe.mAutoDelete = true;
}

rSoundSequenceSe::~rSoundSequenceSe() {
    mSeqSe.deleteAll(true);
    // Holding null gives back the reference to the request resource.
    nSoundUnit::hold(&mpSeResource, nullptr);
}

void rSoundSequenceSe::registerProperties(VxPropertyList* list) {
    // The resource goes through an accessor, not a plain member, so that setting it by property
    // also takes a counted reference.
    list->addAccessorCustom<&rSoundSequenceSe::getSeResourceProperty, &rSoundSequenceSe::setSeResource>(
        this, "SE Resource", "resource");
    list->addMember<VX_TYPE_S32>(this, "mPauseStatus", &mPauseStatus);
    list->addMember<VX_TYPE_CLASS>(this, "mSeqSe", &mSeqSe);
    cResource::registerProperties(list);
}

// Null leaves the present resource in place, so this cannot clear it; load and the destructor call
// hold directly for that.
void rSoundSequenceSe::setSeResource(cResource* const* resource) {
    if (resource && *resource) nSoundUnit::hold(&mpSeResource, *resource);
}

rSoundSequenceSe::SequenceSe* rSoundSequenceSe::addSequence(u16 requestNo) {
    auto* s = new SequenceSe();
    s->RequestNo = requestNo;
    mSeqSe.push(s);
    return s;
}

bool rSoundSequenceSe::load(VxStream* stream) {
    // Read into a scratch sequence, so that a refused file keeps the lists.
    rSoundSequenceSe scratch;
    VxSerializer s;
    s.setObjectCapacity(kObjectCapacity);
    if (!stream || !s.loadBinary(stream, kFormatId, &scratch, VxSerializer::MODE_ALL)) return false;
    mSeqSe.deleteAll(true);
    // Only the pointers are copied, so for a moment both lists name the same sequences.
    for (u32 i = 0; i < scratch.mSeqSe.getLength(); ++i) mSeqSe.push(scratch.mSeqSe.get(i));
    // The scratch destructor deletes whatever its list still holds. Ownership is switched off
    // first so that emptying the list does not delete the sequences just taken over.
    scratch.mSeqSe.mAutoDelete = false;
    scratch.mSeqSe.resize(0);
    mPauseStatus = scratch.mPauseStatus;
    cResource* request = scratch.mpSeResource;
    // A request held in its editable form is exchanged for its native one.
    if (request && (request->getAttr() & cResource::ATTR_HAS_NATIVE) != 0) {
        sResource* resources = sResource::getInstance();
        cResource* native = resources ? resources->getNativeResource(request, 0) : nullptr;
        nSoundUnit::hold(&mpSeResource, native);
        if (native) native->release();  // hold took its own reference
    } else {
        // Takes a reference before scratch is destroyed and drops its own. A file without a
        // request puts null here, which lets go of the earlier one.
        nSoundUnit::hold(&mpSeResource, request);
    }
    return true;
}

bool rSoundSequenceSe::save(VxStream*) { return false; }
