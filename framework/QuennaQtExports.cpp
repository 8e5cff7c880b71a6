// The factory export of Quenna.Qt: the Qt-free rows first, then the Qt-based classes.

#include "framework/Quenna.h"
#include "framework/QuennaClassTable.h"
#include "framework/io/QtFileOperation.h"

namespace {

constexpr std::array<quenna::ClassTableEntry, 1> QtClassRows = {{
    {"Qt File Operation", &quenna::CLSID_QtFileOperation, &quenna::CreateObject<quenna::io::QtFileOperation>},
}};

constexpr auto ClassTable = quenna::JoinClassTables(quenna::QtFreeClassRows, QtClassRows);

}  // namespace

extern "C" HRESULT Quenna_CreateInstance(const GUID& classId, const GUID& iid, void** out) {
    return quenna::CreateFromClassTable(ClassTable, classId, iid, out);
}
