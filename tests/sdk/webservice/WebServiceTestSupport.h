#pragma once

// The fixture of the web service tests: the fake cloud service, a real HTTP
// client and a WebService set up the way its creators set it up.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "framework/logging/LogManager.h"
#include "framework/net/QtHttpClient.h"
#include "framework/object/ComPtr.h"
#include "framework/object/ErrorInfo.h"
#include "framework/object/ResultCodes.h"
#include "framework/object/TextBuffer.h"
#include "sdk/webservice/WebService.h"
#include "tests/framework/logging/RecordCollector.h"
#include "tests/support/FakeCloudService.h"

namespace corvane::test {

// Formats a result code for failure messages.
inline std::string Hex(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<uint32_t>(result));
    return text;
}

// What an operation handed back in its errorInfo.
struct Failure {
    HRESULT result = E_UNEXPECTED;
    bool handedOut = false;
    std::string description;
    std::string source;
};

// Runs an operation given an errorInfo out pointer and reads what it handed out.
template <class Operation>
Failure RunWithErrorInfo(Operation&& operation) {
    Failure failure;
    quenna::ComPtr<quenna::IErrorInfo> info;
    failure.result = operation(info.Put());
    failure.handedOut = static_cast<bool>(info);
    if (info) {
        quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return info->GetDescription(b, n, o); },
                         failure.description);
        quenna::ReadText([&](char* b, int32_t n, int32_t* o) { return info->GetSource(b, n, o); }, failure.source);
    }
    return failure;
}

using QueryItemList = std::vector<std::pair<std::string, std::string>>;

inline FakeFault StatusFault(int status) {
    FakeFault fault;
    fault.status = status;
    return fault;
}

inline FakeFault UnparsableFault() {
    FakeFault fault;
    fault.unparsable = true;
    return fault;
}

// What a web service and its HTTP client log while this object lives.
class ServiceLog {
public:
    ServiceLog(Corvane::SDK::WebService& service, quenna::net::QtHttpClient& client)
        : service_(service), client_(client) {
        EXPECT_EQ(S_OK, manager_->AddSink(collector_.NewSink().Get(), 0));
        EXPECT_EQ(S_OK, service_.SetLogManager(manager_.Get()));
        EXPECT_EQ(S_OK, client_.SetLogManager(manager_.Get()));
    }
    ~ServiceLog() {
        EXPECT_EQ(S_OK, client_.SetLogManager(nullptr));
        EXPECT_EQ(S_OK, service_.SetLogManager(nullptr));
    }
    ServiceLog(const ServiceLog&) = delete;
    ServiceLog& operator=(const ServiceLog&) = delete;

    size_t Count() const { return collector_.Count(); }
    std::vector<RecordCollector::Record> Records() const { return collector_.Records(); }
    // Fails for every record that holds one of the texts.
    void ExpectNowhere(const std::vector<std::string>& texts) const {
        for (const RecordCollector::Record& record : collector_.Records()) {
            for (const std::string& text : texts) {
                EXPECT_EQ(std::string::npos, record.message.find(text)) << record.message;
            }
        }
    }

private:
    Corvane::SDK::WebService& service_;
    quenna::net::QtHttpClient& client_;
    const quenna::ComPtr<quenna::logging::LogManager> manager_ = quenna::MakeObject<quenna::logging::LogManager>();
    RecordCollector collector_;
};

class WebServiceTest : public ::testing::Test {
protected:
    static constexpr const char* User = "alice";
    static constexpr const char* Password = "s3cret";

    static FakeCloudService::Options FakeOptions(int shotCount = 12, int shotsPerPage = 5) {
        FakeCloudService::Options options;
        options.user = User;
        options.password = Password;
        options.data.shotCount = shotCount;
        options.shotsPerPage = shotsPerPage;
        return options;
    }

    WebServiceTest() : WebServiceTest(FakeOptions()) {}
    explicit WebServiceTest(const FakeCloudService::Options& options) : fake_(options) {
        EXPECT_EQ(S_OK, service_->SetHttpClient(client_.Get()));
        EXPECT_EQ(S_OK, service_->SetNetworkSettings(&settings_));
    }

    static Corvane::SDK::WebServiceNetworkSettings SettingsFor(const std::string& url) {
        Corvane::SDK::WebServiceNetworkSettings settings;
        settings.URL = url;
        settings.UserID = User;
        settings.Password = Password;
        return settings;
    }

    // The requests that reached the fake with a credential (each challenged
    // request is recorded twice: once without, once with).
    std::vector<RecordedRequest> AnsweredRequests() const {
        std::vector<RecordedRequest> answered;
        for (const RecordedRequest& request : fake_.Requests()) {
            if (!request.Header("Authorization").empty()) answered.push_back(request);
        }
        return answered;
    }
    std::vector<int32_t> RequestedPages() const {
        std::vector<int32_t> pages;
        for (const RecordedRequest& request : AnsweredRequests()) {
            for (const auto& [name, value] : HttpTestServer::QueryItems(request.target)) {
                if (name == "page") pages.push_back(std::stoi(value));
            }
        }
        return pages;
    }

    // The titles of the items of a list of shot or clip entries.
    template <class Entry>
    static std::vector<std::string> Titles(Corvane::SDK::IDataElementList* list) {
        std::vector<std::string> titles;
        for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
            quenna::ComPtr<Entry> entry;
            if (SUCCEEDED(list->GetItem(i)->QueryInterface(Entry::Iid, entry.PutVoid()))) {
                titles.push_back(entry->GetTitle());
            }
        }
        return titles;
    }

    FakeCloudService fake_;
    Corvane::SDK::WebServiceNetworkSettings settings_ = SettingsFor(fake_.BaseUrl());
    // After the fake: goes first, closing its connections.
    quenna::ComPtr<quenna::net::QtHttpClient> client_ = quenna::MakeObject<quenna::net::QtHttpClient>();
    quenna::ComPtr<Corvane::SDK::WebService> service_ = quenna::MakeObject<Corvane::SDK::WebService>();
};

}  // namespace corvane::test
