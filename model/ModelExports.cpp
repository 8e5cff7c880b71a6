// The factory export of Corvane.Model.

#include <array>

#include "framework/object/ClassTable.h"
#include "model/CorvaneModel.h"
#include "model/Repository/ProxyRepository.h"
#include "model/Repository/SecondaryRepositories.h"
#include "model/Service/ProxyCombineManager.h"
#include "model/Service/ProxyDownloadManager.h"
#include "model/Service/ProxyTranscodeManager.h"
#include "model/Service/ProxyUpdateMonitor.h"
#include "model/Service/ProxyUploadManager.h"
#include "model/Service/ThumbnailCreateManager.h"
#include "model/Service/ThumbnailDownloadManager.h"

namespace {

using namespace Corvane::Model;

// Each row ties a readable name and a class id to the function that creates that class; pairing an
// id with the wrong function would still compile, since the ids all have the same type. The table
// can be constexpr because the ids are namespace-scope constants, whose addresses are known at
// compile time. The count must follow the rows: a twelfth row does not compile until 11 is raised,
// while removing a row without lowering it leaves an unfilled entry at the end.
constexpr std::array<quenna::ClassTableEntry, 11> ClassTable = {{
    {"Proxy Repository", &CLSID_ProxyRepository, &quenna::CreateObject<Repository::ProxyRepository>},
    {"Sequence Repository", &CLSID_SequenceRepository, &quenna::CreateObject<Repository::SequenceRepository>},
    {"HiRes Repository", &CLSID_HiResRepository, &quenna::CreateObject<Repository::HiResRepository>},
    {"Downloader Repository", &CLSID_DownloaderRepository,
     &quenna::CreateObject<Repository::DownloaderRepository>},
    {"Proxy Download Manager", &CLSID_ProxyDownloadManager, &quenna::CreateObject<Service::ProxyDownloadManager>},
    {"Proxy Combine Manager", &CLSID_ProxyCombineManager, &quenna::CreateObject<Service::ProxyCombineManager>},
    {"Proxy Transcode Manager", &CLSID_ProxyTranscodeManager, &quenna::CreateObject<Service::ProxyTranscodeManager>},
    {"Proxy Update Monitor", &CLSID_ProxyUpdateMonitor, &quenna::CreateObject<Service::ProxyUpdateMonitor>},
    {"Thumbnail Manager", &CLSID_ThumbnailDownloadManager, &quenna::CreateObject<Service::ThumbnailDownloadManager>},
    {"Proxy Upload Manager", &CLSID_ProxyUploadManager, &quenna::CreateObject<Service::ProxyUploadManager>},
    {"Thumbnail Create Manager", &CLSID_ThumbnailCreateManager,
     &quenna::CreateObject<Service::ThumbnailCreateManager>},
}};

}  // namespace

// The export attribute comes from the declaration in CorvaneModel.h, so that include has to stay.
// CreateFromClassTable gets the whole table, and its result code goes back to the caller
// unchanged.
extern "C" HRESULT CorvaneModel_CreateInstance(const GUID& classId, const GUID& iid, void** out) {
    return quenna::CreateFromClassTable(ClassTable, classId, iid, out);
}
