#include "sdk/webservice/PagedListing.h"

#include <limits>
#include <new>

#include "framework/object/QuennaException.h"

namespace Corvane::SDK {
namespace {

constexpr int32_t LastPage = std::numeric_limits<int32_t>::max();

}  // namespace

PageRange PageRange::FromPageArgument(int32_t page) { return page > 0 ? PageRange{page, 1} : PageRange{1, LastPage}; }

PageRange PageRange::FromFirstAndCount(int32_t firstPage, int32_t pageCount) {
    return {firstPage < 1 ? 1 : firstPage, pageCount > 0 ? pageCount : LastPage};
}

PagingResult PagedListing::Read(PageRange range, const PageReader& readPage) {
    PagingResult result;
    for (int64_t page = range.first; page <= LastPage && page - range.first < range.limit; ++page) {
        const std::unique_ptr<AtomFeedDocument> feed = ReadPage(static_cast<int32_t>(page), page == range.first);
        if (!feed) {
            result.endedByFailedPage = true;
            break;
        }
        ++result.pagesRead;
        result.totalResults = feed->totalResults;
        result.lastPageNamedNext = !GetNextLinkHref(feed->info).empty();
        if (!readPage(*feed) || !result.lastPageNamedNext) break;
    }
    return result;
}

std::unique_ptr<AtomFeedDocument> PagedListing::ReadPage(int32_t number, bool first) {
    const std::string numberText = std::to_string(number);
    if (place_ == PageNumberPlace::QueryItem) {
        SetQueryItem(*request_, "page", numberText.c_str());
    } else if (place_ == PageNumberPlace::PathQuery) {
        connection_.Retarget(request_, path_ + "?page=" + numberText);
    }

    const HttpExchange exchange = connection_.Exchange(request_);
    const bool refusedByServer = exchange.status != 0 && exchange.status / 100 != 2;
    if (FAILED(exchange.result)) {
        // The client fails 4xx and 5xx answers too; only those may end a listing quietly.
        if (first || !refusedByServer) ServiceConnection::RaiseSendFailure(exchange);
        return nullptr;
    }
    if (refusedByServer) {
        if (first) ServiceConnection::RaiseStatusFailure(exchange.response.Get());
        return nullptr;
    }

    const std::string content = GetResponseContent(exchange.response.Get());
    auto feed = std::make_unique<AtomFeedDocument>();
    if (feed->Parse(content.data(), content.size()) != tinyxml2::XML_SUCCESS) {
        if (first) throw quenna::net::NetworkException("Failed to parse XML content.", E_FAIL);
        return nullptr;
    }
    if (!ReadAtomFeed(*feed, feed->FirstChildElement())) throw std::bad_alloc();
    return feed;
}

}  // namespace Corvane::SDK
