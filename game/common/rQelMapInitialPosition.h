#pragma once
// The start-position table of the dice board ("mip"): an engine object file
// (format id 1) whose root is the table, holding a list of entries, each a
// map position (the start square plus one; 0 marks an empty entry) and the
// probability of that square in percent. The center program draws each
// station's start square from it; the satellite program loads none.
// A file that is not a sound object file of format 1 is refused and leaves
// the table as it was. Any thread once loaded.

#include <vector>

#include "engine/core/cResource.h"

class rQelMapInitialPosition : public cResource {
    VX_DTI_DECLARE(rQelMapInitialPosition)

public:
    static constexpr u16 kFormatId = 1;
    // More entries than a board has squares are refused.
    static constexpr u32 kMaxEntries = 256;

    class PositionProbability : public VxObject {
        VX_DTI_DECLARE(PositionProbability)

    public:
        void registerProperties(VxPropertyList* list) override;
        u8 mMapPosition = 0;
        u8 mProbability = 0;
    };

    rQelMapInitialPosition();
    ~rQelMapInitialPosition() override;

    const char* getExtension() const override { return "mip"; }
    bool load(VxStream* stream) override;
    bool save(VxStream* stream) override;
    void unload() override { clear(); }
    void registerProperties(VxPropertyList* list) override;

    u32 getCount() const { return static_cast<u32>(mEntries.size()); }
    // 0 outside the table (and for an empty slot).
    u8 getMapPosition(u32 i) const;
    u8 getProbability(u32 i) const;
    // The sum over the entries whose map position is not 0.
    u32 getTotalProbability() const;

    // For the content and the tests.
    void add(u8 mapPosition, u8 probability);
    void clear();

private:
    VxObject* getEntryProperty(u32 i) const { return i < mEntries.size() ? mEntries[i] : nullptr; }
    void setEntryProperty(VxObject* entry, u32 i);
    bool resizeEntries(u32 n);

    std::vector<PositionProbability*> mEntries;
};
