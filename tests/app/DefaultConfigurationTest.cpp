/*
 * Checks that three descriptions of the program's settings agree: a hand-written list, the key
 * table in the code and the default JSON file. The first test holds the table against the list;
 * the other two then measure the file by the table, once in its raw JSON and once through the real
 * loader and the typed getters. A changed key therefore has to change in the list, the table and
 * the file together, or a test fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/core/ConfigurationHelper.h"
#include "app/core/ConfigurationKeys.h"
#include "framework/Quenna.h"
#include "framework/object/ComPtr.h"

namespace {

using quenna::ComPtr;
using quenna::config::ConfigurationHelper;
using quenna::config::IConfiguration;
using quenna::config::IConfigurationLoader;
namespace config = quenna::config;

// One row of the hand-written list. Rows are compared with the code's table by position, so their
// order matters as much as their content.
struct ExpectedKey {
    const char* id;
    const char* type;  // as the configuration file names it
};

// The program's configuration keys and their types, written down apart from
// the code's own table.
const std::vector<ExpectedKey> ExpectedKeys = {
    {"LocaleID", "int"},
    {"Local.Download.DirectoryPath", "string"},
    {"Local.Download.IsDirectoryPathEnabled", "bool"},
    {"Local.Download.DirectoryName.Level1", "string"},
    {"Local.Download.DirectoryName.Level2", "string"},
    {"Local.Download.DirectoryName.Level3", "string"},
    {"Local.Download.Threshold.MemoryLowerLimit", "int"},
    {"Local.Download.Threshold.QueueUpperLimit", "int"},
    {"Local.Download.Threshold.QueueLowerLimit", "int"},
    {"Local.Download.Threshold.AppMemoryUpperLimit", "int"},
    {"Local.Download.Threshold.AppMemoryLowerLimit", "int"},
    {"Local.Ftp.DirectoryPath", "string"},
    {"Local.ClipCombine.IsAutoCombine", "bool"},
    {"Local.ClipCombine.FileNameRule", "int"},
    {"Local.ClipCombine.SpecifiedName", "string"},
    {"Local.AutoDownload.IsEnabled", "bool"},
    {"Local.AutoDownload.IsStartDateEnabled", "bool"},
    {"Local.AutoDownload.IsEndDateEnabled", "bool"},
    {"Local.AutoDownload.StartDate", "string"},
    {"Local.AutoDownload.EndDate", "string"},
    {"Local.Monitor.MonitoringInterval", "int"},
    {"Local.EditorLink.IsEnabled", "bool"},
    {"Local.Misc.IsReplase4ch", "bool"},
    {"Local.Misc.ParallelDownloadClips", "int"},
    {"Local.Misc.ParallelCombineShots", "int"},
    {"Local.Misc.ParallelDownloadThumbnails", "int"},
    {"Local.ListColumn.IsDisplayLocation", "bool"},
    {"Local.Transcode.IsAutoTranscode", "bool"},
    {"Local.Transcode.TransFormat", "string"},
    {"Network.Veltro.URL", "string"},
    {"Network.Veltro.UserID", "string"},
    {"Network.Veltro.Password", "string"},
    {"Network.Proxy.Use", "bool"},
    {"Network.Proxy.UseSystemSetting", "bool"},
    {"Network.Proxy.HostName", "string"},
    {"Network.Proxy.PortNumber", "int"},
    {"Network.Proxy.UserID", "string"},
    {"Network.Proxy.Password", "string"},
    {"Network.FTP.Use", "bool"},
    {"Network.FTP.URL", "string"},
    {"Network.FTP.UserID", "string"},
    {"Network.FTP.Password", "string"},
    {"Support.WebSiteURL.English", "string"},
    {"Support.WebSiteURL.Japanese", "string"},
};

// Kept by hand like the list above, so that a secret flag dropped or added by mistake in the
// code's table shows up as a difference.
const std::vector<std::string> PasswordKeys = {"Network.Veltro.Password", "Network.Proxy.Password",
                                               "Network.FTP.Password"};

// Gives the word the JSON file uses, so that one function serves the comparison with the list and
// the one with the file. A value without a case becomes its number after "type", which matches no
// expected word and shows the number in the failure message.
std::string TypeName(config::ConfigurationValueType type) {
    switch (type) {
        case config::ConfigurationValueTypeInt:
            return "int";
        case config::ConfigurationValueTypeBool:
            return "bool";
        case config::ConfigurationValueTypeString:
            return "string";
        default:
            return "type " + std::to_string(type);
    }
}

bool IsPassword(const std::string& id) {
    return std::find(PasswordKeys.begin(), PasswordKeys.end(), id) != PasswordKeys.end();
}

TEST(ConfigurationKeys, TheTableHoldsEveryKeyWithItsTypeAndOnlyThePasswordsAreSecret) {
    // An assertion and not an expectation, because the loop uses one index for both tables and
    // would read past the shorter one if the sizes differed.
    ASSERT_EQ(ExpectedKeys.size(), std::size(Corvane::ConfigurationKeys));
    for (size_t i = 0; i < ExpectedKeys.size(); ++i) {
        const Corvane::ConfigurationKey& key = Corvane::ConfigurationKeys[i];
        SCOPED_TRACE(ExpectedKeys[i].id);
        EXPECT_STREQ(ExpectedKeys[i].id, key.id);
        EXPECT_EQ(ExpectedKeys[i].type, TypeName(key.valueType));
        // Tests both directions: a password without the flag fails, and so does any other key that
        // has it.
        EXPECT_EQ(IsPassword(key.id), key.secret);
    }
    EXPECT_STREQ("Network.FTP.Password", Corvane::ConfigKey::FtpPassword);
    EXPECT_STREQ("LocaleID", Corvane::ConfigKey::LocaleId);
}

// The default file beside the program holds each key once, with its type;
// the passwords are flagged for encipherment. So a key missing or of the
// wrong type can only come from a damaged user file.
TEST(DefaultConfigurationFile, HoldsEveryKeyOnceWithItsTypeAndFlagsThePasswords) {
    std::ifstream file(CORVANE_DEFAULT_CONFIGURATION_FILE, std::ios::binary);
    ASSERT_TRUE(file.is_open()) << CORVANE_DEFAULT_CONFIGURATION_FILE;
    // Malformed JSON makes parse throw, which GoogleTest reports as a failure of this test. The
    // same goes for at() and get() below when a member is absent or has another JSON type.
    const nlohmann::json root = nlohmann::json::parse(file);
    ASSERT_TRUE(root.is_array());

    std::map<std::string, nlohmann::json> byId;
    for (const nlohmann::json& element : root) {
        const std::string id = element.at("id").get<std::string>();
        // For a repeated id emplace keeps the first element and returns false in second, so a
        // duplicate is reported by name and the loop goes on.
        EXPECT_TRUE(byId.emplace(id, element).second) << "twice: " << id;
    }
    // As the table's ids differ, equal counts together with the lookup of each one below leave no
    // room for an extra key in the file.
    EXPECT_EQ(std::size(Corvane::ConfigurationKeys), byId.size());
    for (const Corvane::ConfigurationKey& key : Corvane::ConfigurationKeys) {
        SCOPED_TRACE(key.id);
        const auto found = byId.find(key.id);
        // Has to stop the test, since found is dereferenced next.
        ASSERT_NE(byId.end(), found);
        const nlohmann::json& element = found->second;
        EXPECT_EQ(TypeName(key.valueType), element.at("valueType").get<std::string>());
        EXPECT_EQ(key.secret, element.at("encrypt").get<bool>());
        // Every key is written back to the user file.
        EXPECT_FALSE(element.at("readOnly").get<bool>());
    }
}

TEST(DefaultConfigurationFile, LoadsAndEveryKeyReadsAsItsType) {
    ComPtr<IConfiguration> configuration;
    ASSERT_EQ(S_OK, Quenna_CreateInstance(quenna::CLSID_Configuration, IConfiguration::Iid, configuration.PutVoid()));
    ComPtr<IConfigurationLoader> loader;
    ASSERT_EQ(S_OK, Quenna_CreateInstance(quenna::CLSID_JsonConfigurationLoader, IConfigurationLoader::Iid,
                                          loader.PutVoid()));
    ASSERT_EQ(S_OK, loader->Load(CORVANE_DEFAULT_CONFIGURATION_FILE, configuration.Get(), nullptr));

    for (const Corvane::ConfigurationKey& key : Corvane::ConfigurationKeys) {
        SCOPED_TRACE(key.id);
        switch (key.valueType) {
            case config::ConfigurationValueTypeInt:
                // The value is discarded: what counts is that reading the key as the table's type
                // does not throw.
                EXPECT_NO_THROW(ConfigurationHelper::GetValue<int32_t>(configuration.Get(), key.id));
                break;
            case config::ConfigurationValueTypeBool:
                EXPECT_NO_THROW(ConfigurationHelper::GetValue<bool>(configuration.Get(), key.id));
                break;
            // Strings take the default branch, and so would a type added later until it gets a
            // case of its own.
            default:
                EXPECT_NO_THROW(ConfigurationHelper::GetValue<std::string>(configuration.Get(), key.id));
                break;
        }
    }
}

}  // namespace
