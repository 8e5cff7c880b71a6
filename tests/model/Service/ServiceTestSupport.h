/*
 * Gives tests helpers to build and check UTF-8 text, to note events from several threads and to
 * read back what a log manager wrote. A Witness held as a member reports its destruction into a
 * Happenings list it does not own, so the list has to outlive it. LogCapture collects records
 * through a sink on its own manager, and both of its Take calls advance one shared count, so a
 * record goes to whichever call comes first.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "framework/Quenna.h"
#include "framework/logging/LogInterfaces.h"
#include "framework/object/ComPtr.h"
#include "tests/framework/logging/RecordCollector.h"
#include "tests/support/ThreadTestSupport.h"

namespace corvane::test {

// Whether text is whole UTF-8: no character cut in two.
inline bool IsWholeUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the length: 0xE2 >> 4 is 0xE, so three bytes. A stray
        // continuation byte such as 0x82 gets 0 and must be refused, or i would never advance.
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

// piece, times over.
inline std::string Repeat(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// What happened, in order, noted from any thread.
class Happenings {
public:
    void Add(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        list_.push_back(what);
    }
    std::vector<std::string> List() const {
        // Copied under the lock, so the caller can walk the result while other threads go on
        // adding.
        std::lock_guard<std::mutex> lock(mutex_);
        return list_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> list_;
};

// A member that notes when it goes.
class Witness {
public:
    explicit Witness(Happenings* happenings) : happenings_(happenings) {}
    ~Witness() {
        if (happenings_ != nullptr) happenings_->Add("member destroyed");
    }
    // A copy would note a second destruction.
    Witness(const Witness&) = delete;
    Witness& operator=(const Witness&) = delete;

private:
    Happenings* happenings_;
};

// A real log manager whose lines the test reads back.
class LogCapture {
public:
    LogCapture() {
        Quenna_CreateInstance(quenna::CLSID_LogManager, quenna::logging::ILogManager::Iid, manager_.PutVoid());
        manager_->AddSink(collector_.NewSink().Get(), 0);
    }
    ~LogCapture() { manager_->RemoveAllSinks(-1); }

    quenna::logging::ILogManager* Manager() const { return manager_.Get(); }

    // The records logged since the last call (of either).
    std::vector<RecordCollector::Record> TakeRecords() {
        std::vector<RecordCollector::Record> records = collector_.Records();
        records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(taken_));
        // By now records holds just the new ones: with 3 taken of 5 collected, 2 remain and taken_
        // becomes 5.
        taken_ += records.size();
        return records;
    }
    // Their messages.
    std::vector<std::string> TakeMessages() {
        std::vector<std::string> messages;
        for (RecordCollector::Record& record : TakeRecords()) messages.push_back(std::move(record.message));
        return messages;
    }

private:
    RecordCollector collector_;
    quenna::ComPtr<quenna::logging::ILogManager> manager_;
    size_t taken_ = 0;
};

}  // namespace corvane::test
