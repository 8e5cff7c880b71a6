// The export of a test executable that links the Qt-free Quenna alone.

#include "framework/Quenna.h"
#include "tests/ids/IdRows.h"

namespace corvane::test {

const std::vector<LinkedExport>& LinkedExports() {
    static const std::vector<LinkedExport> exports = {
        {"Quenna", &Quenna_CreateInstance, {Library::Quenna}},
    };
    return exports;
}

}  // namespace corvane::test
