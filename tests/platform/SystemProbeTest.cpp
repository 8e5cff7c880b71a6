// The platform's probe of memory and disk space.

#include "platform/SystemProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace std::chrono_literals;

TEST(ReadKilobyteField, ReadsTheNamedLineInBytes) {
    // MemAvailableX stands before MemAvailable, so a search that took the name as a mere prefix
    // would give 5 kB instead of 8123456 kB.
    const std::string meminfo =
        "MemTotal:       16318460 kB\n"
        "MemFree:         1234567 kB\n"
        "MemAvailableX:         5 kB\n"
        "MemAvailable:    8123456 kB\n"
        "Buffers:          345678 kB\n";
    const std::string status = "Name:\tcorvane\nRssAnon:\t   20480 kB\nRssFile:\t   10240 kB\n";
    EXPECT_EQ(8123456ull * 1024, platform::ReadKilobyteField(meminfo, "MemAvailable"));
    EXPECT_EQ(16318460ull * 1024, platform::ReadKilobyteField(meminfo, "MemTotal"));
    EXPECT_EQ(20480ull * 1024, platform::ReadKilobyteField(status, "RssAnon"));
    EXPECT_EQ(std::nullopt, platform::ReadKilobyteField(status, "MemAvailable"));
    EXPECT_EQ(std::nullopt, platform::ReadKilobyteField("", "MemAvailable"));
    EXPECT_EQ(std::nullopt, platform::ReadKilobyteField("MemAvailable: many kB\n", "MemAvailable"));
    EXPECT_EQ(std::nullopt, platform::ReadKilobyteField("MemAvailable: 12 MB\n", "MemAvailable"));
    // Twenty nines do not fit into 64 bits; the answer is no value rather than a number that has
    // wrapped round.
    EXPECT_EQ(std::nullopt, platform::ReadKilobyteField("MemAvailable: 99999999999999999999 kB\n", "MemAvailable"));
    // The last line counts even without a line break at its end.
    EXPECT_EQ(7ull * 1024, platform::ReadKilobyteField("MemAvailable: 7 kB", "MemAvailable"));
}

TEST(CachedReading, ReadsAgainOnlyWhenTheLastReadingIsOlderThanItsAge) {
    // The test moves this clock by hand, so the result does not depend on real time passing.
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    uint64_t value = 1;
    int reads = 0;
    platform::CachedReading reading(
        100ms,
        [&] {
            ++reads;
            return value;
        },
        [&] { return now; });
    EXPECT_EQ(1u, reading.Get());
    value = 2;
    now += 99ms;
    EXPECT_EQ(1u, reading.Get());
    // 99 ms and 1 ms make exactly the age of 100 ms, and at that limit the value is already read
    // again.
    now += 1ms;
    EXPECT_EQ(2u, reading.Get());
    value = 3;
    // No time has passed since the second reading, so the 3 stays unseen and the count of reads
    // stays at two.
    EXPECT_EQ(2u, reading.Get());
    EXPECT_EQ(2, reads);
}

TEST(SystemProbe, TheMachineHasMemoryAndThisProcessUsesSome) {
    platform::SystemProbe& machine = platform::CurrentSystemProbe();
    EXPECT_GT(machine.AvailablePhysicalMemory(), 0u);
    EXPECT_GT(machine.PrivateMemory(), 0u);
}

TEST(SystemProbe, AReplacementServesUntilItGoes) {
    // Its numbers differ from one another, so an answer shows which method gave it.
    class Fixed final : public platform::SystemProbe {
    public:
        uint64_t AvailablePhysicalMemory() override { return 1; }
        uint64_t PrivateMemory() override { return 2; }
        uint64_t FreeDiskSpace(const std::string&) override { return 3; }
    };
    platform::SystemProbe& machine = platform::CurrentSystemProbe();
    // Declared outside the inner block, so that it outlives the replacement that makes it current.
    Fixed fixed;
    {
        platform::ReplaceSystemProbe replaced(fixed);
        EXPECT_EQ(&fixed, &platform::CurrentSystemProbe());
        EXPECT_EQ(3u, platform::CurrentSystemProbe().FreeDiskSpace("/"));
    }
    EXPECT_EQ(&machine, &platform::CurrentSystemProbe());
}

TEST(MeasureFreeDiskSpace, MeasuresThePathOrItsNearestExistingFolder) {
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    EXPECT_GT(platform::MeasureFreeDiskSpace(temporary.string()), 0u);
    // Where the added folders do not exist, the nearest one above them is measured, here the
    // temporary folder.
    EXPECT_GT(platform::MeasureFreeDiskSpace((temporary / "corvane-not-there" / "a" / "b").string()), 0u);
    EXPECT_GT(platform::MeasureFreeDiskSpace("corvane-not-there/a/b"), 0u);  // relative: the working folder
    EXPECT_GT(platform::MeasureFreeDiskSpace("/"), 0u);
    // An empty path does not fall back to the working folder as a relative one does; it gives 0.
    EXPECT_EQ(0u, platform::MeasureFreeDiskSpace(""));
}

}  // namespace
