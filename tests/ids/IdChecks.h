#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace corvane::test {

struct NamedId {
    std::string name;
    GUID id;
};

// Every interface id and class id of the rows, with its row's name.
std::vector<NamedId> EveryId();

// Queries object (its IUnknown identity) for every id of the rows: IUnknown
// and the interfaces in answers give S_OK and lead back to the same identity;
// every other interface id and every class id gives E_NOINTERFACE and a null
// out pointer.
void ExpectToAnswerExactly(IUnknown* object, const std::vector<const GUID*>& answers);

}  // namespace corvane::test
