/*
 * Reads and writes configuration values by id and turns failing results into
 * ConfigurationException. Reads and writes alike pass through TypedProperty, which finds the
 * property and checks its stored type before a typed getter or setter runs. ValueAccess supplies
 * the type code and methods for numbers and bool, while text is read through ReadTwoStep. The
 * Corvane functions at the end read through the one shared helper instance; while that holds no
 * configuration, they throw std::invalid_argument.
 */
#include "app/core/ConfigurationHelper.h"

#include <stdexcept>

#include "app/core/ConfigurationKeys.h"
#include "framework/object/QuennaException.h"
#include "framework/object/ResultCodes.h"
#include "framework/object/TextFormat.h"

namespace quenna::config {
namespace {

// The property's value type code and its typed getter and setter.
template <class T>
struct ValueAccess;

// The name argument is pasted onto Get and Set, so Bool yields GetBool and SetBool. The primary
// template has no body, so a type without a line below fails to compile instead of reaching a
// wrong getter.
#define CORVANE_VALUE_ACCESS(type, code, name)                                                                  \
    template <>                                                                                                 \
    struct ValueAccess<type> {                                                                                  \
        static constexpr ConfigurationValueType Type = code;                                                    \
        static HRESULT Get(IConfigurationProperty& property, type* value) { return property.Get##name(value); } \
        static HRESULT Set(IConfigurationProperty& property, type value) { return property.Set##name(value); }  \
    };
// The code on each line is what TypedProperty compares with the stored type, so type and code must
// agree with the getter named beside them.
CORVANE_VALUE_ACCESS(int32_t, ConfigurationValueTypeInt, Int32)
CORVANE_VALUE_ACCESS(uint32_t, ConfigurationValueTypeUInt, UInt32)
CORVANE_VALUE_ACCESS(int64_t, ConfigurationValueTypeLong, Int64)
CORVANE_VALUE_ACCESS(uint64_t, ConfigurationValueTypeULong, UInt64)
CORVANE_VALUE_ACCESS(float, ConfigurationValueTypeFloat, Float)
CORVANE_VALUE_ACCESS(double, ConfigurationValueTypeDouble, Double)
CORVANE_VALUE_ACCESS(bool, ConfigurationValueTypeBool, Bool)
#undef CORVANE_VALUE_ACCESS

// A text getter read in two calls: the size first, then, unless it is
// empty, the text. The first failing result, or S_OK.
template <class Getter>
HRESULT ReadTwoStep(Getter&& getter, std::string& text) {
    // Cleared first, so a failing or empty read never leaves the caller's earlier text behind.
    text.clear();
    int32_t size = 0;
    HRESULT result = getter(nullptr, 0, &size);
    if (FAILED(result) || size < 1) return result;
    std::string read(static_cast<size_t>(size), '\0');
    result = getter(read.data(), size, &size);
    if (FAILED(result)) return result;
    // The text is handed over only after the second call has succeeded, so a partly filled buffer
    // never reaches the caller.
    text = std::move(read);
    return S_OK;
}

// Takes the result first, whereas the exception's constructor takes the message first.
[[noreturn]] void Throw(HRESULT result, const std::string& message) { throw ConfigurationException(message, result); }

// Serves the error messages below. It runs while a message is being built, so if the id cannot be
// read, "Failed to get ID." is thrown in place of the error that was to be reported.
std::string PropertyId(IConfigurationProperty& property) {
    std::string id;
    const HRESULT result = ReadTwoStep([&](char* b, int32_t n, int32_t* o) { return property.GetId(b, n, o); }, id);
    if (FAILED(result)) Throw(result, "Failed to get ID.");
    return id;
}

// The property `id` after checking that it holds values of type `type`.
ComPtr<IConfigurationProperty> TypedProperty(IConfiguration* configuration, const char* id,
                                             ConfigurationValueType type) {
    // A null argument is reported as std::invalid_argument, not as ConfigurationException, because
    // no configuration call has produced a result code yet.
    if (configuration == nullptr || id == nullptr) throw std::invalid_argument("The argument cannot be null.");
    ComPtr<IConfigurationProperty> property;
    HRESULT result = configuration->GetProperty(id, property.Put());
    // Uses the caller's id, since there is no property here to ask for its own; the later messages
    // ask the property.
    if (FAILED(result)) Throw(result, FormatText("Not found ID. -> %s", id));
    ConfigurationValueType stored = 0;
    result = property->GetValueType(&stored);
    if (FAILED(result)) Throw(result, FormatText("Failed to get value type. -> ID:%s", PropertyId(*property).c_str()));
    // The types must be identical and nothing is widened: reading an int32_t property as int64_t
    // throws, although the value would fit.
    if (stored != type) {
        Throw(QUENNA_E_CONFIG_TYPE_MISMATCH,
              FormatText("The value type is different. -> ID:%s", PropertyId(*property).c_str()));
    }
    return property;
}

[[noreturn]] void ThrowReadFailure(HRESULT result, IConfigurationProperty& property) {
    Throw(result, FormatText("Failed to get value. -> ID:%s", PropertyId(property).c_str()));
}

template <class T>
T ReadValue(IConfiguration* configuration, const char* id) {
    // The type check comes before the getter, so the getter runs only on a property that holds T.
    const ComPtr<IConfigurationProperty> property = TypedProperty(configuration, id, ValueAccess<T>::Type);
    T value{};
    const HRESULT result = ValueAccess<T>::Get(*property, &value);
    if (FAILED(result)) ThrowReadFailure(result, *property);
    return value;
}

// Text is read in two calls, the second only when the text is not empty.
template <>
std::string ReadValue<std::string>(IConfiguration* configuration, const char* id) {
    const ComPtr<IConfigurationProperty> property = TypedProperty(configuration, id, ConfigurationValueTypeString);
    std::string value;
    const HRESULT result =
        ReadTwoStep([&](char* b, int32_t n, int32_t* o) { return property->GetString(b, n, o); }, value);
    if (FAILED(result)) ThrowReadFailure(result, *property);
    return value;
}

// The setter is passed in as a callable, so numbers, bool and text share one lookup, type check
// and error message. As a failing result throws, the returned result is always a success code.
template <class Setter>
HRESULT WriteValue(IConfiguration* configuration, const char* id, ConfigurationValueType type, Setter&& setter) {
    const ComPtr<IConfigurationProperty> property = TypedProperty(configuration, id, type);
    const HRESULT result = setter(*property);
    if (FAILED(result)) Throw(result, FormatText("Failed to set value. -> ID:%s", PropertyId(*property).c_str()));
    return result;
}

template <class T>
HRESULT WriteTypedValue(IConfiguration* configuration, const char* id, T value) {
    // Capturing value by reference is sound because WriteValue calls the lambda before it returns
    // and does not keep it.
    return WriteValue(configuration, id, ValueAccess<T>::Type,
                      [&](IConfigurationProperty& property) { return ValueAccess<T>::Set(property, value); });
}

}  // namespace

template <class T>
T ConfigurationHelper::GetValue(IConfiguration* configuration, const char* id) {
    return ReadValue<T>(configuration, id);
}

// The template's body is in this source file, so other files can link only to the types
// instantiated here. A further numeric type needs a line here and a CORVANE_VALUE_ACCESS line
// above.
template int32_t ConfigurationHelper::GetValue<int32_t>(IConfiguration*, const char*);
template uint32_t ConfigurationHelper::GetValue<uint32_t>(IConfiguration*, const char*);
template int64_t ConfigurationHelper::GetValue<int64_t>(IConfiguration*, const char*);
template uint64_t ConfigurationHelper::GetValue<uint64_t>(IConfiguration*, const char*);
template float ConfigurationHelper::GetValue<float>(IConfiguration*, const char*);
template double ConfigurationHelper::GetValue<double>(IConfiguration*, const char*);
template bool ConfigurationHelper::GetValue<bool>(IConfiguration*, const char*);
template std::string ConfigurationHelper::GetValue<std::string>(IConfiguration*, const char*);

HRESULT ConfigurationHelper::SetValue(IConfiguration* configuration, const char* id, int32_t value) {
    return WriteTypedValue(configuration, id, value);
}

// T is deduced as bool here, so the property must be stored as bool; an int32_t property holding 0
// or 1 is refused.
HRESULT ConfigurationHelper::SetValue(IConfiguration* configuration, const char* id, bool value) {
    return WriteTypedValue(configuration, id, value);
}

HRESULT ConfigurationHelper::SetValue(IConfiguration* configuration, const char* id, const char* value) {
    // Text has no ValueAccess entry, so the type code and setter are given by hand.
    return WriteValue(configuration, id, ConfigurationValueTypeString,
                      [&](IConfigurationProperty& property) { return property.SetString(value); });
}

void ConfigurationHelper::GetString(const char* id, std::string& value) const {
    // The assignment happens after GetValue has returned, so if it throws, value keeps its old
    // content.
    value = GetValue<std::string>(configuration_.Get(), id);
}

ConfigurationHelper& ConfigurationHelper::Instance() {
    // Built on the first call and shared by all callers; the language guarantees a single
    // construction even when several threads arrive together.
    static ConfigurationHelper helper;
    return helper;
}

}  // namespace quenna::config

namespace Corvane {
namespace {

// Nothing is cached, so each call asks the configuration again. Exceptions pass through: a missing
// key or one of another type throws and does not come back as empty text.
std::string ConfiguredText(const char* id) {
    std::string value;
    quenna::config::ConfigurationHelper::Instance().GetString(id, value);
    return value;
}

}  // namespace

// These return the text as the configuration gives it; dates are not parsed here and the transcode
// format is not mapped to its number.
std::string GetDownloadDirectoryPath() { return ConfiguredText(ConfigKey::DownloadDirectoryPath); }
std::string GetDownloadDirectoryNameLevel1() { return ConfiguredText(ConfigKey::DownloadDirectoryNameLevel1); }
std::string GetDownloadDirectoryNameLevel2() { return ConfiguredText(ConfigKey::DownloadDirectoryNameLevel2); }
std::string GetDownloadDirectoryNameLevel3() { return ConfiguredText(ConfigKey::DownloadDirectoryNameLevel3); }
std::string GetFtpDirectoryPath() { return ConfiguredText(ConfigKey::FtpDirectoryPath); }
std::string GetClipCombineSpecifiedName() { return ConfiguredText(ConfigKey::ClipCombineSpecifiedName); }
std::string GetAutoDownloadStartDate() { return ConfiguredText(ConfigKey::AutoDownloadStartDate); }
std::string GetAutoDownloadEndDate() { return ConfiguredText(ConfigKey::AutoDownloadEndDate); }
std::string GetTranscodeFormat() { return ConfiguredText(ConfigKey::TranscodeFormat); }
std::string GetVeltroURL() { return ConfiguredText(ConfigKey::VeltroUrl); }
std::string GetVeltroUserID() { return ConfiguredText(ConfigKey::VeltroUserId); }
// This and the other password readers hand out the password itself, so the rule of NetworkSettings
// holds for the result too: never log or show it.
std::string GetVeltroPassword() { return ConfiguredText(ConfigKey::VeltroPassword); }
std::string GetProxyHostName() { return ConfiguredText(ConfigKey::ProxyHostName); }
std::string GetProxyUserID() { return ConfiguredText(ConfigKey::ProxyUserId); }
std::string GetProxyPassword() { return ConfiguredText(ConfigKey::ProxyPassword); }
std::string GetFtpURL() { return ConfiguredText(ConfigKey::FtpUrl); }
std::string GetFtpUserID() { return ConfiguredText(ConfigKey::FtpUserId); }
std::string GetFtpPassword() { return ConfiguredText(ConfigKey::FtpPassword); }

}  // namespace Corvane
