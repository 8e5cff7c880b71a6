// The user-editable clip metadata of WebService: read, write and a new
// empty object. These operations answer with result codes only.

#include <tinyxml2.h>

#include <array>
#include <string>

#include "framework/object/ErrorHandling.h"
#include "framework/object/ResultCodes.h"
#include "framework/object/TextFormat.h"
#include "sdk/element/AtomWriter.h"
#include "sdk/element/ClipMetadata.h"
#include "sdk/element/DecimalText.h"
#include "sdk/webservice/WebService.h"

namespace Corvane::SDK {
namespace {

using quenna::ComPtr;
using tinyxml2::XMLElement;

// One field of IClipMetadata and where it stands in the service's document:
// the names of its containers below "ClipMetadata", then its own element. A
// text field is absent from the document while it is unset; a number field
// is always there, empty for 0.
struct ClipMetadataField {
    // An entry lists one to three names. Aggregate initialization fills the places after the last
    // name with null, and Depth counts on that: {"Shoot", "Shooter"} is stored as Shoot, Shooter,
    // null.
    std::array<const char*, 3> path;
    // A field has either the text pair or the number pair, and the other two pointers stay null.
    // ReadFields tests setText and PrintUpdateDocument tests getText to choose the kind, so an
    // entry with both pairs or neither would be handled wrongly.
    const char* (IClipMetadata::*getText)();
    HRESULT (IClipMetadata::*setText)(const char*);
    int32_t (IClipMetadata::*getNumber)();
    HRESULT (IClipMetadata::*setNumber)(int32_t);
};

constexpr ClipMetadataField TextField(std::array<const char*, 3> path, const char* (IClipMetadata::*get)(),
                                      HRESULT (IClipMetadata::*set)(const char*)) {
    return {path, get, set, nullptr, nullptr};
}
constexpr ClipMetadataField NumberField(std::array<const char*, 3> path, int32_t (IClipMetadata::*get)(),
                                        HRESULT (IClipMetadata::*set)(int32_t)) {
    return {path, nullptr, nullptr, get, set};
}

// In document order, which is also the order of the interface.
constexpr ClipMetadataField ClipMetadataFields[] = {
    TextField({"UserClipName"}, &IClipMetadata::GetUserClipName, &IClipMetadata::SetUserClipName),
    TextField({"Access", "Creator"}, &IClipMetadata::GetCreator, &IClipMetadata::SetCreator),
    TextField({"Shoot", "Shooter"}, &IClipMetadata::GetShooter, &IClipMetadata::SetShooter),
    TextField({"Shoot", "Location", "PlaceName"}, &IClipMetadata::GetPlaceName, &IClipMetadata::SetPlaceName),
    TextField({"Shoot", "Location", "Altitude"}, &IClipMetadata::GetAltitude, &IClipMetadata::SetAltitude),
    TextField({"Shoot", "Location", "Longitude"}, &IClipMetadata::GetLongitude, &IClipMetadata::SetLongitude),
    TextField({"Shoot", "Location", "Latitude"}, &IClipMetadata::GetLatitude, &IClipMetadata::SetLatitude),
    TextField({"Scenario", "ProgramName"}, &IClipMetadata::GetProgramName, &IClipMetadata::SetProgramName),
    NumberField({"Scenario", "SceneNo."}, &IClipMetadata::GetSceneNo, &IClipMetadata::SetSceneNo),
    NumberField({"Scenario", "TakeNo."}, &IClipMetadata::GetTakeNo, &IClipMetadata::SetTakeNo),
    TextField({"News", "Reporter"}, &IClipMetadata::GetReporter, &IClipMetadata::SetReporter),
    TextField({"News", "Purpose"}, &IClipMetadata::GetPurpose, &IClipMetadata::SetPurpose),
    TextField({"News", "Object"}, &IClipMetadata::GetObject, &IClipMetadata::SetObject),
};

// Finds the last name that is there, so names must fill the array from the front without a gap.
// {"Access", "Creator"} gives 2, and {"Shoot", "Location", "Altitude"} gives 3.
size_t Depth(const ClipMetadataField& field) { return field.path[2] != nullptr ? 3 : field.path[1] != nullptr ? 2 : 1; }

// The field's own element, or null when it or one of its containers is missing.
const XMLElement* FindField(const XMLElement& root, const ClipMetadataField& field) {
    // Steps down one name at a time and takes the first child of that name. When a container
    // occurs twice, the second one is not searched.
    const XMLElement* element = &root;
    for (size_t i = 0; i < Depth(field) && element != nullptr; ++i) element = element->FirstChildElement(field.path[i]);
    return element;
}

// Setters refuse what does not fit a field (a name beyond its limit), which
// leaves that field unset.
void ReadFields(const XMLElement& root, IClipMetadata& metadata) {
    // The table drives the reading, not the document: unknown elements are passed over, and the
    // order in which the service writes its elements does not matter. Setter results are not
    // looked at, so one refused value does not stop the fields after it.
    for (const ClipMetadataField& field : ClipMetadataFields) {
        const XMLElement* element = FindField(root, field);
        if (element == nullptr) continue;
        // GetText gives null for an element without text, such as an empty Shooter. A text setter
        // is handed that null as it is, while a number is parsed from an empty string instead.
        const char* text = element->GetText();
        if (field.setText != nullptr) {
            (metadata.*field.setText)(text);
        } else {
            (metadata.*field.setNumber)(UnsignedDecimalAs32Bits(text != nullptr ? text : ""));
        }
    }
}

// The field's own element, new, after its containers, which are made when
// missing.
XMLElement* AddField(tinyxml2::XMLDocument& document, XMLElement& root, const ClipMetadataField& field) {
    // Appends at the end, so the order of calls becomes the order in the document. The containers
    // are looked up first, so fields that share one end up together: Shooter makes Shoot, then
    // PlaceName finds that Shoot and adds only Location below it.
    XMLElement* parent = &root;
    const size_t depth = Depth(field);
    // Stops before the last name, which is the field itself. For UserClipName the depth is 1, the
    // loop does not run and the element goes straight below the root.
    for (size_t i = 0; i + 1 < depth; ++i) {
        XMLElement* container = parent->FirstChildElement(field.path[i]);
        parent =
            container != nullptr ? container : parent->InsertEndChild(document.NewElement(field.path[i]))->ToElement();
    }
    return parent->InsertEndChild(document.NewElement(field.path[depth - 1]))->ToElement();
}

// The document owns all nodes made here, so the element pointers are good only until this function
// returns; what leaves it is the printed text.
std::string PrintUpdateDocument(IClipMetadata& metadata) {
    tinyxml2::XMLDocument document;
    document.InsertEndChild(document.NewDeclaration());
    // The chain ends at the inner element, so root is ClipMetadata and not entry. The update wraps
    // the metadata in an entry, whereas GetClipMetadata expects ClipMetadata itself as the
    // document's root.
    XMLElement* root = document.InsertEndChild(document.NewElement("entry"))
                           ->InsertEndChild(document.NewElement("ClipMetadata"))
                           ->ToElement();
    for (const ClipMetadataField& field : ClipMetadataFields) {
        if (field.getText != nullptr) {
            // Null is tested before AddField, so an unset text leaves no empty containers behind:
            // with Reporter, Purpose and Object all null there is no News element. An empty string
            // is different from null and is written as an empty element.
            const char* text = (metadata.*field.getText)();
            if (text == nullptr) continue;
            XMLElement* element = AddField(document, *root, field);
            if (*text != '\0') element->SetText(text);
        } else {
            // The sign is dropped to write the same 32 bits as an unsigned decimal, the
            // counterpart of UnsignedDecimalAs32Bits on reading: -1 is written as 4294967295. As
            // numbers are not skipped, Scenario is present in each update.
            const auto number = static_cast<uint32_t>((metadata.*field.getNumber)());
            XMLElement* element = AddField(document, *root, field);
            if (number != 0) element->SetText(quenna::FormatText("%u", number).c_str());
        }
    }
    return PrintCompact(document);
}

// Reading and updating share this path and differ in the HTTP method. Both callers refuse a
// negative number first; 0 is accepted.
std::string ClipMetadataPath(int32_t clipNumber) { return "/rest/clips_metadata/" + std::to_string(clipNumber); }

}  // namespace

HRESULT WebService::GetClipMetadata(int32_t clipNumber, IClipMetadata** out) {
    // Tested before out is cleared, so after a negative clip number the caller's pointer still has
    // its old value.
    if (clipNumber < 0) return E_INVALIDARG;
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    return quenna::RunGuarded([&] {
        // Made before the request, so a failure to create the object ends the call before anything
        // is sent.
        const ComPtr<ClipMetadata> metadata = quenna::MakeObject<ClipMetadata>();
        ComPtr<quenna::net::IHttpRequest> request;
        const HRESULT made =
            connection.CreateRequest(quenna::net::HttpMethodGet, ClipMetadataPath(clipNumber), false, request.Put());
        if (FAILED(made)) return made;
        const HttpExchange exchange = connection.Exchange(request.Get());
        // A failed exchange returns its own code; the HTTP status is looked at only after the
        // exchange itself succeeded.
        if (FAILED(exchange.result)) return exchange.result;
        // Integer division leaves the class of the status: 204 gives 2 and passes, 304 gives 3 and
        // fails.
        if (exchange.status / 100 != 2) return E_FAIL;
        const std::string content = GetResponseContent(exchange.response.Get());
        tinyxml2::XMLDocument document;
        // An empty body is a parse error for tinyxml2, so a 2xx answer without content ends in
        // E_FAIL and not in an empty object.
        if (document.Parse(content.data(), content.size()) != tinyxml2::XML_SUCCESS) return E_FAIL;
        // Another root is an answer without metadata: the object stays empty.
        const XMLElement* root = document.RootElement();
        if (root != nullptr && std::string_view(root->Name()) == "ClipMetadata") ReadFields(*root, *metadata);
        *out = ComPtr<IClipMetadata>(metadata).Detach();
        // The caller now owns the detached reference. Any failure after the clearing of out leaves
        // it null.
        return S_OK;
    });
}

HRESULT WebService::UpdateClipMetadata(int32_t clipNumber, IClipMetadata* metadata) {
    if (clipNumber < 0) return E_INVALIDARG;
    if (metadata == nullptr) return E_POINTER;
    const ServiceConnection connection = Connect();
    if (!connection.HasClient()) return quenna::QUENNA_E_WRONG_STATE;
    return quenna::RunGuarded([&] {
        ComPtr<quenna::net::IHttpRequest> request;
        HRESULT result =
            connection.CreateRequest(quenna::net::HttpMethodPut, ClipMetadataPath(clipNumber), false, request.Put());
        if (FAILED(result)) return result;
        // The metadata's getters are called here, before the exchange, and the text stays alive
        // until the lambda ends, so the request can use it throughout.
        const std::string body = PrintUpdateDocument(*metadata);
        result = request->SetBody(body.data(), static_cast<int32_t>(body.size()));
        if (FAILED(result)) return result;
        const HttpExchange exchange = connection.Exchange(request.Get());
        if (FAILED(exchange.result)) return exchange.result;
        // The status class alone decides; the body of the answer is not read.
        return exchange.status / 100 == 2 ? S_OK : E_FAIL;
    });
}

// Needs no client and sends nothing, so it works before a connection is set up.
HRESULT WebService::CreateClipMetadata(IClipMetadata** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return quenna::RunGuarded([&] {
        *out = quenna::MakeObject<ClipMetadata>().Detach();
        return S_OK;
    });
}

}  // namespace Corvane::SDK
