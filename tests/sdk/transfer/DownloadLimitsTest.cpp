// When the limits hold a download back and when they let it go on, against
// an injected system probe.

#include "tests/sdk/transfer/FileDownloadTestSupport.h"

namespace corvane::test {
namespace {

using Corvane::SDK::DownloadLimits;

constexpr int64_t MiB = 1024 * 1024;

// The probe is declared first, then its replacement, then the limits, so on destruction the limits
// go while the replaced probe is still alive.
class DownloadLimitsTest : public ::testing::Test {
protected:
    // True means a limit has tripped and the download must wait; Lower returns true when it may go
    // on. The default of 0 queued bytes keeps the write queue out of the memory tests.
    bool Upper(int64_t queued = 0) { return limits_.CheckUpper(queued, "file.bin"); }
    bool Lower(int64_t queued = 0) { return limits_.CheckLower(queued, "file.bin"); }

    TestSystemProbe probe_;
    platform::ReplaceSystemProbe replaced_{probe_};
    quenna::logging::LoggerHelper logger_;
    DownloadLimits limits_{logger_};
};

struct PairCase {
    const char* name;
    bool available;  // the queue pair, else the private-memory pair
    int32_t upper;
    int32_t lower;
    bool inForce;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const PairCase& c, std::ostream* out) { *out << c.name; }

class LimitPairTest : public DownloadLimitsTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(LimitPairTest, IsKeptOnlyInItsOwnOrder) {
    const PairCase& c = GetParam();
    // Figures that trip any pair in force.
    probe_.SetAvailableMB(1);
    // 1 MB available is below every positive upper value and 100000 MB private is above every one,
    // so a false result means the pair was not taken. For 5/3, 1 < 5 would trip if it were in
    // force.
    probe_.SetPrivateMB(100000);
    if (c.available) {
        limits_.SetAvailableMemoryLimit(c.upper, c.lower);
    } else {
        limits_.SetPrivateMemoryLimit(c.upper, c.lower);
    }
    EXPECT_EQ(c.inForce, Upper());
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, LimitPairTest,
    ::testing::Values(PairCase{"QueueUpperBelowLower", true, 3, 5, true}, PairCase{"QueueEqual", true, 4, 4, true},
                      PairCase{"QueueUpperAboveLower", true, 5, 3, false}, PairCase{"QueueZero", true, 0, 5, false},
                      PairCase{"AppUpperAboveLower", false, 200, 100, true},
                      PairCase{"AppEqual", false, 150, 150, true},
                      PairCase{"AppUpperBelowLower", false, 100, 200, false},
                      PairCase{"AppLowerZero", false, 200, 0, false}, PairCase{"AppNegative", false, -1, -5, false}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.name; });

TEST_F(DownloadLimitsTest, AvailableMemoryTripsBelowItsUpperValueAndRecoversAboveItsLowerOne) {
    limits_.SetAvailableMemoryLimit(3000, 3500);
    probe_.SetAvailableMB(3000);
    EXPECT_FALSE(Upper());
    // The trip carries over between checks: Lower below tests recovery from this one, and 3500
    // itself does not yet count as recovered.
    probe_.SetAvailableMB(2900);
    EXPECT_TRUE(Upper());
    probe_.SetAvailableMB(3500);
    EXPECT_FALSE(Lower());
    probe_.SetAvailableMB(3501);
    EXPECT_TRUE(Lower());
    // Recovered: inside the band it does not trip again.
    probe_.SetAvailableMB(3200);
    EXPECT_FALSE(Upper());
    // A figure the probe cannot read trips nothing.
    probe_.SetAvailableMB(0);
    // Read as a real figure, 0 would be below 3000 and trip.
    EXPECT_FALSE(Upper());
}

TEST_F(DownloadLimitsTest, PrivateMemoryTripsAboveItsUpperValueAndRecoversBelowItsLowerOne) {
    limits_.SetPrivateMemoryLimit(800, 200);
    probe_.SetPrivateMB(800);
    EXPECT_FALSE(Upper());
    probe_.SetPrivateMB(801);
    EXPECT_TRUE(Upper());
    // Both bounds are strict: 800 does not trip and 200 does not recover, while 801 and 199 do.
    probe_.SetPrivateMB(200);
    EXPECT_FALSE(Lower());
    probe_.SetPrivateMB(199);
    EXPECT_TRUE(Lower());
}

TEST_F(DownloadLimitsTest, TheWriteQueueTripsAboveItsCapAndRecoversBelowHalf) {
    EXPECT_FALSE(Upper(DownloadLimits::WriteQueueCapBytes));
    EXPECT_TRUE(Upper(DownloadLimits::WriteQueueCapBytes + 1));
    EXPECT_FALSE(Lower(DownloadLimits::WriteQueueResumeBytes));
    // Recovery here needs the trip set two checks earlier, by one byte over the cap.
    EXPECT_TRUE(Lower(DownloadLimits::WriteQueueResumeBytes - 1));
    EXPECT_EQ(64 * MiB, DownloadLimits::WriteQueueCapBytes);
}

TEST_F(DownloadLimitsTest, ADownloadGoesOnOnlyWhenEveryTrippedLimitHasRecovered) {
    limits_.SetAvailableMemoryLimit(3000, 3500);
    limits_.SetPrivateMemoryLimit(800, 200);
    probe_.SetAvailableMB(2000);
    probe_.SetPrivateMB(900);
    // Trips all three limits at once; they are then released one by one.
    EXPECT_TRUE(Upper(DownloadLimits::WriteQueueCapBytes + 1));
    probe_.SetAvailableMB(4000);
    EXPECT_FALSE(Lower());
    probe_.SetPrivateMB(100);
    // Private memory has recovered at 100 MB, below 200, so only the queue still holds.
    EXPECT_FALSE(Lower(DownloadLimits::WriteQueueCapBytes));
    EXPECT_TRUE(Lower(0));
    // The trips are cleared: nothing holds the next check back.
    EXPECT_TRUE(Lower(DownloadLimits::WriteQueueCapBytes));
}

TEST_F(DownloadLimitsTest, ALimitSwitchedOffNoLongerHoldsTheDownloadBack) {
    limits_.SetPrivateMemoryLimit(800, 200);
    probe_.SetPrivateMB(900);
    EXPECT_TRUE(Upper());
    EXPECT_FALSE(Lower());
    limits_.SetPrivateMemoryLimit(0, 0);
    // Private memory still reads 900 MB, so only switching the pair off can release the download.
    EXPECT_TRUE(Lower());
}

}  // namespace
}  // namespace corvane::test
