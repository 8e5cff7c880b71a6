#pragma once

// The paged-list convention, written once for every listing of the service:
// one request object for all pages, pages numbered from 1 in signed
// decimal, the next page asked for only while the last one named a "next"
// link, and one rule for pages that fail:
// - the first page of a call must be read: a failed send raises with its
//   code, a status outside 200-299 raises "HTTP Response : <status>
//   <reason>" and a body that is not XML "Failed to parse XML content.",
//   both with E_FAIL;
// - a later page that answers with a status outside 200-299 or a body that
//   is not XML ends the listing, keeping the pages read before it;
// - a transfer that got no HTTP answer at all raises on every page.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sdk/element/AtomReader.h"
#include "sdk/webservice/ServiceConnection.h"

namespace Corvane::SDK {

// The pages a listing asks for: `first`, then the next ones, at most `limit`
// pages and never beyond page 2147483647.
struct PageRange {
    int32_t first = 1;
    int32_t limit = 1;

    // A page argument above 0 is that page alone; 0 or below is every page from 1.
    static PageRange FromPageArgument(int32_t page);
    // firstPage below 1 is 1; pageCount 0 or below sets no limit.
    static PageRange FromFirstAndCount(int32_t firstPage, int32_t pageCount);
};

// Where the page number goes: nowhere (a feed of one page), into the query
// item "page", or after the path as "?page=<n>".
enum class PageNumberPlace { None, QueryItem, PathQuery };

struct PagingResult {
    int32_t pagesRead = 0;
    // Of the last page read.
    bool lastPageNamedNext = false;
    int32_t totalResults = 0;
    // A page after the first failed and ended the listing.
    bool endedByFailedPage = false;
};

class PagedListing {
public:
    // Gets the feed of one page; false when the listing has what it needs.
    using PageReader = std::function<bool(const AtomFeedDocument& page)>;

    // path: the relative path without the page (the request's URL already is
    // that path unless the page goes after it).
    PagedListing(const ServiceConnection& connection, quenna::net::IHttpRequest* request, std::string path,
                 PageNumberPlace place)
        : connection_(connection), request_(request), path_(std::move(path)), place_(place) {}

    PagingResult Read(PageRange range, const PageReader& readPage);

private:
    // The parsed feed of the page, or null for a later page that failed.
    std::unique_ptr<AtomFeedDocument> ReadPage(int32_t number, bool first);

    const ServiceConnection& connection_;
    quenna::net::IHttpRequest* request_;
    std::string path_;
    PageNumberPlace place_;
};

}  // namespace Corvane::SDK
