#pragma once

// Marks a library's <Library>_CreateInstance export: everything else is
// compiled with hidden visibility.
#define CORVANE_EXPORT __attribute__((visibility("default")))
