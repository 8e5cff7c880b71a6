/*
 * Lets callers create framework objects without including the headers of the classes behind them.
 * A caller passes a class id to choose the class and an interface id to choose the interface it
 * wants, and receives the object through the out pointer. Which class ids get an answer depends on
 * the library that supplies the function.
 */
#pragma once

// What callers in other libraries need of the framework library: its factory
// export and the class ids of its classes.

#include "framework/object/Export.h"
#include "platform/WinTypes.h"

// C linkage keeps the name unmangled, and both framework libraries define this same name.
extern "C" CORVANE_EXPORT HRESULT Quenna_CreateInstance(const GUID& classId, const GUID& iid, void** out);

namespace quenna {

// As inline variables these have one address across the program, and the class tables store that
// address.
inline constexpr GUID CLSID_ErrorInfo = MakeGuid("{D480F219-7F25-41DB-A382-A24B9D0C12A2}");
inline constexpr GUID CLSID_Configuration = MakeGuid("{D5294974-1C38-4801-9E8C-32F2A11B1D78}");
inline constexpr GUID CLSID_JsonConfigurationLoader = MakeGuid("{1005FD16-B768-4F65-B905-72E40437F546}");
inline constexpr GUID CLSID_LogManager = MakeGuid("{892C25AB-5C77-42E1-9179-641A72D661B3}");
inline constexpr GUID CLSID_ConsoleLogSink = MakeGuid("{D6D543F2-419A-444D-B34F-7665811BD70F}");
inline constexpr GUID CLSID_FileLogSink = MakeGuid("{EB065213-5708-430E-AA8F-C92957A3F371}");
inline constexpr GUID CLSID_DebugLogSink = MakeGuid("{2D736D58-7B95-4967-AED9-367D7A7FA942}");
inline constexpr GUID CLSID_CallbackLogSink = MakeGuid("{E00C40E1-BE4B-4E88-B8C1-98A6BA3D06EB}");
// The ids from here on have rows only in the table of Quenna.Qt.
inline constexpr GUID CLSID_QtSqliteDatabase = MakeGuid("{89BF335C-1267-4861-91EF-2B9AA3F4AD89}");
inline constexpr GUID CLSID_QtPgSqlDatabase = MakeGuid("{FF2A806F-C560-433A-91E1-39A17B7B0819}");
inline constexpr GUID CLSID_QtMySqlDatabase = MakeGuid("{D79A853E-4D40-4081-B23C-1F8BEAD33C58}");
inline constexpr GUID CLSID_QtHttpClient = MakeGuid("{7659A982-CC09-4E92-9A97-DAE8C61B3CCB}");
inline constexpr GUID CLSID_QtFileOperation = MakeGuid("{4AC9DA02-2AF6-4A27-B0F2-4BF53D94CC1B}");
inline constexpr GUID CLSID_QtProcessOperation = MakeGuid("{6AFF4DC4-BB50-4621-8FC1-1FFDD4D38D95}");

}  // namespace quenna
