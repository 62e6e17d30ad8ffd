/*
 * Loads, saves and queries a message table: texts reached by index, and labels that map a string
 * to such an index through a hash table with chained entries. load turns file offsets and link
 * numbers into pointers between its own blocks, checks them all, and only then replaces the old
 * contents. save reverses the conversion by subtracting block starts. A lookup goes from label to
 * hashes, to a slot's chain, to an index that getMessage bounds-checks.
 */
#include "engine/gui/rGUIMessage.h"

#include <cstring>

#include "engine/core/VxCrc.h"
#include "engine/core/VxStream.h"
#include "engine/gui/nGUITextFile.h"

VX_DTI_DEFINE(rGUIMessage, cResource, 0);

namespace {
constexpr u32 kGUIMessageMaxFileBytes = 64u << 20;
// Five 32-bit words. A Label in memory holds pointers instead of the last two, so entries are
// decoded word by word and not copied whole.
constexpr u32 kLabelBytes = 20;
constexpr u32 kNoEntry = 0xFFFFFFFFu;  // what the file stores for label 0

// A file link: 0 none, 0xFFFFFFFF label 0, k label k. False for a label the
// file does not have.
bool decodeLink(u32 word, u32 labelNum, u32* index, bool* none) {
    *none = word == 0;
    *index = word == kNoEntry ? 0 : word;
    return *none || *index < labelNum;
}
// The reverse of decodeLink; label must point into the array at base. A null pointer gives 0, base
// + 5 gives 5, and base itself gives 0xFFFFFFFF because 0 already means no link.
u32 encodeLink(const rGUIMessage::Label* label, const rGUIMessage::Label* base) {
    if (!label) return 0;
    const u32 k = static_cast<u32>(label - base);
    return k == 0 ? kNoEntry : k;
}
}  // namespace

rGUIMessage::rGUIMessage() { mAttr = ATTR_NATIVE; }

rGUIMessage::~rGUIMessage() { clear(); }

void* rGUIMessage::allocBlock(size_t size) { return vxObjectTryAlloc(&rGUIMessage::DTI, size ? size : 1, 16); }

void rGUIMessage::freeBlock(void* block) {
    if (block) vxObjectFree(&rGUIMessage::DTI, block);
}

// Labels, hash slots and message pointers all refer into the blocks freed here, so they are reset
// together; a slot left behind would send findLabel into freed memory.
void rGUIMessage::clear() {
    freeBlock(mpLabel);
    freeBlock(mpLabelName);
    freeBlock(mpName);
    freeBlock(mpText);
    freeBlock(static_cast<void*>(mpMessage));
    mpLabel = nullptr;
    mpLabelName = nullptr;
    mpName = nullptr;
    mpText = nullptr;
    mpMessage = nullptr;
    mLabelNum = mLabelNameSize = mMessageNum = mTextSize = 0;
    mHeaderValue32 = 0xFFFFFFFFu;
    mHeaderValue64 = 0;
    std::memset(static_cast<void*>(mpHashTable), 0, sizeof(mpHashTable));
}

bool rGUIMessage::load(VxStream* stream) {
    std::vector<u8> bytes;
    if (!nGUI::readWholeStream(stream, kGUIMessageMaxFileBytes, &bytes)) {
        mpError = "file unreadable or too large";
        return false;
    }
    nGUI::ByteCursor in(bytes.data(), static_cast<u32>(bytes.size()));
    // What this load makes, given back unless the whole file passes.
    Label* labels = nullptr;
    char *labelNames = nullptr, *name = nullptr, *text = nullptr;
    const char** messages = nullptr;
    // Blocks not yet allocated are still null, which freeBlock skips, so this can be called from
    // any step below.
    auto fail = [&](const char* why) {
        for (void* p : {static_cast<void*>(labels), static_cast<void*>(labelNames), static_cast<void*>(name),
                        static_cast<void*>(text), static_cast<void*>(messages)})
            freeBlock(p);
        mpError = why;
        return false;
    };

    u32 magic = 0, version = 0;
    if (!in.u32le(&magic) || magic != kMagic) return fail("not a message file");
    if (!in.u32le(&version)) return fail("truncated header");
    if (version != kVersion) return fail("unknown message version");
    u32 header32 = 0, L = 0, M = 0, N = 0, T = 0, K = 0;
    u64 header64 = 0;
    // These reads go unchecked one by one; the single failed() test after them covers the whole
    // group, before any count is used.
    in.u32le(&header32);
    in.u64le(&header64);
    in.u32le(&L);
    in.u32le(&M);
    in.u32le(&N);
    in.u32le(&T);
    in.u32le(&K);
    if (in.failed()) return fail("truncated header");
    // Widened to 64 bits before adding, since a K of 0xFFFFFFFF would wrap to 0 and pass. The
    // extra byte is the terminator.
    if (!in.has(u64{K} + 1, 1)) return fail("name outside the file");
    name = static_cast<char*>(allocBlock(size_t{K} + 1));
    if (!name) return fail("out of memory");
    std::memcpy(name, in.take(u64{K} + 1), K);
    // Written here so that the name ends whatever the file's last byte holds.
    name[K] = '\0';

    // Label entries and the hash table: their file bytes, decoded once the blocks after them are checked.
    const u8* entryBytes = nullptr;
    const u8* slotBytes = nullptr;
    if (L > 0) {
        if (!in.has(L, kLabelBytes)) return fail("labels outside the file");
        entryBytes = in.take(u64{L} * kLabelBytes);
        slotBytes = in.take(kHashSlots * 4);
        if (!slotBytes) return fail("hash table outside the file");
    }
    // With N at 0 labelNames stays null. A file that still has labels is then refused by the
    // nameOffset >= N test, before memchr could use the pointer.
    if (N > 0) {
        const u8* p = in.take(N);
        if (!p) return fail("label names outside the file");
        labelNames = static_cast<char*>(allocBlock(N));
        if (!labelNames) return fail("out of memory");
        std::memcpy(labelNames, p, N);
    }
    const u8* textBytes = in.take(T);
    if (!textBytes) return fail("texts outside the file");
    text = static_cast<char*>(allocBlock(T));
    if (!text) return fail("out of memory");
    if (T) std::memcpy(text, textBytes, T);

    // Collected in a local table, so the current one keeps working if a later check fails.
    const Label* heads[kHashSlots] = {};
    if (L > 0) {
        labels = static_cast<Label*>(allocBlock(size_t{L} * sizeof(Label)));
        if (!labels) return fail("out of memory");
        for (u32 i = 0; i < L; ++i) {
            const u8* e = entryBytes + size_t{i} * kLabelBytes;
            nGUI::ByteCursor f(e, kLabelBytes);
            u32 word = 0, h2 = 0, h3 = 0, nameOffset = 0, link = 0;
            f.u32le(&word);
            f.u32le(&h2);
            f.u32le(&h3);
            f.u32le(&nameOffset);
            f.u32le(&link);
            // The name must lie in the label-name block and end there.
            if (nameOffset >= N || !std::memchr(labelNames + nameOffset, 0, N - nameOffset))
                return fail("label name outside the label-name block");
            u32 next = 0;
            bool none = false;
            if (!decodeLink(link, L, &next, &none)) return fail("label link out of range");
            // The link may point to a label further on that is not filled in yet; that is fine
            // because the array is already allocated at full size and the index was checked
            // against L.
            labels[i] = Label{word, h2, h3, labelNames + nameOffset, none ? nullptr : labels + next};
        }
        for (u32 s = 0; s < kHashSlots; ++s) {
            nGUI::ByteCursor f(slotBytes + s * 4, 4);
            u32 word = 0, index = 0;
            bool none = false;
            f.u32le(&word);
            if (!decodeLink(word, L, &index, &none)) return fail("hash slot out of range");
            heads[s] = none ? nullptr : labels + index;
        }
        // Every chain must end. Each label is walked once: a chain that
        // reaches a label of an earlier chain ends as that one did.
        std::vector<u16> seen(L, 0);
        // The mark is the slot number plus 1, leaving 0 for unvisited. While walking slot 4, a
        // label marked 5 was already met on this walk, so the chain loops; one marked 3 belongs to
        // slot 2's chain, which is known to end, so the walk stops there.
        for (u32 s = 0; s < kHashSlots; ++s)
            for (const Label* l = heads[s]; l; l = l->mpNext) {
                u16& mark = seen[static_cast<size_t>(l - labels)];
                if (mark == s + 1) return fail("label chains loop");
                if (mark) break;
                mark = static_cast<u16>(s + 1);
            }
    }

    // The texts: M terminated texts one after another (so at least M bytes).
    if (M > T) return fail("fewer texts than the count");
    messages = static_cast<const char**>(allocBlock(size_t{M ? M : 1} * sizeof(char*)));
    if (!messages) return fail("out of memory");
    u32 at = 0;
    // For the text block "Hi\0\0" with M = 2, text 0 starts at 0 and text 1 at 3, where it is an
    // empty string. at is then 4, equal to T, so a third text would be refused.
    for (u32 i = 0; i < M; ++i) {
        const void* end = at < T ? std::memchr(text + at, 0, T - at) : nullptr;
        if (!end) return fail("fewer texts than the count");
        messages[i] = text + at;
        at = static_cast<u32>(static_cast<const char*>(end) - text) + 1;
    }

    // Must come after the last check, as it frees the old contents, and before the assignments, as
    // it resets the same members.
    clear();
    mVersion = version;
    mHeaderValue32 = header32;
    mHeaderValue64 = header64;
    mLabelNum = L;
    mpLabel = labels;
    mLabelNameSize = N;
    mpLabelName = labelNames;
    mMessageNum = M;
    mpName = name;
    mTextSize = T;
    mpText = text;
    mpMessage = messages;
    // The heads point into labels, which is now mpLabel itself and not a copy, so they stay valid.
    std::memcpy(static_cast<void*>(mpHashTable), heads, sizeof(heads));
    mpError = "";
    return true;
}

bool rGUIMessage::save(VxStream* stream) {
    if (!stream) return false;
    std::vector<u8> out;
    using nGUI::put32;
    // The order must match the reads in load; the 64-bit value goes out low half first, as u64le
    // takes it.
    put32(&out,
          {kMagic, mVersion, mHeaderValue32, static_cast<u32>(mHeaderValue64), static_cast<u32>(mHeaderValue64 >> 32),
           mLabelNum, mMessageNum, mLabelNameSize, mTextSize});
    nGUI::putName(&out, mpName);
    if (mLabelNum > 0) {
        for (u32 i = 0; i < mLabelNum; ++i) {
            const Label& l = mpLabel[i];
            // The name pointer becomes an offset into the label-name block again, so that block
            // has to be written whole and unchanged below.
            put32(&out,
                  {l.mIndexWord, l.mHash2, l.mHash3, static_cast<u32>(l.mpName - mpLabelName),
                   encodeLink(l.mpNext, mpLabel)});
        }
        for (const Label* head : mpHashTable) put32(&out, {encodeLink(head, mpLabel)});
    }
    nGUI::putBytes(&out, mpLabelName, mLabelNameSize);
    nGUI::putBytes(&out, mpText, mTextSize);
    return stream->write(out.data(), static_cast<u32>(out.size())) == out.size();
}

// Each hash seeds the next, so the order is fixed. The first picks the slot; the other two are
// compared with those stored in the label.
void rGUIMessage::labelHashes(const char* label, u32* h1, u32* h2, u32* h3) {
    *h1 = crc32(label, 0xFFFFFFFFu);
    *h2 = crc32(label, *h1);
    *h3 = crc32(label, *h2);
}

const rGUIMessage::Label* rGUIMessage::findLabel(const char* label) const {
    if (!label || mLabelNum == 0) return nullptr;
    u32 h1, h2, h3;
    labelHashes(label, &h1, &h2, &h3);
    // The low byte of the first hash is the slot: 0x1234ABCD gives 0xCD, slot 205.
    for (const Label* l = mpHashTable[h1 & 0xFF]; l; l = l->mpNext) {
        if (l->mHash2 != h2 || l->mHash3 != h3) continue;
        // Two equal hashes are enough unless the label asks for a name comparison; if that
        // comparison fails, the walk goes on, since another label in the chain may share the
        // hashes.
        if (!l->compareName() || (l->mpName && std::strcmp(l->mpName, label) == 0)) return l;
    }
    return nullptr;
}

// Returns -1 for an unknown label. Passed on to getMessage, that becomes 0xFFFFFFFF, which is
// beyond the message count and so yields "".
s32 rGUIMessage::getMessageIndex(const char* label) const {
    const Label* l = findLabel(label);
    return l ? static_cast<s32>(l->index()) : -1;
}

// Never returns null: an index out of range, or a table that is not loaded, gives an empty string.
// Label indices are not checked against the message count in load, so this test is what bounds
// them.
const char* rGUIMessage::getMessage(u32 index) const {
    return index < mMessageNum && mpMessage ? mpMessage[index] : "";
}
