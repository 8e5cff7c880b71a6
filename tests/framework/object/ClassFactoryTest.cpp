/*
 * Checks how objects come out of a class table and a class factory: which result the caller gets,
 * whether the out pointer is set, and that a failed call leaves no object alive. The small classes
 * and creators ahead of the table each make one stage fail, and the first test walks the rows that
 * use them. The counters run on from test to test, so each check compares with a value read just
 * before the step.
 */
#include <gtest/gtest.h>

#include <array>

#include "framework/object/BaseObject.h"
#include "framework/object/ClassFactory.h"
#include "framework/object/ComPtr.h"
#include "framework/object/QuennaException.h"
#include "tests/framework/object/TestInterfaces.h"

namespace {

using namespace objecttest;
using quenna::ClassTableEntry;
using quenna::ComPtr;

// Differs from the other results expected here, so meeting it shows that the creator's own code
// reached the caller unchanged.
constexpr HRESULT CreatorFailure = MakeResult(0x80001234u);

std::atomic<int> initializeCalls{0};

// Returns from Initialize whatever result it was built with, so one class serves both the
// successful and the failing case.
class Initialized : public quenna::Implements<IAnimal> {
public:
    explicit Initialized(HRESULT initializeResult = S_OK) : initializeResult_(initializeResult) {}
    ~Initialized() override { ++destroyedObjects; }
    HRESULT Initialize() override {
        ++initializeCalls;
        return initializeResult_;
    }
    int Legs() override { return 6; }

private:
    HRESULT initializeResult_;
};

// The table names only a type, with no constructor arguments, so the failing result has to be
// fixed in a default constructor.
class FailingInitialize : public Initialized {
public:
    FailingInitialize() : Initialized(E_UNEXPECTED) {}
};

// Leaves the out pointer untouched: if it is null afterwards, the caller of the creator cleared
// it.
HRESULT FailingCreator(const GUID&, void**) { return CreatorFailure; }
HRESULT ThrowingCreator(const GUID&, void**) { throw quenna::QuennaException("no", CreatorFailure); }

constexpr GUID ClassIds[] = {
    MakeGuid("{AAAAAAAA-0000-0000-0000-000000000001}"), MakeGuid("{AAAAAAAA-0000-0000-0000-000000000002}"),
    MakeGuid("{AAAAAAAA-0000-0000-0000-000000000003}"), MakeGuid("{AAAAAAAA-0000-0000-0000-000000000004}"),
    MakeGuid("{AAAAAAAA-0000-0000-0000-000000000005}"), MakeGuid("{AAAAAAAA-0000-0000-0000-000000000006}"),
};

// Rows 0 to 5 use the class id of the same index, so one number in a test case picks both the id
// and the row's name. If the last row won over row 0, case 0 would give CreatorFailure instead of
// S_OK.
constexpr std::array<ClassTableEntry, 7> Table = {{
    {"dog", &ClassIds[0], &quenna::CreateObject<Dog>},
    {"failing creator", &ClassIds[1], &FailingCreator},
    {"failing initialize", &ClassIds[2], &quenna::CreateObject<FailingInitialize>},
    {"class without the interface", &ClassIds[3], &quenna::CreateObject<Keeper>},
    {"no creator", &ClassIds[4], nullptr},
    {"throwing creator", &ClassIds[5], &ThrowingCreator},
    {"dog again", &ClassIds[0], &FailingCreator},  // never reached: the first match wins
}};

TEST(ClassTable, CreatorResultsBecomeTheCallersResult) {
    // Rows 2 and 3 fail once the object exists, so the call has to destroy it; rows 1, 4 and 5
    // fail before there is one. Row 4 has a null creator, which must become a result rather than a
    // call through null.
    const struct {
        int row;
        HRESULT expected;
        int destroyed;  // objects destroyed by the call itself
    } cases[] = {
        {0, S_OK, 0},
        {1, CreatorFailure, 0},
        {2, E_UNEXPECTED, 1},
        {3, E_NOINTERFACE, 1},
        {4, E_OUTOFMEMORY, 0},
        {5, CreatorFailure, 0},
    };
    for (const auto& c : cases) {
        const int32_t liveBefore = quenna::LiveObjectCount();
        const int destroyedBefore = destroyedObjects.load();
        void* out = reinterpret_cast<void*>(1);  // a stale value the call must clear
        const HRESULT result = quenna::CreateFromClassTable(Table, ClassIds[c.row], IPet::Iid, &out);
        EXPECT_EQ(c.expected, result) << Table[c.row].displayName;
        // Compared before the Release below: in row 0 that Release destroys the dog, which would
        // turn the expected 0 into 1.
        EXPECT_EQ(c.destroyed, destroyedObjects.load() - destroyedBefore) << Table[c.row].displayName;
        EXPECT_EQ(SUCCEEDED(result), out != nullptr) << Table[c.row].displayName;
        if (out != nullptr) {
            // The pointer was asked for as IPet, so it has to be cast back to exactly that;
            // another base of the object may lie at another address.
            auto* pet = static_cast<IPet*>(out);
            EXPECT_EQ(0u, pet->Release()) << "the caller held the only reference";
        }
        EXPECT_EQ(liveBefore, quenna::LiveObjectCount()) << Table[c.row].displayName;
    }
}

// The class factory, element children and list items run Initialize; objects
// that their owner hands out directly do not.
TEST(ObjectCreation, OnlyTheInitializingFormRunsInitializeOnce) {
    const int callsBefore = initializeCalls.load();
    // Built to fail in Initialize, yet created all the same, because this form doesn't run it.
    ComPtr<Initialized> plain = quenna::MakeObject<Initialized>(E_UNEXPECTED);
    EXPECT_EQ(callsBefore, initializeCalls.load());

    ComPtr<Initialized> initialized;
    EXPECT_EQ(S_OK, quenna::MakeInitializedObject(initialized));
    EXPECT_TRUE(initialized);
    EXPECT_EQ(callsBefore + 1, initializeCalls.load());

    const int destroyedBefore = destroyedObjects.load();
    // Starts out non-null so that the check below shows the pointer being cleared. As plain holds
    // a second reference, clearing it destroys nothing, and the count rises by 1 for the new
    // object alone.
    ComPtr<Initialized> failed = plain;
    EXPECT_EQ(E_UNEXPECTED, quenna::MakeInitializedObject(failed, E_UNEXPECTED));
    EXPECT_FALSE(failed) << "a failed Initialize leaves nothing behind";
    EXPECT_EQ(destroyedBefore + 1, destroyedObjects.load()) << "only the new object went; the one held before stays";
    EXPECT_EQ(callsBefore + 2, initializeCalls.load());
}

TEST(ClassFactory, OuterUnknownOnlyWithIUnknownAndThenAnOrdinaryObject) {
    ComPtr<IClassFactory> factory = quenna::MakeObject<quenna::ClassFactory>(Table[0]);
    ComPtr<Dog> outer = quenna::MakeObject<Dog>();

    void* out = nullptr;
    // With an outer object only IUnknown may be asked for; IPet is refused and the out pointer
    // stays null.
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(outer->InnerUnknown(), IPet::Iid, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, factory->CreateInstance(nullptr, IPet::Iid, nullptr));

    ComPtr<IUnknown> created;
    ASSERT_EQ(S_OK, factory->CreateInstance(outer->InnerUnknown(), IUnknown::Iid, created.PutVoid()));
    ASSERT_NE(created.Get(), outer->InnerUnknown());
    // Not aggregated: the new object answers for itself and counts on its own.
    ComPtr<IPet> pet;
    // Going from the new object to IPet and back to IUnknown must end at the same pointer. Had the
    // object handed its queries to the outer one, the identity would be the outer's.
    ASSERT_EQ(S_OK, created.As(pet));
    ComPtr<IUnknown> identity;
    ASSERT_EQ(S_OK, pet.As(identity));
    EXPECT_EQ(created.Get(), identity.Get());
}

TEST(ClassFactory, LockServerCountsBothWays) {
    ComPtr<IClassFactory> factory = quenna::MakeObject<quenna::ClassFactory>(Table[0]);
    const int32_t before = quenna::ServerLockCount();
    EXPECT_EQ(S_OK, factory->LockServer(1));
    // Any nonzero argument is one lock: 1 and 7 together add 2, not 8.
    EXPECT_EQ(S_OK, factory->LockServer(7));
    EXPECT_EQ(before + 2, quenna::ServerLockCount());
    EXPECT_EQ(S_OK, factory->LockServer(0));
    EXPECT_EQ(S_OK, factory->LockServer(0));
    EXPECT_EQ(before, quenna::ServerLockCount());
}

}  // namespace
