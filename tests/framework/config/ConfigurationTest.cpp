/*
 * Checks the rules of the configuration collection, its typed properties and its enumerators
 * through their public interfaces. The tests start from fresh objects, so none relies on what
 * another left behind. Property tests run a table of typed accessors over every value type,
 * collection tests follow ids, order and object lifetimes, and enumerator tests share a fixture
 * that can be restarted in the middle of a test. Many calls answer "no" or "fewer than asked" with
 * S_FALSE, which counts as success, so results are compared with exact codes. The largest test
 * runs one writer against two readers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "framework/object/BaseObject.h"
#include "framework/object/ResultCodes.h"
#include "tests/framework/config/ConfigTestSupport.h"

namespace {

using namespace configtest;
using quenna::QUENNA_E_ALREADY_EXISTS;
using quenna::QUENNA_E_COLLECTION_CHANGED;
using quenna::QUENNA_E_CONFIG_TYPE_MISMATCH;
using quenna::QUENNA_E_NOT_FOUND;
namespace config = quenna::config;

// One typed accessor pair, applied to a property of any type.
struct Accessor {
    const char* name;
    config::ConfigurationValueType type;
    // Reads into a local that is then dropped: only the result code matters here, and the values
    // are checked in the next test.
    std::function<HRESULT(IConfigurationProperty*)> get;
    std::function<HRESULT(IConfigurationProperty*)> getIntoNull;
    // Stores a valid value of the accessor's own type, so the type of the property is the only
    // reason to refuse it.
    std::function<HRESULT(IConfigurationProperty*)> set;
};

// Built on the first call and shared afterwards. The lambdas take auto, and std::function fixes
// their parameter to the property interface.
const std::vector<Accessor>& Accessors() {
    static const std::vector<Accessor> accessors = {
        {"Int32", config::ConfigurationValueTypeInt,
         [](auto* p) {
             int32_t v;
             return p->GetInt32(&v);
         },
         [](auto* p) { return p->GetInt32(nullptr); }, [](auto* p) { return p->SetInt32(-5); }},
        {"UInt32", config::ConfigurationValueTypeUInt,
         [](auto* p) {
             uint32_t v;
             return p->GetUInt32(&v);
         },
         [](auto* p) { return p->GetUInt32(nullptr); }, [](auto* p) { return p->SetUInt32(5); }},
        {"Int64", config::ConfigurationValueTypeLong,
         [](auto* p) {
             int64_t v;
             return p->GetInt64(&v);
         },
         [](auto* p) { return p->GetInt64(nullptr); }, [](auto* p) { return p->SetInt64(-5); }},
        {"UInt64", config::ConfigurationValueTypeULong,
         [](auto* p) {
             uint64_t v;
             return p->GetUInt64(&v);
         },
         [](auto* p) { return p->GetUInt64(nullptr); }, [](auto* p) { return p->SetUInt64(5); }},
        {"Float", config::ConfigurationValueTypeFloat,
         [](auto* p) {
             float v;
             return p->GetFloat(&v);
         },
         [](auto* p) { return p->GetFloat(nullptr); }, [](auto* p) { return p->SetFloat(0.5f); }},
        {"Double", config::ConfigurationValueTypeDouble,
         [](auto* p) {
             double v;
             return p->GetDouble(&v);
         },
         [](auto* p) { return p->GetDouble(nullptr); }, [](auto* p) { return p->SetDouble(0.5); }},
        {"Bool", config::ConfigurationValueTypeBool,
         [](auto* p) {
             bool v;
             return p->GetBool(&v);
         },
         [](auto* p) { return p->GetBool(nullptr); }, [](auto* p) { return p->SetBool(true); }},
        {"String", config::ConfigurationValueTypeString,
         [](auto* p) {
             // A null buffer of size 0 asks only for the length, which makes this a successful
             // read without any storage for the text.
             int32_t n;
             return p->GetString(nullptr, 0, &n);
         },
         [](auto* p) { return p->GetString(nullptr, 0, nullptr); }, [](auto* p) { return p->SetString("x"); }},
    };
    return accessors;
}

TEST(ConfigurationProperty, EachAccessorServesExactlyItsOwnType) {
    ComPtr<IConfiguration> configuration = NewConfiguration();
    // Relies on the value types being consecutive numbers with Int lowest and String highest. A
    // type added after String would not be covered until this bound and the accessor table are
    // extended.
    for (int32_t type = config::ConfigurationValueTypeInt; type <= config::ConfigurationValueTypeString; ++type) {
        // The type number serves as the id too, so each round adds a property of its own.
        ComPtr<IConfigurationProperty> property = Add(configuration.Get(), std::to_string(type).c_str(), type);
        for (const Accessor& accessor : Accessors()) {
            // Nothing is converted between types, not even from Int32 to Int64: each property
            // accepts one accessor pair and refuses the others.
            const bool own = accessor.type == type;
            const HRESULT expected = own ? S_OK : QUENNA_E_CONFIG_TYPE_MISMATCH;
            SCOPED_TRACE(std::string(accessor.name) + " on type " + std::to_string(type));
            EXPECT_EQ(expected, accessor.get(property.Get()));
            EXPECT_EQ(expected, accessor.set(property.Get()));
            // A null value pointer is refused before the type is looked at;
            // the text getter checks the type first, then its buffer convention.
            const bool typeFirst = accessor.type == config::ConfigurationValueTypeString && !own;
            // With a null pointer, UInt32 on a String property gives E_POINTER, String on an Int
            // property gives the type mismatch, and String on a String property gives E_POINTER
            // again.
            EXPECT_EQ(typeFirst ? QUENNA_E_CONFIG_TYPE_MISMATCH : E_POINTER, accessor.getIntoNull(property.Get()));
        }
        // The text setter checks its pointer before the type, unlike the text getter, so the
        // answer is the same for a property of any type.
        EXPECT_EQ(E_POINTER, property->SetString(nullptr));
    }
}

TEST(ConfigurationProperty, StartsAtZeroAndKeepsFullWidthValues) {
    ComPtr<IConfiguration> configuration = NewConfiguration();
    auto i32 = Add(configuration.Get(), "i32", config::ConfigurationValueTypeInt);
    auto u32 = Add(configuration.Get(), "u32", config::ConfigurationValueTypeUInt);
    auto i64 = Add(configuration.Get(), "i64", config::ConfigurationValueTypeLong);
    auto u64 = Add(configuration.Get(), "u64", config::ConfigurationValueTypeULong);
    auto f = Add(configuration.Get(), "f", config::ConfigurationValueTypeFloat);
    auto d = Add(configuration.Get(), "d", config::ConfigurationValueTypeDouble);
    auto b = Add(configuration.Get(), "b", config::ConfigurationValueTypeBool);
    auto s = Add(configuration.Get(), "s", config::ConfigurationValueTypeString);

    // The variables start at 7 and true, so a zero below can only have been written by the getter.
    int32_t vi32 = 7;
    uint32_t vu32 = 7;
    int64_t vi64 = 7;
    uint64_t vu64 = 7;
    float vf = 7;
    double vd = 7;
    bool vb = true;
    EXPECT_EQ(S_OK, i32->GetInt32(&vi32));
    EXPECT_EQ(S_OK, u32->GetUInt32(&vu32));
    EXPECT_EQ(S_OK, i64->GetInt64(&vi64));
    EXPECT_EQ(S_OK, u64->GetUInt64(&vu64));
    EXPECT_EQ(S_OK, f->GetFloat(&vf));
    EXPECT_EQ(S_OK, d->GetDouble(&vd));
    EXPECT_EQ(S_OK, b->GetBool(&vb));
    EXPECT_EQ(0, vi32);
    EXPECT_EQ(0u, vu32);
    EXPECT_EQ(0, vi64);
    EXPECT_EQ(0u, vu64);
    EXPECT_EQ(0.0f, vf);
    EXPECT_EQ(0.0, vd);
    EXPECT_FALSE(vb);
    EXPECT_EQ("", StringOf(s.Get()));

    // These values suffer when they pass through a narrower or different type: the largest
    // uint64_t has no exact double, 1e-300 becomes 0 as a float, and 3.25e38 lies just below the
    // largest float. The integer limits also show up a mixed-up sign.
    EXPECT_EQ(S_OK, i32->SetInt32(std::numeric_limits<int32_t>::min()));
    EXPECT_EQ(S_OK, u32->SetUInt32(std::numeric_limits<uint32_t>::max()));
    EXPECT_EQ(S_OK, i64->SetInt64(std::numeric_limits<int64_t>::min()));
    EXPECT_EQ(S_OK, u64->SetUInt64(std::numeric_limits<uint64_t>::max()));
    EXPECT_EQ(S_OK, f->SetFloat(3.25e38f));
    EXPECT_EQ(S_OK, d->SetDouble(1e-300));
    EXPECT_EQ(S_OK, b->SetBool(true));
    EXPECT_EQ(S_OK, s->SetString("Local.Download"));
    // The variables hold zeros from the first round of reads, so a getter that stores nothing
    // would fail the comparisons.
    EXPECT_EQ(S_OK, i32->GetInt32(&vi32));
    EXPECT_EQ(S_OK, u32->GetUInt32(&vu32));
    EXPECT_EQ(S_OK, i64->GetInt64(&vi64));
    EXPECT_EQ(S_OK, u64->GetUInt64(&vu64));
    EXPECT_EQ(S_OK, f->GetFloat(&vf));
    EXPECT_EQ(S_OK, d->GetDouble(&vd));
    EXPECT_EQ(S_OK, b->GetBool(&vb));
    EXPECT_EQ(std::numeric_limits<int32_t>::min(), vi32);
    EXPECT_EQ(std::numeric_limits<uint32_t>::max(), vu32);
    EXPECT_EQ(std::numeric_limits<int64_t>::min(), vi64);
    EXPECT_EQ(std::numeric_limits<uint64_t>::max(), vu64);
    // Exact comparison is right for the floating point values, since they must come back without
    // any conversion.
    EXPECT_EQ(3.25e38f, vf);
    EXPECT_EQ(1e-300, vd);
    EXPECT_TRUE(vb);
    EXPECT_EQ("Local.Download", StringOf(s.Get()));

    // The empty text is a value like any other.
    EXPECT_EQ(S_OK, s->SetString(""));
    // Starts at -1 to show that the length is written. An empty text reports 0, so the terminator
    // is not counted.
    int32_t size = -1;
    EXPECT_EQ(S_OK, s->GetString(nullptr, 0, &size));
    EXPECT_EQ(0, size);
}

TEST(ConfigurationProperty, ReportsItsFixedAttributesAndKeepsAComment) {
    ComPtr<IConfiguration> configuration = NewConfiguration();
    auto plain = Add(configuration.Get(), "Local.Plain", config::ConfigurationValueTypeULong);
    // The last two arguments make this property read-only and encrypted. The other one keeps the
    // defaults, false for both.
    auto flagged = Add(configuration.Get(), "Local.Flagged", config::ConfigurationValueTypeString, true, true);

    EXPECT_EQ("Local.Plain", IdOf(plain.Get()));
    // No is S_FALSE and yes is S_OK. Both pass a SUCCEEDED check, so callers must compare with
    // S_OK.
    EXPECT_EQ(S_FALSE, plain->IsReadOnly());
    EXPECT_EQ(S_FALSE, plain->IsEncrypt());
    EXPECT_EQ(S_OK, flagged->IsReadOnly());
    EXPECT_EQ(S_OK, flagged->IsEncrypt());
    int32_t type = 0;
    EXPECT_EQ(S_OK, plain->GetValueType(&type));
    EXPECT_EQ(config::ConfigurationValueTypeULong, type);
    EXPECT_EQ(E_POINTER, plain->GetValueType(nullptr));

    // Read-only only decides what is saved: the value still changes.
    EXPECT_EQ(S_OK, flagged->SetString("changed"));
    EXPECT_EQ("changed", StringOf(flagged.Get()));

    EXPECT_EQ("", CommentOf(plain.Get()));
    EXPECT_EQ(S_OK, plain->SetComment("why it is there"));
    EXPECT_EQ("why it is there", CommentOf(plain.Get()));
    // For a comment, null means none and clears it, whereas SetString refuses null.
    EXPECT_EQ(S_OK, plain->SetComment(nullptr));
    EXPECT_EQ("", CommentOf(plain.Get()));
    // Puts a comment back so that the empty text below has something to clear.
    plain->SetComment("again");
    EXPECT_EQ(S_OK, plain->SetComment(""));
    EXPECT_EQ("", CommentOf(plain.Get()));
}

// Some rows have several wrong arguments, and the expected code tells which check comes first. A
// null id wins over everything, a bad value type wins over a null out pointer and over a taken id,
// and a null out pointer wins over a taken id. The types 1 and 8 are accepted, while -1, 0 and 9
// are refused.
TEST(Configuration, AddPropertyChecksItsArgumentsInOrder) {
    ComPtr<IConfiguration> configuration = NewConfiguration();
    Add(configuration.Get(), "Taken", config::ConfigurationValueTypeInt);
    // A marker that is compared but never dereferenced. It shows that a refused call leaves the
    // out pointer as it was.
    IConfigurationProperty* const untouched = reinterpret_cast<IConfigurationProperty*>(0x1);
    const struct {
        const char* id;
        int32_t valueType;
        bool withOut;
        HRESULT expected;
    } cases[] = {
        {nullptr, 0, false, E_POINTER},   {"", 0, false, E_INVALIDARG},    {"New", 0, false, E_INVALIDARG},
        {"New", 9, true, E_INVALIDARG},   {"New", -1, true, E_INVALIDARG}, {"New", 1, false, E_POINTER},
        {"Taken", 9, true, E_INVALIDARG}, {"Taken", 1, false, E_POINTER},  {"Taken", 8, true, QUENNA_E_ALREADY_EXISTS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id != nullptr ? c.id : "(null)") + " type " + std::to_string(c.valueType));
        IConfigurationProperty* out = untouched;
        EXPECT_EQ(c.expected, configuration->AddProperty(c.id, false, false, c.valueType, c.withOut ? &out : nullptr));
        EXPECT_EQ(untouched, out);
        int32_t count = 0;
        EXPECT_EQ(S_OK, configuration->GetCount(&count));
        // Only "Taken" is there after each row, so a refusal at any stage adds nothing.
        EXPECT_EQ(1, count);
    }
    // The existing property kept its type.
    int32_t type = 0;
    // The last row asked for the same id with type 8, which must not replace the type of the
    // property already stored.
    EXPECT_EQ(S_OK, Get(configuration.Get(), "Taken")->GetValueType(&type));
    EXPECT_EQ(config::ConfigurationValueTypeInt, type);
}

// Ids that differ only in case are separate properties. A third spelling, "Local.a", matches
// neither of them, and the prefix "Local." is not taken for a match.
TEST(Configuration, FindsPropertiesByExactId) {
    ComPtr<IConfiguration> configuration = NewConfiguration();
    Add(configuration.Get(), "Local.A", config::ConfigurationValueTypeInt);
    Add(configuration.Get(), "local.a", config::ConfigurationValueTypeString);

    EXPECT_EQ(E_POINTER, configuration->GetCount(nullptr));
    int32_t count = 0;
    EXPECT_EQ(S_OK, configuration->GetCount(&count));
    EXPECT_EQ(2, count);

    EXPECT_EQ(E_POINTER, configuration->Contains(nullptr));
    EXPECT_EQ(E_INVALIDARG, configuration->Contains(""));
    EXPECT_EQ(S_OK, configuration->Contains("Local.A"));
    EXPECT_EQ(S_OK, configuration->Contains("local.a"));
    EXPECT_EQ(S_FALSE, configuration->Contains("Local.a"));
    EXPECT_EQ(S_FALSE, configuration->Contains("Local."));

    ComPtr<IConfigurationProperty> property;
    EXPECT_EQ(E_POINTER, configuration->GetProperty(nullptr, property.Put()));
    EXPECT_EQ(E_INVALIDARG, configuration->GetProperty("", property.Put()));
    EXPECT_EQ(E_POINTER, configuration->GetProperty("Local.A", nullptr));
    // As with AddProperty, an id that is not found leaves the caller's pointer alone and does not
    // set it to null.
    IConfigurationProperty* untouched = reinterpret_cast<IConfigurationProperty*>(0x1);
    EXPECT_EQ(QUENNA_E_NOT_FOUND, configuration->GetProperty("Local.B", &untouched));
    EXPECT_EQ(reinterpret_cast<IConfigurationProperty*>(0x1), untouched);

    int32_t type = 0;
    // Looks at the type because it tells the two similar ids apart: "Local.A" is an Int, "local.a"
    // a String.
    EXPECT_EQ(S_OK, Get(configuration.Get(), "local.a")->GetValueType(&type));
    EXPECT_EQ(config::ConfigurationValueTypeString, type);
}

TEST(Configuration, RemoveAndClearReleaseTheirProperties) {
    ComPtr<IConfiguration> configuration = NewConfiguration();
    // Taken after the configuration was made, so the differences below count properties alone.
    const int32_t liveBefore = quenna::LiveObjectCount();
    // The returned pointer is released at the end of the statement, which leaves the configuration
    // as the only owner of "a" and "b". Only "c" gets a second owner.
    Add(configuration.Get(), "a", config::ConfigurationValueTypeInt);
    Add(configuration.Get(), "b", config::ConfigurationValueTypeInt);
    ComPtr<IConfigurationProperty> held = Add(configuration.Get(), "c", config::ConfigurationValueTypeString);
    EXPECT_EQ(liveBefore + 3, quenna::LiveObjectCount());

    EXPECT_EQ(E_POINTER, configuration->RemoveProperty(nullptr));
    // An empty id is simply not found here, while Contains and GetProperty refuse it with
    // E_INVALIDARG.
    EXPECT_EQ(S_FALSE, configuration->RemoveProperty(""));
    EXPECT_EQ(S_FALSE, configuration->RemoveProperty("B"));
    EXPECT_EQ(S_OK, configuration->RemoveProperty("b"));
    EXPECT_EQ(S_FALSE, configuration->RemoveProperty("b"));
    // "b" had no other owner, so its removal destroys it at once: three live properties become
    // two.
    EXPECT_EQ(liveBefore + 2, quenna::LiveObjectCount());
    EXPECT_EQ((std::vector<std::string>{"a", "c"}), IdsInOrder(configuration.Get()));

    EXPECT_EQ(S_OK, configuration->Clear());
    int32_t count = -1;
    configuration->GetCount(&count);
    EXPECT_EQ(0, count);
    // A property the caller still holds outlives its removal.
    EXPECT_EQ(liveBefore + 1, quenna::LiveObjectCount());
    // A removed property still works on its own; only its place in the collection is gone.
    EXPECT_EQ(S_OK, held->SetString("still usable"));
    held.Reset();
    EXPECT_EQ(liveBefore, quenna::LiveObjectCount());
}

TEST(Configuration, EnumeratesInInsertionOrder) {
    ComPtr<IConfiguration> configuration = NewConfiguration();
    // The insertion order differs from the alphabetical one, so a collection sorted by id would
    // fail.
    for (const char* id : {"b", "a", "c"}) Add(configuration.Get(), id, config::ConfigurationValueTypeInt);
    EXPECT_EQ((std::vector<std::string>{"b", "a", "c"}), IdsInOrder(configuration.Get()));
    // Taken out and added again, a property goes to the end.
    configuration->RemoveProperty("b");
    // Added with another type than before, which works because removal leaves nothing behind that
    // ties the id to its old type.
    Add(configuration.Get(), "b", config::ConfigurationValueTypeString);
    EXPECT_EQ((std::vector<std::string>{"a", "c", "b"}), IdsInOrder(configuration.Get()));
}

// Gives each test a known collection and an enumerator on it. Set-up is kept in a method of its
// own because the invalidation test needs a fresh pair for every case.
class ConfigurationEnumerator : public ::testing::Test {
protected:
    void SetUp() override { Start(); }

    // A configuration of p1, p2, p3 and an enumerator at its start.
    void Start() {
        configuration_ = NewConfiguration();
        for (const char* id : {"p1", "p2", "p3"}) Add(configuration_.Get(), id, config::ConfigurationValueTypeInt);
        // The enumerator has to be taken after the three properties are added, since each addition
        // would invalidate it.
        ASSERT_EQ(S_OK, configuration_->GetEnumerator(enumerator_.Put()));
    }

    // Fetches up to count items and releases them; returns their ids.
    std::vector<std::string> Fetch(int32_t count, HRESULT expected) {
        // Next fills an array of raw pointers and hands over one reference for each item fetched,
        // so every one has to be released below.
        std::vector<IConfigurationProperty*> items(static_cast<size_t>(count), nullptr);
        // Starts at -1, so an enumerator that does not write the count shows up as missing ids.
        int32_t fetched = -1;
        EXPECT_EQ(expected, enumerator_->Next(count, items.data(), &fetched));
        std::vector<std::string> ids;
        for (int32_t i = 0; i < count; ++i) {
            if (i < fetched) {
                ids.push_back(IdOf(items[i]));
                items[i]->Release();
            } else {
                // Slots beyond the fetched count must be null, so a caller never finds a stale
                // pointer there.
                EXPECT_EQ(nullptr, items[i]) << i;
            }
        }
        return ids;
    }

    ComPtr<IConfiguration> configuration_;
    ComPtr<IConfigurationPropertyEnumerator> enumerator_;
};

TEST_F(ConfigurationEnumerator, NextFetchesWhatIsLeftAndSaysWhenItRanShort) {
    EXPECT_EQ((std::vector<std::string>{"p1"}), Fetch(1, S_OK));
    // Two items are left when five are asked for: both are delivered, and S_FALSE says that there
    // were fewer than asked.
    EXPECT_EQ((std::vector<std::string>{"p2", "p3"}), Fetch(5, S_FALSE));
    EXPECT_TRUE(Fetch(1, S_FALSE).empty());
    EXPECT_EQ(S_OK, enumerator_->Reset());
    // Asking for exactly the three that exist gives S_OK although the end is reached. S_FALSE
    // therefore means a short delivery, not the end as such.
    EXPECT_EQ((std::vector<std::string>{"p1", "p2", "p3"}), Fetch(3, S_OK));
}

TEST_F(ConfigurationEnumerator, NextChecksItsArguments) {
    IConfigurationProperty* items[2] = {nullptr, nullptr};
    int32_t fetched = 0;
    EXPECT_EQ(E_INVALIDARG, enumerator_->Next(0, items, &fetched));
    // Both pointers are null as well, so the count is checked before them.
    EXPECT_EQ(E_INVALIDARG, enumerator_->Next(-1, nullptr, nullptr));
    EXPECT_EQ(E_POINTER, enumerator_->Next(1, nullptr, &fetched));
    // With more than one item the caller could not tell how many arrived, so here the fetched
    // count is required.
    EXPECT_EQ(E_POINTER, enumerator_->Next(2, items, nullptr));
    // One item needs no fetched count.
    ComPtr<IConfigurationProperty> one;
    EXPECT_EQ(S_OK, enumerator_->Next(1, one.Put(), nullptr));
    // The refused calls did not move the enumerator: the first item is still the next one.
    EXPECT_EQ("p1", IdOf(one.Get()));
}

TEST_F(ConfigurationEnumerator, SkipStepsOverWhatIsLeft) {
    EXPECT_EQ(E_INVALIDARG, enumerator_->Skip(-1));
    // Skipping nothing is valid and succeeds, whereas fetching nothing is refused.
    EXPECT_EQ(S_OK, enumerator_->Skip(0));
    EXPECT_EQ(S_OK, enumerator_->Skip(2));
    EXPECT_EQ((std::vector<std::string>{"p3"}), Fetch(1, S_OK));
    EXPECT_EQ(S_OK, enumerator_->Reset());
    // Three steps land exactly at the end and count as complete; only the step after that runs
    // short.
    EXPECT_EQ(S_OK, enumerator_->Skip(3));
    EXPECT_EQ(S_FALSE, enumerator_->Skip(1));
    EXPECT_EQ(S_OK, enumerator_->Reset());
    // One step too many still moves to the end, so the fetch below finds nothing left.
    EXPECT_EQ(S_FALSE, enumerator_->Skip(4));
    EXPECT_TRUE(Fetch(1, S_FALSE).empty());
}

// Only a change that really adds or removes properties invalidates the enumerator. Refused calls
// and new values leave it usable, so it can go on while values are being changed.
TEST_F(ConfigurationEnumerator, ChangesToTheCollectionInvalidateItUntilReset) {
    const struct {
        const char* name;
        std::function<void(IConfiguration*)> change;
        bool invalidates;
    } cases[] = {
        {"add", [](IConfiguration* c) { Add(c, "p4", config::ConfigurationValueTypeInt); }, true},
        {"refused add",
         [](IConfiguration* c) {
             ComPtr<IConfigurationProperty> p;
             EXPECT_EQ(QUENNA_E_ALREADY_EXISTS, c->AddProperty("p1", false, false, 1, p.Put()));
         },
         false},
        {"remove", [](IConfiguration* c) { EXPECT_EQ(S_OK, c->RemoveProperty("p2")); }, true},
        {"remove of nothing", [](IConfiguration* c) { EXPECT_EQ(S_FALSE, c->RemoveProperty("none")); }, false},
        {"value change", [](IConfiguration* c) { Get(c, "p1")->SetInt32(3); }, false},
        {"clear", [](IConfiguration* c) { c->Clear(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        // Moves one item forward first, so the change meets an enumerator in the middle of its
        // run.
        EXPECT_EQ((std::vector<std::string>{"p1"}), Fetch(1, S_OK));
        c.change(configuration_.Get());
        if (!c.invalidates) {
            // The enumerator goes on from p1 as if nothing had happened.
            EXPECT_EQ(S_OK, enumerator_->Skip(1));
            continue;
        }
        // Markers in both slots show that a failed Next clears them. This differs from AddProperty
        // and GetProperty, which leave the caller's pointer alone on failure.
        IConfigurationProperty* items[2] = {reinterpret_cast<IConfigurationProperty*>(0x1),
                                            reinterpret_cast<IConfigurationProperty*>(0x1)};
        int32_t fetched = -1;
        EXPECT_EQ(QUENNA_E_COLLECTION_CHANGED, enumerator_->Next(2, items, &fetched));
        EXPECT_EQ(nullptr, items[0]);
        EXPECT_EQ(nullptr, items[1]);
        EXPECT_EQ(0, fetched);
        // Even a skip of nothing reports the change, so the check comes before any stepping.
        EXPECT_EQ(QUENNA_E_COLLECTION_CHANGED, enumerator_->Skip(0));
        EXPECT_EQ(S_OK, enumerator_->Reset());
        const std::vector<std::string> ids = IdsInOrder(configuration_.Get());
        // After Reset the enumerator follows the collection as it is now. Asking for one more than
        // it holds must give all ids and S_FALSE: after "add" five are asked for and p1 to p4
        // arrive, after "clear" one is asked for and none arrives.
        EXPECT_EQ(ids, Fetch(static_cast<int32_t>(ids.size()) + 1, S_FALSE));
    }
}

TEST_F(ConfigurationEnumerator, KeepsItsConfigurationAlive) {
    // Gives up the fixture's only reference to the configuration. The enumerator must hold one of
    // its own, or its items would be gone.
    configuration_.Reset();
    EXPECT_EQ((std::vector<std::string>{"p1", "p2", "p3"}), Fetch(3, S_OK));
}

// Each class is asked for its own interface and for that of the other class, so a mix-up of the
// two in the export fails in both directions.
TEST(Configuration, BothClassesAreMadeByTheFrameworkExport) {
    const struct {
        const GUID* classId;
        const GUID* iid;
        HRESULT expected;
    } cases[] = {
        {&quenna::CLSID_Configuration, &IConfiguration::Iid, S_OK},
        {&quenna::CLSID_Configuration, &IConfigurationLoader::Iid, E_NOINTERFACE},
        {&quenna::CLSID_JsonConfigurationLoader, &IConfigurationLoader::Iid, S_OK},
        {&quenna::CLSID_JsonConfigurationLoader, &IConfiguration::Iid, E_NOINTERFACE},
    };
    for (const auto& c : cases) {
        ComPtr<IUnknown> object;
        EXPECT_EQ(c.expected, Quenna_CreateInstance(*c.classId, *c.iid, object.PutVoid())) << FormatGuid(*c.iid);
        // The pointer is set exactly when the call succeeds, so a refused interface leaves no
        // object behind.
        EXPECT_EQ(SUCCEEDED(c.expected), static_cast<bool>(object));
    }
}

// A settings page changes values and properties while services read them:
// every read sees a whole value and a whole collection.
TEST(Configuration, ReadersOnOtherThreadsSeeWholeValuesWhileAWriterChangesThem) {
    ComPtr<IConfiguration> configuration = NewConfiguration();
    // The lengths, 5 and 300, are far apart, so a text put together from both values matches
    // neither.
    const std::string texts[] = {"short", std::string(300, 'L')};
    // In -1 all bits are set; 1 << 40 has an empty lower half and a small upper one. A value made
    // of the lower half of one and the upper half of the other equals neither.
    const int64_t numbers[] = {-1, int64_t{1} << 40};
    ComPtr<IConfigurationProperty> text = Add(configuration.Get(), "Local.Text", config::ConfigurationValueTypeString);
    ComPtr<IConfigurationProperty> number =
        Add(configuration.Get(), "Local.Number", config::ConfigurationValueTypeLong);
    // The first values are stored before the readers start. Otherwise a reader could see the
    // initial empty text or zero, which the checks do not allow.
    text->SetString(texts[0].c_str());
    number->SetInt64(numbers[0]);

    std::atomic<bool> writing{true};
    const auto read = [&] {
        int rounds = 0;
        // At least a few rounds, however the threads are scheduled.
        while (writing || rounds < 20) {
            ++rounds;
            // The property from Get stays referenced until the end of the statement, long enough
            // for its text to be copied out.
            const std::string value = StringOf(Get(configuration.Get(), "Local.Text").Get());
            EXPECT_TRUE(value == texts[0] || value == texts[1]) << value.size();
            int64_t read = 0;
            EXPECT_EQ(S_OK, Get(configuration.Get(), "Local.Number")->GetInt64(&read));
            EXPECT_TRUE(read == numbers[0] || read == numbers[1]) << read;
            const std::string comment = CommentOf(text.Get());
            // The writer switches between no comment and the long text, so a reader may see either
            // one, but no part of the text.
            EXPECT_TRUE(comment.empty() || comment == texts[1]) << comment.size();

            ComPtr<IConfigurationPropertyEnumerator> enumerator;
            ASSERT_EQ(S_OK, configuration->GetEnumerator(enumerator.Put()));
            // Four slots are one more than the collection ever holds, so a successful fetch always
            // runs short and returns S_FALSE.
            IConfigurationProperty* items[4] = {};
            int32_t fetched = 0;
            const HRESULT result = enumerator->Next(4, items, &fetched);
            EXPECT_TRUE(result == S_FALSE || result == QUENNA_E_COLLECTION_CHANGED) << result;
            // Two items without "Local.Extra", three with it, and none when the collection changed
            // between getting the enumerator and using it.
            EXPECT_TRUE(fetched == 0 || fetched == 2 || fetched == 3) << fetched;
            // The fetched references belong to this thread and would keep removed properties alive
            // if they were not released.
            for (int32_t i = 0; i < fetched; ++i) items[i]->Release();
        }
    };
    std::thread readers[] = {std::thread(read), std::thread(read)};
    for (int round = 0; round < 2000; ++round) {
        const int which = round % 2;
        // The loop checks with EXPECT and not ASSERT: returning early would destroy threads that
        // are still joinable, which ends the process.
        EXPECT_EQ(S_OK, text->SetString(texts[which].c_str()));
        EXPECT_EQ(S_OK, number->SetInt64(numbers[which]));
        EXPECT_EQ(S_OK, text->SetComment(which == 0 ? nullptr : texts[1].c_str()));
        // Adding and removing a property in each round changes the collection under the readers,
        // so their enumerators are invalidated at arbitrary moments.
        Add(configuration.Get(), "Local.Extra", config::ConfigurationValueTypeBool);
        EXPECT_EQ(S_OK, configuration->RemoveProperty("Local.Extra"));
    }
    // Has to come before the joins, as the readers keep running for as long as it is true.
    writing = false;
    for (std::thread& reader : readers) reader.join();
}

TEST(Configuration, GetEnumeratorNeedsAnOutPointer) {
    EXPECT_EQ(E_POINTER, NewConfiguration()->GetEnumerator(nullptr));
}

}  // namespace
