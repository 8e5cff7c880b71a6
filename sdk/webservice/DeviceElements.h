#pragma once

// Filling the camcorder elements that the device requests hand out from the
// records of AtomUserReader.h. Which text goes to which setter is written
// once here, in tables; values are taken over as the answer has them.

#include "sdk/element/AtomUserReader.h"
#include "sdk/element/UserDeviceInterfaces.h"

namespace Corvane::SDK {

// A camcorder of the camcorder list: entry texts, author, content with its
// equipment; the equipment's status only when the entry has a status block,
// and inside it the summary only when the summary has a version.
void FillDeviceEntry(IDeviceEntryElement& entry, const DeviceEntryInfo& info);

// The detail of one camcorder: its identity (without the "firmware" text)
// and its status as Online, with every block of the status.
void FillEquipmentDetail(IEquipmentDetailElement& detail, const EquipmentInfo& info);

// A member's device list keeps one content per page: the identity texts of
// the equipment, its status's update time and who is signed in on it.
void FillUserDeviceContent(IUserDeviceElement& page, const DeviceContentInfo& info);

}  // namespace Corvane::SDK
