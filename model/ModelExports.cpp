// The factory export of Corvane.Model.

#include <array>

#include "framework/object/ClassTable.h"
#include "model/CorvaneModel.h"

namespace {

constexpr std::array<quenna::ClassTableEntry, 0> ClassTable = {};

}  // namespace

extern "C" HRESULT CorvaneModel_CreateInstance(const GUID& classId, const GUID& iid, void** out) {
    return quenna::CreateFromClassTable(ClassTable, classId, iid, out);
}
