// The three exports of a test executable that links Quenna.Qt, Corvane.SDK
// and Corvane.Model.

#include "framework/Quenna.h"
#include "model/CorvaneModel.h"
#include "sdk/CorvaneSDK.h"
#include "tests/ids/IdRows.h"

namespace corvane::test {

const std::vector<LinkedExport>& LinkedExports() {
    static const std::vector<LinkedExport> exports = {
        {"Quenna.Qt", &Quenna_CreateInstance, {Library::Quenna, Library::QuennaQt}},
        {"Corvane.SDK", &CorvaneSDK_CreateInstance, {Library::Sdk}},
        {"Corvane.Model", &CorvaneModel_CreateInstance, {Library::Model}},
    };
    return exports;
}

}  // namespace corvane::test
