// The factory export of Quenna.Qt: the Qt-free rows first, then the Qt-based classes.

#include "framework/Quenna.h"
#include "framework/QuennaClassTable.h"
#include "framework/io/QtFileOperation.h"
#include "framework/sys/QtProcessOperation.h"

namespace {

constexpr std::array<quenna::ClassTableEntry, 2> QtClassRows = {{
    {"Qt File Operation", &quenna::CLSID_QtFileOperation, &quenna::CreateObject<quenna::io::QtFileOperation>},
    {"Qt Process Operation", &quenna::CLSID_QtProcessOperation, &quenna::CreateObject<quenna::sys::QtProcessOperation>},
}};

constexpr auto ClassTable = quenna::JoinClassTables(quenna::QtFreeClassRows, QtClassRows);

}  // namespace

extern "C" HRESULT Quenna_CreateInstance(const GUID& classId, const GUID& iid, void** out) {
    return quenna::CreateFromClassTable(ClassTable, classId, iid, out);
}
