/*
 * Wraps a file format's LoadFile and SaveFile in the checks and error reporting that every format
 * shares. Load and Save test their arguments, then run the format's work through ReportFailure,
 * which turns a failure into a result code and, if asked for, an error information object. Save
 * first walks the configuration to see whether anything is writable.
 */
#include "framework/config/ConfigurationLoader.h"

#include <utility>

#include "framework/object/ComPtr.h"
#include "framework/object/ErrorHandling.h"
#include "framework/object/ErrorInfo.h"

namespace quenna::config {
namespace {

// S_OK when at least one property is not read-only, S_FALSE when none is, or
// the enumeration's failure.
HRESULT FindWritableProperty(IConfiguration& configuration) {
    ComPtr<IConfigurationPropertyEnumerator> enumerator;
    HRESULT result = configuration.GetEnumerator(enumerator.Put());
    if (FAILED(result)) return result;
    for (;;) {
        // A fresh pointer each round, so the previous property's reference is released before the
        // next one is fetched.
        ComPtr<IConfigurationProperty> property;
        // The fetched count may be left out because only one item is asked for.
        result = enumerator->Next(1, property.Put(), nullptr);
        if (FAILED(result)) return result;
        // S_FALSE from Next is the end of the walk, so an empty configuration also counts as
        // having nothing to write.
        if (result != S_OK) return S_FALSE;
        if (property->IsReadOnly() != S_OK) return S_OK;
    }
}

}  // namespace

// Runs one load or save and hands out its failure as error information.
template <class Operation>
HRESULT ConfigurationLoader::ReportFailure(IErrorInfo** errorInfo, Operation&& operation) {
    std::string description;
    const HRESULT result = RunGuarded(std::forward<Operation>(operation), &description);
    if (SUCCEEDED(result) || errorInfo == nullptr) return result;
    // The result of this second guarded run is dropped on purpose: if the error information cannot
    // be built, the caller still gets the code of the original failure and errorInfo stays as it
    // was.
    RunGuarded([&] {
        auto info = MakeObject<ErrorInfo>();
        info->SetSource(errorSource_.c_str());
        info->SetDescription(description.c_str());
        *errorInfo = info.Detach();
        return S_OK;
    });
    return result;
}

HRESULT ConfigurationLoader::SetEncryptionKey(const char* key) {
    if (key == nullptr) return E_POINTER;
    if (*key == '\0') return E_INVALIDARG;
    return RunGuarded([&] {
        // As an empty key is refused above, a key can be replaced here but not taken away again.
        key_ = key;
        return S_OK;
    });
}

HRESULT ConfigurationLoader::Load(const char* path, IConfiguration* configuration, IErrorInfo** errorInfo) {
    if (path == nullptr) return E_POINTER;
    if (*path == '\0') return E_INVALIDARG;
    if (configuration == nullptr) return E_POINTER;
    // path becomes a std::string inside the lambda, so a failing allocation is reported like any
    // other failure.
    return ReportFailure(errorInfo, [&] { return LoadFile(path, *configuration, key_); });
}

HRESULT ConfigurationLoader::Save(const char* path, IConfiguration* configuration, IErrorInfo** errorInfo) {
    if (path == nullptr) return E_POINTER;
    if (*path == '\0') return E_INVALIDARG;
    if (configuration == nullptr) return E_POINTER;
    return ReportFailure(errorInfo, [&] {
        const HRESULT found = FindWritableProperty(*configuration);
        // Covers both S_FALSE for nothing writable and a failed enumeration; either way SaveFile
        // is not called.
        if (found != S_OK) return found;
        return SaveFile(path, *configuration, key_);
    });
}

}  // namespace quenna::config
