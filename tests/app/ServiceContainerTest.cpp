/*
 * Runs the service container over a temporary program folder and checks what it hands out, which
 * objects it shares and what reaches the disk. The fixture writes a key file, then builds the
 * container with a factory that makes a recording view and keeps a plain pointer to it. One test
 * walks the registration table; the others check sharing, the key of the loaders, the log files
 * and the switch to an inert view. Google Test makes a new fixture for each test, so no container
 * or view count carries over.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/core/IAppController.h"
#include "app/startup/ServiceContainer.h"
#include "framework/Quenna.h"
#include "framework/config/ConfigInterfaces.h"
#include "framework/db/DbInterfaces.h"
#include "framework/io/IFileOperation.h"
#include "framework/net/NetInterfaces.h"
#include "framework/object/IErrorInfo.h"
#include "framework/object/QuennaException.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Repository/SecondaryInterfaces.h"
#include "model/Service/IProxyCombineManager.h"
#include "model/Service/IProxyDownloadManager.h"
#include "model/Service/IProxyTranscodeManager.h"
#include "model/Service/IProxyUpdateMonitor.h"
#include "model/Service/IThumbnailDownloadManager.h"
#include "sdk/clipxml/IClipSerializer.h"
#include "sdk/webservice/IWebService.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using Corvane::ServiceContainer;
using corvane::test::ReadFile;
using quenna::ComPtr;
using quenna::config::IConfiguration;
using quenna::config::IConfigurationLoader;

// The program's services over a program folder of the test's, with a view
// that records.
class ServiceContainerTest : public ::testing::Test {
protected:
    ServiceContainerTest() {
        // The unnamed stream is destroyed at the end of the statement, which closes the file, so
        // the key is on disk before the container is built.
        std::ofstream(program_ / "Corvane.config.key") << "key-of-this-test\n";
        services_ = std::make_unique<ServiceContainer>(program_.string(), [this](ServiceContainer&) {
            ++viewsMade_;
            auto view = std::make_unique<corvane::test::RecordingView>();
            // Taken before the return gives the view away. From then on the pointer is good only
            // while the container keeps the view.
            view_ = view.get();
            return view;
        });
    }

    // Members are built in this order and destroyed in reverse: program_ needs the path of
    // folder_, and services_ comes last so that the container goes while its folder and the
    // members its factory uses still exist.
    corvane::test::TemporaryDirectory folder_;
    const fs::path program_ = folder_.Path();
    int viewsMade_ = 0;
    corvane::test::RecordingView* view_ = nullptr;
    std::unique_ptr<ServiceContainer> services_;
};

// One registration: how to resolve it, and whether its library offers the class yet.
struct Registration {
    const char* name;
    // Returns the object without its type, so that one table can hold registrations of unrelated
    // interfaces.
    std::function<std::shared_ptr<void>(ServiceContainer&)> resolve;
    bool offered;
};

// The conversion to a pointer to void shares ownership with the typed pointer and keeps its
// deleter, so dropping the result still releases the object properly. Two results for one
// interface are equal only when they hold the same address.
template <class T>
std::shared_ptr<void> ResolveAs(ServiceContainer& services) {
    return services.Resolve<T>();
}

namespace Service = Corvane::Model::Service;
namespace Repository = Corvane::Model::Repository;

const Registration Registrations[] = {
    {"IErrorInfo", &ResolveAs<quenna::IErrorInfo>, true},
    {"IConfiguration", &ResolveAs<IConfiguration>, true},
    {"IConfigurationLoader", &ResolveAs<IConfigurationLoader>, true},
    {"ILogManager", &ResolveAs<quenna::logging::ILogManager>, true},
    {"ICallbackLogSink", &ResolveAs<quenna::logging::ICallbackLogSink>, true},
    {"IDatabase", &ResolveAs<quenna::db::IDatabase>, true},
    {"IHttpClient", &ResolveAs<quenna::net::IHttpClient>, true},
    {"IFileOperation", &ResolveAs<quenna::io::IFileOperation>, true},
    {"IProxyRepository", &ResolveAs<Repository::IProxyRepository>, true},
    {"ISequenceRepository", &ResolveAs<Repository::ISequenceRepository>, true},
    {"IHiResRepository", &ResolveAs<Repository::IHiResRepository>, true},
    {"IDownloaderRepository", &ResolveAs<Repository::IDownloaderRepository>, true},
    {"IWebService", &ResolveAs<Corvane::SDK::IWebService>, true},
    {"IClipSerializer", &ResolveAs<Corvane::SDK::IClipSerializer>, true},
    {"IProxyDownloadManager", &ResolveAs<Service::IProxyDownloadManager>, true},
    {"IProxyCombineManager", &ResolveAs<Service::IProxyCombineManager>, true},
    {"IProxyTranscodeManager", &ResolveAs<Service::IProxyTranscodeManager>, true},
    {"IProxyUpdateMonitor", &ResolveAs<Service::IProxyUpdateMonitor>, true},
    {"IThumbnailDownloadManager", &ResolveAs<Service::IThumbnailDownloadManager>, true},
    {"IAppController", &ResolveAs<Corvane::IAppController>, true},
    {"IViewController", &ResolveAs<Corvane::IViewController>, true},
};

TEST_F(ServiceContainerTest, EveryRegistrationResolvesOrSaysItsClassIsNotAvailableAndAllIsReleased) {
    for (const Registration& registration : Registrations) {
        SCOPED_TRACE(registration.name);
        if (registration.offered) {
            // The pointer is a temporary: an object nobody else holds is released before the next
            // row is resolved.
            EXPECT_NE(nullptr, registration.resolve(*services_));
            continue;
        }
        try {
            registration.resolve(*services_);
            ADD_FAILURE() << "resolved a class its library does not offer yet";
        } catch (const quenna::QuennaException& error) {
            EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, error.GetResult());
            EXPECT_NE(std::string::npos, std::string(error.what()).find("is not available.")) << error.what();
        }
    }
    // Every service the controller needs is there.
    std::string logged;
    // Iterating a missing folder would throw. When nothing was logged the text stays empty and the
    // search below finds nothing, which passes.
    if (fs::exists(program_ / "log")) {
        for (const fs::directory_entry& file : fs::directory_iterator(program_ / "log")) logged += ReadFile(file.path());
    }
    EXPECT_EQ(std::string::npos, logged.find("The program runs without a service")) << logged;
    EXPECT_EQ(1, viewsMade_);
    services_.reset();  // the test main checks that no framework object is left
}

TEST_F(ServiceContainerTest, TransientsAreMadeAnewAndSingletonsShared) {
    // Both temporaries live until the comparison is done. Were the first released before the
    // second is made, a new transient could land on the same address and look shared.
    const auto same = [this](auto resolve) { return resolve(*services_) == resolve(*services_); };
    EXPECT_FALSE(same(&ResolveAs<IConfigurationLoader>));
    EXPECT_FALSE(same(&ResolveAs<quenna::db::IDatabase>));
    EXPECT_FALSE(same(&ResolveAs<quenna::io::IFileOperation>));
    EXPECT_FALSE(same(&ResolveAs<Corvane::SDK::IWebService>));
    EXPECT_TRUE(same(&ResolveAs<IConfiguration>));
    EXPECT_TRUE(same(&ResolveAs<quenna::logging::ILogManager>));
    EXPECT_TRUE(same(&ResolveAs<Repository::IProxyRepository>));
    EXPECT_TRUE(same(&ResolveAs<Corvane::IAppController>));
}

TEST_F(ServiceContainerTest, EveryLoaderCarriesTheKeyOfTheKeyFile) {
    std::shared_ptr<IConfiguration> configuration = services_->Resolve<IConfiguration>();
    // The loader is a transient that lives to the end of the statement; the configuration it fills
    // is the shared one, so the values stay for the calls below.
    ASSERT_EQ(S_OK, services_->Resolve<IConfigurationLoader>()->Load(CORVANE_DEFAULT_CONFIGURATION_FILE,
                                                                     configuration.get(), nullptr));
    ComPtr<quenna::config::IConfigurationProperty> password;
    ASSERT_EQ(S_OK, configuration->GetProperty("Network.Veltro.Password", password.Put()));
    ASSERT_EQ(S_OK, password->SetString("a secret"));
    const std::string file = (program_ / "saved.json").string();
    ASSERT_EQ(S_OK, services_->Resolve<IConfigurationLoader>()->Save(file.c_str(), configuration.get(), nullptr));
    EXPECT_EQ(std::string::npos, ReadFile(file).find("a secret"));

    // Another loader of the container reads it; one with another key does not.
    ComPtr<IConfiguration> again;
    // Made by the framework directly, because the container would return its shared configuration,
    // which already holds the password, and the read would prove nothing.
    Quenna_CreateInstance(quenna::CLSID_Configuration, IConfiguration::Iid, again.PutVoid());
    ASSERT_EQ(S_OK, services_->Resolve<IConfigurationLoader>()->Load(file.c_str(), again.Get(), nullptr));
    ComPtr<quenna::config::IConfigurationProperty> read;
    ASSERT_EQ(S_OK, again->GetProperty("Network.Veltro.Password", read.Put()));
    char text[32] = {};
    int32_t length = 0;
    ASSERT_EQ(S_OK, read->GetString(text, sizeof text, &length));
    EXPECT_STREQ("a secret", text);
    ComPtr<IConfigurationLoader> otherKey;
    Quenna_CreateInstance(quenna::CLSID_JsonConfigurationLoader, IConfigurationLoader::Iid, otherKey.PutVoid());
    otherKey->SetEncryptionKey("another key");
    EXPECT_TRUE(FAILED(otherKey->Load(file.c_str(), again.Get(), nullptr)));

    // Without a key file there is no loader, and the message names the file, never a key.
    fs::remove(program_ / "Corvane.config.key");
    // Loaders resolved earlier in this test worked, so a failure after the removal shows that the
    // container looks for the file again and does not rely on what it found before.
    try {
        services_->Resolve<IConfigurationLoader>();
        ADD_FAILURE() << "a loader without a key";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string::npos, std::string(error.what()).find("Corvane.config.key")) << error.what();
    }
}

TEST_F(ServiceContainerTest, LogLinesGoToCorvaneFilesInTheLogFolderBesideTheProgram) {
    ComPtr<quenna::logging::ILogger> logger;
    ASSERT_EQ(S_OK, services_->Resolve<quenna::logging::ILogManager>()->CreateLogger("Test", logger.Put(), 0));
    ASSERT_EQ(S_OK, logger->Error("a line for the file", nullptr, nullptr));
    const fs::path file = fs::directory_iterator(program_ / "log")->path();
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(0u, file.filename().string().rfind("Corvane_", 0)) << file;
    // Read while logger and container are still alive, so the line must have reached the file
    // without waiting for a shutdown.
    EXPECT_NE(std::string::npos, ReadFile(file).find("[ERROR] Test a line for the file")) << file;
}

TEST_F(ServiceContainerTest, AnInertViewHearsNothingMore) {
    std::shared_ptr<Corvane::IAppController> controller = services_->Resolve<Corvane::IAppController>();
    Corvane::ApplicationSettings settings;
    settings.downloadDirectoryPath = "/before";
    ASSERT_EQ(S_OK, controller->SetApplicationSettings(settings));
    // From here the recording view is cut off, though the controller goes on accepting changes.
    // The test reads view_ at the end, so the view has to outlive the switch.
    services_->MakeViewInert({});
    settings.downloadDirectoryPath = "/after";
    ASSERT_EQ(S_OK, controller->SetApplicationSettings(settings));
    EXPECT_FALSE(services_->Resolve<Corvane::IViewController>()->Initialize());
    // The whole list is compared: nothing was recorded after "/before", so "/after" did not
    // arrive.
    EXPECT_EQ(std::vector<std::string>{"SetDriveStoragePath /before"}, view_->Calls());
}

}  // namespace
