// The factory export of Quenna.Qt: the Qt-free rows first, then the Qt-based classes.

#include "framework/Quenna.h"
#include "framework/QuennaClassTable.h"

namespace {

constexpr std::array<quenna::ClassTableEntry, 0> QtClassRows = {};

constexpr auto ClassTable = quenna::JoinClassTables(quenna::QtFreeClassRows, QtClassRows);

}  // namespace

extern "C" HRESULT Quenna_CreateInstance(const GUID& classId, const GUID& iid, void** out) {
    return quenna::CreateFromClassTable(ClassTable, classId, iid, out);
}
