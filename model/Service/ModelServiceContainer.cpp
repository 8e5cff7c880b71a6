#include "model/Service/ModelServiceContainer.h"

#include "framework/Quenna.h"
#include "framework/config/ConfigInterfaces.h"
#include "framework/db/DbInterfaces.h"
#include "framework/io/IFileOperation.h"
#include "framework/net/NetInterfaces.h"
#include "framework/object/IErrorInfo.h"
#include "framework/sys/IProcessOperation.h"
#include "sdk/CorvaneSDK.h"
#include "sdk/clipxml/IClipSerializer.h"
#include "sdk/webservice/IWebService.h"

namespace Corvane::Model {

using quenna::ComPtr;
using quenna::logging::ILogManager;

namespace {

using CreateInstanceExport = HRESULT (*)(const GUID& classId, const GUID& iid, void** out);

template <class T>
void ReleaseObject(T* object) {
    object->Release();
}

// The log manager of the container's objects: debug output only.
ILogManager* CreateLogManager(util::ServiceContainer&) {
    ComPtr<ILogManager> manager;
    if (FAILED(Quenna_CreateInstance(quenna::CLSID_LogManager, ILogManager::Iid, manager.PutVoid()))) return nullptr;
    ComPtr<quenna::logging::ILogSink> debugSink;
    if (FAILED(Quenna_CreateInstance(quenna::CLSID_DebugLogSink, quenna::logging::ILogSink::Iid,
                                     debugSink.PutVoid())) ||
        FAILED(manager->AddSink(debugSink.Get(), 0))) {
        return nullptr;
    }
    return manager.Detach();
}

// Gives object a new log manager of the container, when it logs.
template <class T>
void GiveLogManager(util::ServiceContainer& container, T& object) {
    ComPtr<quenna::logging::ISetLogManager> setter;
    if (FAILED(quenna::QueryInterfaceAs(&object, setter.Put()))) return;
    setter->SetLogManager(container.Resolve<ILogManager>().get());
}

// What a factory does with a new object before it hands it out.
template <class T>
using SetUp = void (*)(util::ServiceContainer& container, T& object);

// Registers T as class classId of a library's export, set up by setUp.
template <class T>
void RegisterClass(util::ServiceContainer& container, CreateInstanceExport create, const GUID& classId,
                   SetUp<T> setUp = nullptr) {
    container.Register<T>(
        util::ServiceContainer::Transient,
        [create, classId, setUp](util::ServiceContainer& owner) -> T* {
            ComPtr<T> object;
            if (FAILED(create(classId, T::Iid, object.PutVoid()))) return nullptr;
            if (setUp != nullptr) setUp(owner, *object);
            return object.Detach();
        },
        &ReleaseObject<T>);
}

// A web service on its own HTTP client.
void SetUpWebService(util::ServiceContainer& container, SDK::IWebService& webService) {
    webService.SetHttpClient(container.Resolve<quenna::net::IHttpClient>().get());
    GiveLogManager(container, webService);
}

}  // namespace

ServiceContainer::ServiceContainer() {
    RegisterClass<quenna::IErrorInfo>(*this, Quenna_CreateInstance, quenna::CLSID_ErrorInfo);
    RegisterClass<quenna::config::IConfiguration>(*this, Quenna_CreateInstance, quenna::CLSID_Configuration);
    RegisterClass<quenna::config::IConfigurationLoader>(*this, Quenna_CreateInstance,
                                                        quenna::CLSID_JsonConfigurationLoader);
    Register<ILogManager>(Transient, &CreateLogManager, &ReleaseObject<ILogManager>);
    RegisterClass<quenna::db::IDatabase>(*this, Quenna_CreateInstance, quenna::CLSID_QtSqliteDatabase,
                                         &GiveLogManager);
    RegisterClass<quenna::net::IHttpClient>(*this, Quenna_CreateInstance, quenna::CLSID_QtHttpClient,
                                            &GiveLogManager);
    RegisterClass<quenna::io::IFileOperation>(*this, Quenna_CreateInstance, quenna::CLSID_QtFileOperation);
    RegisterClass<quenna::sys::IProcessOperation>(*this, Quenna_CreateInstance, quenna::CLSID_QtProcessOperation);
    RegisterClass<SDK::IClipSerializer>(*this, CorvaneSDK_CreateInstance, SDK::CLSID_XmlClipSerializer,
                                        &GiveLogManager);
    RegisterClass<SDK::IWebService>(*this, CorvaneSDK_CreateInstance, SDK::CLSID_WebService, &SetUpWebService);
}

ServiceContainer& ModelServiceContainer() {
    static ServiceContainer* const container = new ServiceContainer();
    return *container;
}

}  // namespace Corvane::Model
