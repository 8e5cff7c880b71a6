#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "model/Repository/ColumnTypes.h"
#include "platform/WinTypes.h"

namespace Corvane::Model::Repository {

// One stored value of a record.
class RepositoryDataProperty {
public:
    virtual ~RepositoryDataProperty() = default;

    // out not null: needs size >= the value size (else E_OUTOFMEMORY, nothing
    // written); writes the value (a text property: a pointer to its own text)
    // and, when needed is given, the value size. out null: reports the value
    // size in needed (E_POINTER without needed).
    virtual HRESULT GetValue(void* out, int32_t size, int32_t* needed) const = 0;
    // value null: E_POINTER. A size below the value size (text: below 1):
    // E_INVALIDARG. A text property takes value as the text itself and copies it.
    virtual HRESULT SetValue(const void* value, int32_t size) = 0;
    virtual std::string ToString() const = 0;
    virtual bool IsString() const = 0;

protected:
    RepositoryDataProperty() = default;
    RepositoryDataProperty(const RepositoryDataProperty&) = delete;
    RepositoryDataProperty& operator=(const RepositoryDataProperty&) = delete;
};

// The property of one value type: int64_t, std::string, DateTimeOffset,
// bool, int32_t, uint32_t or one of the three status enumerations.
template <class T>
class RepositoryDataPropertyT final : public RepositoryDataProperty {
public:
    // Text hands out a pointer; bool travels as one byte 0 or 1.
    static constexpr int32_t ValueSize = std::is_same_v<T, std::string> ? int32_t{sizeof(const char*)}
                                         : std::is_same_v<T, bool>      ? 1
                                                                        : int32_t{sizeof(T)};

    explicit RepositoryDataPropertyT(T initial = T{}) : value_(std::move(initial)) {}

    HRESULT GetValue(void* out, int32_t size, int32_t* needed) const override {
        if (out == nullptr) {
            if (needed == nullptr) return E_POINTER;
            *needed = ValueSize;
            return S_OK;
        }
        if (size < ValueSize) return E_OUTOFMEMORY;
        if constexpr (std::is_same_v<T, std::string>) {
            const char* text = value_.c_str();
            std::memcpy(out, &text, sizeof text);
        } else if constexpr (std::is_same_v<T, bool>) {
            const uint8_t byte = value_ ? 1 : 0;
            std::memcpy(out, &byte, 1);
        } else {
            std::memcpy(out, &value_, sizeof value_);
        }
        if (needed != nullptr) *needed = ValueSize;
        return S_OK;
    }

    HRESULT SetValue(const void* value, int32_t size) override {
        if (value == nullptr) return E_POINTER;
        if (size < 1) return E_INVALIDARG;
        if constexpr (std::is_same_v<T, std::string>) {
            value_.assign(static_cast<const char*>(value));
        } else {
            if (size < ValueSize) return E_INVALIDARG;
            if constexpr (std::is_same_v<T, bool>) {
                uint8_t byte = 0;
                std::memcpy(&byte, value, 1);
                value_ = byte != 0;
            } else {
                std::memcpy(&value_, value, sizeof value_);
            }
        }
        return S_OK;
    }

    std::string ToString() const override;
    bool IsString() const override { return std::is_same_v<T, std::string>; }

private:
    T value_;
};

template <>
std::string RepositoryDataPropertyT<int64_t>::ToString() const;
template <>
std::string RepositoryDataPropertyT<std::string>::ToString() const;
template <>
std::string RepositoryDataPropertyT<DateTimeOffset>::ToString() const;
template <>
std::string RepositoryDataPropertyT<bool>::ToString() const;
template <>
std::string RepositoryDataPropertyT<int32_t>::ToString() const;
template <>
std::string RepositoryDataPropertyT<uint32_t>::ToString() const;
template <>
std::string RepositoryDataPropertyT<ShotStatus>::ToString() const;
template <>
std::string RepositoryDataPropertyT<ClipStatus>::ToString() const;
template <>
std::string RepositoryDataPropertyT<TranscodeStatus>::ToString() const;

}  // namespace Corvane::Model::Repository
