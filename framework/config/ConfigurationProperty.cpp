/*
 * Holds one value in a variant whose alternative is picked from the type code at construction and
 * stays the same for the property's life. Getters and setters ask the variant for exactly their
 * own type and report a mismatch when it holds another. Value and comment are read and written
 * under the property's mutex, while id, flags and type code are constant and need no lock.
 */
#include "framework/config/ConfigurationProperty.h"

#include <stdexcept>
#include <utility>

#include "framework/object/ErrorHandling.h"
#include "framework/object/ResultCodes.h"
#include "framework/object/TextBuffer.h"

namespace quenna::config {
namespace {

// Turns the run-time type code into a variant alternative by trying the indexes one after another.
// Code 6 fails at indexes 0 to 4 and matches at index 5, since 5 + 1 is 6, which gives a double of
// 0.0. Numbers start at zero, bool at false and text empty. The order of the alternatives in Value
// must therefore follow the codes.
template <size_t Index, class Value>
Value InitialValueAt(ConfigurationValueType valueType) {
    // Must be decided at compile time: it ends the template recursion after the last alternative.
    // Code 9 matches none of the eight and ends in the throw.
    if constexpr (Index < std::variant_size_v<Value>) {
        if (valueType == static_cast<ConfigurationValueType>(Index + 1)) return Value(std::in_place_index<Index>);
        return InitialValueAt<Index + 1, Value>(valueType);
    } else {
        throw std::invalid_argument("unknown configuration value type");
    }
}

}  // namespace

ConfigurationProperty::ConfigurationProperty(std::string id, bool readOnly, bool encrypt,
                                             ConfigurationValueType valueType)
    : id_(std::move(id)),
      readOnly_(readOnly),
      encrypt_(encrypt),
      valueType_(valueType),
      value_(InitialValueAt<0, Value>(valueType)) {}

// T follows from the caller's pointer type, so the thin getters below each select their
// alternative by their signature alone.
template <class T>
HRESULT ConfigurationProperty::GetTyped(T* value) const {
    if (value == nullptr) return E_POINTER;
    return RunGuarded([&] {
        std::lock_guard<std::mutex> lock(mutex_);
        // Matches the exact type and does not widen: GetInt64 on an int32_t property finds null
        // here and gives a mismatch, leaving the caller's variable untouched.
        const T* held = std::get_if<T>(&value_);
        if (held == nullptr) return QUENNA_E_CONFIG_TYPE_MISMATCH;
        *value = *held;
        return S_OK;
    });
}

// Assigns through the pointer to the held alternative and not to the variant itself. Assigning to
// the variant would switch its type, and valueType_ would no longer agree with it.
template <class T>
HRESULT ConfigurationProperty::SetTyped(T value) {
    return RunGuarded([&] {
        std::lock_guard<std::mutex> lock(mutex_);
        T* held = std::get_if<T>(&value_);
        if (held == nullptr) return QUENNA_E_CONFIG_TYPE_MISMATCH;
        *held = value;
        return S_OK;
    });
}

HRESULT ConfigurationProperty::GetId(char* buffer, int32_t length, int32_t* outLength) {
    return WriteText(id_, buffer, length, outLength);
}

// Read without the lock, as the flag is const.
HRESULT ConfigurationProperty::IsReadOnly() { return readOnly_ ? S_OK : S_FALSE; }

HRESULT ConfigurationProperty::IsEncrypt() { return encrypt_ ? S_OK : S_FALSE; }

HRESULT ConfigurationProperty::GetValueType(int32_t* type) {
    if (type == nullptr) return E_POINTER;
    *type = valueType_;
    return S_OK;
}

HRESULT ConfigurationProperty::GetString(char* buffer, int32_t length, int32_t* outLength) {
    return RunGuarded([&] {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string* held = std::get_if<std::string>(&value_);
        if (held == nullptr) return QUENNA_E_CONFIG_TYPE_MISMATCH;
        // Written out while the lock is held, because a SetString on another thread could swap the
        // text away during the copy.
        return WriteText(*held, buffer, length, outLength);
    });
}

HRESULT ConfigurationProperty::GetBool(bool* value) { return GetTyped(value); }
HRESULT ConfigurationProperty::GetDouble(double* value) { return GetTyped(value); }
HRESULT ConfigurationProperty::GetFloat(float* value) { return GetTyped(value); }
HRESULT ConfigurationProperty::GetUInt64(uint64_t* value) { return GetTyped(value); }
HRESULT ConfigurationProperty::GetInt64(int64_t* value) { return GetTyped(value); }
HRESULT ConfigurationProperty::GetUInt32(uint32_t* value) { return GetTyped(value); }
HRESULT ConfigurationProperty::GetInt32(int32_t* value) { return GetTyped(value); }

HRESULT ConfigurationProperty::SetString(const char* value) {
    if (value == nullptr) return E_POINTER;
    return RunGuarded([&] {
        // Copied before the lock, so that readers never wait for an allocation.
        std::string copy = value;
        std::lock_guard<std::mutex> lock(mutex_);
        std::string* held = std::get_if<std::string>(&value_);
        if (held == nullptr) return QUENNA_E_CONFIG_TYPE_MISMATCH;
        // The old text ends up in copy, which was declared before the lock and so is freed after
        // the lock is released. On a mismatch the new text is dropped and the value stays as it
        // was.
        held->swap(copy);
        return S_OK;
    });
}

HRESULT ConfigurationProperty::SetBool(bool value) { return SetTyped(value); }
HRESULT ConfigurationProperty::SetDouble(double value) { return SetTyped(value); }
HRESULT ConfigurationProperty::SetFloat(float value) { return SetTyped(value); }
HRESULT ConfigurationProperty::SetUInt64(uint64_t value) { return SetTyped(value); }
HRESULT ConfigurationProperty::SetInt64(int64_t value) { return SetTyped(value); }
HRESULT ConfigurationProperty::SetUInt32(uint32_t value) { return SetTyped(value); }
HRESULT ConfigurationProperty::SetInt32(int32_t value) { return SetTyped(value); }

HRESULT ConfigurationProperty::GetComment(char* buffer, int32_t length, int32_t* outLength) {
    return RunGuarded([&] {
        std::lock_guard<std::mutex> lock(mutex_);
        return WriteText(comment_, buffer, length, outLength);
    });
}

HRESULT ConfigurationProperty::SetComment(const char* text) {
    return RunGuarded([&] {
        // Null and an empty string both end as an empty comment, so GetComment cannot tell a
        // cleared comment from one never set.
        std::string copy = text != nullptr ? text : "";
        std::lock_guard<std::mutex> lock(mutex_);
        comment_.swap(copy);
        return S_OK;
    });
}

}  // namespace quenna::config
