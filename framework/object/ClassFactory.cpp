/*
 * Finds a class-table row by id, wraps it in a short-lived factory and has the row's creator make
 * the object. Exceptions become result codes at both levels, and server locks are counted apart
 * from the objects.
 */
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
    *out = nullptr;
    if (entry_.creator == nullptr) return E_OUTOFMEMORY;
    // Objects are never aggregated: with an outer unknown the caller gets an
    // ordinary object's IUnknown.
    try {
        return entry_.creator(iid, out);
    } catch (...) {
        return ResultFromCurrentException();
    }
}

HRESULT ClassFactory::LockServer(int32_t lock) {
    if (lock != 0) {
        // Any nonzero value adds a lock and zero takes one away, so callers must pair them for the
        // count to return to 0.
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
            // The factory keeps only a reference to the row, so the table must outlive it; it goes
            // on return, while the caller keeps the object's own reference.
            ComPtr<IClassFactory> factory = MakeObject<ClassFactory>(rows[i]);
            return factory->CreateInstance(nullptr, iid, out);
        } catch (...) {
            return ResultFromCurrentException();
        }
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace quenna
