/*
 * Checks typed reads and writes of configuration values, and how their failures become exceptions,
 * result codes and log lines. The tests on the fixture pass their configuration straight to the
 * static helper calls, each starting from freshly built properties. The getter test instead binds
 * a configuration to the process-wide helper, so it has to bind before the getters run and reset
 * before it ends. The last test wraps helper calls in a guard that turns what they throw into a
 * returned code and one logged error.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "app/core/ConfigurationHelper.h"
#include "app/core/ConfigurationKeys.h"
#include "framework/Quenna.h"
#include "framework/object/QuennaException.h"
#include "framework/object/ResultCodes.h"
#include "tests/framework/logging/RecordingLogger.h"

namespace {

using quenna::ComPtr;
using quenna::config::ConfigurationException;
using quenna::config::ConfigurationHelper;
using quenna::config::IConfiguration;
using quenna::config::IConfigurationProperty;
namespace config = quenna::config;

// EXPECT_EQ is used because ASSERT_EQ expands to a bare return, which compiles only in functions
// returning void. The same holds for Add below.
ComPtr<IConfiguration> NewConfiguration() {
    ComPtr<IConfiguration> configuration;
    EXPECT_EQ(S_OK, Quenna_CreateInstance(quenna::CLSID_Configuration, IConfiguration::Iid, configuration.PutVoid()));
    return configuration;
}

// Returns the new property so that the caller can chain the setter that fits its type. A property
// whose setter is not called keeps the value it was created with. The id is streamed into the
// expectation, so a failed add names its key.
ComPtr<IConfigurationProperty> Add(IConfiguration* configuration, const std::string& id, int32_t type,
                                   bool readOnly = false) {
    ComPtr<IConfigurationProperty> property;
    EXPECT_EQ(S_OK, configuration->AddProperty(id.c_str(), readOnly, false, type, property.Put())) << id;
    return property;
}

// A small configuration with one property of each kind the program uses.
class ConfigurationHelperTest : public ::testing::Test {
protected:
    // The ids are chosen to serve both tests: one int, one bool and one string with a value, then
    // two properties left unset.
    ConfigurationHelperTest() {
        Add(configuration_.Get(), "Local.Misc.ParallelDownloadClips", config::ConfigurationValueTypeInt)->SetInt32(2);
        Add(configuration_.Get(), "Local.AutoDownload.IsEnabled", config::ConfigurationValueTypeBool)->SetBool(true);
        Add(configuration_.Get(), "Network.Veltro.URL", config::ConfigurationValueTypeString)
            ->SetString("https://cloud.test/api");
        // Left without a SetString so that a later read shows an unset text coming back as an
        // empty string, not as an error.
        Add(configuration_.Get(), "Local.Ftp.DirectoryPath", config::ConfigurationValueTypeString);
        // The key filled with 'L' exists, while the one filled with 'M' is not added. The failure
        // test can thus ask for a long key that is present with the wrong type and for a long key
        // that is missing.
        Add(configuration_.Get(), LongId('L'), config::ConfigurationValueTypeInt);
    }

    // A key of 200 bytes: longer than any first formatting buffer.
    static std::string LongId(char fill) { return "Key." + std::string(196, fill); }

    // The initializer runs before the constructor's body, which already adds properties to it.
    // GoogleTest builds a new fixture object for each test, so values written in one test don't
    // reach another.
    ComPtr<IConfiguration> configuration_ = NewConfiguration();
};

// Each row makes one access that must throw, and states the exact exception class, the whole
// message and, for a ConfigurationException, its code. Null arguments give std::invalid_argument;
// a missing key, a wrong type or a failed set gives ConfigurationException with the key in its
// message.
TEST_F(ConfigurationHelperTest, FailuresThrowTheirTypeMessageAndCode) {
    const std::string longMissing = LongId('M');
    const std::string longPresent = LongId('L');
    const struct {
        const char* name;
        // std::function gives one member type to lambdas with and without captures. The last two
        // rows capture the long keys by reference, which is sound because both strings are
        // declared before the table and outlive it.
        std::function<void(IConfiguration*)> access;
        // A reference, since std::type_info can't be copied; the objects typeid yields live until
        // the program ends.
        const std::type_info& thrown;
        std::string message;
        HRESULT code;  // of a ConfigurationException
    } cases[] = {
        {"null id", [](IConfiguration* c) { ConfigurationHelper::GetValue<int32_t>(c, nullptr); },
         typeid(std::invalid_argument), "The argument cannot be null.", 0},
        {"null id on write", [](IConfiguration* c) { ConfigurationHelper::SetValue(c, nullptr, true); },
         typeid(std::invalid_argument), "The argument cannot be null.", 0},
        {"no configuration bound",
         [](IConfiguration*) { ConfigurationHelper::GetValue<std::string>(nullptr, "Network.Veltro.URL"); },
         typeid(std::invalid_argument), "The argument cannot be null.", 0},
        {"missing key",
         [](IConfiguration* c) { ConfigurationHelper::GetValue<std::string>(c, "Network.Proxy.HostName"); },
         typeid(ConfigurationException), "Not found ID. -> Network.Proxy.HostName", quenna::QUENNA_E_NOT_FOUND},
        {"missing key on write", [](IConfiguration* c) { ConfigurationHelper::SetValue(c, "Absent", "text"); },
         typeid(ConfigurationException), "Not found ID. -> Absent", quenna::QUENNA_E_NOT_FOUND},
        {"int read as bool",
         [](IConfiguration* c) { ConfigurationHelper::GetValue<bool>(c, "Local.Misc.ParallelDownloadClips"); },
         typeid(ConfigurationException), "The value type is different. -> ID:Local.Misc.ParallelDownloadClips",
         quenna::QUENNA_E_CONFIG_TYPE_MISMATCH},
        {"string read as int",
         [](IConfiguration* c) { ConfigurationHelper::GetValue<int32_t>(c, "Network.Veltro.URL"); },
         typeid(ConfigurationException), "The value type is different. -> ID:Network.Veltro.URL",
         quenna::QUENNA_E_CONFIG_TYPE_MISMATCH},
        {"int read as unsigned",
         [](IConfiguration* c) { ConfigurationHelper::GetValue<uint32_t>(c, "Local.Misc.ParallelDownloadClips"); },
         typeid(ConfigurationException), "The value type is different. -> ID:Local.Misc.ParallelDownloadClips",
         quenna::QUENNA_E_CONFIG_TYPE_MISMATCH},
        {"bool written as int",
         [](IConfiguration* c) { ConfigurationHelper::SetValue(c, "Local.AutoDownload.IsEnabled", 1); },
         typeid(ConfigurationException), "The value type is different. -> ID:Local.AutoDownload.IsEnabled",
         quenna::QUENNA_E_CONFIG_TYPE_MISMATCH},
        {"null text written",
         [](IConfiguration* c) {
             // The cast makes this a write of text to a string property. Key and type are
             // therefore in order, and the expected failure is that of the set itself: E_POINTER
             // under "Failed to set value."
             ConfigurationHelper::SetValue(c, "Network.Veltro.URL", static_cast<const char*>(nullptr));
         },
         typeid(ConfigurationException), "Failed to set value. -> ID:Network.Veltro.URL", E_POINTER},
        {"long missing key", [&](IConfiguration* c) { ConfigurationHelper::GetValue<int32_t>(c, longMissing.c_str()); },
         typeid(ConfigurationException), "Not found ID. -> " + longMissing, quenna::QUENNA_E_NOT_FOUND},
        {"long key of another type",
         [&](IConfiguration* c) { ConfigurationHelper::GetValue<bool>(c, longPresent.c_str()); },
         typeid(ConfigurationException), "The value type is different. -> ID:" + longPresent,
         quenna::QUENNA_E_CONFIG_TYPE_MISMATCH},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.access(configuration_.Get());
            // Reached only when the access returned normally. It records a failure without leaving
            // the test, so the remaining rows still run.
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::exception& error) {
            // typeid on a reference to a polymorphic object gives its dynamic type, so the class
            // must match exactly; a class derived from the expected one would fail here.
            EXPECT_EQ(c.thrown, typeid(error)) << typeid(error).name();
            EXPECT_EQ(c.message, error.what());
            // The cast gives null for std::invalid_argument, so the 0 in those rows is a filler
            // that is not compared.
            if (const auto* configurationError = dynamic_cast<const ConfigurationException*>(&error)) {
                EXPECT_EQ(c.code, configurationError->GetResult());
            }
        }
    }
}

// Reads the fixture's values first, then overwrites all four and reads them again, so the second
// round can't pass on what the constructor stored.
TEST_F(ConfigurationHelperTest, ReadsWhatItWritesAndKeepsEmptyTextEmpty) {
    IConfiguration* configuration = configuration_.Get();
    EXPECT_EQ(2, ConfigurationHelper::GetValue<int32_t>(configuration, "Local.Misc.ParallelDownloadClips"));
    EXPECT_TRUE(ConfigurationHelper::GetValue<bool>(configuration, "Local.AutoDownload.IsEnabled"));
    EXPECT_EQ("https://cloud.test/api",
              ConfigurationHelper::GetValue<std::string>(configuration, "Network.Veltro.URL"));
    EXPECT_EQ("", ConfigurationHelper::GetValue<std::string>(configuration, "Local.Ftp.DirectoryPath"));

    // A negative number replaces the 2, which shows that the sign survives the round trip.
    EXPECT_EQ(S_OK, ConfigurationHelper::SetValue(configuration, "Local.Misc.ParallelDownloadClips", -3));
    EXPECT_EQ(S_OK, ConfigurationHelper::SetValue(configuration, "Local.AutoDownload.IsEnabled", false));
    // Six bytes of UTF-8 for two characters, a slash and 300 letters make 307 bytes, so both
    // non-ASCII and long text are covered. The slash also ends the last hex escape, which would
    // otherwise take in any hex digit that followed it.
    const std::string text = "\xE6\x97\xA5\xE6\x9C\xAC/" + std::string(300, 'x');
    EXPECT_EQ(S_OK, ConfigurationHelper::SetValue(configuration, "Network.Veltro.URL", text.c_str()));
    EXPECT_EQ(S_OK, ConfigurationHelper::SetValue(configuration, "Local.Ftp.DirectoryPath", ""));
    EXPECT_EQ(-3, ConfigurationHelper::GetValue<int32_t>(configuration, "Local.Misc.ParallelDownloadClips"));
    EXPECT_FALSE(ConfigurationHelper::GetValue<bool>(configuration, "Local.AutoDownload.IsEnabled"));
    EXPECT_EQ(text, ConfigurationHelper::GetValue<std::string>(configuration, "Network.Veltro.URL"));
    EXPECT_EQ("", ConfigurationHelper::GetValue<std::string>(configuration, "Local.Ftp.DirectoryPath"));

    // Read-only only steers what is saved; the program may still change the value.
    Add(configuration, "Fixed", config::ConfigurationValueTypeBool, true);
    EXPECT_EQ(S_OK, ConfigurationHelper::SetValue(configuration, "Fixed", true));
    EXPECT_TRUE(ConfigurationHelper::GetValue<bool>(configuration, "Fixed"));
}

// Each getter of a text key reads its own key through the process-wide helper.
TEST(ConfigurationTextGetters, EachReadsItsKeyThroughTheBoundConfiguration) {
    // Plain function pointers suffice because the getters take no argument; they find the
    // configuration through the helper's shared instance.
    const struct {
        std::string (*getter)();
        const char* id;
    } getters[] = {
        {Corvane::GetDownloadDirectoryPath, "Local.Download.DirectoryPath"},
        {Corvane::GetDownloadDirectoryNameLevel1, "Local.Download.DirectoryName.Level1"},
        {Corvane::GetDownloadDirectoryNameLevel2, "Local.Download.DirectoryName.Level2"},
        {Corvane::GetDownloadDirectoryNameLevel3, "Local.Download.DirectoryName.Level3"},
        {Corvane::GetFtpDirectoryPath, "Local.Ftp.DirectoryPath"},
        {Corvane::GetClipCombineSpecifiedName, "Local.ClipCombine.SpecifiedName"},
        {Corvane::GetAutoDownloadStartDate, "Local.AutoDownload.StartDate"},
        {Corvane::GetAutoDownloadEndDate, "Local.AutoDownload.EndDate"},
        {Corvane::GetTranscodeFormat, "Local.Transcode.TransFormat"},
        {Corvane::GetVeltroURL, "Network.Veltro.URL"},
        {Corvane::GetVeltroUserID, "Network.Veltro.UserID"},
        {Corvane::GetVeltroPassword, "Network.Veltro.Password"},
        {Corvane::GetProxyHostName, "Network.Proxy.HostName"},
        {Corvane::GetProxyUserID, "Network.Proxy.UserID"},
        {Corvane::GetProxyPassword, "Network.Proxy.Password"},
        {Corvane::GetFtpURL, "Network.FTP.URL"},
        {Corvane::GetFtpUserID, "Network.FTP.UserID"},
        {Corvane::GetFtpPassword, "Network.FTP.Password"},
    };
    ComPtr<IConfiguration> configuration = NewConfiguration();
    for (const auto& g : getters) {
        // Each value is built from its own id, so no two are alike and a getter that reads a
        // neighbour's key is caught. GetFtpURL, for example, must return "value of
        // Network.FTP.URL" and not the Veltro text.
        Add(configuration.Get(), g.id, config::ConfigurationValueTypeString)
            ->SetString((std::string("value of ") + g.id).c_str());
    }
    ConfigurationHelper& helper = ConfigurationHelper::Instance();
    // The instance outlives this test, so a binding left in place would be seen by whatever runs
    // later in the process; the Reset further down undoes it.
    helper.Bind(configuration.Get());
    for (const auto& g : getters) EXPECT_EQ(std::string("value of ") + g.id, g.getter()) << g.id;

    std::string text;
    helper.GetString("Network.Veltro.URL", text);
    EXPECT_EQ("value of Network.Veltro.URL", text);

    // Reset lets go of the configuration; a read without one is an argument error.
    helper.Reset();
    EXPECT_EQ(nullptr, helper.GetConfiguration());
    EXPECT_THROW(Corvane::GetVeltroURL(), std::invalid_argument);
}

// Five guarded calls are made and only the two that throw may log. The order of the calls matters,
// since the records are checked by index.
TEST(GuardConfigurationAccess, TurnsAThrowIntoOneErrorLineAndItsCode) {
    ComPtr<corvane::test::RecordingLogger> logger = quenna::MakeObject<corvane::test::RecordingLogger>();
    quenna::logging::LoggerHelper helper;
    helper.SetLogger(logger.Get());
    ComPtr<IConfiguration> configuration = NewConfiguration();

    // The key is absent, so GetValue throws before the comparison is reached and neither S_OK nor
    // S_FALSE comes back. The guard returns the code carried by the ConfigurationException.
    const HRESULT missing = config::GuardConfigurationAccess(helper.At(__FILE__, __LINE__), [&] {
        return ConfigurationHelper::GetValue<int32_t>(configuration.Get(), "Local.Monitor.MonitoringInterval") > 0
                   ? S_OK
                   : S_FALSE;
    });
    EXPECT_EQ(quenna::QUENNA_E_NOT_FOUND, missing);
    // The null key raises std::invalid_argument, which carries no HRESULT, so the guard falls back
    // to E_FAIL, logged as 0x80004005.
    const HRESULT nullKey = config::GuardConfigurationAccess(
        helper.At(__FILE__, __LINE__), [&] { ConfigurationHelper::SetValue(configuration.Get(), nullptr, 1); });
    EXPECT_EQ(E_FAIL, nullKey);

    // A body's own result passes through and logs nothing; a body without a result gives S_OK.
    EXPECT_EQ(S_FALSE, config::GuardConfigurationAccess(helper.At(__FILE__, __LINE__), [] { return S_FALSE; }));
    // E_ABORT is a failure code, yet it is returned and not thrown, so it passes through without a
    // log line.
    EXPECT_EQ(E_ABORT, config::GuardConfigurationAccess(helper.At(__FILE__, __LINE__), [] { return E_ABORT; }));
    EXPECT_EQ(S_OK, config::GuardConfigurationAccess(helper.At(__FILE__, __LINE__), [] {}));

    const auto records = logger->Records();
    // An assertion that ends the test, because the lines below index records 0 and 1.
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(quenna::logging::LogLevelError, records[0].level);
    // Searched for as a part, so the logger may put other text around it. The bracketed number is
    // the code the guard returned, in hexadecimal.
    EXPECT_NE(std::string::npos,
              records[0].message.find("[0xA0010100] Not found ID. -> Local.Monitor.MonitoringInterval"))
        << records[0].message;
    EXPECT_NE(std::string::npos, records[1].message.find("[0x80004005] The argument cannot be null."))
        << records[1].message;
}

}  // namespace
