#pragma once

// The route of a request (IHttpAnswerRecord): what its sender names it, so
// that the client's record of answers keeps each route apart. Header only.

#include <string>

#include "framework/net/IHttpAnswerRecord.h"
#include "framework/net/NetInterfaces.h"
#include "framework/object/ComPtr.h"
#include "framework/object/TextBuffer.h"
#include "platform/WinTypes.h"

namespace quenna::net {

struct IHttpRequestRoute : IUnknown {
    static constexpr GUID Iid = MakeGuid("{A4D06F31-7C2B-4E89-95F0-1D3B8E7C6A25}");

    // Null or "" names none.
    virtual HRESULT SetRoute(const char* route) = 0;
    virtual HRESULT GetRoute(char* buffer, int32_t size, int32_t* length) = 0;

protected:
    ~IHttpRequestRoute() = default;
};

// Names the request's route; nothing for a request that keeps none.
inline void SetRequestRoute(IHttpRequest* request, const char* route) {
    ComPtr<IHttpRequestRoute> routed;
    if (request != nullptr && SUCCEEDED(QueryInterfaceAs(request, routed.Put()))) routed->SetRoute(route);
}

// The request's route; the default one of how it is sent when it names none.
inline std::string RouteOfRequest(IHttpRequest* request, SendKind kind) {
    std::string route;
    ComPtr<IHttpRequestRoute> routed;
    if (request != nullptr && SUCCEEDED(QueryInterfaceAs(request, routed.Put()))) {
        ReadText([&](char* b, int32_t n, int32_t* o) { return routed->GetRoute(b, n, o); }, route);
    }
    return route.empty() ? DefaultRoute(kind) : route;
}

}  // namespace quenna::net
