#pragma once

#include <cstdint>

#include "framework/object/ClassTable.h"
#include "framework/object/Implements.h"

namespace quenna {

// Server locks taken through IClassFactory::LockServer in this library.
int32_t ServerLockCount();

// Creates the class of one class-table row; made by the export for one call.
class ClassFactory final : public Implements<IClassFactory> {
public:
    explicit ClassFactory(const ClassTableEntry& entry) : entry_(entry) {}

    HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** out) override;
    HRESULT LockServer(int32_t lock) override;

private:
    const ClassTableEntry& entry_;
};

}  // namespace quenna
