/*
 * Keeps the clipboard in one static store: a map from format to bytes with a lock count, and a
 * single open flag. Every public function holds the store's mutex for its whole body, so calls
 * from several threads do not interleave. lock hands out a pointer into the block's own vector,
 * which outlives that mutex; the count is what makes empty and setData leave the bytes alone
 * meanwhile.
 */
#include "platform/clipboard/Clipboard.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace platform::clipboard {

namespace {

struct Block {
    std::vector<uint8_t> bytes;
    // Locks nest: after two calls of lock, setData refuses the format until unlock has been called
    // twice.
    unsigned locks = 0;
};

struct Store {
    std::mutex mutex;
    std::map<uint32_t, Block> blocks;
    bool open = false;
};

Store& store() {
    static Store s;
    return s;
}

}  // namespace

bool open() {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.mutex);
    if (s.open) return false;
    s.open = true;
    return true;
}

bool close() {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.mutex);
    if (!s.open) return false;
    // This ends the protection of pointers still in use: after the next open, empty or setData may
    // free their bytes.
    for (auto& entry : s.blocks) entry.second.locks = 0;
    s.open = false;
    return true;
}

bool isOpen() {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.open;
}

bool empty() {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.mutex);
    if (!s.open) return false;
    for (const auto& entry : s.blocks) {
        if (entry.second.locks != 0) return false;
    }
    s.blocks.clear();
    return true;
}

bool setData(uint32_t format, const void* data, size_t size) {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.mutex);
    // A null pointer is accepted with size 0 and stores an empty block, which hasData then
    // reports.
    if (!s.open || (size != 0 && !data)) return false;
    auto found = s.blocks.find(format);
    if (found != s.blocks.end() && found->second.locks != 0) return false;
    std::vector<uint8_t> bytes;
    try {
        // The copy is built aside, so when this allocation fails the format's old block is still
        // whole.
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (size != 0) std::memcpy(bytes.data(), data, size);
    s.blocks[format].bytes.swap(bytes);
    return true;
}

bool hasData(uint32_t format) {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.blocks.count(format) != 0;
}

const void* lock(uint32_t format, size_t* size) {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.mutex);
    if (size) *size = 0;
    auto found = s.blocks.find(format);
    if (!s.open || found == s.blocks.end()) return nullptr;
    Block& block = found->second;
    ++block.locks;
    if (size) *size = block.bytes.size();
    // A block of no bytes still answers a pointer that is not null.
    static const uint8_t kNothing = 0;
    return block.bytes.empty() ? &kNothing : block.bytes.data();
}

bool unlock(uint32_t format) {
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.mutex);
    auto found = s.blocks.find(format);
    // The zero check keeps the unsigned count from wrapping, for instance when unlock comes after
    // close has cleared it.
    if (found == s.blocks.end() || found->second.locks == 0) return false;
    --found->second.locks;
    return true;
}

}  // namespace platform::clipboard
