#include "tests/support/ProgramConfiguration.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "app/core/ConfigurationKeys.h"
#include "app/core/ProgramFiles.h"
#include "framework/config/Configuration.h"
#include "framework/config/JsonConfigurationLoader.h"
#include "framework/object/ComPtr.h"
#include "framework/object/ErrorInfoHelper.h"
#include "framework/object/TextBuffer.h"

namespace corvane::test {
namespace {

namespace fs = std::filesystem;
using quenna::ComPtr;
using quenna::config::ConfigurationValueTypeString;
using quenna::config::IConfiguration;
using quenna::config::IConfigurationLoader;
using quenna::config::IConfigurationProperty;

std::string ReadKey(const fs::path& folder) {
    const fs::path path = folder / Corvane::ConfigurationKeyFileName;
    std::ifstream file(path);
    std::string key((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
    if (!file.good() && !file.eof()) throw std::runtime_error("cannot read " + path.string());
    if (key.empty()) throw std::runtime_error(path.string() + " holds no key");
    return key;
}

void Check(HRESULT result, const std::string& what, quenna::IErrorInfo* errorInfo = nullptr) {
    if (SUCCEEDED(result)) return;
    throw std::runtime_error(what + ": " + quenna::ErrorInfoHelper::GetDescriptionOrEmpty(errorInfo));
}

// The folder's configuration as the program loads it.
struct LoadedConfiguration {
    ComPtr<IConfigurationLoader> loader;
    ComPtr<IConfiguration> configuration;
    fs::path userFile;
};

LoadedConfiguration Load(const std::string& programFolder) {
    const fs::path folder(programFolder);
    LoadedConfiguration loaded;
    loaded.loader = quenna::MakeObject<quenna::config::JsonConfigurationLoader>();
    loaded.configuration = quenna::MakeObject<quenna::config::Configuration>();
    Check(loaded.loader->SetEncryptionKey(ReadKey(folder).c_str()), "cannot set the configuration key");
    loaded.userFile = folder / Corvane::UserConfigurationFileName;
    for (const fs::path& file : {folder / Corvane::DefaultConfigurationFileName, loaded.userFile}) {
        if (file == loaded.userFile && !fs::exists(file)) continue;
        ComPtr<quenna::IErrorInfo> errorInfo;
        Check(loaded.loader->Load(file.c_str(), loaded.configuration.Get(), errorInfo.Put()),
              "cannot load " + file.string(), errorInfo.Get());
    }
    return loaded;
}

std::string TextOf(IConfiguration& configuration, const char* id) {
    ComPtr<IConfigurationProperty> property;
    if (configuration.GetProperty(id, property.Put()) != S_OK) return {};
    std::string text;
    Check(quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return property->GetString(b, n, o); }, text),
          std::string("cannot read ") + id);
    return text;
}

bool IsSecret(const char* id) {
    for (const Corvane::ConfigurationKey& key : Corvane::ConfigurationKeys) {
        if (std::string(key.id) == id) return key.secret;
    }
    return false;
}

// A property's flags are fixed when it is added: it is added anew, keeping its comment.
void SetText(IConfiguration& configuration, const char* id, const std::string& value) {
    std::string comment;
    ComPtr<IConfigurationProperty> property;
    if (configuration.GetProperty(id, property.Put()) == S_OK) {
        Check(quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return property->GetComment(b, n, o); },
                               comment),
              std::string("cannot read the comment of ") + id);
        property.Reset();
        configuration.RemoveProperty(id);
    }
    Check(configuration.AddProperty(id, false, IsSecret(id), ConfigurationValueTypeString, property.Put()),
          std::string("cannot add ") + id);
    Check(property->SetString(value.c_str()), std::string("cannot set ") + id);
    Check(property->SetComment(comment.c_str()), std::string("cannot set the comment of ") + id);
}

void Save(LoadedConfiguration& loaded) {
    // The loader replaces the file atomically, readable by its owner only.
    ComPtr<quenna::IErrorInfo> errorInfo;
    Check(loaded.loader->Save(loaded.userFile.c_str(), loaded.configuration.Get(), errorInfo.Put()),
          "cannot write " + loaded.userFile.string(), errorInfo.Get());
}

// Sets a key the default file declares with its own type: set(property).
template <class Set>
void SetExisting(const std::string& programFolder, const char* id, Set set) {
    LoadedConfiguration loaded = Load(programFolder);
    ComPtr<IConfigurationProperty> property;
    Check(loaded.configuration->GetProperty(id, property.Put()), std::string("no key ") + id);
    Check(set(*property), std::string("cannot set ") + id);
    Save(loaded);
}

}  // namespace

void PointProgramAtService(const std::string& programFolder, const ProgramServiceSettings& settings) {
    namespace Key = Corvane::ConfigKey;
    LoadedConfiguration loaded = Load(programFolder);
    IConfiguration& configuration = *loaded.configuration;
    SetText(configuration, Key::VeltroUrl, settings.url);
    SetText(configuration, Key::VeltroUserId, settings.user);
    SetText(configuration, Key::VeltroPassword, settings.password);
    if (!settings.downloadFolder.empty() && TextOf(configuration, Key::DownloadDirectoryPath).empty()) {
        SetText(configuration, Key::DownloadDirectoryPath, settings.downloadFolder);
    }
    Save(loaded);
}

void SetProgramFlag(const std::string& programFolder, const char* id, bool value) {
    SetExisting(programFolder, id, [value](IConfigurationProperty& property) { return property.SetBool(value); });
}

void SetProgramNumber(const std::string& programFolder, const char* id, int32_t value) {
    SetExisting(programFolder, id, [value](IConfigurationProperty& property) { return property.SetInt32(value); });
}

void SetProgramText(const std::string& programFolder, const char* id, const std::string& value) {
    LoadedConfiguration loaded = Load(programFolder);
    SetText(*loaded.configuration, id, value);
    Save(loaded);
}

std::string ReadProgramText(const std::string& programFolder, const char* id) {
    LoadedConfiguration loaded = Load(programFolder);
    return TextOf(*loaded.configuration, id);
}

}  // namespace corvane::test
