#pragma once

namespace quenna::db {

// A required text argument that is missing: null or empty.
inline bool IsNullOrEmpty(const char* text) { return text == nullptr || *text == '\0'; }

}  // namespace quenna::db
