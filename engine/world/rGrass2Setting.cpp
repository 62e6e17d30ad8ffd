/*
 * Reads and writes a list of kSettingNum grass settings, leaving the form of each record to
 * rGrass::cSetting. load walks the records twice, first to check them and then to fill the list,
 * while save gathers the whole file in memory and writes it in one go.
 */
#include "engine/world/rGrass2Setting.h"

#include <vector>

#include "engine/base/VxBytes.h"
#include "engine/core/EffectFile.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxStream.h"

VX_DTI_DEFINE(rGrass2Setting, cResource, 0);

rGrass2Setting::rGrass2Setting() { mAttr = 0x16; }

void rGrass2Setting::registerProperties(VxPropertyList* list) {
    cResource::registerProperties(list);
    list->addMemberArray<VX_TYPE_CLASS>(this, "mSettingList", mSettingList);
}

bool rGrass2Setting::load(VxStream* stream) {
    nEffectFile::Image file;
    if (!file.read(stream) || file.size() < 8) return false;
    const u8* p = file.data();
    const u32 size = file.size();
    if (readLE32(p) != kVersion || readLE32(p + 4) != kSettingNum) return false;
    // Every record is checked first: a file cut short leaves the list as it was.
    for (u32 i = 0, walk = 8; i < kSettingNum; ++i) {
        if (!rGrass::cSetting::skipRecord(p, size, &walk)) {
            nEffectFile::refuse("grass setting list", mPath, "a setting past the end of the file or a bad texture");
            return false;
        }
    }
    u32 at = 8;
    bool ok = true;
    // s.load stands left of && so that it runs even after an earlier record has failed. The other
    // way round, one failure would leave all later settings unread.
    for (rGrass::cSetting& s : mSettingList) ok = s.load(p, size, &at) && ok;
    return ok;
}

bool rGrass2Setting::save(VxStream* stream) {
    if (!stream) return false;
    std::vector<u8> out(8);
    writeLE32(out.data(), kVersion);
    writeLE32(out.data() + 4, kSettingNum);
    for (const rGrass::cSetting& s : mSettingList) s.save(&out);
    return stream->write(out.data(), static_cast<u32>(out.size())) == out.size();
}
