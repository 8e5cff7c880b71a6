/*
 * SetVersion turns a number into a namespace and hands it to SetNamespace, which stores the name
 * and derives the number and version text from it, so both calls share one derivation.
 */
#include "sdk/element/ClipElements.h"

#include <string>
#include <vector>

#include "sdk/element/SplitString.h"

namespace Corvane::SDK {
namespace {

// The index is the version minus one, so each entry must parse back in SetNamespace to that same
// number.
constexpr const char* SchemaNamespaces[] = {
    "urn:schemas-Ostrevan:Zedra:ClipMetadata:v3.1",
    "urn:schemas-Ostrevan:Zedra:ClipMetadata:Fenwa:v1.0",
    "urn:schemas-Ostrevan:Zedra:ClipMetadata:Oriel:v2.0",
};

}  // namespace

HRESULT ClipVersionElement::SetVersion(int32_t version) {
    if (version < 1 || version > 3) return E_INVALIDARG;
    return SetNamespace(SchemaNamespaces[version - 1]);
}

HRESULT ClipVersionElement::SetNamespace(const char* name) {
    if (name == nullptr) return E_POINTER;
    return quenna::RunGuarded([&] {
        // Only the schema's own parts are compared: the fifth names the
        // variant or is the version, the sixth is the variant's version.
        const std::vector<std::string> parts = SplitString(name, ":");
        // Stays 0, with an empty text, for a name that fits neither branch; such a name is still
        // stored.
        int32_t version = 0;
        std::string versionText;
        if (parts.size() == 5) {
            version = 1;
            versionText = parts[4];
        } else if (parts.size() == 6 && (parts[4] == "Fenwa" || parts[4] == "Oriel")) {
            version = parts[4] == "Fenwa" ? 2 : 3;
            versionText = parts[5];
        }
        // version_ is written last, so it keeps its old value if storing either text fails.
        HRESULT result = namespace_.Set(name);
        if (SUCCEEDED(result)) result = versionText_.Set(versionText.c_str());
        if (SUCCEEDED(result)) version_ = version;
        return result;
    });
}

}  // namespace Corvane::SDK
