#include "app/startup/ServiceContainer.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/core/AppController.h"
#include "app/core/ProgramFiles.h"
#include "app/core/ViewGate.h"
#include "framework/Quenna.h"
#include "framework/config/ConfigInterfaces.h"
#include "framework/db/DbInterfaces.h"
#include "framework/io/IFileOperation.h"
#include "framework/logging/LogInterfaces.h"
#include "framework/net/NetInterfaces.h"
#include "framework/object/ComPtr.h"
#include "framework/object/ErrorHandling.h"
#include "framework/object/IErrorInfo.h"
#include "framework/object/QuennaException.h"
#include "framework/object/TextFormat.h"
#include "model/CorvaneModel.h"
#include "model/Repository/ProxyInterfaces.h"
#include "model/Repository/SecondaryInterfaces.h"
#include "model/Service/IProxyCombineManager.h"
#include "model/Service/IProxyDownloadManager.h"
#include "model/Service/IProxyTranscodeManager.h"
#include "model/Service/IProxyUpdateMonitor.h"
#include "model/Service/IRepositorySetter.h"
#include "model/Service/IThumbnailDownloadManager.h"
#include "model/Service/PathText.h"
#include "sdk/CorvaneSDK.h"
#include "sdk/clipxml/IClipSerializer.h"
#include "sdk/webservice/IWebService.h"

namespace Corvane {
namespace {

using Model::Repository::IProxyRepository;
using Model::Service::Join;
using quenna::ComPtr;
using quenna::FormatText;
using quenna::QueryInterfaceAs;
using quenna::logging::ILogManager;

using CreateExport = HRESULT (*)(const GUID& classId, const GUID& iid, void** out);

// A class of one of the libraries, as its factory export offers it.
struct LibraryClass {
    const char* name;  // for messages
    CreateExport create;
    const GUID* classId;
};

// What a library object is handed after creation, in this order: its own
// collaborator first, the log manager last.
enum SetUp : unsigned {
    NoSetUp = 0,
    Database = 1 << 0,         // a database of its own (repositories)
    HttpClient = 1 << 1,       // an HTTP client of its own (the web service)
    ProxyRepository = 1 << 2,  // the proxy repository (the managers that keep their state there)
    LogManager = 1 << 3,       // the program's log manager
};

template <class T>
void ReleaseObject(T* object) {
    object->Release();
}

// A new object of the class, as interface T. Throws when the library cannot make it.
template <class T>
ComPtr<T> Create(const LibraryClass& library) {
    ComPtr<T> object;
    const HRESULT result = library.create(*library.classId, T::Iid, object.PutVoid());
    if (result == CLASS_E_CLASSNOTAVAILABLE) {
        throw quenna::QuennaException(FormatText("%s is not available.", library.name), result);
    }
    if (FAILED(result) || !object) {
        throw quenna::QuennaException(FormatText("Failed to create %s.", library.name),
                                      FAILED(result) ? result : E_FAIL);
    }
    return object;
}

// The set-up steps' results are not looked at: an object without the set-up
// interface simply goes without that collaborator.
void RunSetUp(util::ServiceContainer& services, IUnknown* object, unsigned steps) {
    if (steps & Database) {
        ComPtr<Model::Repository::IRepository> repository;
        if (SUCCEEDED(QueryInterfaceAs(object, repository.Put()))) {
            repository->SetDatabase(services.Resolve<quenna::db::IDatabase>().get());
        }
    }
    if (steps & HttpClient) {
        ComPtr<SDK::IWebService> webService;
        if (SUCCEEDED(QueryInterfaceAs(object, webService.Put()))) {
            webService->SetHttpClient(services.Resolve<quenna::net::IHttpClient>().get());
        }
    }
    if (steps & ProxyRepository) {
        ComPtr<Model::Repository::IRepositorySetter> setter;
        if (SUCCEEDED(QueryInterfaceAs(object, setter.Put()))) {
            setter->SetRepository(services.Resolve<IProxyRepository>().get());
        }
    }
    if (steps & LogManager) {
        ComPtr<quenna::logging::ISetLogManager> setter;
        if (SUCCEEDED(QueryInterfaceAs(object, setter.Put()))) {
            setter->SetLogManager(services.Resolve<ILogManager>().get());
        }
    }
}

// Registers T as a class of a library, set up by steps, released by its deleter.
template <class T>
void RegisterLibraryClass(util::ServiceContainer& services, int32_t lifeTime, LibraryClass library,
                          unsigned steps = NoSetUp) {
    services.Register<T>(
        lifeTime,
        [library, steps](util::ServiceContainer& owner) {
            ComPtr<T> object = Create<T>(library);
            RunSetUp(owner, object.Get(), steps);
            return object.Detach();
        },
        &ReleaseObject<T>);
}

// The log manager writes to the debug output and to the log files in the
// "log" folder beside the program.
ILogManager* CreateLogManager(const std::string& applicationDirectory) {
    ComPtr<ILogManager> manager = Create<ILogManager>({"LogManager", Quenna_CreateInstance, &quenna::CLSID_LogManager});
    ComPtr<quenna::logging::ILogSink> debugSink =
        Create<quenna::logging::ILogSink>({"DebugLogSink", Quenna_CreateInstance, &quenna::CLSID_DebugLogSink});
    manager->AddSink(debugSink.Get(), 0);
    ComPtr<quenna::logging::IFileLogSink> fileSink =
        Create<quenna::logging::IFileLogSink>({"FileLogSink", Quenna_CreateInstance, &quenna::CLSID_FileLogSink});
    fileSink->SetDirectory(Join(applicationDirectory, LogFolderName).c_str());
    fileSink->SetFilePrefix(LogFilePrefix);
    fileSink->SetFileExtension("");
    manager->AddSink(fileSink.Get(), 0);
    return manager.Detach();
}

// Every loader carries the key, so that secret values are read and written enciphered.
quenna::config::IConfigurationLoader* CreateConfigurationLoader(const std::string& applicationDirectory) {
    ComPtr<quenna::config::IConfigurationLoader> loader = Create<quenna::config::IConfigurationLoader>(
        {"JsonConfigurationLoader", Quenna_CreateInstance, &quenna::CLSID_JsonConfigurationLoader});
    const HRESULT result = loader->SetEncryptionKey(ReadConfigurationKey(applicationDirectory).c_str());
    if (FAILED(result)) throw quenna::QuennaException("Failed to set the configuration key.", result);
    return loader.Detach();
}

// A service the controller can run without: null, with a warning, when it
// cannot be made.
template <class T>
std::shared_ptr<T> ResolveOptional(util::ServiceContainer& services, const quenna::logging::LoggerHelper& logger) {
    try {
        return services.Resolve<T>();
    } catch (...) {
        std::string message;
        const HRESULT result = quenna::ResultFromCurrentException(&message);
        logger.At(__FILE__, __LINE__)
            .Warning("[0x%08X] The program runs without a service: %s", static_cast<unsigned>(result), message.c_str());
        return nullptr;
    }
}

}  // namespace

ServiceContainer::ServiceContainer(std::string applicationDirectory, ViewFactory viewFactory)
    : applicationDirectory_(std::move(applicationDirectory)), viewFactory_(std::move(viewFactory)) {
    RegisterServices();
}

ServiceContainer::~ServiceContainer() { Clear(); }

void ServiceContainer::RegisterServices() {
    constexpr int32_t Transient = util::ServiceContainer::Transient;
    constexpr int32_t Singleton = util::ServiceContainer::Singleton;
    const CreateExport FromQuenna = Quenna_CreateInstance;
    const CreateExport FromSdk = CorvaneSDK_CreateInstance;
    const CreateExport FromModel = CorvaneModel_CreateInstance;
    namespace Service = Corvane::Model::Service;
    namespace Repository = Corvane::Model::Repository;
    using namespace quenna;
    using namespace Corvane::Model;

    // interface, lifetime, class, set-up.
    RegisterLibraryClass<IErrorInfo>(*this, Transient, {"ErrorInfo", FromQuenna, &CLSID_ErrorInfo});
    RegisterLibraryClass<config::IConfiguration>(*this, Singleton, {"Configuration", FromQuenna, &CLSID_Configuration});
    Register<config::IConfigurationLoader>(
        Transient, [this](util::ServiceContainer&) { return CreateConfigurationLoader(applicationDirectory_); },
        &ReleaseObject<config::IConfigurationLoader>);
    Register<ILogManager>(
        Singleton, [this](util::ServiceContainer&) { return CreateLogManager(applicationDirectory_); },
        &ReleaseObject<ILogManager>);
    RegisterLibraryClass<logging::ICallbackLogSink>(*this, Transient,
                                                    {"CallbackLogSink", FromQuenna, &CLSID_CallbackLogSink});
    RegisterLibraryClass<db::IDatabase>(*this, Transient, {"QtSqliteDatabase", FromQuenna, &CLSID_QtSqliteDatabase},
                                        LogManager);
    RegisterLibraryClass<net::IHttpClient>(*this, Transient, {"QtHttpClient", FromQuenna, &CLSID_QtHttpClient},
                                           LogManager);
    RegisterLibraryClass<io::IFileOperation>(*this, Transient, {"QtFileOperation", FromQuenna, &CLSID_QtFileOperation});
    RegisterLibraryClass<IProxyRepository>(*this, Singleton, {"Proxy Repository", FromModel, &CLSID_ProxyRepository},
                                           Database | LogManager);
    RegisterLibraryClass<Repository::ISequenceRepository>(
        *this, Singleton, {"Sequence Repository", FromModel, &CLSID_SequenceRepository}, Database | LogManager);
    RegisterLibraryClass<Repository::IHiResRepository>(
        *this, Singleton, {"HiRes Repository", FromModel, &CLSID_HiResRepository}, Database | LogManager);
    RegisterLibraryClass<Repository::IDownloaderRepository>(
        *this, Singleton, {"Downloader Repository", FromModel, &CLSID_DownloaderRepository}, Database | LogManager);
    RegisterLibraryClass<SDK::IWebService>(*this, Transient, {"Web Service", FromSdk, &SDK::CLSID_WebService},
                                           HttpClient | LogManager);
    RegisterLibraryClass<SDK::IClipSerializer>(
        *this, Transient, {"XML Clip Serializer", FromSdk, &SDK::CLSID_XmlClipSerializer}, LogManager);
    RegisterLibraryClass<Service::IProxyDownloadManager>(
        *this, Singleton, {"Proxy Download Manager", FromModel, &CLSID_ProxyDownloadManager},
        ProxyRepository | LogManager);
    RegisterLibraryClass<Service::IProxyCombineManager>(
        *this, Singleton, {"Proxy Combine Manager", FromModel, &CLSID_ProxyCombineManager},
        ProxyRepository | LogManager);
    RegisterLibraryClass<Service::IProxyTranscodeManager>(
        *this, Singleton, {"Proxy Transcode Manager", FromModel, &CLSID_ProxyTranscodeManager},
        ProxyRepository | LogManager);
    RegisterLibraryClass<Service::IProxyUpdateMonitor>(
        *this, Transient, {"Proxy Update Monitor", FromModel, &CLSID_ProxyUpdateMonitor}, LogManager);
    RegisterLibraryClass<Service::IThumbnailDownloadManager>(
        *this, Transient, {"Thumbnail Manager", FromModel, &CLSID_ThumbnailDownloadManager}, LogManager);

    // The controller keeps the view it drives until it has gone itself.
    auto drivenView = std::make_shared<std::shared_ptr<IViewController>>();
    Register<IAppController>(
        Singleton,
        [drivenView](util::ServiceContainer& services) -> IAppController* {
            std::shared_ptr<IViewController> view = services.Resolve<IViewController>();
            std::vector<std::shared_ptr<IUnknown>> collaborators = {
                services.Resolve<ILogManager>(),        services.Resolve<logging::ICallbackLogSink>(),
                services.Resolve<io::IFileOperation>(), services.Resolve<SDK::IWebService>(),
                services.Resolve<IProxyRepository>(),
            };
            quenna::logging::LoggerHelper logger;
            logger.Bind(services.Resolve<ILogManager>().get(), "ServiceContainer");
            collaborators.push_back(ResolveOptional<Service::IProxyDownloadManager>(services, logger));
            collaborators.push_back(ResolveOptional<Service::IProxyCombineManager>(services, logger));
            collaborators.push_back(ResolveOptional<Service::IProxyTranscodeManager>(services, logger));
            collaborators.push_back(ResolveOptional<Service::IProxyUpdateMonitor>(services, logger));
            collaborators.push_back(ResolveOptional<Service::IThumbnailDownloadManager>(services, logger));

            auto controller = std::make_unique<AppController>(view.get());
            for (const std::shared_ptr<IUnknown>& collaborator : collaborators) {
                controller->AddDependency(collaborator.get());
            }
            *drivenView = std::move(view);
            return controller.release();
        },
        [drivenView](IAppController* controller) {
            controller->Stop(UINT32_MAX);
            delete controller;
            drivenView->reset();
        });
    Register<IViewController>(Singleton, [this](util::ServiceContainer&) -> IViewController* {
        auto gate = std::make_unique<ViewGate>(viewFactory_(*this));
        viewGate_ = gate.get();
        return gate.release();
    });
}

void ServiceContainer::MakeViewInert(const std::function<void()>& whileWaiting) {
    if (viewGate_ != nullptr) viewGate_->MakeInert(whileWaiting);
}

std::string ReadConfigurationKey(const std::string& applicationDirectory) {
    const std::string path = Join(applicationDirectory, ConfigurationKeyFileName);
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("Cannot read the configuration key file: " + path);
    std::string key((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw std::runtime_error("Cannot read the configuration key file: " + path);
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
    if (key.empty()) throw std::runtime_error("The configuration key file holds no key: " + path);
    return key;
}

}  // namespace Corvane
