#pragma once

#include "framework/object/ComPtr.h"
#include "model/Repository/RepositoryInterfaces.h"

namespace Corvane {

// Calls visit(record) for each item of list that answers the record
// interface Record, in list order, until visit answers false.
template <class Record, class Visit>
void ForEachRecord(Model::Repository::IRepositoryDataList& list, Visit&& visit) {
    const int32_t count = list.GetCount();
    for (int32_t index = 0; index < count; ++index) {
        quenna::ComPtr<Record> record;
        if (FAILED(quenna::QueryInterfaceAs(list.GetAt(index), record.Put()))) continue;
        if (!visit(*record)) return;
    }
}

}  // namespace Corvane
