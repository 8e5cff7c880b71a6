/*
 * Tests the helpers that classes use around the logging interfaces. LoggerHelper holds a logger,
 * taken directly with SetLogger or created through a manager with Bind, and turns At(file, line)
 * followed by a level call into a record with a formatted message. A RecordingLogger stands in for
 * the real logger, and FakeLogManager for the real manager, so that failures and reference counts
 * can be controlled. The last tests cover ErrorInfoHelper, which reads a description in two steps,
 * length first and then text, against a scripted object that can fail at either step.
 */
#include <gtest/gtest.h>

#include <algorithm>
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

// The sub-category is the file name followed by the line in brackets. An empty or null path gives
// an empty sub-category, without the line.
TEST(LoggerHelper, StampsTheFileNameOfThePathAndTheLine) {
    const struct {
        // A backslash takes precedence over a slash wherever it stands:
        // "/src/app\win/AppController.cpp" is cut after the backslash, and the slash behind it
        // stays in the name.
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

// The five operations pass the levels 0 to 4. The helper gives no time, which leaves the stamping
// to the logger.
TEST(LoggerHelper, PassesEachLevelWithoutATime) {
    ComPtr<RecordingLogger> logger = quenna::MakeObject<RecordingLogger>();
    LoggerHelper helper;
    helper.SetLogger(logger.Get());
    helper.At(__FILE__, 1).Trace("t");
    helper.At(__FILE__, 2).Debug("d");
    helper.At(__FILE__, 3).Info("i %d", 7);
    helper.At(__FILE__, 4).Warning("w");
    // The format takes an unsigned value, and %08X prints it as eight upper-case digits.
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

// Message and sub-category are cut at the same length, and a longer text is shortened instead of
// dropped.
TEST(LoggerHelper, CutsLongMessagesAt510Characters) {
    ComPtr<RecordingLogger> logger = quenna::MakeObject<RecordingLogger>();
    LoggerHelper helper;
    helper.SetLogger(logger.Get());
    const std::string longText(600, 'm');
    // The path has no separator, so all 600 characters count as the file name. The cut at 510 then
    // also takes away the line number behind it.
    helper.At(std::string(600, 'f').c_str(), 1).Error("%s", longText.c_str());
    ASSERT_EQ(1u, logger->Records().size());
    EXPECT_EQ(std::string(510, 'm'), logger->Records()[0].message);
    EXPECT_EQ(std::string(510, 'f'), logger->Records()[0].subCategory);
}

// A helper without a logger can be used like any other; its calls do nothing, so owners need not
// check for a logger before they log.
TEST(LoggerHelper, WithoutALoggerNothingIsFormatted) {
    LoggerHelper helper;
    EXPECT_FALSE(helper.HasLogger());
    // A format that would crash if it were expanded.
    helper.At(__FILE__, __LINE__).Info("%s", static_cast<const char*>(reinterpret_cast<void*>(0x1)));
}

// The helper holds one reference to its current logger. Replacing it has to give up the old one,
// and the destructor the new one.
TEST(LoggerHelper, ReplacingTheLoggerReleasesTheOldOneOnce) {
    ComPtr<RecordingLogger> first = quenna::MakeObject<RecordingLogger>();
    ComPtr<RecordingLogger> second = quenna::MakeObject<RecordingLogger>();
    {
        LoggerHelper helper;
        helper.SetLogger(first.Get());
        helper.SetLogger(second.Get());
        // AddRef returns the new count, so the call itself is part of the number. It is undone
        // right after.
        EXPECT_EQ(2u, first->AddRef());  // ours and this one: the helper holds none
        first->Release();
        // The variable, the helper and this call make 3. Once the helper is gone, the same reading
        // gives 2.
        EXPECT_EQ(3u, second->AddRef());
        second->Release();
    }
    EXPECT_EQ(2u, second->AddRef());
    second->Release();
}

// Several threads share one helper. File and line must belong to the single call, because a call
// site stored in the helper could be overwritten by another thread between At and Info.
TEST(LoggerHelper, ServesSeveralThreadsAtOnce) {
    ComPtr<RecordingLogger> logger = quenna::MakeObject<RecordingLogger>();
    LoggerHelper helper;
    helper.SetLogger(logger.Get());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is copied, since the loop goes on changing t while the threads run.
        // The helper is taken by reference and outlives them, as they are joined below.
        threads.emplace_back([&helper, t] {
            for (int i = 0; i < 200; ++i) helper.At("thread.cpp", t).Info("thread %d record %d", t, i);
        });
    }
    // The records are read after the threads have ended, so the count of 4 times 200 is final.
    for (auto& thread : threads) thread.join();
    const auto records = logger->Records();
    ASSERT_EQ(800u, records.size());
    for (const auto& record : records) {
        // Each record keeps the line of its own call site.
        const std::string& site = record.subCategory;
        // The thread number was passed as the line, so "thread.cpp(2)" has its digit just before
        // the closing bracket: '2' minus '0' is 2. This works for up to ten threads, whose numbers
        // have one digit.
        const int thread = site.back() == ')' ? site[site.size() - 2] - '0' : -1;
        EXPECT_EQ(0u, record.message.find("thread " + std::to_string(thread) + " ")) << record.message;
    }
}

// A log manager that hands out the logger it was given, or fails.
class FakeLogManager final : public quenna::Implements<quenna::logging::ILogManager> {
public:
    // The logger to hand out. The manager keeps its own reference to it, which the counts in the
    // tests include.
    ComPtr<RecordingLogger> next;
    HRESULT createResult = S_OK;
    std::string lastName;
    // Starts at a value other than the expected 0, so that a channel that was not passed would be
    // noticed.
    int32_t lastChannel = -1;

    HRESULT CreateLogger(const char* name, quenna::logging::ILogger** out, int32_t channel) override {
        // Building a string from null is not allowed, so callers must pass a name.
        lastName = name;
        lastChannel = channel;
        *out = nullptr;
        // The failure is reported after the out parameter has been cleared, so the caller has
        // nothing to release.
        if (FAILED(createResult)) return createResult;
        *out = next.Get();
        // The reference that the caller receives and has to release. Without it the helper would
        // give up the one held by next.
        next->AddRef();
        return S_OK;
    }
    // The helper is expected to use nothing but CreateLogger; the other operations just complete
    // the interface.
    HRESULT GetEnabled(bool*) override { return E_NOTIMPL; }
    HRESULT SetEnabled(bool) override { return E_NOTIMPL; }
    HRESULT GetLevel(int32_t*) override { return E_NOTIMPL; }
    HRESULT SetLevel(uint32_t) override { return E_NOTIMPL; }
    HRESULT AddSink(quenna::logging::ILogSink*, int32_t) override { return E_NOTIMPL; }
    HRESULT RemoveSink(quenna::logging::ILogSink*, int32_t) override { return E_NOTIMPL; }
    HRESULT RemoveAllSinks(int32_t) override { return E_NOTIMPL; }
};

// The reference count of an object, read without changing it.
uint32_t References(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// The logger's name is the one given to Bind, and its channel is 0. Binding again swaps the logger
// without leaving a reference to the old one behind.
TEST(LoggerHelper, BindsALoggerNamedAfterItsOwnerAndHoldsTheOnlyReference) {
    ComPtr<RecordingLogger> first = quenna::MakeObject<RecordingLogger>();
    ComPtr<RecordingLogger> second = quenna::MakeObject<RecordingLogger>();
    ComPtr<FakeLogManager> manager = quenna::MakeObject<FakeLogManager>();
    {
        LoggerHelper helper;
        manager->next = first;
        EXPECT_EQ(S_OK, helper.Bind(manager.Get(), "AppController"));
        EXPECT_EQ("AppController", manager->lastName);
        EXPECT_EQ(0, manager->lastChannel);
        // A helper that added a reference of its own to the one from CreateLogger would show 4
        // here.
        EXPECT_EQ(3u, References(first.Get()));  // ours, the manager's and the helper's

        // A new manager: the old logger is released once, the new one held once.
        manager->next = second;
        EXPECT_EQ(S_OK, helper.Bind(manager.Get(), "AppController"));
        // Both next and the helper have moved on to the second logger, so just the test's variable
        // is left.
        EXPECT_EQ(1u, References(first.Get()));
        EXPECT_EQ(3u, References(second.Get()));

        // A null manager changes nothing.
        EXPECT_EQ(E_POINTER, helper.Bind(nullptr, "AppController"));
        helper.At(__FILE__, __LINE__).Info("still bound");
        EXPECT_EQ(1u, second->Records().size());
        // The refused Bind neither dropped nor doubled the reference.
        EXPECT_EQ(3u, References(second.Get()));
    }
    // Destroying the helper releases its logger.
    EXPECT_EQ(2u, References(second.Get()));
}

// This differs from a null manager: once the manager has been asked, the old logger is given up
// even if no new one can be made.
TEST(LoggerHelper, AFailedCreateLoggerLeavesTheHelperWithoutALogger) {
    ComPtr<RecordingLogger> logger = quenna::MakeObject<RecordingLogger>();
    ComPtr<FakeLogManager> manager = quenna::MakeObject<FakeLogManager>();
    manager->next = logger;
    LoggerHelper helper;
    ASSERT_EQ(S_OK, helper.Bind(manager.Get(), "AppController"));
    manager->createResult = E_OUTOFMEMORY;
    EXPECT_EQ(E_OUTOFMEMORY, helper.Bind(manager.Get(), "AppController"));
    EXPECT_FALSE(helper.HasLogger());
    // The variable logger and manager->next. The helper's reference from the first Bind is gone.
    EXPECT_EQ(2u, References(logger.Get()));
    helper.At(__FILE__, __LINE__).Error("dropped");
    EXPECT_TRUE(logger->Records().empty());
}

// An error information whose description getter answers as scripted.
class ScriptedErrorInfo final : public quenna::Implements<quenna::IErrorInfo> {
public:
    // The results for the length query and for the text are set apart, so that a test can let
    // either of them fail.
    ScriptedErrorInfo(HRESULT lengthResult, int32_t length, HRESULT textResult)
        : lengthResult_(lengthResult), length_(length), textResult_(textResult) {}

    // Counts the requests for the text itself; the length query does not add to it.
    int textCalls = 0;

    HRESULT GetDescription(char* buffer, int32_t length, int32_t* outLength) override {
        // A null buffer asks for the length. It is written even when the scripted result is a
        // failure, so a reader that ignored the result would go on with a plausible length.
        if (buffer == nullptr) {
            if (outLength != nullptr) *outLength = length_;
            return lengthResult_;
        }
        ++textCalls;
        if (FAILED(textResult_)) return textResult_;
        // The length must not be negative here, as the conversion to size_t would turn it into a
        // huge number. The test with -4 relies on the text not being requested.
        const std::string text(static_cast<size_t>(length_), 'd');
        // Copies length_ characters whatever length says, so the buffer must have room for them
        // and the terminator.
        std::copy(text.begin(), text.end(), buffer);
        buffer[std::min(length, length_)] = '\0';
        return S_OK;
    }
    HRESULT GetSource(char*, int32_t, int32_t*) override { return E_NOTIMPL; }
    HRESULT SetSource(const char*) override { return E_NOTIMPL; }
    HRESULT SetDescription(const char*) override { return E_NOTIMPL; }
    HRESULT HasDescription() override { return E_NOTIMPL; }

private:
    HRESULT lengthResult_;
    int32_t length_;
    HRESULT textResult_;
};

TEST(ErrorInfoHelper, ReadsTheDescription) {
    // Some failures come without an error object.
    EXPECT_EQ("", quenna::ErrorInfoHelper::GetDescription(nullptr));
    // An ErrorInfo without a description reads as an empty string, the same as no object at all.
    ComPtr<quenna::ErrorInfo> info = quenna::MakeObject<quenna::ErrorInfo>();
    EXPECT_EQ("", quenna::ErrorInfoHelper::GetDescription(info.Get()));
    info->SetDescription("abc");
    const std::string description = quenna::ErrorInfoHelper::GetDescription(info.Get());
    // The size is checked apart from the text, so that a terminator counted into the string would
    // be noticed.
    EXPECT_EQ(3u, description.size());
    EXPECT_EQ("abc", description);
}

// A length that is zero, negative or came with a failure gives an empty description without a
// second call. The failed query carries the length 5 to show that its result is looked at first.
TEST(ErrorInfoHelper, AsksForTheTextOnlyWhenThereIsSome) {
    const struct {
        const char* name;
        HRESULT lengthResult;
        int32_t length;
        const char* description;
        int textCalls;
    } cases[] = {
        {"empty", S_OK, 0, "", 0},
        {"negative length", S_OK, -4, "", 0},
        {"failed length query", E_FAIL, 5, "", 0},
        {"some text", S_OK, 5, "ddddd", 1},
    };
    for (const auto& c : cases) {
        ComPtr<ScriptedErrorInfo> info = quenna::MakeObject<ScriptedErrorInfo>(c.lengthResult, c.length, S_OK);
        EXPECT_EQ(c.description, quenna::ErrorInfoHelper::GetDescription(info.Get())) << c.name;
        EXPECT_EQ(c.textCalls, info->textCalls) << c.name;
    }
}

// The same failure is handled in two ways: GetDescription throws, while GetDescriptionOrEmpty
// swallows it for callers that need some text in any case.
TEST(ErrorInfoHelper, ThrowsWhenTheTextCannotBeReadUnlessAskedForWhatCanBeRead) {
    // The length query succeeds with 5, so the reader goes on to the text and fails there.
    ComPtr<ScriptedErrorInfo> info = quenna::MakeObject<ScriptedErrorInfo>(S_OK, 5, E_OUTOFMEMORY);
    EXPECT_EQ("", quenna::ErrorInfoHelper::GetDescriptionOrEmpty(info.Get()));
    // The exception is caught by hand because its message and its result are checked too. Without
    // the ADD_FAILURE behind the call, the test would pass if nothing were thrown.
    try {
        quenna::ErrorInfoHelper::GetDescription(info.Get());
        ADD_FAILURE() << "no exception";
    } catch (const quenna::QuennaException& error) {
        EXPECT_STREQ("Failed to get error.", error.what());
        // The exception carries the code of the failed text request, so the cause is not lost
        // behind the general message.
        EXPECT_EQ(E_OUTOFMEMORY, error.GetResult());
    }
}

}  // namespace
