// The shell options: the table of system properties that the settings file
// stores, section by section, and that the debug menu shows.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/app/sApp.h"
#include "engine/core/VxPropertyList.h"
#include "engine/core/VxRegistry.h"

// Keeps a table of Items, each a copied property record plus the limits, names and callbacks that
// decide which values it may take. Registration fills the table and must come before loadOptions,
// which offers the current value's text as the fallback and hands the text it reads to parseValue.
// From there a value passes a checked setter before it reaches the owner through the property
// record; the debug menu uses the same setters. saveOptions goes the other way through
// formatValue, so it needs the owners alive and the table not yet emptied by deleteOptions.
VX_DTI_DEFINE_NAMED(sApp::Item, "sApp::Item", VxObject, 0);

namespace {

// The order in which the groups are loaded, saved and listed.
struct GroupSection {
    u16 mBit;
    const char* mpSection;
};
// This is not bit order: SOUNDS (0x04) comes after DEVELOP (0x20). The order matters for an option
// in several groups, because the section loaded last has the final say.
constexpr GroupSection kGroupOrder[sApp::kGroupCount] = {
    {sApp::GROUP_GAME, "GAME"}, {sApp::GROUP_GRAPHICS, "GRAPHICS"}, {sApp::GROUP_DISPLAY, "DISPLAY"},
    {sApp::GROUP_ETC, "ETC"},   {sApp::GROUP_DEVELOP, "DEVELOP"},   {sApp::GROUP_SOUNDS, "SOUNDS"},
    {sApp::GROUP_CPU, "CPU"},   {sApp::GROUP_JOYPAD, "JOYPAD"},
};

constexpr u32 kValueTextSize = 256;

// The note slot of a group bit (its bit number), or -1.
int groupSlot(u16 bit) {
    // 0x08 gives slot 3. A mask of two bits such as 0x03 equals no single bit and gives -1.
    for (int i = 0; i < static_cast<int>(sApp::kGroupCount); ++i)
        if (bit == (1u << i)) return i;
    return -1;
}

// Leading blanks and trailing blanks removed, into out (at most size - 1
// characters); false when the piece does not fit.
bool trimmed(const char* begin, const char* end, char* out, size_t size) {
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) --end;
    const size_t length = static_cast<size_t>(end - begin);
    // One byte is kept for the terminator: with a size of 256, 255 characters fit and 256 are
    // refused. A blank piece succeeds as an empty string.
    if (length >= size) return false;
    memcpy(out, begin, length);
    out[length] = '\0';
    return true;
}

// A decimal integer as the settings file holds it: leading blanks, a sign
// and digits; whatever follows is ignored, and no digits read as 0. False
// for a number outside the 32-bit range.
bool readDecimal(const char* text, s32* out) {
    // strtoll sets errno only on failure, so an ERANGE left by an earlier call would make a good
    // number look out of range.
    errno = 0;
    char* end = nullptr;
    const long long value = strtoll(text, &end, 10);
    if (end == text) {
        *out = 0;
        return true;
    }
    // 3000000000 fits a long long and is caught by the comparison; ERANGE catches numbers too long
    // even for that.
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<s32>(value);
    return true;
}

// The buffer must already hold a terminated string. Text that does not fit is cut, and the result
// stays terminated.
void append(char* out, u32 size, const char* text) {
    const size_t used = strlen(out);
    if (used + 1 >= size) return;
    snprintf(out + used, size - used, "%s", text);
}

}  // namespace

// ---- sApp::Item ----

bool sApp::Item::isValueAllowed(s32 value) const {
    VxObject* owner = mProperty.mpOwner;
    // A disabled option refuses every value, whatever its kind, so this comes before the table and
    // range checks.
    if (mpEnabled && !mpEnabled(owner)) return false;
    const bool masked = mpAllowed != nullptr;
    const u32 mask = masked ? mpAllowed(owner) : 0xFFFFFFFFu;
    switch (mKind) {
        case KIND_ENUM:
            if (!mpValues) return false;
            // Here the callback's mask is indexed by the value: value 3 needs mask bit 3 (0x8).
            // Only the low five bits of the value count, which keeps the shift defined, so 33 is
            // tested against bit 1.
            for (const EnumValue* v = mpValues; v->mpName; ++v)
                if (static_cast<s32>(v->mValue) == value)
                    return !masked || (mask & (1u << (static_cast<u32>(value) & 31))) != 0;
            return false;
        case KIND_FLAGS: {
            if (!mpValues) return false;
            // A single table value, or a combination of table values (what a
            // saved list of names reads back as); with a callback every value
            // taken must share a bit with its mask.
            const u32 bits = static_cast<u32>(value);
            u32 covered = 0;
            for (const EnumValue* v = mpValues; v->mpName; ++v) {
                const bool allowed = !masked || (v->mValue & mask) != 0;
                if (v->mValue == bits) return allowed;
                if (allowed && v->mValue != 0 && (v->mValue & ~bits) == 0) covered |= v->mValue;
            }
            // With table values 1, 2 and 4 and no callback, 5 is covered by 1 and 4 and passes,
            // while 9 covers only 1 and fails. Zero passes only through a zero entry in the table,
            // and only without a callback.
            return bits != 0 && covered == bits;
        }
        case KIND_INT: return mMinInt <= value && value <= mMaxInt;
        case KIND_BOOL: return true;
        default:  // real numbers are checked by setFloat
            return false;
    }
}

// A refused value is dropped silently; a caller that must know reads the value back.
void sApp::Item::setInt(s32 value) {
    if (mKind != KIND_ENUM && mKind != KIND_FLAGS && mKind != KIND_INT) return;
    if (isValueAllowed(value)) mProperty.setInteger(value);
}

void sApp::Item::setBool(bool value) {
    if (mpEnabled && !mpEnabled(mProperty.mpOwner)) return;
    mProperty.setU8(value ? 1 : 0);
}

void sApp::Item::setFloat(f32 value) {
    // The record's own type is checked too, so a float is never written through a property of
    // another type.
    if (mKind != KIND_FLOAT || mProperty.getType() != VX_TYPE_F32) return;
    if (mpEnabled && !mpEnabled(mProperty.mpOwner)) return;
    // A value that is not a number is neither below nor above the range;
    // it is refused like one outside it.
    if (std::isnan(value) || value < mMinFloat || value > mMaxFloat) return;
    mProperty.setF32(value);
}

s32 sApp::Item::getInt() const { return mProperty.getInteger(); }

bool sApp::Item::getBool() const { return mProperty.getU8() != 0; }

f32 sApp::Item::getFloat() const { return mProperty.getF32(); }

const char* sApp::Item::getValueName() const {
    const s32 value = getInt();
    // The whole value is compared, so a flags combination such as 3 in a table of 1 and 2 gives
    // "Unknown".
    if (mpValues)
        for (const EnumValue* v = mpValues; v->mpName; ++v)
            if (static_cast<s32>(v->mValue) == value) return v->mpName;
    return "Unknown";
}

void sApp::Item::formatValue(char* out, u32 size) const {
    if (!out || size == 0) return;
    // append needs a terminated string to start from, and a flags value with no bits set leaves
    // the text empty.
    out[0] = '\0';
    switch (mKind) {
        case KIND_ENUM: snprintf(out, size, "%s", getValueName()); break;
        case KIND_FLAGS: {
            const u32 current = static_cast<u32>(getInt());
            bool first = true;
            if (mpValues)
                for (const EnumValue* v = mpValues; v->mpName; ++v) {
                    if ((v->mValue & current) == 0) continue;
                    // parseValue splits at the bar and trims the blanks around it, so this
                    // separator must stay one it can read.
                    if (!first) append(out, size, " | ");
                    append(out, size, v->mpName);
                    first = false;
                }
            break;
        }
        // Six decimals are kept: 0.25 becomes 0.250000, and anything finer is rounded away.
        case KIND_FLOAT: snprintf(out, size, "%f", static_cast<double>(getFloat())); break;
        case KIND_INT: snprintf(out, size, "%d", getInt()); break;
        case KIND_BOOL: snprintf(out, size, "%s", getBool() ? "ON" : "OFF"); break;
        default: break;
    }
}

void sApp::Item::parseValue(const char* text) {
    if (!text) return;
    switch (mKind) {
        case KIND_ENUM:
            if (mpValues)
                for (const EnumValue* v = mpValues; v->mpName; ++v)
                    if (strcasecmp(v->mpName, text) == 0) {
                        // setInt checks again, so a known name whose value is not allowed at the
                        // moment changes nothing.
                        setInt(static_cast<s32>(v->mValue));
                        return;
                    }
            break;
        case KIND_FLAGS: {
            // One name, or names joined by '|' as formatValue writes them; any
            // name not in the table leaves the option unchanged.
            if (!mpValues) return;
            u32 value = 0;
            const char* piece = text;
            // For "A | C" with values 1 and 4, the pieces "A " and " C" are trimmed and matched,
            // and value goes from 1 to 5. Nothing is applied until every piece has matched, so one
            // bad name cannot leave half a combination set.
            for (;;) {
                const char* bar = strchr(piece, '|');
                const char* end = bar ? bar : piece + strlen(piece);
                char name[kValueTextSize];
                if (!trimmed(piece, end, name, sizeof name)) return;
                const EnumValue* match = nullptr;
                for (const EnumValue* v = mpValues; v->mpName && !match; ++v)
                    if (strcasecmp(v->mpName, name) == 0) match = v;
                if (!match) return;
                value |= match->mValue;
                if (!bar) break;
                piece = bar + 1;
            }
            setInt(static_cast<s32>(value));
            break;
        }
        // Text without a number reads as 0, which setFloat takes only when 0 lies within the
        // range.
        case KIND_FLOAT: setFloat(static_cast<f32>(atof(text))); break;
        case KIND_INT: {
            s32 value = 0;
            // An out-of-range number is ignored, not clamped: 3000000000 leaves the option as it
            // was.
            if (readDecimal(text, &value)) setInt(value);
            break;
        }
        case KIND_BOOL: {
            if (strcasecmp(text, "ON") == 0 || strcasecmp(text, "TRUE") == 0) {
                setBool(true);
            } else if (strcasecmp(text, "OFF") == 0 || strcasecmp(text, "FALSE") == 0) {
                setBool(false);
            } else {
                // "2" turns the option on; "0" turns it off, and so does a word without digits,
                // since it reads as 0.
                s32 value = 0;
                // A number too large for 32 bits is still not zero.
                setBool(!readDecimal(text, &value) || value != 0);
            }
            break;
        }
        default: break;
    }
}

void sApp::Item::registerProperties(VxPropertyList* list) {
    const char* name = mProperty.mName;
    switch (mKind) {
        case KIND_BOOL: list->addAccessor<VX_TYPE_BOOL, &Item::getBool, &Item::setBool>(this, name); break;
        case KIND_FLOAT: list->addAccessor<VX_TYPE_F32, &Item::getFloat, &Item::setFloat>(this, name); break;
        // Enum, flags and integer options all appear as plain integers here. The accessors belong
        // to the Item, not to the property's owner, so edits pass the checked setters.
        default: list->addAccessor<VX_TYPE_S32, &Item::getInt, &Item::setInt>(this, name); break;
    }
}

void sApp::Item::buildDebugMenu(VxPropertyList* menu) {
    if (mKind != KIND_ENUM) {
        registerProperties(menu);
        return;
    }
    // An enum shows its current name read-only, followed by one entry per table value that calls
    // setInt with that value.
    menu->addAccessor<VX_TYPE_CSTRING, &Item::getValueName>(this, mProperty.mName, VxProperty::ATTR_READONLY);
    if (mpValues)
        for (const EnumValue* v = mpValues; v->mpName; ++v) menu->addEvent32<&Item::setInt>(this, v->mpName, v->mValue);
}

// ---- The option table ----

sApp::Item* sApp::addOption(u8 kind, u16 groupMask, const VxProperty& property, EnabledFn enabled, u8 attr) {
    if (mOptionCount >= kMaxOptions) return nullptr;
    Item* item = new Item();
    item->mGroup = groupMask;
    item->mKind = kind;
    item->mAttr = attr;
    item->mProperty = property;
    // The copied record still carries the links of the list it came from; clearing them keeps the
    // copy from pointing into that list.
    item->mProperty.mpPrev = nullptr;
    item->mProperty.mpNext = nullptr;
    item->mpEnabled = enabled;
    mpOptions[mOptionCount++] = item;
    // The table owns the item, so the caller must not delete it. The caller still has to fill in
    // the limits or value table for the kind; a flags option needs mpValues set this way.
    return item;
}

bool sApp::addBoolOption(u16 groupMask, const VxProperty& property, EnabledFn enabled, u8 attr) {
    return addOption(KIND_BOOL, groupMask, property, enabled, attr) != nullptr;
}

bool sApp::addEnumOption(u16 groupMask, const VxProperty& property, const EnumValue* values, AllowedFn allowed,
                         EnabledFn enabled, u8 attr) {
    Item* item = addOption(KIND_ENUM, groupMask, property, enabled, attr);
    if (!item) return false;
    // Only the pointer is kept, so the table must outlive the option and end with a null name.
    item->mpValues = values;
    item->mpAllowed = allowed;
    return true;
}

bool sApp::addFloatOption(u16 groupMask, const VxProperty& property, f32 minimum, f32 maximum, EnabledFn enabled,
                          u8 attr) {
    Item* item = addOption(KIND_FLOAT, groupMask, property, enabled, attr);
    if (!item) return false;
    item->mMinFloat = minimum;
    item->mMaxFloat = maximum;
    return true;
}

bool sApp::addIntOption(u16 groupMask, const VxProperty& property, s32 minimum, s32 maximum, EnabledFn enabled,
                        u8 attr) {
    Item* item = addOption(KIND_INT, groupMask, property, enabled, attr);
    if (!item) return false;
    // Both limits are inclusive.
    item->mMinInt = minimum;
    item->mMaxInt = maximum;
    return true;
}

void sApp::loadOptions(u16 groupMask) {
    VxRegistry& settings = VxRegistry::getInstance();
    char text[kValueTextSize];
    for (const GroupSection& group : kGroupOrder) {
        if (!(groupMask & group.mBit)) continue;
        for (u32 i = 0; i < mOptionCount; ++i) {
            Item* item = mpOptions[i];
            // An option in GAME and SOUNDS (0x05) is read from both sections, and an accepted
            // value from SOUNDS replaces the one from GAME.
            if (!(item->mGroup & group.mBit)) continue;
            item->formatValue(text, sizeof text);
            const VxString value = settings.readString(group.mpSection, item->mProperty.mName, text);
            item->parseValue(value.getText());
        }
    }
}

void sApp::saveOptions() {
    VxRegistry& settings = VxRegistry::getInstance();
    char text[kValueTextSize];
    for (const GroupSection& group : kGroupOrder)
        for (u32 i = 0; i < mOptionCount; ++i) {
            Item* item = mpOptions[i];
            // An option in several groups is written to each of their sections.
            if (!(item->mGroup & group.mBit)) continue;
            item->formatValue(text, sizeof text);
            settings.writeString(group.mpSection, item->mProperty.mName, text);
        }
}

void sApp::deleteOptions() {
    for (u32 i = 0; i < mOptionCount; ++i) {
        delete mpOptions[i];
        mpOptions[i] = nullptr;
    }
    // With the count at zero getOption returns null for any index, and a second call does nothing.
    mOptionCount = 0;
}

const char* sApp::getGroupSection(u16 group) {
    // The match is exact, so a mask of several bits gives null.
    for (const GroupSection& g : kGroupOrder)
        if (g.mBit == group) return g.mpSection;
    return nullptr;
}

void sApp::setGroupNote(u16 groupMask, const char* text) {
    if (!text) text = "";
    // Slot i belongs to bit i, as in groupSlot. Longer text is cut to 511 characters, and mask
    // bits above 0x80 have no slot and are ignored.
    for (u32 i = 0; i < kGroupCount; ++i)
        if (groupMask & (1u << i)) snprintf(mGroupNotes[i], kGroupNoteLength, "%s", text);
}

const char* sApp::getGroupNote(u16 group) const {
    const int slot = groupSlot(group);
    // This points into the shell's own buffer, so a later setGroupNote changes the text the caller
    // holds.
    return slot < 0 ? nullptr : mGroupNotes[slot];
}

void sApp::registerProperties(VxPropertyList* list) {
    cSystem::registerProperties(list);
    // An option in several groups is listed once for each of them.
    for (const GroupSection& group : kGroupOrder)
        for (u32 i = 0; i < mOptionCount; ++i)
            if (mpOptions[i]->mGroup & group.mBit) mpOptions[i]->registerProperties(list);
    list->addMember<VX_TYPE_S32>(this, "mLanguage", &mLanguage);
    list->addMember<VX_TYPE_BOOL>(this, "mBackgroundMove", &mBackgroundMove);
}

void sApp::buildDebugMenu(VxPropertyList* menu) {
    for (const GroupSection& group : kGroupOrder)
        for (u32 i = 0; i < mOptionCount; ++i)
            if (mpOptions[i]->mGroup & group.mBit) mpOptions[i]->buildDebugMenu(menu);
}
