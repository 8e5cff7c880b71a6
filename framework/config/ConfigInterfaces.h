#pragma once

// The configuration interfaces: a collection of typed properties addressed by
// dotted ids, its enumerator, and the loader that reads and writes it as a file.

#include <cstdint>

#include "framework/object/IErrorInfo.h"
#include "platform/WinTypes.h"

namespace quenna::config {

// The value type of a property; any other code is invalid.
using ConfigurationValueType = int32_t;
constexpr ConfigurationValueType ConfigurationValueTypeInt = 1;     // int32_t
constexpr ConfigurationValueType ConfigurationValueTypeUInt = 2;    // uint32_t
constexpr ConfigurationValueType ConfigurationValueTypeLong = 3;    // int64_t
constexpr ConfigurationValueType ConfigurationValueTypeULong = 4;   // uint64_t
constexpr ConfigurationValueType ConfigurationValueTypeFloat = 5;   // float
constexpr ConfigurationValueType ConfigurationValueTypeDouble = 6;  // double
constexpr ConfigurationValueType ConfigurationValueTypeBool = 7;    // bool
constexpr ConfigurationValueType ConfigurationValueTypeString = 8;  // 8-bit text

// One typed value. Each typed getter and setter serves exactly one value type
// and converts nothing: another type gives QUENNA_E_CONFIG_TYPE_MISMATCH.
// The read-only and encrypt flags only steer what the loader writes and how.
struct IConfigurationProperty : IUnknown {
    static constexpr GUID Iid = MakeGuid("{12637EA0-577A-4483-9AAD-155C05D12500}");

    virtual HRESULT GetId(char* buffer, int32_t length, int32_t* outLength) = 0;
    // S_OK when set, S_FALSE when not.
    virtual HRESULT IsReadOnly() = 0;
    virtual HRESULT IsEncrypt() = 0;
    virtual HRESULT GetValueType(int32_t* type) = 0;
    virtual HRESULT GetString(char* buffer, int32_t length, int32_t* outLength) = 0;
    virtual HRESULT GetBool(bool* value) = 0;
    virtual HRESULT GetDouble(double* value) = 0;
    virtual HRESULT GetFloat(float* value) = 0;
    virtual HRESULT GetUInt64(uint64_t* value) = 0;
    virtual HRESULT GetInt64(int64_t* value) = 0;
    virtual HRESULT GetUInt32(uint32_t* value) = 0;
    virtual HRESULT GetInt32(int32_t* value) = 0;
    virtual HRESULT SetString(const char* value) = 0;
    virtual HRESULT SetBool(bool value) = 0;
    virtual HRESULT SetDouble(double value) = 0;
    virtual HRESULT SetFloat(float value) = 0;
    virtual HRESULT SetUInt64(uint64_t value) = 0;
    virtual HRESULT SetInt64(int64_t value) = 0;
    virtual HRESULT SetUInt32(uint32_t value) = 0;
    virtual HRESULT SetInt32(int32_t value) = 0;
    virtual HRESULT GetComment(char* buffer, int32_t length, int32_t* outLength) = 0;
    // Null or empty clears the comment.
    virtual HRESULT SetComment(const char* text) = 0;

protected:
    ~IConfigurationProperty() = default;
};

// Walks a configuration in insertion order. A successful AddProperty, a
// RemoveProperty that removed something and Clear make it out of date
// (QUENNA_E_COLLECTION_CHANGED) until Reset.
struct IConfigurationPropertyEnumerator : IUnknown {
    static constexpr GUID Iid = MakeGuid("{D0126D7C-4731-4F8E-A7E7-B4D22AB50EF7}");

    // S_OK when count items were fetched, S_FALSE when fewer were left.
    virtual HRESULT Next(int32_t count, IConfigurationProperty** items, int32_t* fetched) = 0;
    virtual HRESULT Skip(int32_t count) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IConfigurationPropertyEnumerator() = default;
};

// Properties by id (compared byte-wise and case-sensitively), enumerated in
// the order they were added. Any thread may read and change a configuration
// and its properties; text is copied into the caller's buffer
// (Configuration.h).
struct IConfiguration : IUnknown {
    static constexpr GUID Iid = MakeGuid("{72C0B407-E6DF-4E38-B9A8-362DB9068D9F}");

    virtual HRESULT GetCount(int32_t* count) = 0;
    // S_OK when present, S_FALSE when not.
    virtual HRESULT Contains(const char* id) = 0;
    // QUENNA_E_NOT_FOUND when there is no such property.
    virtual HRESULT GetProperty(const char* id, IConfigurationProperty** out) = 0;
    // QUENNA_E_ALREADY_EXISTS when the id is taken.
    virtual HRESULT AddProperty(const char* id, bool readOnly, bool encrypt, int32_t valueType,
                                IConfigurationProperty** out) = 0;
    // S_FALSE when there is no such property.
    virtual HRESULT RemoveProperty(const char* id) = 0;
    virtual HRESULT Clear() = 0;
    virtual HRESULT GetEnumerator(IConfigurationPropertyEnumerator** out) = 0;

protected:
    ~IConfiguration() = default;
};

// Reads a configuration file into a configuration (replacing the properties
// it names) and writes the writable properties back.
struct IConfigurationLoader : IUnknown {
    static constexpr GUID Iid = MakeGuid("{B06A5C64-E4E7-44F2-82C7-6EE7A5D509EA}");

    // The key for values stored enciphered, used by every later Load and Save.
    virtual HRESULT SetEncryptionKey(const char* key) = 0;
    // On failure a non-null errorInfo receives a new error information object.
    virtual HRESULT Load(const char* path, IConfiguration* configuration, IErrorInfo** errorInfo) = 0;
    // S_FALSE, and no file touched, when every property is read-only.
    virtual HRESULT Save(const char* path, IConfiguration* configuration, IErrorInfo** errorInfo) = 0;

protected:
    ~IConfigurationLoader() = default;
};

}  // namespace quenna::config
