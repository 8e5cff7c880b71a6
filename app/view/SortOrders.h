#pragma once

#include <cstdint>

namespace Corvane {

// The sort orders both monitor panels offer in their sort-order combo: the
// item data (code), the text id, and the request's sort key and order (key 1
// upload date, 2 start timecode, 3 duration, 4 user clip name; order 1
// ascending, 2 descending).
struct SortOrder {
    int code;
    const char* textId;
    int32_t sortKey;
    int32_t sortOrder;
};

inline constexpr SortOrder kSortOrders[] = {
    {1, "SortOrder.Upload.Descending", 1, 2},       {2, "SortOrder.Upload.Ascending", 1, 1},
    {3, "SortOrder.StartTC.Descending", 2, 2},      {4, "SortOrder.StartTC.Ascending", 2, 1},
    {5, "SortOrder.Duration.Descending", 3, 2},     {6, "SortOrder.Duration.Ascending", 3, 1},
    {7, "SortOrder.UserClipName.Descending", 4, 2}, {8, "SortOrder.UserClipName.Ascending", 4, 1},
};

// The order of a code; null for an unknown one.
inline const SortOrder* SortOrderOfCode(int code) {
    for (const SortOrder& order : kSortOrders) {
        if (order.code == code) return &order;
    }
    return nullptr;
}

// The code of a request's sort key and order; 0 when no item has them.
inline int SortOrderCodeOf(int32_t sortKey, int32_t sortOrder) {
    for (const SortOrder& order : kSortOrders) {
        if (order.sortKey == sortKey && order.sortOrder == sortOrder) return order.code;
    }
    return 0;
}

}  // namespace Corvane
