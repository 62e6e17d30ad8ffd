/*
 * Implements the string as a handle on an immutable, counted buffer. New text gets its buffer from
 * allocBuffer with one reference; copying only raises the count, and release lowers it and frees
 * the buffer at zero. The heap pointer is shared by the whole process and is looked up anew for
 * both allocation and freeing, so it must not change while a buffer is alive.
 */
#include "engine/core/VxString.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/base/VxAssert.h"
#include "engine/core/VxAllocator.h"
#include "engine/core/VxErrorHandler.h"
#include "engine/core/VxMemory.h"
#include "platform/sys/Atomic.h"

namespace {
constexpr u32 kStringCategory = 2;
constexpr u32 kStringTemporaryCategory = 5;
constexpr u32 kScratchSize = 1024;

constinit std::atomic<VxAllocator*> sHeap{nullptr};
}  // namespace

void VxString::setHeap(VxAllocator* heap) { sHeap.store(heap, std::memory_order_release); }

VxAllocator* VxString::getHeap() {
    VxAllocator* heap = sHeap.load(std::memory_order_acquire);
    return heap ? heap : getCategoryAllocator(kStringCategory);
}

VxString::Buffer* VxString::allocBuffer(u32 length) {
    VxAllocator* heap = getHeap();
    void* p = nullptr;
    // The block covers the 8-byte header, the text and its NUL: a length of 5 asks for 17 bytes
    // and uses 14. Without the length test the 32-bit sum could wrap to a small block.
    if (heap && length <= 0xFFFFFFFFu - kBufferOverhead) p = heap->alloc(length + kBufferOverhead, 16);
    if (!p) VxErrorHandler::fatal("ERR08 : Memory overrun.(%s)", "VxString");
    Buffer* b = static_cast<Buffer*>(p);
    b->mRefCount = 1;
    b->mLength = length;
    b->text()[length] = '\0';
    return b;
}

void VxString::adopt(Buffer* buffer) {
    release();
    mpBuffer = buffer;
}

void VxString::assign(const char* text) {
    if (!text || !*text) {
        release();
        return;
    }
    size_t n = std::strlen(text);
    if (n > 0xFFFFFFFFu - kBufferOverhead) VxErrorHandler::fatal("ERR08 : Memory overrun.(%s)", "VxString");
    Buffer* b = allocBuffer(static_cast<u32>(n));
    std::memcpy(b->text(), text, n);
    adopt(b);
}

void VxString::release() {
    Buffer* b = mpBuffer;
    if (!b) return;
    mpBuffer = nullptr;
    const s32 left = platform::interlockedDecrement(&b->mRefCount);
    VX_ASSERT(left >= 0);  // a buffer released more often than it was shared
    // Only the thread that brings the count to zero sees 0 here, so the buffer is freed once.
    if (left == 0) getHeap()->free(b);
}

void VxString::copy(const VxString& other) {
    if (mpBuffer == other.mpBuffer) return;
    Buffer* b = other.mpBuffer;
    // Take the new reference before dropping the old one, so that copying a
    // string that only this one keeps alive stays sound.
    if (b) {
        [[maybe_unused]] const s32 shared = platform::interlockedIncrement(&b->mRefCount);
        VX_ASSERT(shared > 1);  // the other string keeps a reference of its own
    }
    release();
    mpBuffer = b;
}

VxString& VxString::operator=(VxString&& other) noexcept {
    if (this != &other) {
        release();
        mpBuffer = other.mpBuffer;
        other.mpBuffer = nullptr;
    }
    return *this;
}

s32 VxString::getRefCount() const { return mpBuffer ? __atomic_load_n(&mpBuffer->mRefCount, __ATOMIC_ACQUIRE) : 0; }

VxString VxString::concat(const VxString& a, const VxString& b) {
    // Joining with an empty side yields the other side's text, shared.
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    u32 la = a.getLength(), lb = b.getLength();
    // Subtracting on the right keeps the test itself from wrapping: la already passed the same
    // limit when its buffer was made.
    if (lb > 0xFFFFFFFFu - kBufferOverhead - la) VxErrorHandler::fatal("ERR08 : Memory overrun.(%s)", "VxString");
    Buffer* buf = allocBuffer(la + lb);
    std::memcpy(buf->text(), a.getText(), la);
    std::memcpy(buf->text() + la, b.getText(), lb);
    VxString result;
    result.mpBuffer = buf;
    return result;
}

void VxString::format(const char* format, ...) {
    char* scratch = static_cast<char*>(vxCategoryAlloc(kStringTemporaryCategory, kScratchSize, 16, 0, "VxString"));
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(scratch, kScratchSize, format ? format : "", args);
    va_end(args);
    if (n < 0) scratch[0] = '\0';
    // vsnprintf may store 1023 characters, so this cut at index 1022 sets the limit. Formatting is
    // complete before assign releases the old buffer, so arguments may point into this string's
    // own text.
    scratch[kFormatMaxLength] = '\0';
    assign(scratch);
    vxCategoryFree(kStringTemporaryCategory, scratch);
}
