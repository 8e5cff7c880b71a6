// The key/value collection of extra query items and its enumerator.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/object/ComPtr.h"
#include "framework/object/ResultCodes.h"
#include "sdk/webservice/KeyValueCollection.h"

namespace corvane::test {
namespace {

using namespace Corvane::SDK;
using quenna::ComPtr;

class KeyValueCollectionTest : public ::testing::Test {
protected:
    ComPtr<IKeyValueEnumerator> NewEnumerator() {
        ComPtr<IKeyValueEnumerator> enumerator;
        EXPECT_EQ(S_OK, collection_->CreateEnumerator(enumerator.Put()));
        return enumerator;
    }

    // Every pair from the enumerator's position on, one Next(1) at a time.
    static std::vector<std::pair<std::string, std::string>> Rest(IKeyValueEnumerator& enumerator) {
        std::vector<std::pair<std::string, std::string>> pairs;
        const char* key = nullptr;
        const char* value = nullptr;
        while (enumerator.Next(1, &key, &value, nullptr) == S_OK) pairs.emplace_back(key, value);
        return pairs;
    }

    ComPtr<KeyValueCollection> collection_ = quenna::MakeObject<KeyValueCollection>();
};

TEST_F(KeyValueCollectionTest, KeepsOneValuePerKeyInByteOrder) {
    for (const char* key : {"b", "a", "ab", "B", "\xC3\xA9"}) ASSERT_EQ(S_OK, collection_->SetValue(key, key));
    ASSERT_EQ(S_OK, collection_->SetValue("a", "again"));
    ASSERT_EQ(S_OK, collection_->SetValue("empty", ""));
    EXPECT_EQ(6, collection_->GetCount());

    const auto pairs = Rest(*NewEnumerator());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"B", "B"}, {"a", "again"}, {"ab", "ab"}, {"b", "b"}, {"empty", ""}, {"\xC3\xA9", "\xC3\xA9"}};
    EXPECT_EQ(expected, pairs);

    const char* value = reinterpret_cast<const char*>(0x1);
    EXPECT_EQ(S_OK, collection_->GetValue("empty", &value));
    EXPECT_STREQ("", value);
    EXPECT_EQ(S_FALSE, collection_->GetValue("missing", &value));
    EXPECT_EQ(nullptr, value);
    EXPECT_EQ(S_OK, collection_->Contains("ab"));
    EXPECT_EQ(S_FALSE, collection_->Contains("abc"));
    EXPECT_EQ(S_OK, collection_->Remove("ab"));
    EXPECT_EQ(S_FALSE, collection_->Remove("ab"));
    collection_->Clear();
    EXPECT_EQ(0, collection_->GetCount());
}

TEST_F(KeyValueCollectionTest, RefusesMissingPointersAndEmptyKeys) {
    const char* value = nullptr;
    const char* keys[2] = {};
    const char* values[2] = {};
    EXPECT_EQ(E_POINTER, collection_->SetValue(nullptr, "v"));
    EXPECT_EQ(E_POINTER, collection_->SetValue("k", nullptr));
    EXPECT_EQ(E_INVALIDARG, collection_->SetValue("", "v"));
    EXPECT_EQ(E_POINTER, collection_->Contains(nullptr));
    EXPECT_EQ(E_POINTER, collection_->GetValue(nullptr, &value));
    EXPECT_EQ(E_POINTER, collection_->GetValue("k", nullptr));
    EXPECT_EQ(E_POINTER, collection_->Remove(nullptr));
    EXPECT_EQ(E_POINTER, collection_->CreateEnumerator(nullptr));
    EXPECT_EQ(0, collection_->GetCount());

    const ComPtr<IKeyValueEnumerator> enumerator = NewEnumerator();
    EXPECT_EQ(E_INVALIDARG, enumerator->Next(0, keys, values, nullptr));
    EXPECT_EQ(E_POINTER, enumerator->Next(1, nullptr, values, nullptr));
    EXPECT_EQ(E_POINTER, enumerator->Next(2, keys, values, nullptr));
    EXPECT_EQ(E_INVALIDARG, enumerator->Skip(-1));
}

TEST_F(KeyValueCollectionTest, HandsOutWhatIsLeftAndClearsTheRest) {
    collection_->SetValue("a", "1");
    collection_->SetValue("b", "2");
    const ComPtr<IKeyValueEnumerator> enumerator = NewEnumerator();
    const char* keys[3] = {"x", "x", "x"};
    const char* values[3] = {"x", "x", "x"};
    uint32_t fetched = 99;
    EXPECT_EQ(S_FALSE, enumerator->Next(3, keys, values, &fetched));
    EXPECT_EQ(2u, fetched);
    EXPECT_STREQ("a", keys[0]);
    EXPECT_STREQ("2", values[1]);
    EXPECT_EQ(nullptr, keys[2]);
    EXPECT_EQ(nullptr, values[2]);

    enumerator->Reset();
    EXPECT_EQ(S_OK, enumerator->Skip(0));
    EXPECT_EQ(S_OK, enumerator->Skip(2));
    EXPECT_EQ(S_FALSE, enumerator->Next(1, keys, values, &fetched));
    EXPECT_EQ(0u, fetched);
    enumerator->Reset();
    EXPECT_EQ(S_FALSE, enumerator->Skip(3));
}

TEST_F(KeyValueCollectionTest, AChangeStopsEveryEnumeratorUntilOneIsReset) {
    collection_->SetValue("a", "1");
    collection_->SetValue("c", "3");
    const ComPtr<IKeyValueEnumerator> first = NewEnumerator();
    const ComPtr<IKeyValueEnumerator> second = NewEnumerator();
    const char* key = "x";
    const char* value = "x";
    ASSERT_EQ(S_OK, first->Next(1, &key, &value, nullptr));

    for (auto change : {+[](IKeyValueCollection& c) { c.SetValue("b", "2"); },
                        +[](IKeyValueCollection& c) { c.Remove("c"); }, +[](IKeyValueCollection& c) { c.Clear(); }}) {
        change(*collection_);
        EXPECT_EQ(quenna::QUENNA_E_COLLECTION_CHANGED, first->Next(1, &key, &value, nullptr));
        EXPECT_EQ(nullptr, key);
        EXPECT_EQ(quenna::QUENNA_E_COLLECTION_CHANGED, second->Skip(1));
        second->Reset();
        first->Reset();
    }
    collection_->SetValue("z", "26");
    // A new enumerator makes the collection usable again, also for old ones.
    NewEnumerator();
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"z", "26"}}), Rest(*first));
}

TEST_F(KeyValueCollectionTest, AnEnumeratorNeverReadsAnEntryRemovedUnderIt) {
    for (const char* key : {"a", "b", "c", "d"}) collection_->SetValue(key, key);
    const ComPtr<IKeyValueEnumerator> walking = NewEnumerator();
    const char* key = nullptr;
    const char* value = nullptr;
    ASSERT_EQ(S_OK, walking->Next(1, &key, &value, nullptr));  // "a"
    ASSERT_EQ(S_OK, walking->Next(1, &key, &value, nullptr));  // "b"
    collection_->Remove("b");
    collection_->Remove("c");
    NewEnumerator();  // enumerable again; `walking` was not reset
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"d", "d"}}), Rest(*walking));
}

TEST_F(KeyValueCollectionTest, TheCollectionOutlivesItsEnumerators) {
    collection_->SetValue("k", "v");
    const ComPtr<IKeyValueEnumerator> enumerator = NewEnumerator();
    collection_.Reset();
    const char* key = nullptr;
    const char* value = nullptr;
    EXPECT_EQ(S_OK, enumerator->Next(1, &key, &value, nullptr));
    EXPECT_STREQ("v", value);
}

}  // namespace
}  // namespace corvane::test
