// The factory export of Quenna, the Qt-free build of the framework.

#include "framework/Quenna.h"
#include "framework/QuennaClassTable.h"

extern "C" HRESULT Quenna_CreateInstance(const GUID& classId, const GUID& iid, void** out) {
    return quenna::CreateFromClassTable(quenna::QtFreeClassRows, classId, iid, out);
}
