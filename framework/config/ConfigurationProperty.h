#pragma once

#include <mutex>
#include <string>
#include <variant>

#include "framework/config/ConfigInterfaces.h"
#include "framework/object/Implements.h"

namespace quenna::config {

// One typed value with its id, flags and comment. Id, flags and value type are
// fixed at creation; made only by Configuration. Any thread may call: value
// and comment are guarded by the property's own lock.
class ConfigurationProperty final : public Implements<IConfigurationProperty> {
public:
    // valueType must be one of the ConfigurationValueType codes.
    ConfigurationProperty(std::string id, bool readOnly, bool encrypt, ConfigurationValueType valueType);

    const std::string& Id() const { return id_; }

    HRESULT GetId(char* buffer, int32_t length, int32_t* outLength) override;
    HRESULT IsReadOnly() override;
    HRESULT IsEncrypt() override;
    HRESULT GetValueType(int32_t* type) override;
    HRESULT GetString(char* buffer, int32_t length, int32_t* outLength) override;
    HRESULT GetBool(bool* value) override;
    HRESULT GetDouble(double* value) override;
    HRESULT GetFloat(float* value) override;
    HRESULT GetUInt64(uint64_t* value) override;
    HRESULT GetInt64(int64_t* value) override;
    HRESULT GetUInt32(uint32_t* value) override;
    HRESULT GetInt32(int32_t* value) override;
    HRESULT SetString(const char* value) override;
    HRESULT SetBool(bool value) override;
    HRESULT SetDouble(double value) override;
    HRESULT SetFloat(float value) override;
    HRESULT SetUInt64(uint64_t value) override;
    HRESULT SetInt64(int64_t value) override;
    HRESULT SetUInt32(uint32_t value) override;
    HRESULT SetInt32(int32_t value) override;
    HRESULT GetComment(char* buffer, int32_t length, int32_t* outLength) override;
    HRESULT SetComment(const char* text) override;

private:
    // The alternatives in the order of the value type codes 1 to 8.
    using Value = std::variant<int32_t, uint32_t, int64_t, uint64_t, float, double, bool, std::string>;

    template <class T>
    HRESULT GetTyped(T* value) const;
    template <class T>
    HRESULT SetTyped(T value);

    const std::string id_;
    const bool readOnly_;
    const bool encrypt_;
    const ConfigurationValueType valueType_;

    mutable std::mutex mutex_;  // value and comment
    Value value_;
    std::string comment_;
};

}  // namespace quenna::config
