// The factory export of Corvane.SDK.

#include <array>

#include "framework/object/ClassTable.h"
#include "sdk/CorvaneSDK.h"

namespace {

constexpr std::array<quenna::ClassTableEntry, 0> ClassTable = {};

}  // namespace

extern "C" HRESULT CorvaneSDK_CreateInstance(const GUID& classId, const GUID& iid, void** out) {
    return quenna::CreateFromClassTable(ClassTable, classId, iid, out);
}
