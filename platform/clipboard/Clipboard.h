#pragma once
// The process's clipboard: blocks of bytes under numbered formats, shared by
// everything in the process. One user at a time holds it open; while open,
// that user may empty it, store blocks and lock blocks for reading. A locked
// block stays where it is (emptying the clipboard or replacing the block is
// refused) until it is unlocked or the clipboard is closed.

#include <stddef.h>
#include <stdint.h>

namespace platform::clipboard {

// Opens the clipboard; false while it is already open.
bool open();
// Closes it and releases every lock still held; false when it was not open.
bool close();
bool isOpen();

// Removes every block; false when the clipboard is not open or a block is
// locked.
bool empty();
// Stores a copy of the size bytes under the format, replacing the format's
// block; false when the clipboard is not open, the format's block is locked
// or memory runs out.
bool setData(uint32_t format, const void* data, size_t size);
// True when a block is stored under the format (whether open or not).
bool hasData(uint32_t format);

// Locks the format's block and gives its bytes and size; null (size 0) when
// the clipboard is not open or holds no block under the format. Every lock
// needs its unlock.
const void* lock(uint32_t format, size_t* size);
// False when the format's block is not locked.
bool unlock(uint32_t format);

}  // namespace platform::clipboard
