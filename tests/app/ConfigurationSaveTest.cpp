/*
 * Saves a configuration to a user file through the JSON loader and inspects the result on disk.
 * The successful case loads the program's default file, sets known passwords, saves, and then
 * checks the file's mode, its raw text and its parsed entries before reading it back through a
 * second loader with the same key. The failing case makes the target path unusable and checks what
 * the caller is told. Temporary folders keep the written files apart from the program's own.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/core/ConfigurationHelper.h"
#include "app/core/ConfigurationKeys.h"
#include "app/core/ConfigurationSave.h"
#include "framework/Quenna.h"
#include "framework/object/ComPtr.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using quenna::ComPtr;
using quenna::config::ConfigurationHelper;
using quenna::config::IConfiguration;
using quenna::config::IConfigurationLoader;

constexpr const char* Key = "test-cipher-key";

// The three passwords differ, so a value stored under the wrong id shows up when the file is read
// back.
const std::map<std::string, std::string> Passwords = {
    {"Network.Veltro.Password", "veltro-secret-1"},
    {"Network.Proxy.Password", "proxy-secret-2"},
    {"Network.FTP.Password", "ftp-secret-3"},
};

ComPtr<IConfiguration> NewConfiguration() {
    ComPtr<IConfiguration> configuration;
    EXPECT_EQ(S_OK, Quenna_CreateInstance(quenna::CLSID_Configuration, IConfiguration::Iid, configuration.PutVoid()));
    return configuration;
}

// A null key skips SetEncryptionKey and leaves the loader as it was created.
ComPtr<IConfigurationLoader> NewLoader(const char* key) {
    ComPtr<IConfigurationLoader> loader;
    EXPECT_EQ(S_OK, Quenna_CreateInstance(quenna::CLSID_JsonConfigurationLoader, IConfigurationLoader::Iid,
                                          loader.PutVoid()));
    if (key != nullptr) {
        EXPECT_EQ(S_OK, loader->SetEncryptionKey(key));
    }
    return loader;
}

// Binary mode and the stream buffer give the file's bytes unchanged. A file that can't be opened
// yields an empty string, so callers should establish first that it exists.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A user file of an older or hand-edited kind: the passwords in clear and
// without the encrypt flag.
std::string UserFileWithClearPasswords() {
    // Each element becomes a JSON object because its braces hold pairs that start with a string.
    // The "old-" prefix makes these values differ from the ones set later, yet still contain them:
    // "old-ftp-secret-3" would also be found by a search for "ftp-secret-3".
    nlohmann::json root = nlohmann::json::array();
    for (const auto& [id, password] : Passwords) {
        root.push_back({{"comment", ""},
                        {"encrypt", false},
                        {"id", id},
                        {"readOnly", false},
                        {"value", "old-" + password},
                        {"valueType", "string"}});
    }
    return root.dump(2);
}

// Runs twice, each time with a new folder, loader and configuration. The second round loads a file
// whose password entries say encrypt false, and the saved entries must say true all the same.
TEST(SaveConfiguration, TheUserFileHoldsThePasswordsEncipheredAndOnlyItsOwnerReadsIt) {
    for (const bool userFileClearedTheFlags : {false, true}) {
        SCOPED_TRACE(userFileClearedTheFlags ? "after a user file without the flags" : "from the default file");
        corvane::test::TemporaryDirectory folder;
        ComPtr<IConfigurationLoader> loader = NewLoader(Key);
        ComPtr<IConfiguration> configuration = NewConfiguration();
        ASSERT_EQ(S_OK, loader->Load(CORVANE_DEFAULT_CONFIGURATION_FILE, configuration.Get(), nullptr));
        if (userFileClearedTheFlags) {
            const std::string oldFile = folder.File("old.json");
            // The unnamed stream is destroyed at the end of this statement, which flushes and
            // closes the file before Load opens it.
            std::ofstream(oldFile) << UserFileWithClearPasswords();
            ASSERT_EQ(S_OK, loader->Load(oldFile.c_str(), configuration.Get(), nullptr));
        }
        for (const auto& [id, password] : Passwords) {
            // Set after both loads, since a later load would put the file's values back.
            ASSERT_EQ(S_OK, ConfigurationHelper::SetValue(configuration.Get(), id.c_str(), password.c_str()));
        }
        ASSERT_EQ(S_OK, ConfigurationHelper::SetValue(configuration.Get(), "Network.Veltro.UserID", "someone"));

        const std::string userFile = folder.File("Corvane.config.user.json");
        // Filled beforehand so that the empty text expected below proves that a successful save
        // clears it.
        std::string errorText = "stale";
        ASSERT_EQ(S_OK, Corvane::SaveConfiguration(*loader, userFile, *configuration, errorText));
        EXPECT_EQ("", errorText);

        struct stat status {};
        ASSERT_EQ(0, ::stat(userFile.c_str(), &status));
        // The mask drops the file type bits, leaving the permissions: read and write for the
        // owner, nothing for group and others.
        EXPECT_EQ(0600u, status.st_mode & 0777u);

        const std::string text = ReadFile(userFile);
        std::map<std::string, nlohmann::json> byId;
        for (const nlohmann::json& element : nlohmann::json::parse(text)) byId[element.at("id")] = element;
        for (const auto& [id, password] : Passwords) {
            SCOPED_TRACE(id);
            // Searches the whole file, so a clear password is found in whichever field it stands.
            EXPECT_EQ(std::string::npos, text.find(password));
            // Must come before byId[id], which would insert a null entry for an absent id.
            ASSERT_EQ(1u, byId.count(id));
            EXPECT_TRUE(byId[id].at("encrypt").get<bool>());
            EXPECT_NE("", byId[id].at("value").get<std::string>());
        }
        EXPECT_EQ("someone", byId["Network.Veltro.UserID"].at("value").get<std::string>());

        // Read back with the key, every password is the one set.
        ComPtr<IConfiguration> reread = NewConfiguration();
        // Nothing but the user file is loaded into this configuration, so the values and the count
        // below come from that file alone, without help from the defaults.
        ASSERT_EQ(S_OK, NewLoader(Key)->Load(userFile.c_str(), reread.Get(), nullptr));
        for (const auto& [id, password] : Passwords) {
            EXPECT_EQ(password, ConfigurationHelper::GetValue<std::string>(reread.Get(), id.c_str())) << id;
        }
        int32_t count = 0;
        ASSERT_EQ(S_OK, reread->GetCount(&count));
        EXPECT_EQ(std::size(Corvane::ConfigurationKeys), static_cast<size_t>(count));
    }
}

TEST(SaveConfiguration, AFailedSaveGivesItsCodeAndDescription) {
    corvane::test::TemporaryDirectory folder;
    ComPtr<IConfiguration> configuration = NewConfiguration();
    ComPtr<IConfigurationLoader> loader = NewLoader(Key);
    ASSERT_EQ(S_OK, loader->Load(CORVANE_DEFAULT_CONFIGURATION_FILE, configuration.Get(), nullptr));
    // A folder stands where the file should go.
    const std::string userFile = folder.File("Corvane.config.user.json");
    // With a directory at that path, no regular file can be written there.
    ASSERT_EQ(0, ::mkdir(userFile.c_str(), 0700));
    std::string errorText;
    // Any failure code is accepted, so the test isn't tied to the step at which the save gives up.
    EXPECT_TRUE(FAILED(Corvane::SaveConfiguration(*loader, userFile, *configuration, errorText)));
    EXPECT_NE("", errorText);
}

}  // namespace
