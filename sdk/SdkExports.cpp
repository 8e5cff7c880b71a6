// The factory export of Corvane.SDK.

#include <array>

#include "framework/object/ClassTable.h"
#include "sdk/CorvaneSDK.h"
#include "sdk/clipxml/XmlClipSerializer.h"
#include "sdk/webservice/WebService.h"

namespace {

// The table stores addresses of the class ids, which are inline constants and last as long as the
// program. The entry count is part of the type, so adding a class means raising the 2.
constexpr std::array<quenna::ClassTableEntry, 2> ClassTable = {{
    {"Web Service", &Corvane::SDK::CLSID_WebService, &quenna::CreateObject<Corvane::SDK::WebService>},
    {"XML Clip Serializer", &Corvane::SDK::CLSID_XmlClipSerializer,
     &quenna::CreateObject<Corvane::SDK::XmlClipSerializer>},
}};

}  // namespace

extern "C" HRESULT CorvaneSDK_CreateInstance(const GUID& classId, const GUID& iid, void** out) {
    return quenna::CreateFromClassTable(ClassTable, classId, iid, out);
}
