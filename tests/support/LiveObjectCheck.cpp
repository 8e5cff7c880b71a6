#include "tests/support/LiveObjectCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "framework/object/BaseObject.h"

namespace corvane::test {
namespace {

class LiveObjectListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { countAtStart_ = quenna::LiveObjectCount(); }

    void OnTestEnd(const ::testing::TestInfo& test) override {
        const int32_t countAtEnd = quenna::LiveObjectCount();
        if (countAtEnd == countAtStart_) return;
        std::fprintf(stderr, "[  LEAK    ] %s.%s: %d live objects before, %d after\n", test.test_suite_name(),
                     test.name(), countAtStart_, countAtEnd);
        leaked_ = true;
    }

    bool Leaked() const { return leaked_; }

private:
    int32_t countAtStart_ = 0;
    bool leaked_ = false;
};

}  // namespace

int RunAllTests(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    auto* listener = new LiveObjectListener;  // owned by GoogleTest
    ::testing::UnitTest::GetInstance()->listeners().Append(listener);
    const int result = RUN_ALL_TESTS();
    return listener->Leaked() ? 1 : result;
}

}  // namespace corvane::test
