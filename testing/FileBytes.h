#pragma once
// Little-endian field access on byte vectors, for the fixtures of the model
// and motion-list tests.

#include <cstring>
#include <vector>

#include "engine/base/VxTypes.h"

namespace modeltest {

template <class T>
void poke(std::vector<u8>* b, size_t at, T v) {
    std::memcpy(b->data() + at, &v, sizeof(T));
}
template <class T>
T peek(const std::vector<u8>& b, size_t at) {
    T v;
    std::memcpy(&v, b.data() + at, sizeof(T));
    return v;
}

}  // namespace modeltest
