#include "model/Service/ShotLookUp.h"

#include <utility>

#include "sdk/webservice/LoginRetry.h"
#include "sdk/webservice/ServiceRoutes.h"

namespace Corvane::Model::Service {

ShotLookUp::ShotLookUp(SDK::IWebService& webService, const std::string& globalShotId, quenna::net::RetryPace pace,
                       quenna::ComPtr<quenna::net::IRetryBook> book)
    : webService_(webService),
      globalShotId_(globalShotId),
      retry_(book ? std::move(book) : quenna::net::RetryBookOf(&webService), Resource(globalShotId),
             SDK::Route::ShotLookUp, pace) {}

bool ShotLookUp::Waits() const { return retry_.DueIn() > std::chrono::milliseconds::zero(); }

HRESULT ShotLookUp::Ask(int32_t count, quenna::ComPtr<SDK::IDataElementList>& list) {
    const HRESULT read = webService_.GetShotList(1, count, globalShotId_.c_str(), nullptr, nullptr, nullptr, nullptr, 0,
                                                 0, nullptr, nullptr, list.Put(), nullptr);
    if (SUCCEEDED(read)) {
        retry_.Served();
    } else {
        failureTells_ = retry_.Failed(SDK::RetryStatusOf(read)).tells;
    }
    return read;
}

}  // namespace Corvane::Model::Service
