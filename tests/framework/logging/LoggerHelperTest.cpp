#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/logging/LoggerHelper.h"
#include "framework/object/ComPtr.h"
#include "framework/object/ErrorInfo.h"
#include "framework/object/ErrorInfoHelper.h"
#include "framework/object/QuennaException.h"
#include "tests/framework/logging/RecordingLogger.h"

namespace {

using corvane::test::RecordingLogger;
using quenna::ComPtr;
using quenna::logging::LoggerHelper;

TEST(LoggerHelper, StampsTheFileNameOfThePathAndTheLine) {
    const struct {
        const char* path;
        const char* subCategory;
    } cases[] = {
        {"C:\\src\\app\\AppController.cpp", "AppController.cpp(84)"},
        {"/src/app/AppController.cpp", "AppController.cpp(84)"},
        {"/src/app\\win/AppController.cpp", "win/AppController.cpp(84)"},  // the last backslash wins
        {"AppController.cpp", "AppController.cpp(84)"},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        ComPtr<RecordingLogger> logger = quenna::MakeObject<RecordingLogger>();
        LoggerHelper helper;
        helper.SetLogger(logger.Get());
        helper.At(c.path, 84).Info("x");
        ASSERT_EQ(1u, logger->Records().size());
        EXPECT_EQ(c.subCategory, logger->Records()[0].subCategory) << (c.path ? c.path : "null");
    }
}

TEST(LoggerHelper, PassesEachLevelWithoutATime) {
    ComPtr<RecordingLogger> logger = quenna::MakeObject<RecordingLogger>();
    LoggerHelper helper;
    helper.SetLogger(logger.Get());
    helper.At(__FILE__, 1).Trace("t");
    helper.At(__FILE__, 2).Debug("d");
    helper.At(__FILE__, 3).Info("i %d", 7);
    helper.At(__FILE__, 4).Warning("w");
    helper.At(__FILE__, 5).Error("[0x%08X] e", 0xA0050022u);
    const auto records = logger->Records();
    ASSERT_EQ(5u, records.size());
    for (uint32_t level = 0; level < 5; ++level) {
        EXPECT_EQ(level, records[level].level);
        EXPECT_FALSE(records[level].hadTime);
    }
    EXPECT_EQ("i 7", records[2].message);
    EXPECT_EQ("[0xA0050022] e", records[4].message);
}

TEST(LoggerHelper, CutsLongMessagesAt510Characters) {
    ComPtr<RecordingLogger> logger = quenna::MakeObject<RecordingLogger>();
    LoggerHelper helper;
    helper.SetLogger(logger.Get());
    const std::string longText(600, 'm');
    helper.At(std::string(600, 'f').c_str(), 1).Error("%s", longText.c_str());
    ASSERT_EQ(1u, logger->Records().size());
    EXPECT_EQ(std::string(510, 'm'), logger->Records()[0].message);
    EXPECT_EQ(std::string(510, 'f'), logger->Records()[0].subCategory);
}

TEST(LoggerHelper, WithoutALoggerNothingIsFormatted) {
    LoggerHelper helper;
    EXPECT_FALSE(helper.HasLogger());
    // A format that would crash if it were expanded.
    helper.At(__FILE__, __LINE__).Info("%s", static_cast<const char*>(reinterpret_cast<void*>(0x1)));
}

TEST(LoggerHelper, ReplacingTheLoggerReleasesTheOldOneOnce) {
    ComPtr<RecordingLogger> first = quenna::MakeObject<RecordingLogger>();
    ComPtr<RecordingLogger> second = quenna::MakeObject<RecordingLogger>();
    {
        LoggerHelper helper;
        helper.SetLogger(first.Get());
        helper.SetLogger(second.Get());
        EXPECT_EQ(2u, first->AddRef());  // ours and this one: the helper holds none
        first->Release();
        EXPECT_EQ(3u, second->AddRef());
        second->Release();
    }
    EXPECT_EQ(2u, second->AddRef());
    second->Release();
}

TEST(LoggerHelper, ServesSeveralThreadsAtOnce) {
    ComPtr<RecordingLogger> logger = quenna::MakeObject<RecordingLogger>();
    LoggerHelper helper;
    helper.SetLogger(logger.Get());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&helper, t] {
            for (int i = 0; i < 200; ++i) helper.At("thread.cpp", t).Info("thread %d record %d", t, i);
        });
    }
    for (auto& thread : threads) thread.join();
    const auto records = logger->Records();
    ASSERT_EQ(800u, records.size());
    for (const auto& record : records) {
        // Each record keeps the line of its own call site.
        const int thread = record.subCategory.back() == ')' ? record.subCategory[record.subCategory.size() - 2] - '0' : -1;
        EXPECT_EQ(0u, record.message.find("thread " + std::to_string(thread) + " ")) << record.message;
    }
}

TEST(ErrorInfoHelper, ReadsTheDescription) {
    EXPECT_EQ("", quenna::ErrorInfoHelper::GetDescription(nullptr));
    ComPtr<quenna::ErrorInfo> info = quenna::MakeObject<quenna::ErrorInfo>();
    EXPECT_EQ("", quenna::ErrorInfoHelper::GetDescription(info.Get()));
    info->SetDescription("abc");
    const std::string description = quenna::ErrorInfoHelper::GetDescription(info.Get());
    EXPECT_EQ(3u, description.size());
    EXPECT_EQ("abc", description);
}

}  // namespace
