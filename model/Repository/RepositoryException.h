#pragma once

#include "framework/object/QuennaException.h"

namespace Corvane::Model::Repository {

// A typed read of a record or a query result that failed: its message and
// the result code it stands for. Interfaces turn it into that code.
class RepositoryException : public quenna::QuennaException {
public:
    using QuennaException::QuennaException;
};

}  // namespace Corvane::Model::Repository
