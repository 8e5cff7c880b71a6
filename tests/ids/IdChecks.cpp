/*
 * Gathers the ids of all row tables into one list and queries an object for each of them, so that
 * a missing interface shows up as well as one answered by mistake. For each answered id the
 * object's identity is compared too, as COM requires the same IUnknown pointer from every
 * interface of an object.
 */
#include "tests/ids/IdChecks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/object/ComPtr.h"
#include "tests/ids/IdRows.h"

namespace corvane::test {

std::vector<NamedId> EveryId() {
    std::vector<NamedId> ids;
    for (const InterfaceRow& row : InterfaceRows()) ids.push_back({row.name, *row.iid});
    for (const ClassRow& row : ClassRows()) ids.push_back({row.name, *row.classId});
    for (const ReservedClassRow& row : ReservedClassRows()) ids.push_back({row.name, *row.classId});
    return ids;
}

void ExpectToAnswerExactly(IUnknown* object, const std::vector<const GUID*>& answers) {
    for (const NamedId& id : EveryId()) {
        const bool answered = id.id == IUnknown::Iid ||
                              std::any_of(answers.begin(), answers.end(), [&](const GUID* a) { return *a == id.id; });
        // Junk at the start, so that the null check proves that a refusal clears the pointer.
        void* out = reinterpret_cast<void*>(0x1);
        const HRESULT result = object->QueryInterface(id.id, &out);
        if (!answered) {
            EXPECT_EQ(E_NOINTERFACE, result) << id.name << " answered";
            EXPECT_EQ(nullptr, out) << id.name;
            // An interface answered against expectation still carries a reference, which has to be
            // given back so that the failure does not also leak the object.
            if (SUCCEEDED(result) && out != nullptr) static_cast<IUnknown*>(out)->Release();
            continue;
        }
        ASSERT_EQ(S_OK, result) << id.name << " refused";
        ASSERT_NE(nullptr, out) << id.name;
        // Attach takes over the reference that QueryInterface has just added, without adding
        // another, and releases it when the loop goes on or an assertion leaves the function.
        quenna::ComPtr<IUnknown> held = quenna::ComPtr<IUnknown>::Attach(static_cast<IUnknown*>(out));
        quenna::ComPtr<IUnknown> identity;
        EXPECT_EQ(S_OK, held->QueryInterface(IUnknown::Iid, identity.PutVoid())) << id.name;
        EXPECT_EQ(object, identity.Get()) << id.name << " leads to another object";
    }
}

}  // namespace corvane::test
