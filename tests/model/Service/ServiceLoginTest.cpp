// The services that log in with a web service of their own when none was
// handed in: what they keep after a failed start and after a stop, and that
// no log sink receives the account's password on their way in.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/Quenna.h"
#include "framework/logging/DebugLogSink.h"
#include "framework/object/ComPtr.h"
#include "model/CorvaneModel.h"
#include "model/Service/INetworkService.h"
#include "model/Service/IProxyDownloadManager.h"
#include "model/Service/IProxyUpdateMonitor.h"
#include "model/Service/IProxyUploadManager.h"
#include "model/Service/IRepositorySetter.h"
#include "model/Service/IThumbnailDownloadManager.h"
#include "tests/model/Service/CloudServiceTestSupport.h"

namespace {

using namespace Corvane::Model;
using namespace Corvane::Model::Service;
using quenna::ComPtr;

constexpr const char* LoginPath = "/rest/services";

struct LoggingInService {
    const char* name;
    const GUID* classId;
    // Gives the service its settings for the fake at url, with a folder of its own below root.
    std::function<HRESULT(IUnknown& service, const std::string& url, const std::string& root)> configure;
};

template <class Manager, class Settings>
HRESULT Configure(IUnknown& service, const Settings& settings) {
    ComPtr<Manager> manager;
    const HRESULT found = quenna::QueryInterfaceAs(&service, manager.Put());
    return FAILED(found) ? found : manager->SetSettings(settings);
}

const LoggingInService Services[] = {
    {"update monitor", &CLSID_ProxyUpdateMonitor,
     [](IUnknown& service, const std::string& url, const std::string&) {
         return Configure<IProxyUpdateMonitor>(service, ProxyUpdateMonitorSettings{url, 60});
     }},
    {"thumbnail download manager", &CLSID_ThumbnailDownloadManager,
     [](IUnknown& service, const std::string& url, const std::string& root) {
         return Configure<IThumbnailDownloadManager>(service, ThumbnailDownloadSettings{url, root + "/thumbnail", 1});
     }},
    {"proxy upload manager", &CLSID_ProxyUploadManager,
     [](IUnknown& service, const std::string& url, const std::string&) {
         return Configure<IProxyUploadManager>(service, ProxyUploadSettings{url, 1});
     }},
};

class ServiceLoginTest : public ::testing::Test, protected corvane::test::CloudWorkplace {};

TEST_F(ServiceLoginTest, AWebServiceOfItsOwnIsLetGoAfterAFailedStartAndAtStop) {
    for (const LoggingInService& s : Services) {
        SCOPED_TRACE(s.name);
        ComPtr<INetworkService> service;
        ASSERT_EQ(S_OK, CorvaneModel_CreateInstance(*s.classId, INetworkService::Iid, service.PutVoid()));
        ASSERT_TRUE(HandLog(service.Get()));
        ASSERT_EQ(S_OK, s.configure(*service, fake.BaseUrl(), root.Path()));

        ASSERT_EQ(S_OK, service->SetCredential({fake.GetOptions().user, "wrong"}));
        EXPECT_TRUE(FAILED(service->Start()));
        EXPECT_EQ(ServiceState::Stopped, service->GetState());
        EXPECT_TRUE(log.Logged("Failed to login Veltro server."));

        // The corrected password counts: the next start logs in again.
        ASSERT_EQ(S_OK, service->SetCredential({fake.GetOptions().user, fake.GetOptions().password}));
        fake.ClearRequests();
        ASSERT_EQ(S_OK, service->Start());
        EXPECT_LE(1U, RequestsOf(LoginPath));
        ASSERT_EQ(S_OK, service->Stop(-1));

        // Stopped, it has let go of it: a new start logs in once more.
        fake.ClearRequests();
        ASSERT_EQ(S_OK, service->Start());
        EXPECT_LE(1U, RequestsOf(LoginPath));
        ASSERT_EQ(S_OK, service->Stop(-1));
    }
}

std::string LowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The forms in which the account's password could reach a log line: as it
// is, and in the encodings a login might put it in. Lower case, for a search
// that ignores case (percent-encoders differ in the case of their digits).
std::vector<std::pair<std::string, std::string>> PasswordForms(const std::string& user, const std::string& password) {
    std::string escaped;
    for (const char c : password) {
        escaped += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    }
    std::vector<std::pair<std::string, std::string>> forms = {
        {"in the clear", password},
        {"percent-encoded", QUrl::toPercentEncoding(QString::fromStdString(password)).toStdString()},
        {"in Base64", QByteArray::fromStdString(password).toBase64().toStdString()},
        {"as Basic authorization", QByteArray::fromStdString(user + ":" + password).toBase64().toStdString()},
        {"XML-escaped", escaped},
    };
    for (auto& form : forms) form.second = LowerCase(form.second);
    return forms;
}

// The sinks the program logs to, added to manager: a log file in folder, and
// the debug output with every line, as a developer asks for it. The debug
// output (standard error) is captured until Take, so that what the web
// service's HTTP client writes there through a log manager of its own is
// read too.
class ProgramSinks {
public:
    ProgramSinks(quenna::logging::ILogManager& manager, std::string folder) : folder_(std::move(folder)) {
        quenna::ComPtr<quenna::logging::IFileLogSink> file;
        EXPECT_EQ(S_OK, Quenna_CreateInstance(quenna::CLSID_FileLogSink, quenna::logging::IFileLogSink::Iid,
                                              file.PutVoid()));
        EXPECT_EQ(S_OK, file->SetDirectory(folder_.c_str()));
        EXPECT_EQ(S_OK, manager.AddSink(file.Get(), 0));
        const char* everyLine = quenna::logging::DebugLogSink::DebugOutputVariable;
        setenv(everyLine, "1", 1);
        quenna::ComPtr<quenna::logging::ILogSink> debug;
        EXPECT_EQ(S_OK, Quenna_CreateInstance(quenna::CLSID_DebugLogSink, quenna::logging::ILogSink::Iid,
                                              debug.PutVoid()));
        unsetenv(everyLine);
        EXPECT_EQ(S_OK, manager.AddSink(debug.Get(), 0));
        ::testing::internal::CaptureStderr();
    }
    ~ProgramSinks() {
        if (capturing_) ::testing::internal::GetCapturedStderr();
    }
    ProgramSinks(const ProgramSinks&) = delete;
    ProgramSinks& operator=(const ProgramSinks&) = delete;

    // Ends the capture; each sink's name and everything it wrote.
    std::vector<std::pair<std::string, std::string>> Take() {
        capturing_ = false;
        std::string debugOutput = ::testing::internal::GetCapturedStderr();
        std::string logFiles;
        if (std::filesystem::is_directory(folder_)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
                logFiles += corvane::test::ReadFile(entry.path().string());
            }
        }
        return {{"log file", logFiles}, {"debug output", debugOutput}};
    }

private:
    const std::string folder_;
    bool capturing_ = true;
};

// The services that log in through their shared web-service helper: those
// above, and the download manager, which logs in on its service thread
// after its start has returned.
struct CredentialUser {
    LoggingInService service;
    // Logged once the login with the right password is over; null: the start returns after it.
    const char* loggedIn;
};

std::vector<CredentialUser> CredentialUsers() {
    std::vector<CredentialUser> users;
    for (const LoggingInService& s : Services) users.push_back({s, nullptr});
    users.push_back({{"proxy download manager", &CLSID_ProxyDownloadManager,
                      [](IUnknown& service, const std::string& url, const std::string& root) {
                          // The manager keeps the repository, and the repository its database.
                          const corvane::test::ShotStore store(root);
                          ComPtr<Corvane::Model::Repository::IRepositorySetter> setter;
                          const HRESULT found = quenna::QueryInterfaceAs(&service, setter.Put());
                          if (FAILED(found)) return found;
                          setter->SetRepository(store.Repository());
                          ProxyDownloadSettings settings;
                          settings.ServerUrl = url;
                          settings.DownloadDirectory = root + "/downloads";
                          settings.WorkDirectory = root + "/work";
                          settings.UpdatePeriod = 60;
                          settings.FileNameRule = 1;
                          return Configure<IProxyDownloadManager>(service, settings);
                      }},
                     "Start update shot list."});
    return users;
}

constexpr const char* LoginFailure = "Failed to login Veltro server.";

class LoginLogTest : public ::testing::Test, protected corvane::test::CloudWorkplace {
protected:
    // Distinctive, and changed by every encoding above (each of its signs is
    // one that every percent-encoder encodes).
    static corvane::test::FakeCloudService::Options Account() {
        corvane::test::FakeCloudService::Options options;
        options.password = "Zq7<Lm%9>Vx";
        return options;
    }
    LoginLogTest() : CloudWorkplace(Account()) {}
};

TEST_F(LoginLogTest, NoSinkReceivesThePasswordOfAFailedOrASucceededLogin) {
    const std::string user = fake.GetOptions().user;
    const std::string wrong = "Wq4<Rt%2>Hb";
    std::vector<std::pair<std::string, std::string>> forms;
    for (const auto& [which, password] : {std::pair{"right", fake.GetOptions().password}, std::pair{"wrong", wrong}}) {
        for (const auto& [form, text] : PasswordForms(user, password)) {
            forms.push_back({std::string(which) + " password " + form, text});
        }
    }

    for (const CredentialUser& c : CredentialUsers()) {
        SCOPED_TRACE(c.service.name);
        const std::string folder = root.File(c.service.name);
        std::filesystem::create_directories(folder);
        corvane::test::LogWatch watch;
        ProgramSinks sinks(*watch.Manager(), folder + "/log");
        {
            ComPtr<INetworkService> service;
            ASSERT_EQ(S_OK, CorvaneModel_CreateInstance(*c.service.classId, INetworkService::Iid, service.PutVoid()));
            ComPtr<quenna::logging::ISetLogManager> logging;
            ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(service.Get(), logging.Put()));
            ASSERT_EQ(S_OK, logging->SetLogManager(watch.Manager()));
            ASSERT_EQ(S_OK, c.service.configure(*service, fake.BaseUrl(), folder));

            // Refused: the failure is logged (by the download manager on its thread).
            ASSERT_EQ(S_OK, service->SetCredential({user, wrong}));
            service->Start();
            EXPECT_TRUE(watch.Logged(LoginFailure));
            ASSERT_TRUE(SUCCEEDED(service->Stop(-1)));  // S_FALSE: the failed start left it stopped

            ASSERT_EQ(S_OK, service->SetCredential({user, fake.GetOptions().password}));
            fake.ClearRequests();
            ASSERT_EQ(S_OK, service->Start());
            if (c.loggedIn != nullptr) {
                EXPECT_TRUE(watch.Logged(c.loggedIn));
            }
            EXPECT_LE(1U, RequestsOf(LoginPath));
            ASSERT_EQ(S_OK, service->Stop(-1));
        }
        for (const auto& [sink, text] : sinks.Take()) {
            // The sink was written to: the refused login is an error every sink takes.
            EXPECT_NE(std::string::npos, text.find(LoginFailure)) << sink;
            for (const auto& [form, secret] : forms) {
                for (const std::string& line : corvane::test::SplitLines(text)) {
                    EXPECT_EQ(std::string::npos, LowerCase(line).find(secret))
                        << sink << " holds the " << form << ": " << line;
                }
            }
        }
    }
}

}  // namespace
