#pragma once
// A sound sequence script ("ssqr"): command lists that play the numbered
// requests of one sound request resource - play, wait a fixed or random
// time, change the volume, repeat a block. The sequence unit runs all lists
// side by side. Stored as a binary object file whose root is the resource;
// it is not saved.
//
// Loaded on the loading thread; read by the frame thread once loaded.

#include "engine/core/VxArray.h"
#include "engine/core/cResource.h"

class rSoundSequenceSe : public cResource {
    VX_DTI_DECLARE(rSoundSequenceSe)

public:
    class SequenceSe : public VxObject {
        VX_DTI_DECLARE(SequenceSe)

    public:
        class Command : public VxObject {
            VX_DTI_DECLARE(Command)

        public:
            // Command codes.
            enum : u8 { NOP = 0, PLAY = 1, PLAY_RANDOM = 2, VOLUME = 3, NOP2 = 4, WAIT = 5, LOOP = 6, LOOP_END = 7 };
            void registerProperties(VxPropertyList* list) override;
            u8 mCommand = 0;
            f32 mValue1 = 0.0f;
            f32 mValue2 = 0.0f;
        };

        SequenceSe() { mCommand.mAutoDelete = true; }
        ~SequenceSe() override { mCommand.deleteAll(true); }
        void registerProperties(VxPropertyList* list) override;
        u32 getCommandNum() const { return mCommand.getLength(); }
        const Command* getCommand(u32 i) const { return dynamic_cast<const Command*>(mCommand.get(i)); }
        Command* addCommand(u8 code, f32 value1 = 0.0f, f32 value2 = 0.0f);

        u16 RequestNo = 0;
        VxArray mCommand;
    };

    static constexpr u16 kFormatId = 1;
    static constexpr u32 kObjectCapacity = 0x10000;

    rSoundSequenceSe();
    ~rSoundSequenceSe() override;
    const char* getExtension() const override { return "ssqr"; }
    void registerProperties(VxPropertyList* list) override;
    // A file that cannot be read keeps the lists.
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;

    u32 getSequenceNum() const { return mSeqSe.getLength(); }
    const SequenceSe* getSequence(u32 i) const { return dynamic_cast<const SequenceSe*>(mSeqSe.get(i)); }
    SequenceSe* addSequence(u16 requestNo);
    cResource* getSeResource() const { return mpSeResource; }
    // Holds the request resource (counted); null is ignored.
    void setSeResource(cResource* const* resource);

    s32 mPauseStatus = 0;  // 1 a pause stops the sounds, 2 it holds the sequence

private:
    cResource* getSeResourceProperty() const { return mpSeResource; }

    cResource* mpSeResource = nullptr;
    VxArray mSeqSe;
};
