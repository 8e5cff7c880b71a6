#pragma once

// The base of every element object: its type code, its generic text and the
// back pointer to the parent or list that holds it. Element classes do not
// derive from DataElement directly but from DataElementOf<IClassInterface>;
// see sdk/element/ElementProperties.h for how an element class is written.

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "framework/object/ComPtr.h"
#include "framework/object/ErrorHandling.h"
#include "framework/object/Implements.h"
#include "sdk/element/DataElementInterfaces.h"
#include "sdk/element/ElementType.h"

namespace Corvane::SDK {

class DataElement : public quenna::Unknown {
public:
    // This element's IDataElement: the owner that its children and items see.
    virtual IDataElement* AsDataElement() = 0;

    // The parent or list lets go of this element. A caller may keep the element
    // alive, and it must not lead back to an owner that may be gone.
    void ForgetOwner() noexcept { owner_ = nullptr; }

protected:
    DataElement(ElementType type, IDataElement* owner) noexcept
        : typeCode_(static_cast<int32_t>(type)), owner_(owner) {}

    int32_t TypeCode() const noexcept { return typeCode_; }
    const char* Text() const noexcept { return text_.c_str(); }
    // Null empties the text; when memory runs out the text stays as it was.
    void AssignText(const char* text) noexcept;
    IDataElement* Owner() const noexcept { return owner_; }

private:
    const int32_t typeCode_;
    std::string text_;
    IDataElement* owner_;  // not counted: the owner holds this element, not the other way round
};

// The one reference that a parent holds on a child element, or a list on an
// item. Letting go clears the element's owner before the release.
class HeldElement {
public:
    HeldElement() = default;
    HeldElement(HeldElement&& other) noexcept : element_(other.element_) { other.element_ = nullptr; }
    HeldElement& operator=(HeldElement&& other) noexcept;
    HeldElement(const HeldElement&) = delete;
    HeldElement& operator=(const HeldElement&) = delete;
    ~HeldElement() { Reset(); }

    // Makes a new element of class Element with MakeInitializedObject and
    // holds it (S_OK); a failure leaves the holder empty and is returned.
    template <class Element, class... Args>
    HRESULT HoldNew(Args&&... args) noexcept {
        Reset();
        return quenna::RunGuarded([&] {
            quenna::ComPtr<Element> made;
            const HRESULT result = quenna::MakeInitializedObject(made, std::forward<Args>(args)...);
            if (FAILED(result)) return result;
            element_ = made.Detach();
            return S_OK;
        });
    }
    // Takes over a reference that the caller already holds, on an element
    // made and initialised elsewhere (the root of a tree that a reader built).
    static HeldElement Adopt(DataElement* element) noexcept;

    DataElement* Get() const noexcept { return element_; }
    void Reset() noexcept;

private:
    DataElement* element_ = nullptr;
};

// Implements the four IDataElement operations for an element class whose own
// interface is ClassInterface (derived from IDataElement). QueryInterface
// answers ClassInterface, then IDataElement, then IUnknown.
template <class ClassInterface>
class DataElementOf : public quenna::ImplementsOn<DataElement, ClassInterface, IDataElement> {
    static_assert(std::is_base_of_v<IDataElement, ClassInterface> && !std::is_same_v<IDataElement, ClassInterface>,
                  "an element class has an interface of its own, derived from IDataElement");
    using Base = quenna::ImplementsOn<DataElement, ClassInterface, IDataElement>;

public:
    using Interface = ClassInterface;

    int32_t GetElementType() override { return this->TypeCode(); }
    const char* GetText() override { return this->Text(); }
    void SetText(const char* text) override { this->AssignText(text); }
    IDataElement* GetOwner() override { return this->Owner(); }

    IDataElement* AsDataElement() override { return this; }

protected:
    DataElementOf(ElementType type, IDataElement* owner) noexcept : Base(type, owner) {}
};

}  // namespace Corvane::SDK
