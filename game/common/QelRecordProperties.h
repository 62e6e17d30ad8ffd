#pragma once
// The property entries of a record kind's fields (the labels the engine's
// property views show), for the record sources only.

#include "engine/core/VxPropertyList.h"

namespace qelRecordProperties {
template <u32 Type, class C, class F>
void field(VxPropertyList* list, C* owner, const char* label, F* member, u32 attr = 0) {
    list->addMember<Type>(owner, label, member, attr);
}
template <u32 Type, class C, class F, size_t N>
void fields(VxPropertyList* list, C* owner, const char* label, F (&array)[N], u32 attr = 0) {
    list->addMemberArray<Type>(owner, label, array, attr);
}
// Motor outputs carry this attribute beside their type.
constexpr u32 kMotorAttr = 0x0800;
constexpr const char* kUpdate = "更新フラグ";
constexpr const char* kSequence = "シーケンシャルNo";
constexpr const char* kDate = "日時";
}  // namespace qelRecordProperties
