#pragma once

// How to write an element class
// =============================
//
// An element is a DataElementOf<its interface> plus one member per property.
// The interface lists the operations in their binary order; the class forwards
// each to the property member in one line. Every property helper is noexcept,
// so nothing can leave an interface operation.
//
//   struct IDoorElement : IDataElement {                    // DoorInterfaces.h
//       static constexpr GUID Iid = MakeGuid("{...}");
//       virtual const char* GetName() = 0;
//       virtual HRESULT SetName(const char* value) = 0;
//       virtual int32_t GetWidth() = 0;
//       virtual HRESULT SetWidth(int32_t value) = 0;
//       virtual const AtomDateTime* GetPainted() = 0;
//       virtual HRESULT SetPainted(const AtomDateTime* value) = 0;
//       virtual IHingeElement* GetHinge() = 0;
//       virtual HRESULT CreateHinge(IHingeElement** out) = 0;
//       virtual HRESULT RemoveHinge() = 0;
//       virtual IDataElementList* GetKeys() = 0;
//   protected:
//       ~IDoorElement() = default;
//   };
//
//   using KeyElementList = ElementList<KeyElement, ElementType::KeyList>;  // item class and type code
//
//   class DoorElement final : public DataElementOf<IDoorElement> {
//   public:
//       explicit DoorElement(IDataElement* owner) : DataElementOf(ElementType::Door, owner) {}
//
//       const char* GetName() override { return name_.Get(); }
//       HRESULT SetName(const char* value) override { return name_.Set(value); }
//       int32_t GetWidth() override { return width_.Get(); }
//       HRESULT SetWidth(int32_t value) override { return width_.Set(value); }
//       const AtomDateTime* GetPainted() override { return painted_.GetPointer(); }
//       HRESULT SetPainted(const AtomDateTime* value) override { return painted_.Set(value); }
//       IHingeElement* GetHinge() override { return hinge_.Get(); }
//       HRESULT CreateHinge(IHingeElement** out) override { return hinge_.CreateStrict(out); }
//       HRESULT RemoveHinge() override { return hinge_.Remove(); }
//       IDataElementList* GetKeys() override { return keys_.Get(); }
//
//   private:
//       TextProperty name_;
//       Int32Property width_;
//       DateProperty<AtomDateTime> painted_;
//       ChildProperty<HingeElement> hinge_{this};        // children and lists know their owner
//       ListProperty<KeyElementList> keys_{this};
//   };
//
//   using DoorElementList = ElementList<DoorElement, ElementType::DoorList>;
//
// Each class and list class has its type code under its own name in ElementType
// (ElementType.h).
//
// Members that several interfaces declare alike are written once, as a class
// template between DataElementOf and the classes (SharedTextMembers.h, the
// Atom entries' AtomEntryOf in AtomEntryElements.h):
//
//   class GateElement final : public PositionTextsOf<IGateElement> {
//   public:
//       explicit GateElement(IDataElement* owner) : PositionTexts(ElementType::Gate, owner) {}
//       ...its other members
//   };
//
// The class needs no destructor: the property members release children and
// lists, and clear their owner first, so a child that a caller keeps never
// leads back to a parent that is gone. Element objects start with reference
// count 0: whoever creates one directly takes the first reference
// (quenna::MakeObject<DoorElement>(nullptr) for a root). Element classes have
// no class id; callers tell them apart by QueryInterface, since type codes
// repeat. A property called Text would collide with IDataElement's generic
// GetText/SetText; it takes the class's subject as prefix (IMemoElement::GetMemoText).
//
// Property kinds:
//   TextProperty             Get() never null, valid until the next Set; Set(null) is E_POINTER.
//   Int32Property, Int64Property, BoolProperty
//                            Get(); Set(value) stores and returns S_OK (a setter that returns
//                            nothing just ignores the result).
//   DateProperty<Record>     GetPointer() lends the element's own record, GetCopy() copies it,
//                            Get<Form>() does what the form of the getter says; Set(pointer)
//                            copies, null is E_POINTER. Starts all zero ("no date").
//   ChildProperty<Element>   an optional child, made on demand. Get() lends it or returns null;
//                            Remove() lets go of it (S_FALSE when there is none). Three creates,
//                            each handing the child out with a reference:
//                              create                    null out    child exists
//                              CreateStrict              E_POINTER   S_OK
//                              CreateLenient             allowed     S_FALSE
//                              CreateReportingExisting   E_POINTER   S_FALSE
//                            A new child is S_OK in all three. Create(ChildCreate, out) picks
//                            one of them, for code that serves several classes.
//   FixedChildProperty<Element>, ListProperty<List>
//                            made in the constructor and held for life; Get() lends it, never null.

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "framework/object/ErrorHandling.h"
#include "framework/object/QuennaException.h"
#include "sdk/element/DataElement.h"
#include "sdk/element/DataElementList.h"

namespace Corvane::SDK {

class TextProperty {
public:
    const char* Get() const noexcept { return value_.c_str(); }
    HRESULT Set(const char* text) noexcept {
        if (text == nullptr) return E_POINTER;
        return quenna::RunGuarded([&] {
            value_ = text;
            return S_OK;
        });
    }

private:
    std::string value_;
};

template <class T>
class ValueProperty {
public:
    T Get() const noexcept { return value_; }
    HRESULT Set(T value) noexcept {
        value_ = value;
        return S_OK;
    }

private:
    T value_{};
};

using Int32Property = ValueProperty<int32_t>;
using Int64Property = ValueProperty<int64_t>;
using BoolProperty = ValueProperty<bool>;

// Record is a plain record of numbers. It starts all zero whatever its default
// constructor does, since all zero is what marks "no date".
template <class Record>
class DateProperty {
    static_assert(std::is_trivially_copyable_v<Record>, "a date record is a plain record of numbers");

public:
    DateProperty() noexcept { std::memset(static_cast<void*>(&value_), 0, sizeof value_); }

    const Record* GetPointer() const noexcept { return &value_; }
    Record GetCopy() const noexcept { return value_; }
    // In the form of the getter that hands it out: `const Record*` lends, `Record` copies.
    template <class Form>
    Form Get() const noexcept {
        static_assert(std::is_same_v<Form, const Record*> || std::is_same_v<Form, Record>, "a date is lent or copied");
        if constexpr (std::is_pointer_v<Form>) {
            return &value_;
        } else {
            return value_;
        }
    }
    HRESULT Set(const Record* value) noexcept {
        if (value == nullptr) return E_POINTER;
        value_ = *value;
        return S_OK;
    }

private:
    Record value_;
};

// How a child create behaves; see the table at the top.
enum class ChildCreate { Strict, Lenient, ReportingExisting };

template <class Element>
class ChildProperty {
public:
    using Interface = typename Element::Interface;

    // owner: the IDataElement of the element that has this property.
    explicit ChildProperty(IDataElement* owner) noexcept : owner_(owner) {}

    Interface* Get() const noexcept { return static_cast<Element*>(child_.Get()); }

    HRESULT CreateStrict(Interface** out) noexcept {
        if (out == nullptr) return E_POINTER;
        const HRESULT made = MakeIfMissing(out);
        return FAILED(made) ? made : S_OK;
    }

    HRESULT CreateLenient(Interface** out) noexcept { return MakeIfMissing(out); }

    HRESULT CreateReportingExisting(Interface** out) noexcept {
        if (out == nullptr) return E_POINTER;
        return MakeIfMissing(out);
    }

    HRESULT Create(ChildCreate kind, Interface** out) noexcept {
        switch (kind) {
            case ChildCreate::Strict: return CreateStrict(out);
            case ChildCreate::Lenient: return CreateLenient(out);
            case ChildCreate::ReportingExisting: return CreateReportingExisting(out);
        }
        return E_UNEXPECTED;
    }

    HRESULT Remove() noexcept {
        if (child_.Get() == nullptr) return S_FALSE;
        child_.Reset();
        return S_OK;
    }

private:
    // S_OK when the child was made, S_FALSE when it existed; hands it out
    // through out when out is given.
    HRESULT MakeIfMissing(Interface** out) noexcept {
        if (out != nullptr) *out = nullptr;
        HRESULT result = S_FALSE;
        if (child_.Get() == nullptr) {
            result = child_.HoldNew<Element>(owner_);
            if (FAILED(result)) return result;
        }
        if (out != nullptr) {
            *out = Get();
            (*out)->AddRef();
        }
        return result;
    }

    IDataElement* owner_;
    HeldElement child_;
};

template <class Element>
class FixedChildProperty {
public:
    using Interface = typename Element::Interface;

    // Throws when the child cannot be made, which fails the owner's construction.
    explicit FixedChildProperty(IDataElement* owner) {
        const HRESULT made = child_.HoldNew<Element>(owner);
        if (FAILED(made)) throw quenna::QuennaException("an element could not make its fixed child", made);
    }

    Interface* Get() const noexcept { return static_cast<Element*>(child_.Get()); }

private:
    HeldElement child_;
};

template <class List>
using ListProperty = FixedChildProperty<List>;

}  // namespace Corvane::SDK
