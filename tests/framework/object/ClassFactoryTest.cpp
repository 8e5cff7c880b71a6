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
using quenna::Unknown;

constexpr HRESULT CreatorFailure = MakeResult(0x80001234u);

std::atomic<int> initializeCalls{0};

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

Unknown* FailingCreator(IUnknown*, HRESULT* result) {
    *result = CreatorFailure;
    return new Initialized;
}
Unknown* NullCreatorWithSuccess(IUnknown*, HRESULT* result) {
    *result = S_OK;
    return nullptr;
}
Unknown* NullCreatorWithFailure(IUnknown*, HRESULT* result) {
    *result = CreatorFailure;
    return nullptr;
}
Unknown* FailingInitializeCreator(IUnknown*, HRESULT* result) {
    *result = S_OK;
    return new Initialized(E_UNEXPECTED);
}
Unknown* PositiveCreator(IUnknown*, HRESULT* result) {
    *result = S_FALSE;
    return new Initialized(E_UNEXPECTED);  // Initialize is skipped, so this never fails
}
Unknown* ThrowingCreator(IUnknown*, HRESULT*) { throw quenna::QuennaException("no", CreatorFailure); }

constexpr GUID ClassIds[] = {
    MakeGuid("{AAAAAAAA-0000-0000-0000-000000000001}"), MakeGuid("{AAAAAAAA-0000-0000-0000-000000000002}"),
    MakeGuid("{AAAAAAAA-0000-0000-0000-000000000003}"), MakeGuid("{AAAAAAAA-0000-0000-0000-000000000004}"),
    MakeGuid("{AAAAAAAA-0000-0000-0000-000000000005}"), MakeGuid("{AAAAAAAA-0000-0000-0000-000000000006}"),
    MakeGuid("{AAAAAAAA-0000-0000-0000-000000000007}"), MakeGuid("{AAAAAAAA-0000-0000-0000-000000000008}"),
};

constexpr std::array<ClassTableEntry, 9> Table = {{
    {"dog", &ClassIds[0], &quenna::CreateObject<Dog>},
    {"failing creator", &ClassIds[1], &FailingCreator},
    {"null with success", &ClassIds[2], &NullCreatorWithSuccess},
    {"null with failure", &ClassIds[3], &NullCreatorWithFailure},
    {"failing initialize", &ClassIds[4], &FailingInitializeCreator},
    {"positive creator", &ClassIds[5], &PositiveCreator},
    {"no creator", &ClassIds[6], nullptr},
    {"throwing creator", &ClassIds[7], &ThrowingCreator},
    {"dog again", &ClassIds[0], &FailingCreator},  // never reached: the first match wins
}};

TEST(ClassTable, CreatorResultsBecomeTheCallersResult) {
    const struct {
        int row;
        HRESULT expected;
        int destroyed;  // objects destroyed by the call itself
    } cases[] = {
        {0, S_OK, 0},
        {1, CreatorFailure, 1},
        {2, E_OUTOFMEMORY, 0},
        {3, CreatorFailure, 0},
        {4, E_UNEXPECTED, 1},
        {5, S_OK, 0},
        {6, E_OUTOFMEMORY, 0},
        {7, CreatorFailure, 0},
    };
    for (const auto& c : cases) {
        const int32_t liveBefore = quenna::LiveObjectCount();
        const int destroyedBefore = destroyedObjects.load();
        void* out = nullptr;
        const HRESULT result = quenna::CreateFromClassTable(Table, ClassIds[c.row], IAnimal::Iid, &out);
        EXPECT_EQ(c.expected, result) << Table[c.row].displayName;
        EXPECT_EQ(c.destroyed, destroyedObjects.load() - destroyedBefore) << Table[c.row].displayName;
        EXPECT_EQ(SUCCEEDED(result), out != nullptr) << Table[c.row].displayName;
        if (out != nullptr) {
            auto* animal = static_cast<IAnimal*>(out);
            EXPECT_EQ(0u, animal->Release()) << "the caller held the only reference";
        }
        EXPECT_EQ(liveBefore, quenna::LiveObjectCount()) << Table[c.row].displayName;
    }
}

TEST(ClassTable, PositiveCreatorResultSkipsInitialize) {
    const int callsBefore = initializeCalls.load();
    ComPtr<IAnimal> animal;
    ASSERT_EQ(S_OK, quenna::CreateFromClassTable(Table, ClassIds[5], IAnimal::Iid, animal.PutVoid()));
    EXPECT_EQ(callsBefore, initializeCalls.load());
}

TEST(ClassFactory, OuterUnknownOnlyWithIUnknownAndThenAnOrdinaryObject) {
    ComPtr<IClassFactory> factory = quenna::MakeObject<quenna::ClassFactory>(Table[0]);
    ComPtr<Dog> outer = quenna::MakeObject<Dog>();

    void* out = nullptr;
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(outer->InnerUnknown(), IPet::Iid, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, factory->CreateInstance(nullptr, IPet::Iid, nullptr));

    ComPtr<IUnknown> created;
    ASSERT_EQ(S_OK, factory->CreateInstance(outer->InnerUnknown(), IUnknown::Iid, created.PutVoid()));
    ASSERT_NE(created.Get(), outer->InnerUnknown());
    // Not aggregated: the new object answers for itself and counts on its own.
    ComPtr<IPet> pet;
    ASSERT_EQ(S_OK, created.As(pet));
    ComPtr<IUnknown> identity;
    ASSERT_EQ(S_OK, pet.As(identity));
    EXPECT_EQ(created.Get(), identity.Get());
}

TEST(ClassFactory, LockServerCountsBothWays) {
    ComPtr<IClassFactory> factory = quenna::MakeObject<quenna::ClassFactory>(Table[0]);
    const int32_t before = quenna::ServerLockCount();
    EXPECT_EQ(S_OK, factory->LockServer(1));
    EXPECT_EQ(S_OK, factory->LockServer(7));
    EXPECT_EQ(before + 2, quenna::ServerLockCount());
    EXPECT_EQ(S_OK, factory->LockServer(0));
    EXPECT_EQ(S_OK, factory->LockServer(0));
    EXPECT_EQ(before, quenna::ServerLockCount());
}

}  // namespace
