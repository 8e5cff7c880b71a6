#pragma once

#include <string>
#include <utility>

#include "framework/config/ConfigInterfaces.h"
#include "framework/object/Implements.h"

namespace quenna::config {

// The loader interface over a file format: checks the arguments, keeps the
// encryption key, decides whether there is anything to save and turns a
// failure into error information. A format implements LoadFile and SaveFile.
class ConfigurationLoader : public Implements<IConfigurationLoader> {
public:
    // errorSource: the source of the error information of every failure.
    explicit ConfigurationLoader(std::string errorSource) : errorSource_(std::move(errorSource)) {}

    HRESULT SetEncryptionKey(const char* key) override;
    HRESULT Load(const char* path, IConfiguration* configuration, IErrorInfo** errorInfo) override;
    HRESULT Save(const char* path, IConfiguration* configuration, IErrorInfo** errorInfo) override;

protected:
    // Both report a failure by throwing a QuennaException: its code is the
    // result, its message the description (empty when there is nothing to
    // say). key is empty when none was set. SaveFile is called only when at
    // least one property is writable.
    virtual HRESULT LoadFile(const std::string& path, IConfiguration& configuration, const std::string& key) = 0;
    virtual HRESULT SaveFile(const std::string& path, IConfiguration& configuration, const std::string& key) = 0;

private:
    template <class Operation>
    HRESULT ReportFailure(IErrorInfo** errorInfo, Operation&& operation);

    const std::string errorSource_;
    std::string key_;
};

}  // namespace quenna::config
