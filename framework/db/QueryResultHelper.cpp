/*
 * Reads a text column in two calls, the first without a buffer to learn the length and the second
 * to fill a string of that size. A failure of either becomes a DatabaseException.
 */
#include "framework/db/QueryResultHelper.h"

#include "framework/object/QuennaException.h"
#include "framework/object/TextFormat.h"

namespace quenna::db {

std::string QueryResultHelper::GetString(const char* column) const {
    const char* name = column != nullptr ? column : "";
    int32_t length = 0;
    if (!result_ || FAILED(result_->GetStringByName(column, nullptr, 0, &length)) || length < 0) {
        throw DatabaseException(FormatText("Failed to get string length. (ColumnName=%s)", name), E_INVALIDARG);
    }
    // The getter writes the terminating zero too; a string has room for it.
    std::string text(static_cast<size_t>(length), '\0');
    if (FAILED(result_->GetStringByName(column, text.data(), length, nullptr))) {
        throw DatabaseException(FormatText("Failed to get string. (ColumnName=%s)", name), E_INVALIDARG);
    }
    return text;
}

}  // namespace quenna::db
