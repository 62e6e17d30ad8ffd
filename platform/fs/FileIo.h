#pragma once
// Whole reads and writes on a descriptor, and the one way a file is replaced
// as a whole. Any thread may call them; each call works on the descriptor
// or path it is given.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <type_traits>

namespace platform::fs {

// Reads until n bytes are in or the file ends: the count, or -1 with errno
// set. Interrupted calls are repeated. The At form reads at offset and
// leaves the file position alone.
int64_t readFull(int fd, void* buffer, size_t n);
int64_t readFullAt(int fd, void* buffer, size_t n, uint64_t offset);
// Writes all n bytes: false with errno set (ENOSPC when the system takes
// nothing). Interrupted calls are repeated.
bool writeFull(int fd, const void* buffer, size_t n);
bool writeFullAt(int fd, const void* buffer, size_t n, uint64_t offset);
// Reads from the file position to the end, appending to out.
bool readToEnd(int fd, std::string& out);

enum class Replace : uint8_t {
    Always,  // the new file takes the place of whatever is there
    KeepExisting,  // a file already there stays; the new one is dropped
};

// Makes a file at target (a system path) in one step: a new file is made
// beside it (created with mode, less the umask), fill writes its contents
// through the descriptor (and may set its mode and times), then it is
// flushed to the disk, renamed onto target, and the folder is flushed so
// the rename lasts. False with errno set when any step fails; the new file
// is then gone and target untouched (a failure to flush the folder comes
// after the rename).
using FillFile = bool (*)(int fd, void* context);
bool replaceFileAtomically(const std::string& target, unsigned mode, Replace how, FillFile fill, void* context);

template <class Fill>
bool replaceFileAtomically(const std::string& target, unsigned mode, Replace how, Fill&& fill) {
    using F = std::remove_reference_t<Fill>;
    return replaceFileAtomically(
        target, mode, how, [](int fd, void* context) { return (*static_cast<F*>(context))(fd); },
        const_cast<void*>(static_cast<const void*>(&fill)));
}

}  // namespace platform::fs
