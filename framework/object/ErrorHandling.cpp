/*
 * Rethrows the exception in flight to sort it by type into a result code and text.
 */
#include "framework/object/ErrorHandling.h"

#include <exception>
#include <new>

namespace quenna {

HRESULT ResultFromCurrentException(std::string* message) noexcept {
    HRESULT result = E_FAIL;
    const char* text = "unknown exception";
    try {
        // Outside a catch block this would end the process through std::terminate.
        throw;
    } catch (const QuennaException& error) {
        result = error.GetResult();
        text = error.what();
    } catch (const std::bad_alloc& error) {
        // Must be caught before std::exception, its base, or it would come back as E_FAIL.
        result = E_OUTOFMEMORY;
        text = error.what();
    } catch (const std::exception& error) {
        text = error.what();
    } catch (...) {
    }
    if (message != nullptr) {
        try {
            *message = text;
        } catch (...) {
        }
    }
    return result;
}

}  // namespace quenna
