/*
 * Wraps the compiler's __atomic builtins in overloads for 32-bit and 64-bit integers and for
 * pointers. Each public function forwards to a template in detail, which holds the one builtin
 * call for that operation and its memory order. The return values differ by operation: increment
 * and decrement give the value after the change, the others the value before it.
 */
#pragma once

#include <stdint.h>

// Interlocked operations on shared integers and pointers. Every operation
// is a full barrier (sequentially consistent).
namespace platform {

namespace detail {

// The compiler cannot deduce T through a nested name such as NonDeduced<T>::Type. With a plain T*
// parameter, a nullptr argument would take part in the deduction and make it fail.
template <class T>
struct NonDeduced {
    using Type = T;
};

template <class T>
inline T atomicIncrement(volatile T* dst) {
    return __atomic_add_fetch(dst, T(1), __ATOMIC_SEQ_CST);
}
// The result belongs to this very operation, so when several threads count down to 0, just one of
// them gets 0. Unsigned values wrap: 0 becomes the type's largest value.
template <class T>
inline T atomicDecrement(volatile T* dst) {
    return __atomic_sub_fetch(dst, T(1), __ATOMIC_SEQ_CST);
}
template <class T>
inline T atomicExchange(volatile T* dst, T value) {
    return __atomic_exchange_n(dst, value, __ATOMIC_SEQ_CST);
}
// Returns the value before the addition: with 5 stored, adding 3 returns 5 and leaves 8. On
// unsigned types, adding the largest value takes one off.
template <class T>
inline T atomicExchangeAdd(volatile T* dst, T value) {
    return __atomic_fetch_add(dst, value, __ATOMIC_SEQ_CST);
}
// With 7 stored, exchange 9 and comparand 7 store 9 and return 7; comparand 5 stores nothing and
// also returns 7. The caller therefore learns of success by comparing the result with the
// comparand it passed.
template <class T>
inline T atomicCompareExchange(volatile T* dst, T exchange, T comparand) {
    // The false asks for the strong form, which does not fail while the values are equal; the weak
    // form could, and the result would then look like success. On failure the builtin writes the
    // value it found into comparand, a local copy.
    __atomic_compare_exchange_n(dst, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;  // holds the initial value whether or not the exchange happened
}

}  // namespace detail

// Increment/decrement return the new value.
inline int32_t interlockedIncrement(volatile int32_t* dst) { return detail::atomicIncrement(dst); }
inline uint32_t interlockedIncrement(volatile uint32_t* dst) { return detail::atomicIncrement(dst); }
inline int64_t interlockedIncrement(volatile int64_t* dst) { return detail::atomicIncrement(dst); }
inline uint64_t interlockedIncrement(volatile uint64_t* dst) { return detail::atomicIncrement(dst); }

inline int32_t interlockedDecrement(volatile int32_t* dst) { return detail::atomicDecrement(dst); }
inline uint32_t interlockedDecrement(volatile uint32_t* dst) { return detail::atomicDecrement(dst); }
inline int64_t interlockedDecrement(volatile int64_t* dst) { return detail::atomicDecrement(dst); }
inline uint64_t interlockedDecrement(volatile uint64_t* dst) { return detail::atomicDecrement(dst); }

// Exchange, exchange-add and compare-exchange return the initial value.
inline int32_t interlockedExchange(volatile int32_t* dst, int32_t value) { return detail::atomicExchange(dst, value); }
inline uint32_t interlockedExchange(volatile uint32_t* dst, uint32_t value) {
    return detail::atomicExchange(dst, value);
}
inline int64_t interlockedExchange(volatile int64_t* dst, int64_t value) { return detail::atomicExchange(dst, value); }
inline uint64_t interlockedExchange(volatile uint64_t* dst, uint64_t value) {
    return detail::atomicExchange(dst, value);
}

inline int32_t interlockedExchangeAdd(volatile int32_t* dst, int32_t value) {
    return detail::atomicExchangeAdd(dst, value);
}
inline uint32_t interlockedExchangeAdd(volatile uint32_t* dst, uint32_t value) {
    return detail::atomicExchangeAdd(dst, value);
}
inline int64_t interlockedExchangeAdd(volatile int64_t* dst, int64_t value) {
    return detail::atomicExchangeAdd(dst, value);
}
inline uint64_t interlockedExchangeAdd(volatile uint64_t* dst, uint64_t value) {
    return detail::atomicExchangeAdd(dst, value);
}

// Stores exchange when *dst equals comparand.
inline int32_t interlockedCompareExchange(volatile int32_t* dst, int32_t exchange, int32_t comparand) {
    return detail::atomicCompareExchange(dst, exchange, comparand);
}
// The new value comes before the expected one. Both have the same type, so swapped arguments
// compile without an error.
inline uint32_t interlockedCompareExchange(volatile uint32_t* dst, uint32_t exchange, uint32_t comparand) {
    return detail::atomicCompareExchange(dst, exchange, comparand);
}
inline int64_t interlockedCompareExchange(volatile int64_t* dst, int64_t exchange, int64_t comparand) {
    return detail::atomicCompareExchange(dst, exchange, comparand);
}
inline uint64_t interlockedCompareExchange(volatile uint64_t* dst, uint64_t exchange, uint64_t comparand) {
    return detail::atomicCompareExchange(dst, exchange, comparand);
}

// Pointers (the pointee type comes from dst alone, so nullptr may be passed).
template <class T>
inline T* interlockedExchange(T* volatile* dst, typename detail::NonDeduced<T*>::Type value) {
    return detail::atomicExchange<T*>(dst, value);
}
// The volatile applies to the stored pointer, not to what it points at. Only addresses are
// compared, so a pointer that changed and changed back counts as unchanged.
template <class T>
inline T* interlockedCompareExchange(T* volatile* dst, typename detail::NonDeduced<T*>::Type exchange,
                                     typename detail::NonDeduced<T*>::Type comparand) {
    return detail::atomicCompareExchange<T*>(dst, exchange, comparand);
}

}  // namespace platform
