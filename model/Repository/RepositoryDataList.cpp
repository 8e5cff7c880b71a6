/*
 * Keeps records in order as counted references; insertion and removal shift the items behind them.
 */
#include "model/Repository/RepositoryDataList.h"

#include "framework/object/ErrorHandling.h"

namespace Corvane::Model::Repository {

// The vector's own destructor promises no order of release, so Clear runs first.
RepositoryDataList::~RepositoryDataList() { Clear(); }

int32_t RepositoryDataList::GetCount() { return static_cast<int32_t>(items_.size()); }

IRepositoryData* RepositoryDataList::GetAt(int32_t index) {
    return InRange(index) ? items_[static_cast<size_t>(index)].Get() : nullptr;
}

HRESULT RepositoryDataList::Insert(int32_t index, IRepositoryData* item) {
    if (item == nullptr) return E_POINTER;
    return quenna::RunGuarded([&] {
        // With 3 items, index 1 inserts before the second, while 3 or -1 appends.
        const auto position = InRange(index) ? items_.begin() + index : items_.end();
        // Growing the vector may throw, hence the guard.
        items_.insert(position, quenna::ComPtr<IRepositoryData>(item));
        return S_OK;
    });
}

HRESULT RepositoryDataList::RemoveAt(int32_t index) {
    if (!InRange(index)) return E_INVALIDARG;
    items_.erase(items_.begin() + index);
    return S_OK;
}

void RepositoryDataList::Clear() {
    // In order, first to last.
    for (auto& item : items_) item.Reset();
    items_.clear();
}

}  // namespace Corvane::Model::Repository
