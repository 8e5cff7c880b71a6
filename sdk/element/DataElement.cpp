/*
 * Stores an element's text and carries out the moves, adoption and release of a holder's single
 * counted reference; move assignment and Adopt take a reference over without adding one.
 */
#include "sdk/element/DataElement.h"

#include <utility>

namespace Corvane::SDK {

void DataElement::AssignText(const char* text) noexcept {
    try {
        text_ = text != nullptr ? text : "";
    } catch (...) {
        // SetText has no result to report through; the old text stays.
    }
}

HeldElement& HeldElement::operator=(HeldElement&& other) noexcept {
    if (this != &other) {
        Reset();
        element_ = std::exchange(other.element_, nullptr);
    }
    return *this;
}

HeldElement HeldElement::Adopt(DataElement* element) noexcept {
    HeldElement held;
    held.element_ = element;
    return held;
}

void HeldElement::Reset() noexcept {
    // Emptied before the release, so code that runs during it finds no element here and a repeated
    // Reset does nothing.
    DataElement* element = std::exchange(element_, nullptr);
    if (element == nullptr) return;
    element->ForgetOwner();
    element->NonDelegatingRelease();
}

}  // namespace Corvane::SDK
