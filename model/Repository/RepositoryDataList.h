/*
 * Declares the record list, whose indexed operations share one bounds check.
 */
#pragma once

#include <vector>

#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"
#include "model/Repository/RepositoryInterfaces.h"

namespace Corvane::Model::Repository {

// The records of a query; one reference per item.
class RepositoryDataList final : public quenna::Implements<IRepositoryDataList> {
public:
    ~RepositoryDataList() override;

    int32_t GetCount() override;
    IRepositoryData* GetAt(int32_t index) override;
    HRESULT Insert(int32_t index, IRepositoryData* item) override;
    HRESULT RemoveAt(int32_t index) override;
    void Clear() override;

private:
    // An empty list has no index in range. The sign test comes first, so a negative index never
    // reaches the unsigned comparison.
    bool InRange(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < items_.size(); }

    // List order is vector order.
    std::vector<quenna::ComPtr<IRepositoryData>> items_;
};

}  // namespace Corvane::Model::Repository
