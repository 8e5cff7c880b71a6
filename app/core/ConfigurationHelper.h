#pragma once

// Typed access to configuration values by key, the process-wide helper the
// program reads its settings through, and the guard for callers that must
// not let the helper's exceptions out. Used on the GUI thread only.

#include <cstdint>
#include <string>
#include <type_traits>

#include "framework/config/ConfigInterfaces.h"
#include "framework/logging/LoggerHelper.h"
#include "framework/object/ComPtr.h"
#include "framework/object/ErrorHandling.h"
#include "platform/WinTypes.h"

namespace quenna::config {

class ConfigurationHelper {
public:
    ConfigurationHelper() = default;
    virtual ~ConfigurationHelper() = default;
    ConfigurationHelper(const ConfigurationHelper&) = delete;
    ConfigurationHelper& operator=(const ConfigurationHelper&) = delete;

    // Reads the property `id` as T: int32_t, uint32_t, int64_t, uint64_t,
    // float, double, bool or std::string. Throws std::invalid_argument for a
    // null configuration or id, and ConfigurationException (with the failing
    // code) when the key is missing, holds another type or cannot be read.
    template <class T>
    static T GetValue(IConfiguration* configuration, const char* id);

    // Writes the property `id`; the result of its setter, never negative (a
    // failure throws as GetValue does). Saves nothing.
    static HRESULT SetValue(IConfiguration* configuration, const char* id, int32_t value);
    static HRESULT SetValue(IConfiguration* configuration, const char* id, bool value);
    static HRESULT SetValue(IConfiguration* configuration, const char* id, const char* value);

    // The helper the whole program reads through: empty until start-up binds
    // the loaded configuration.
    static ConfigurationHelper& Instance();

    // Keeps a reference on configuration (null unbinds) and releases the one before.
    void Bind(IConfiguration* configuration) { configuration_ = ComPtr<IConfiguration>(configuration); }
    void Reset() { configuration_.Reset(); }
    IConfiguration* GetConfiguration() const { return configuration_.Get(); }

    // GetValue<std::string> on the bound configuration, into value.
    void GetString(const char* id, std::string& value) const;

private:
    ComPtr<IConfiguration> configuration_;
};

// For callers that must not let an exception out (Qt slots, start-up): runs
// body (returning HRESULT or nothing) and turns anything it throws, such as
// the helper's exceptions on a damaged user file, into one error line at
// `site` ("[0x%08X] message") and the exception's result code.
template <class Body>
HRESULT GuardConfigurationAccess(const logging::LoggerHelper::CallSite& site, Body&& body) noexcept {
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
            body();
            return S_OK;
        } else {
            return body();
        }
    } catch (...) {
        std::string message;
        const HRESULT result = ResultFromCurrentException(&message);
        site.Error("[0x%08X] %s", static_cast<unsigned>(result), message.c_str());
        return result;
    }
}

}  // namespace quenna::config

namespace Corvane {

// The text keys, read through the process-wide helper (which throws as
// GetValue does).
std::string GetDownloadDirectoryPath();
std::string GetDownloadDirectoryNameLevel1();
std::string GetDownloadDirectoryNameLevel2();
std::string GetDownloadDirectoryNameLevel3();
std::string GetFtpDirectoryPath();
std::string GetClipCombineSpecifiedName();
std::string GetAutoDownloadStartDate();
std::string GetAutoDownloadEndDate();
std::string GetTranscodeFormat();
std::string GetVeltroURL();
std::string GetVeltroUserID();
std::string GetVeltroPassword();
std::string GetProxyHostName();
std::string GetProxyUserID();
std::string GetProxyPassword();
std::string GetFtpURL();
std::string GetFtpUserID();
std::string GetFtpPassword();

}  // namespace Corvane
