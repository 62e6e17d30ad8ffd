#pragma once
// Area classes made at run time, for tests and benchmarks that need more
// area classes (or deeper area paths) than a program would register: class
// records linked into the class tree below cArea for the life of the object,
// never entered into the identifier table, and unlinked again afterwards.

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/cArea.h"

namespace testing_area {

// An area whose class is a run-time record; its parent area is the
// record's parent class.
class DynamicArea : public cArea {
public:
    explicit DynamicArea(const VxDTI* record) : mpRecord(record) {}
    VxDTI* getDTI() const override { return const_cast<VxDTI*>(mpRecord); }
    const VxDTI* getParentArea() const override {
        const VxDTI* parent = mpRecord->getParent();
        return parent ? parent : &cArea::DTI;
    }

private:
    const VxDTI* mpRecord;
};

class DynamicAreaClasses {
public:
    // `count` classes named prefix0, prefix1, ...: all children of cArea,
    // or (chain) each the child of the one before, the first below cArea.
    DynamicAreaClasses(unsigned count, bool chain, const std::string& prefix = "aDyn") {
        mNames.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            mNames.push_back(prefix + std::to_string(i));
            VxDTI* parent = chain && i > 0 ? mRecords.back().get() : &cArea::DTI;
            auto record = std::make_unique<VxDTI>(mNames.back().c_str(), parent, sizeof(DynamicArea), 0u, 0u,
                                                  cArea::DTI.getCategory(), &create);
            link(parent, record.get());
            mRecords.push_back(std::move(record));
        }
    }
    ~DynamicAreaClasses() {
        for (size_t i = mRecords.size(); i-- > 0;) unlink(mRecords[i].get());
    }
    DynamicAreaClasses(const DynamicAreaClasses&) = delete;
    DynamicAreaClasses& operator=(const DynamicAreaClasses&) = delete;

    const VxDTI* get(size_t i) const { return mRecords[i].get(); }
    size_t size() const { return mRecords.size(); }

private:
    static VxObject* create(const VxDTI* record) { return new DynamicArea(record); }

    static void link(VxDTI* parent, VxDTI* record) {
        VxDTI** slot = &parent->mpChild;
        while (*slot) slot = &(*slot)->mpNext;
        *slot = record;
    }
    static void unlink(VxDTI* record) {
        for (VxDTI** slot = &record->mpParent->mpChild; *slot; slot = &(*slot)->mpNext) {
            if (*slot == record) {
                *slot = record->mpNext;
                return;
            }
        }
    }

    std::vector<std::string> mNames;
    std::vector<std::unique_ptr<VxDTI>> mRecords;
};

}  // namespace testing_area
