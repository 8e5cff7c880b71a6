#pragma once

#include <array>
#include <cstddef>

#include "framework/object/ComPtr.h"
#include "framework/object/Unknown.h"

namespace quenna {

// Creates the row's object, runs its Initialize and hands out interface iid
// (the caller's reference); a failure destroys the object and is returned.
using ClassCreator = HRESULT (*)(const GUID& iid, void** out);

// One row of a library's class table.
struct ClassTableEntry {
    const char* displayName;
    const GUID* classId;
    ClassCreator creator;
};

// The creator of every class-table row.
template <class T>
HRESULT CreateObject(const GUID& iid, void** out) {
    ComPtr<T> object;
    const HRESULT result = MakeInitializedObject(object);
    if (FAILED(result)) return result;
    // A class without iid goes with this reference.
    return object->QueryInterface(iid, out);
}

// The body of every <Library>_CreateInstance export: finds classId in the
// table (first match wins), makes a ClassFactory for the row, creates the
// object through it with no outer unknown and returns interface iid.
// Nothing leaves it but a result code.
HRESULT CreateFromClassTable(const ClassTableEntry* rows, size_t rowCount, const GUID& classId, const GUID& iid,
                             void** out) noexcept;

template <size_t RowCount>
HRESULT CreateFromClassTable(const std::array<ClassTableEntry, RowCount>& table, const GUID& classId,
                             const GUID& iid, void** out) noexcept {
    return CreateFromClassTable(table.data(), RowCount, classId, iid, out);
}

// One table made of two, in order: libraries that share their first rows.
template <size_t First, size_t Second>
constexpr std::array<ClassTableEntry, First + Second> JoinClassTables(const std::array<ClassTableEntry, First>& first,
                                                                      const std::array<ClassTableEntry, Second>& second) {
    std::array<ClassTableEntry, First + Second> joined{};
    for (size_t i = 0; i < First; ++i) joined[i] = first[i];
    for (size_t i = 0; i < Second; ++i) joined[First + i] = second[i];
    return joined;
}

}  // namespace quenna
