/*
 * Checks the reference counting and interface rules that the object classes share: one identity
 * per object, failed queries that take no reference, and a single destruction at the last Release.
 * Smart pointers hold most references; raw calls appear where the count itself is checked.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/object/BaseObject.h"
#include "framework/object/ComPtr.h"
#include "tests/framework/object/TestInterfaces.h"

namespace {

using namespace objecttest;
using quenna::ComPtr;

TEST(ObjectModel, QueryInterfaceGivesOneIdentityFromEveryInterface) {
    ComPtr<Dog> dog = quenna::MakeObject<Dog>();
    ComPtr<IPet> pet;
    ComPtr<IOwner> owner;
    ComPtr<IAnimal> animal;
    ASSERT_EQ(S_OK, dog.As(pet));
    ASSERT_EQ(S_OK, dog.As(owner));
    ASSERT_EQ(S_OK, pet.As(animal));  // a base interface reached through a derived one
    EXPECT_EQ(4, animal->Legs());
    EXPECT_STREQ("dog", pet->Name());

    ComPtr<IUnknown> fromPet;
    ComPtr<IUnknown> fromOwner;
    ComPtr<IUnknown> fromUnknown;
    ASSERT_EQ(S_OK, pet.As(fromPet));
    ASSERT_EQ(S_OK, owner.As(fromOwner));
    ASSERT_EQ(S_OK, fromPet.As(fromUnknown));
    // IUnknown must be the same pointer whichever interface it was asked from, since comparing
    // these pointers is how callers tell whether two interfaces belong to one object.
    EXPECT_EQ(fromPet.Get(), fromOwner.Get());
    EXPECT_EQ(fromPet.Get(), fromUnknown.Get());
    EXPECT_EQ(fromPet.Get(), dog->InnerUnknown());
}

TEST(ObjectModel, QueryInterfaceRefusesUnknownIdsAndNullOut) {
    ComPtr<Dog> dog = quenna::MakeObject<Dog>();
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(E_NOINTERFACE, dog->QueryInterface(IUnused::Iid, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, dog->QueryInterface(IPet::Iid, nullptr));
    // Neither failure took a reference.
    EXPECT_EQ(2u, dog->AddRef());
    EXPECT_EQ(1u, dog->Release());
}

TEST(ObjectModel, ReleaseDestroysExactlyOnceAndCountsLiveObjects) {
    const int32_t liveBefore = quenna::LiveObjectCount();
    const int destroyedBefore = destroyedObjects.load();
    // A raw pointer, so that its reference outlives the smart pointer in the block: the dog must
    // still be alive after the block ends, and the count then goes 1, 2, 1, 0.
    IPet* pet = nullptr;
    {
        ComPtr<Dog> dog = quenna::MakeObject<Dog>();
        EXPECT_EQ(liveBefore + 1, quenna::LiveObjectCount());
        ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(dog.Get(), &pet));
    }
    EXPECT_EQ(destroyedBefore, destroyedObjects.load());
    EXPECT_EQ(2u, pet->AddRef());
    EXPECT_EQ(1u, pet->Release());
    EXPECT_EQ(0u, pet->Release());
    EXPECT_EQ(destroyedBefore + 1, destroyedObjects.load());
    EXPECT_EQ(liveBefore, quenna::LiveObjectCount());
}

TEST(ObjectModel, DerivedClassAddsInterfacesToItsBase) {
    ComPtr<Keeper> keeper = quenna::MakeObject<Keeper>();
    ComPtr<IAnimal> animal;
    ComPtr<IOwner> owner;
    ASSERT_EQ(S_OK, keeper.As(animal));
    ASSERT_EQ(S_OK, keeper.As(owner));
    EXPECT_EQ(2, animal->Legs());
    EXPECT_EQ(3, owner->Pets());
    // IAnimal and IOwner enter at different levels of the class hierarchy, yet both must lead to
    // the same identity.
    ComPtr<IUnknown> a;
    ComPtr<IUnknown> b;
    ASSERT_EQ(S_OK, animal.As(a));
    ASSERT_EQ(S_OK, owner.As(b));
    EXPECT_EQ(a.Get(), b.Get());
    ComPtr<IPet> pet;
    EXPECT_EQ(E_NOINTERFACE, keeper.As(pet));
}

TEST(ObjectModel, ConcurrentReferencesEndInOneDestruction) {
    const int destroyedBefore = destroyedObjects.load();
    ComPtr<Dog> dog = quenna::MakeObject<Dog>();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread holds its own copy, taken before the thread starts, so the dog can't go away
        // under it. The four loops make 40000 pairs of a query and a release on one count; an
        // update lost between threads could destroy the dog early or never.
        threads.emplace_back([held = dog] {
            for (int i = 0; i < 10000; ++i) {
                ComPtr<IPet> pet;
                held.As(pet);
            }
        });
    }
    // Drops this thread's reference while the others may still be running, so the last release can
    // fall to any of the threads.
    dog.Reset();
    // The count can be checked only after the joins, when the references held by the threads are
    // gone.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(destroyedBefore + 1, destroyedObjects.load());
}

}  // namespace
