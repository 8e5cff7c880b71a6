#include "framework/object/ClassFactory.h"

#include <atomic>

#include "framework/object/ComPtr.h"
#include "framework/object/ErrorHandling.h"

namespace quenna {
namespace {
std::atomic<int32_t> serverLocks{0};
}

int32_t ServerLockCount() { return serverLocks.load(); }

HRESULT ClassFactory::CreateInstance(IUnknown* outer, const GUID& iid, void** out) {
    if (out == nullptr) return E_POINTER;
    if (outer != nullptr && iid != IUnknown::Iid) return E_NOINTERFACE;
    if (entry_.creator == nullptr) return E_OUTOFMEMORY;

    HRESULT result = S_OK;
    Unknown* object = nullptr;
    try {
        object = entry_.creator(outer, &result);
    } catch (...) {
        return ResultFromCurrentException();
    }
    if (object == nullptr) return FAILED(result) ? result : E_OUTOFMEMORY;
    if (FAILED(result)) {
        delete object;
        return result;
    }
    if (result == S_OK) {
        result = object->Initialize();
        if (FAILED(result)) {
            delete object;
            return result;
        }
    }
    // The query takes the first reference; on failure the count is still 0.
    result = object->NonDelegatingQueryInterface(iid, out);
    if (FAILED(result)) delete object;
    return result;
}

HRESULT ClassFactory::LockServer(int32_t lock) {
    if (lock != 0) {
        serverLocks.fetch_add(1);
    } else {
        serverLocks.fetch_sub(1);
    }
    return S_OK;
}

HRESULT CreateFromClassTable(const ClassTableEntry* rows, size_t rowCount, const GUID& classId, const GUID& iid,
                             void** out) noexcept {
    if (out == nullptr) return E_POINTER;
    for (size_t i = 0; i < rowCount; ++i) {
        if (*rows[i].classId != classId) continue;
        try {
            ComPtr<IClassFactory> factory = MakeObject<ClassFactory>(rows[i]);
            return factory->CreateInstance(nullptr, iid, out);
        } catch (...) {
            return ResultFromCurrentException();
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace quenna
