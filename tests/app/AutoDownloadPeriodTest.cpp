// The auto-download period of the settings, through the controller, limits
// what the download manager asks the service for and downloads.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/core/ConfigurationHelper.h"
#include "app/core/ConfigurationKeys.h"
#include "app/core/SettingsFromConfiguration.h"
#include "tests/app/ControllerServicesFixture.h"
#include "tests/app/ShippedConfiguration.h"

namespace {

using corvane::test::FakeCloudData;
using corvane::test::FakeTime;
using corvane::test::HttpTestServer;
using corvane::test::RecordedRequest;
using corvane::test::ServeEventsUntil;
using quenna::config::ConfigurationHelper;
namespace ConfigKey = Corvane::ConfigKey;
using Query = std::vector<std::pair<std::string, std::string>>;

constexpr const char* ShotFeed = "/rest/shots/atom";

bool Names(const Query& query, const std::string& name) {
    return std::any_of(query.begin(), query.end(), [&](const auto& item) { return item.first == name; });
}

bool Holds(const Query& query, const std::string& name, const std::string& value) {
    return std::find(query.begin(), query.end(), std::make_pair(name, value)) != query.end();
}

class AutoDownloadPeriodTest : public corvane::test::RealServicesFixture {
protected:
    // The queries of the listings of the shot feed (not the look-ups of one
    // shot by its global id) that reached the service so far.
    std::vector<Query> ShotListings() const {
        std::vector<Query> queries;
        for (const RecordedRequest& request : cloud_.Requests()) {
            if (request.path != ShotFeed) continue;
            Query query = HttpTestServer::QueryItems(request.target);
            if (!Names(query, "global_shot_id")) queries.push_back(std::move(query));
        }
        return queries;
    }
};

TEST_F(AutoDownloadPeriodTest, OnlyTheShotsOfThePeriodSetInTheSettingsAreAskedForAndDownloaded) {
    // Four shots a day or more apart (+09:00, as the service writes them); the period takes the middle two.
    const int days[] = {5, 7, 8, 10};
    std::set<int32_t> inPeriod;
    std::set<int32_t> outside;
    cloud_.ChangeData([&](FakeCloudData& data) {
        while (data.shots.size() < std::size(days)) data.AddShot(data.shots.back().uploaded.Plus(60));
        for (size_t i = 0; i < data.shots.size(); ++i) {
            data.shots[i].uploaded = FakeTime::Local(2024, 5, days[i], 12, 0, 0, 540);
            data.shots[i].published = data.shots[i].uploaded.Plus(120);  // a shot is finished once published
            (days[i] == 7 || days[i] == 8 ? inPeriod : outside).insert(data.shots[i].number);
        }
    });

    // As the settings panel stores the period and start-up reads it.
    const quenna::ComPtr<quenna::config::IConfiguration> configuration = corvane::test::ShippedConfiguration();
    quenna::config::IConfiguration* c = configuration.Get();
    ConfigurationHelper::SetValue(c, ConfigKey::DownloadDirectoryPath, downloads_.c_str());
    ConfigurationHelper::SetValue(c, ConfigKey::AutoDownloadIsEnabled, true);
    ConfigurationHelper::SetValue(c, ConfigKey::AutoDownloadIsStartDateEnabled, true);
    ConfigurationHelper::SetValue(c, ConfigKey::AutoDownloadStartDate, "2024/05/07");
    ConfigurationHelper::SetValue(c, ConfigKey::AutoDownloadIsEndDateEnabled, true);
    ConfigurationHelper::SetValue(c, ConfigKey::AutoDownloadEndDate, "2024/05/08");
    RelayEvents();
    StartLoggedIn(Corvane::ReadApplicationSettings(c));
    ASSERT_EQ(S_OK, controller_->StartDownload());

    for (const int32_t number : inPeriod) {
        EXPECT_TRUE(ServeEventsUntil([&] {
            const auto statuses = relay_.DownloadStatusesOf(number);
            return std::find(statuses.begin(), statuses.end(), Corvane::ShotStatus::Downloaded) != statuses.end();
        })) << number;
    }
    // Two more passes of the manager, each of which lists the feed for auto download.
    const size_t listings = ShotListings().size();
    ASSERT_TRUE(ServeEventsUntil([&] { return ShotListings().size() >= listings + 2; }));

    // What auto download asked for: the period, and nothing but it.
    size_t withPeriod = 0;
    for (const Query& query : ShotListings()) {
        if (!Names(query, "fromdate") && !Names(query, "todate")) continue;  // the list and the update read it all
        ++withPeriod;
        EXPECT_TRUE(Holds(query, "fromdate", "20240507") && Holds(query, "todate", "20240508"));
    }
    EXPECT_LE(1u, withPeriod) << "auto download named the period";
    // What it downloaded: the shots outside were never even requested.
    for (const int32_t number : outside) EXPECT_TRUE(relay_.DownloadStatusesOf(number).empty()) << number;
}

}  // namespace
