#pragma once
// A list of property records that a class fills in its registerProperties,
// parent first, and the add helpers every class uses for that.
//
// Records are chained newest to oldest through mpNext and back through
// mpPrev; the head is the newest record and getLast the oldest (the first
// registered). All lists draw their records from one pool under one lock: a
// free list of returned records, a first block of 8192 records in static
// storage and further blocks of 1024 records from the allocator of
// VxPropertyList's category. A list returns its records when it is released
// or destroyed.
//
// Add helpers (the member functions are template arguments, so each
// accessor costs one small generated function and no storage):
//   addMember<Type>(this, "name", &mField, attr)
//   addMemberArray<Type>(this, "name", mArray, attr)             indexed, count from the array
//   addMemberArrayCount<Type>(this, "name", pointer, count, attr)
//   addAccessor<Type, &C::get, &C::set>(this, "name", attr)      set may be omitted (read only)
//   addIndexedAccessor<Type, &C::get, &C::set, &C::count, &C::resize>(this, "name", attr)
//   addCustom(this, "name", "resource", &mField, attr)           custom types by name
//   addAccessorCustom<&C::get, &C::set>(this, "name", "resource", attr)
//   addIndexedAccessorCustom<&C::get, &C::set, &C::count>(this, "name", "resource", attr)
//   addEvent<&C::fn>(this, "name", attr)                         fn(): a command
//   addEvent32<&C::fn>(this, "name", argument, attr)             fn(u32)
//   addMarker(VX_TYPE_GROUP, "name")                             menu structure
// Commands always carry attributes 0x0008 and 0x0002.
//
// Accessor forms accepted (const or not; the indexed forms take a trailing
// u32 index, also after the value of a setter):
//   getter:  V get()            value or const V& (scalars, compounds)
//            const V* get(V* scratch)        compounds: returns scratch or own storage
//            const char* get()  string, cstring
//            T* get()           class, classref (T derived from VxObject)
//   setter:  void set(V)  void set(const V&)  void set(const V*)
//            void set(const char*)          string, cstring
//            void set(T*)                   class, classref: an object not of kind T is refused
//   count:   u32 count()        resize: void resize(u32), or bool resize(u32) when it can fail
// V must be a plain type of the code's stride (vxPropertyStride): bool for
// bool, u64 for u64, VxVector4 for vector3, VxMatrix for matrix44, ...

#include <cstring>
#include <new>
#include <type_traits>

#include "engine/core/VxObject.h"
#include "engine/core/VxProperty.h"

class VxPropertyList : public VxObject {
    VX_DTI_DECLARE(VxPropertyList)

public:
    static constexpr u32 kFirstBlockRecords = 8192;
    static constexpr u32 kBlockRecords = 1024;

    VxPropertyList() = default;
    ~VxPropertyList() override;
    VxPropertyList(const VxPropertyList&) = delete;
    VxPropertyList& operator=(const VxPropertyList&) = delete;

    // Copies the record into a pool record with cleared links and makes it
    // the newest.
    VxProperty* add(const VxProperty& record);
    // Copies the record in just after `position` in registration order, or
    // as the first (oldest) record when `position` is null. Returns the copy.
    VxProperty* insert(const VxProperty& record, VxProperty* position);
    // Inserts copies of the other list's records in its registration order,
    // the first after `position`; returns the last record inserted (null
    // when the other list is empty).
    VxProperty* insertList(const VxPropertyList& other, VxProperty* position);

    VxProperty* getHead() const { return mpHead; }
    // The oldest record (the first registered) or null.
    VxProperty* getLast() const;
    // The i-th record in registration order (0 = oldest) or null.
    VxProperty* getAt(u32 i) const;
    u32 getCount() const;
    // The newest record with the name (so a derived class's record hides
    // its parent's); null when none.
    VxProperty* findByName(const char* name) const;
    // The same search limited to records of the type code.
    VxProperty* find(u32 type, const char* name) const;

    // Returns every record to the pool and empties the list.
    void release();

    // ---- Add helpers ----
    template <u32 Type, class C, class F>
    VxProperty* addMember(C* owner, const char* name, F* member, u32 attr = 0) {
        checkMember<Type, F>();
        VxProperty p;
        p.initMember(owner, Type, name, const_cast<std::remove_cv_t<F>*>(member), attr & ~VxProperty::ATTR_INDEXED, 0);
        setPointee<Type, F>(p);
        return add(p);
    }

    template <u32 Type, class C, class F, size_t N>
    VxProperty* addMemberArray(C* owner, const char* name, F (&array)[N], u32 attr = 0) {
        static_assert(N <= 0xFFFFFFFFu, "array too long for a property");
        return addMemberArrayCount<Type>(owner, name, &array[0], static_cast<u32>(N), attr);
    }

    template <u32 Type, class C, class F>
    VxProperty* addMemberArrayCount(C* owner, const char* name, F* first, u32 count, u32 attr = 0) {
        checkMember<Type, F>();
        VxProperty p;
        p.initMember(owner, Type, name, const_cast<std::remove_cv_t<F>*>(first), attr | VxProperty::ATTR_INDEXED,
                     count);
        setPointee<Type, F>(p);
        return add(p);
    }

    template <u32 Type, auto Getter, auto Setter = nullptr, class C>
    VxProperty* addAccessor(C* owner, const char* name, u32 attr = 0) {
        checkOwner<C, typename Pmf<decltype(Getter)>::Class>();
        VxProperty p;
        p.initAccessor(owner, Type, name, thunkGet<Type, Getter, false>(), thunkSet<Type, Setter, false>(),
                       attr & ~VxProperty::ATTR_INDEXED, nullptr, nullptr);
        return add(p);
    }

    template <u32 Type, auto Getter, auto Setter, auto Count, auto Resize = nullptr, class C>
    VxProperty* addIndexedAccessor(C* owner, const char* name, u32 attr = 0) {
        checkOwner<C, typename Pmf<decltype(Getter)>::Class>();
        VxProperty p;
        p.initAccessor(owner, Type, name, thunkGet<Type, Getter, true>(), thunkSet<Type, Setter, true>(),
                       attr | VxProperty::ATTR_INDEXED, thunkCount<Count>(), thunkResize<Resize>());
        return add(p);
    }

    template <class C, class F>
    VxProperty* addCustom(C* owner, const char* name, const char* typeName, F* member, u32 attr = 0) {
        checkMember<VX_TYPE_CUSTOM, F>();
        VxProperty p;
        p.initCustom(owner, name, typeName, const_cast<std::remove_cv_t<F>*>(member), attr & ~VxProperty::ATTR_INDEXED,
                     0);
        return add(p);
    }

    template <auto Getter, auto Setter = nullptr, class C>
    VxProperty* addAccessorCustom(C* owner, const char* name, const char* typeName, u32 attr = 0) {
        checkOwner<C, typename Pmf<decltype(Getter)>::Class>();
        VxProperty p;
        p.initAccessorCustom(owner, name, typeName, thunkGet<VX_TYPE_CUSTOM, Getter, false>(),
                             thunkSet<VX_TYPE_CUSTOM, Setter, false>(), attr & ~VxProperty::ATTR_INDEXED, nullptr,
                             nullptr);
        return add(p);
    }

    template <auto Getter, auto Setter, auto Count, class C>
    VxProperty* addIndexedAccessorCustom(C* owner, const char* name, const char* typeName, u32 attr = 0) {
        checkOwner<C, typename Pmf<decltype(Getter)>::Class>();
        VxProperty p;
        p.initAccessorCustom(owner, name, typeName, thunkGet<VX_TYPE_CUSTOM, Getter, true>(),
                             thunkSet<VX_TYPE_CUSTOM, Setter, true>(), attr | VxProperty::ATTR_INDEXED,
                             thunkCount<Count>(), thunkResize<nullptr>());
        return add(p);
    }

    template <auto Function, class C>
    VxProperty* addEvent(C* owner, const char* name, u32 attr = 0) {
        using T = Pmf<decltype(Function)>;
        static_assert(T::kArity == 0, "an event function takes no argument");
        checkOwner<C, typename T::Class>();
        VxProperty p;
        p.initEvent(
            owner, name, [](VxObject* o) { (static_cast<typename T::Class*>(o)->*Function)(); }, attr);
        return add(p);
    }

    template <auto Function, class C>
    VxProperty* addEvent32(C* owner, const char* name, u32 argument, u32 attr = 0) {
        using T = Pmf<decltype(Function)>;
        static_assert(T::kArity == 1, "an event32 function takes one 32-bit argument");
        checkOwner<C, typename T::Class>();
        VxProperty p;
        p.initEvent32(
            owner, name,
            [](VxObject* o, u32 a) {
                (static_cast<typename T::Class*>(o)->*Function)(static_cast<typename T::template Arg<0>>(a));
            },
            argument, attr);
        return add(p);
    }

    VxProperty* addMarker(u32 type, const char* name, u32 attr = 0) {
        VxProperty p;
        p.initMarker(type, name, attr);
        return add(p);
    }

    // ---- Pool ----
    // Takes a record: the free list's head, else the next unused record of
    // the current block; a full block is followed by a new one of 1024
    // records. A block that cannot be allocated ends the program through
    // the fatal handler.
    static VxProperty* allocRecord();
    // Frees every dynamically allocated block, newest first. The last use of
    // the pool at shutdown: records of freed blocks must no longer be in use.
    static void freePoolBlocks();
    // Pool figures for diagnostics and tests.
    static u32 getPoolBlockCount();  // dynamic blocks
    static u32 getPoolFreeCount();  // records on the free list
    static bool isFirstBlockRecord(const VxProperty* record);

private:
    // ---- Member-function traits ----
    template <size_t I, class First, class... Rest>
    struct ArgAt {
        using type = typename ArgAt<I - 1, Rest...>::type;
    };
    template <class First, class... Rest>
    struct ArgAt<0, First, Rest...> {
        using type = First;
    };
    template <class F>
    struct Pmf;
    template <class R, class K, class... A>
    struct PmfBase {
        using Class = K;
        using Ret = R;
        static constexpr size_t kArity = sizeof...(A);
        template <size_t I>
        using Arg = typename ArgAt<I, A..., void>::type;
    };
    template <class R, class K, class... A>
    struct Pmf<R (K::*)(A...)> : PmfBase<R, K, A...> {};
    template <class R, class K, class... A>
    struct Pmf<R (K::*)(A...) const> : PmfBase<R, K, A...> {};
    template <class R, class K, class... A>
    struct Pmf<R (K::*)(A...) noexcept> : PmfBase<R, K, A...> {};
    template <class R, class K, class... A>
    struct Pmf<R (K::*)(A...) const noexcept> : PmfBase<R, K, A...> {};

    template <class C, class K>
    static constexpr void checkOwner() {
        static_assert(std::is_base_of_v<VxObject, K>, "property owners derive from VxObject");
        static_assert(std::is_base_of_v<K, C>, "the function belongs to another class than the owner");
    }

    static constexpr bool isText(u32 t) { return t == VX_TYPE_STRING || t == VX_TYPE_CSTRING; }
    static constexpr bool isObject(u32 t) { return t == VX_TYPE_CLASS || t == VX_TYPE_CLASSREF; }

    template <class P>
    static constexpr bool isObjectPointer() {
        if constexpr (std::is_pointer_v<P>)
            return std::is_base_of_v<VxObject, std::remove_cv_t<std::remove_pointer_t<P>>>;
        else
            return false;
    }

    // The value type V of a getter or setter argument, by the code.
    template <u32 Type, class V>
    static constexpr void checkValue() {
        if constexpr (isText(Type)) {
            static_assert(std::is_convertible_v<V, const char*>, "text properties exchange const char*");
        } else if constexpr (isObject(Type)) {
            static_assert(isObjectPointer<V>(), "object properties exchange pointers to VxObject classes");
        } else {
            static_assert(vxPropertyStride(Type) != 0, "this type code has no value to get or set");
            static_assert(std::is_trivially_copyable_v<V>, "values are plain bytes");
            static_assert(sizeof(V) == vxPropertyStride(Type), "the value type does not have the code's size");
        }
    }

    // A classref member records the class it points to, so that setting it
    // can refuse an object of another kind.
    template <u32 Type, class F>
    static void setPointee(VxProperty& p) {
        if constexpr (Type == VX_TYPE_CLASSREF) {
            p.mpPointee = &std::remove_cv_t<std::remove_pointer_t<std::remove_cv_t<F>>>::DTI;
        }
    }

    template <u32 Type, class F>
    static constexpr void checkMember() {
        using M = std::remove_cv_t<F>;
        if constexpr (Type == VX_TYPE_CLASS) {
            static_assert(std::is_base_of_v<VxObject, M>, "a class member is an embedded VxObject");
        } else if constexpr (Type == VX_TYPE_CLASSREF) {
            static_assert(isObjectPointer<M>(), "a classref member is a pointer to a VxObject class");
        } else if constexpr (Type == VX_TYPE_CSTRING) {
            static_assert(std::is_same_v<M, const char*> || std::is_same_v<M, char*>,
                          "a cstring member is a text pointer");
        } else if constexpr (Type == VX_TYPE_STRING) {
            static_assert(std::is_same_v<M, VxString>, "a string member is a VxString");
        } else if constexpr (Type == VX_TYPE_PROPERTY) {
            static_assert(std::is_same_v<M, VxProperty>, "a property member is a VxProperty");
        } else if constexpr (Type == VX_TYPE_PROPERTYLIST) {
            static_assert(std::is_same_v<M, VxPropertyList>, "a propertylist member is a VxPropertyList");
        } else {
            static_assert(vxPropertyStride(Type) != 0, "this type code has no member value");
            static_assert(std::is_trivially_copyable_v<M>, "member values are plain bytes");
            static_assert(sizeof(M) == vxPropertyStride(Type), "the member does not have the code's size");
        }
    }

    template <u32 Type, class R>
    static const void* storeResult(R&& r, void* scratch) {
        using V = std::remove_cvref_t<R>;
        if constexpr (isText(Type)) {
            const char* text = r;
            *static_cast<const char**>(scratch) = text;
            return scratch;
        } else if constexpr (isObject(Type)) {
            VxObject* object = r;
            *static_cast<VxObject**>(scratch) = object;
            return scratch;
        } else if constexpr (std::is_lvalue_reference_v<R>) {
            return &r;  // the owner's own storage
        } else {
            ::new (scratch) V(r);
            return scratch;
        }
    }

    template <u32 Type, auto Getter, bool Indexed>
    static constexpr VxProperty::GetFn thunkGet() {
        using T = Pmf<decltype(Getter)>;
        using K = typename T::Class;
        static_assert(std::is_base_of_v<VxObject, K>, "property owners derive from VxObject");
        constexpr size_t kIndexArgs = Indexed ? 1 : 0;
        if constexpr (T::kArity == kIndexArgs) {
            // Value form: V get() / V get(u32 index).
            checkValue<Type, std::remove_cvref_t<typename T::Ret>>();
            return [](VxObject* o, void* scratch, u32 index) -> const void* {
                K* k = static_cast<K*>(o);
                (void)index;
                if constexpr (Indexed)
                    return storeResult<Type, typename T::Ret>((k->*Getter)(index), scratch);
                else
                    return storeResult<Type, typename T::Ret>((k->*Getter)(), scratch);
            };
        } else {
            // Scratch form: const V* get(V* scratch) / get(V* scratch, u32 index).
            static_assert(T::kArity == kIndexArgs + 1, "unsupported getter form");
            using P = typename T::template Arg<0>;
            static_assert(std::is_pointer_v<P>, "the first argument of a scratch getter is the scratch buffer");
            using V = std::remove_cv_t<std::remove_pointer_t<P>>;
            checkValue<Type, V>();
            static_assert(sizeof(V) <= kVxMaxPropertyStride || std::is_same_v<V, VxProperty>, "value too large");
            return [](VxObject* o, void* scratch, u32 index) -> const void* {
                K* k = static_cast<K*>(o);
                (void)index;
                if constexpr (Indexed)
                    return (k->*Getter)(static_cast<V*>(scratch), index);
                else
                    return (k->*Getter)(static_cast<V*>(scratch));
            };
        }
    }

    template <u32 Type, auto Setter, bool Indexed>
    static constexpr VxProperty::SetFn thunkSet() {
        if constexpr (std::is_null_pointer_v<decltype(Setter)>) {
            return nullptr;
        } else {
            using T = Pmf<decltype(Setter)>;
            using K = typename T::Class;
            static_assert(std::is_base_of_v<VxObject, K>, "property owners derive from VxObject");
            static_assert(T::kArity == (Indexed ? 2 : 1), "unsupported setter form");
            using A = typename T::template Arg<0>;
            return [](VxObject* o, const void* value, u32 index) {
                K* k = static_cast<K*>(o);
                (void)index;
                auto call = [&](auto&& v) {
                    if constexpr (Indexed)
                        (k->*Setter)(static_cast<A>(v), index);
                    else
                        (k->*Setter)(static_cast<A>(v));
                };
                if constexpr (isText(Type)) {
                    static_assert(std::is_convertible_v<const char*, A>, "text setters take const char*");
                    call(*static_cast<const char* const*>(value));
                } else if constexpr (isObject(Type)) {
                    static_assert(isObjectPointer<A>(), "object setters take a pointer to a VxObject class");
                    using Obj = std::remove_cv_t<std::remove_pointer_t<A>>;
                    VxObject* object = *static_cast<VxObject* const*>(value);
                    if (object && !object->isKindOf(&Obj::DTI)) return;  // refuse an object of another kind
                    call(static_cast<Obj*>(object));
                } else if constexpr (std::is_pointer_v<A>) {
                    using V = std::remove_cv_t<std::remove_pointer_t<A>>;
                    checkValue<Type, V>();
                    call(static_cast<const V*>(value));
                } else {
                    using V = std::remove_cvref_t<A>;
                    checkValue<Type, V>();
                    V v;
                    std::memcpy(&v, value, sizeof(V));
                    call(v);
                }
            };
        }
    }

    template <auto Count>
    static constexpr VxProperty::CountFn thunkCount() {
        if constexpr (std::is_null_pointer_v<decltype(Count)>) {
            return nullptr;
        } else {
            using T = Pmf<decltype(Count)>;
            static_assert(T::kArity == 0 && std::is_integral_v<typename T::Ret>, "a count function is u32 count()");
            return [](VxObject* o) -> u32 { return static_cast<u32>((static_cast<typename T::Class*>(o)->*Count)()); };
        }
    }

    template <auto Resize>
    static constexpr VxProperty::ResizeFn thunkResize() {
        if constexpr (std::is_null_pointer_v<decltype(Resize)>) {
            return nullptr;
        } else {
            using T = Pmf<decltype(Resize)>;
            static_assert(T::kArity == 1, "a resize function is void or bool resize(u32)");
            return [](VxObject* o, u32 n) -> bool {
                auto* owner = static_cast<typename T::Class*>(o);
                const auto count = static_cast<typename T::template Arg<0>>(n);
                if constexpr (std::is_same_v<typename T::Ret, bool>) {
                    return (owner->*Resize)(count);
                } else {
                    (owner->*Resize)(count);
                    return true;
                }
            };
        }
    }

    VxProperty* mpHead = nullptr;
};
