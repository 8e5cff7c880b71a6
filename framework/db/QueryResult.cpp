/*
 * Implements the public calls of a query result by checking arguments, then running the derived
 * class's virtual methods inside RunGuarded. A typed getter passes a pointer to the matching Read
 * method to ReadByName or ReadByIndex; these build a QueryColumn and meet in ReadChecked. Text
 * getters take their own way through ReadText, because text goes into a caller's buffer of limited
 * size. Cursor moves and the row count go straight to Move and CountRows. Reads apply to the
 * current row, so the cursor has to be on a row before a getter is called.
 */
#include "framework/db/QueryResult.h"

#include "framework/db/TextArgument.h"
#include "framework/object/ErrorHandling.h"
#include "framework/object/TextBuffer.h"

namespace quenna::db {
// The name is tested before the value pointer, so a missing name gives E_INVALIDARG even when
// value is null, and the caller's value is then not cleared. The index -1 is only a filler, since
// a set name decides.
template <class T>
HRESULT QueryResult::ReadByName(const char* column, T* value, Reader<T> reader) {
    if (IsNullOrEmpty(column)) return E_INVALIDARG;
    return ReadChecked(QueryColumn{column, -1}, value, reader);
}

// Only negative indexes are stopped here; whether the index lies past the last column is for the
// reader to find out. The null name is what makes the reader use the index.
template <class T>
HRESULT QueryResult::ReadByIndex(int32_t index, T* value, Reader<T> reader) {
    if (index < 0) return E_INVALIDARG;
    return ReadChecked(QueryColumn{nullptr, index}, value, reader);
}

// The caller's value is cleared first and written only on success.
template <class T>
HRESULT QueryResult::ReadChecked(const QueryColumn& column, T* value, Reader<T> reader) {
    // This has to come before the clearing below, which writes through the pointer.
    if (value == nullptr) return E_POINTER;
    *value = T{};
    return RunGuarded([&] {
        // The reader fills a local, so one that sets some fields and then fails leaves the caller
        // with the cleared value, not a half-filled one.
        T read{};
        // The pointer names a virtual method, so this call reaches the derived class's override.
        const HRESULT result = (this->*reader)(column, read);
        if (SUCCEEDED(result)) *value = read;
        return result;
    });
}

// Each call reads the whole string again, also when the caller only asks for the length. The
// buffer arguments are passed on to WriteText unchecked.
HRESULT QueryResult::ReadText(const QueryColumn& column, char* buffer, int32_t size, int32_t* length) {
    return RunGuarded([&] {
        std::string text;
        const HRESULT result = ReadString(column, text);
        // WriteText is not reached after a failed read, so buffer and length keep what the caller
        // had in them.
        if (FAILED(result)) return result;
        return WriteText(text, buffer, size, length);
    });
}

HRESULT QueryResult::GetRowCount(int32_t* count) {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    // CountRows gets the caller's variable itself rather than a local, so the 0 set above stays
    // unless the implementation assigns it.
    return RunGuarded([&] { return CountRows(*count); });
}

// Having no further row is S_FALSE, which SUCCEEDED accepts: a loop over the rows must compare the
// result with S_OK to end.
HRESULT QueryResult::MoveNext() {
    return RunGuarded([&] { return Move(CursorMove::Next); });
}

HRESULT QueryResult::MovePrevious() {
    return RunGuarded([&] { return Move(CursorMove::Previous); });
}

HRESULT QueryResult::MoveFirst() {
    return RunGuarded([&] { return Move(CursorMove::First); });
}

HRESULT QueryResult::MoveLast() {
    return RunGuarded([&] { return Move(CursorMove::Last); });
}

// T is deduced from both the value pointer and the reader, so a getter that pairs mismatched types
// does not compile.
HRESULT QueryResult::GetDateTimeByName(const char* column, QueryDateTime* value) {
    return ReadByName(column, value, &QueryResult::ReadDateTime);
}

HRESULT QueryResult::GetDateTimeByIndex(int32_t index, QueryDateTime* value) {
    return ReadByIndex(index, value, &QueryResult::ReadDateTime);
}

HRESULT QueryResult::GetStringByName(const char* column, char* buffer, int32_t size, int32_t* length) {
    // Text does not pass through ReadByName, so the name is checked here.
    if (IsNullOrEmpty(column)) return E_INVALIDARG;
    return ReadText(QueryColumn{column, -1}, buffer, size, length);
}

HRESULT QueryResult::GetStringByIndex(int32_t index, char* buffer, int32_t size, int32_t* length) {
    if (index < 0) return E_INVALIDARG;
    return ReadText(QueryColumn{nullptr, index}, buffer, size, length);
}

HRESULT QueryResult::GetBoolByName(const char* column, bool* value) {
    return ReadByName(column, value, &QueryResult::ReadBool);
}

HRESULT QueryResult::GetBoolByIndex(int32_t index, bool* value) {
    return ReadByIndex(index, value, &QueryResult::ReadBool);
}

HRESULT QueryResult::GetDoubleByName(const char* column, double* value) {
    return ReadByName(column, value, &QueryResult::ReadDouble);
}

HRESULT QueryResult::GetDoubleByIndex(int32_t index, double* value) {
    return ReadByIndex(index, value, &QueryResult::ReadDouble);
}

HRESULT QueryResult::GetFloatByName(const char* column, float* value) {
    return ReadByName(column, value, &QueryResult::ReadFloat);
}

HRESULT QueryResult::GetFloatByIndex(int32_t index, float* value) {
    return ReadByIndex(index, value, &QueryResult::ReadFloat);
}

HRESULT QueryResult::GetUInt64ByName(const char* column, uint64_t* value) {
    return ReadByName(column, value, &QueryResult::ReadUInt64);
}

HRESULT QueryResult::GetUInt64ByIndex(int32_t index, uint64_t* value) {
    return ReadByIndex(index, value, &QueryResult::ReadUInt64);
}

HRESULT QueryResult::GetInt64ByName(const char* column, int64_t* value) {
    return ReadByName(column, value, &QueryResult::ReadInt64);
}

HRESULT QueryResult::GetInt64ByIndex(int32_t index, int64_t* value) {
    return ReadByIndex(index, value, &QueryResult::ReadInt64);
}

HRESULT QueryResult::GetUInt32ByName(const char* column, uint32_t* value) {
    return ReadByName(column, value, &QueryResult::ReadUInt32);
}

HRESULT QueryResult::GetUInt32ByIndex(int32_t index, uint32_t* value) {
    return ReadByIndex(index, value, &QueryResult::ReadUInt32);
}

// A failed read leaves 0, which a column can also hold, so only the result code tells the two
// apart.
HRESULT QueryResult::GetInt32ByName(const char* column, int32_t* value) {
    return ReadByName(column, value, &QueryResult::ReadInt32);
}

HRESULT QueryResult::GetInt32ByIndex(int32_t index, int32_t* value) {
    return ReadByIndex(index, value, &QueryResult::ReadInt32);
}

HRESULT QueryResult::SetLogManager(logging::ILogManager* manager) {
    // A later call replaces the manager kept from an earlier one.
    logManager_ = ComPtr<logging::ILogManager>(manager);
    return S_OK;
}

}  // namespace quenna::db
