/*
 * Gives the plumbing tests a part element with a single text and a gadget element with texts,
 * numbers, a flag, dates, children and a list. The methods of both classes just forward to a
 * property member, so what a test sees through the interfaces is the behaviour of the property
 * templates. The gadget's children and list items are parts, and it passes itself to those
 * properties as their owner. One more interface is implemented by neither class.
 */
#pragma once

// Two small element classes written with the element plumbing, one of each
// property kind, so that the plumbing is tested on its own.

#include <cstdint>

#include "sdk/element/ElementProperties.h"

namespace elementtest {

using namespace Corvane::SDK;

// Stands for a date record. Its default constructor is not all zero on
// purpose: a date property starts all zero all the same.
struct Stamp {
    // With these initializers Stamp{} is 31 December 1999, so it is not the value to compare an
    // unset date property with. The struct has no comparison operator either; compare the fields.
    int32_t year = 1999;
    int32_t month = 12;
    int32_t day = 31;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t offset = 0;
};

struct IPartElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{7C2A51E0-3B6D-4F0A-9E21-5D8B0C4A1001}");
    virtual const char* GetLabel() = 0;
    virtual HRESULT SetLabel(const char* value) = 0;

protected:
    // The destructor is protected and not virtual, so deleting a part through its interface does
    // not compile. Lifetime goes through the reference count.
    ~IPartElement() = default;
};

// Neither class here implements this interface, which makes it useful for asking an element for
// something it does not have. Its id differs from the part's in the last digit alone, so a
// comparison has to take in the whole id.
struct IUnrelatedElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{7C2A51E0-3B6D-4F0A-9E21-5D8B0C4A1002}");

protected:
    ~IUnrelatedElement() = default;
};

class PartElement final : public DataElementOf<IPartElement> {
public:
    // The codes 90 for a part, 91 for the list of parts and 92 for the gadget are distinct, so a
    // code alone identifies the class among these three.
    static constexpr int32_t TypeCode = 90;
    explicit PartElement(IDataElement* owner) : DataElementOf(ElementType{TypeCode}, owner) {}

    const char* GetLabel() override { return label_.Get(); }
    HRESULT SetLabel(const char* value) override { return label_.Set(value); }

private:
    TextProperty label_;
};

using PartElementList = ElementList<PartElement, ElementType{91}>;

// Two members break the pattern of the others: SetActive returns nothing, so it has no way to
// report a failure, and of the two dates one is returned by pointer and the other by value.
struct IGadgetElement : IDataElement {
    static constexpr GUID Iid = MakeGuid("{7C2A51E0-3B6D-4F0A-9E21-5D8B0C4A1003}");
    virtual const char* GetName() = 0;
    virtual HRESULT SetName(const char* value) = 0;
    virtual int32_t GetNumber() = 0;
    virtual HRESULT SetNumber(int32_t value) = 0;
    virtual int64_t GetSize() = 0;
    virtual HRESULT SetSize(int64_t value) = 0;
    virtual bool GetActive() = 0;
    virtual void SetActive(bool value) = 0;
    virtual const Stamp* GetMade() = 0;
    virtual HRESULT SetMade(const Stamp* value) = 0;
    virtual Stamp GetChecked() = 0;
    virtual HRESULT SetChecked(const Stamp* value) = 0;
    virtual IPartElement* GetStrictPart() = 0;
    virtual HRESULT CreateStrictPart(IPartElement** out) = 0;
    virtual HRESULT RemoveStrictPart() = 0;
    virtual IPartElement* GetLenientPart() = 0;
    virtual HRESULT CreateLenientPart(IPartElement** out) = 0;
    virtual HRESULT RemoveLenientPart() = 0;
    virtual IPartElement* GetTreePart() = 0;
    virtual HRESULT CreateTreePart(IPartElement** out) = 0;
    virtual HRESULT RemoveTreePart() = 0;
    virtual IDataElementList* GetParts() = 0;

protected:
    ~IGadgetElement() = default;
};

class GadgetElement final : public DataElementOf<IGadgetElement> {
public:
    static constexpr int32_t TypeCode = 92;
    explicit GadgetElement(IDataElement* owner) : DataElementOf(ElementType{TypeCode}, owner) {}

    const char* GetName() override { return name_.Get(); }
    HRESULT SetName(const char* value) override { return name_.Set(value); }
    int32_t GetNumber() override { return number_.Get(); }
    HRESULT SetNumber(int32_t value) override { return number_.Set(value); }
    int64_t GetSize() override { return size_.Get(); }
    HRESULT SetSize(int64_t value) override { return size_.Set(value); }
    bool GetActive() override { return active_.Get(); }
    void SetActive(bool value) override { active_.Set(value); }
    // Made and checked have the same property type and the same setter. Only the getter differs,
    // lending a pointer in one case and giving a copy in the other.
    const Stamp* GetMade() override { return made_.GetPointer(); }
    HRESULT SetMade(const Stamp* value) override { return made_.Set(value); }
    Stamp GetChecked() override { return checked_.GetCopy(); }
    HRESULT SetChecked(const Stamp* value) override { return checked_.Set(value); }
    IPartElement* GetStrictPart() override { return strictPart_.Get(); }
    // The strict, lenient and tree parts are also of one property type. The rule for creating a
    // child that may already exist lies in the function called here, so it is chosen per method
    // and not per member.
    HRESULT CreateStrictPart(IPartElement** out) override { return strictPart_.CreateStrict(out); }
    HRESULT RemoveStrictPart() override { return strictPart_.Remove(); }
    IPartElement* GetLenientPart() override { return lenientPart_.Get(); }
    HRESULT CreateLenientPart(IPartElement** out) override { return lenientPart_.CreateLenient(out); }
    HRESULT RemoveLenientPart() override { return lenientPart_.Remove(); }
    IPartElement* GetTreePart() override { return treePart_.Get(); }
    HRESULT CreateTreePart(IPartElement** out) override { return treePart_.CreateReportingExisting(out); }
    HRESULT RemoveTreePart() override { return treePart_.Remove(); }
    IDataElementList* GetParts() override { return parts_.Get(); }

private:
    TextProperty name_;
    Int32Property number_;
    Int64Property size_;
    BoolProperty active_;
    DateProperty<Stamp> made_;
    DateProperty<Stamp> checked_;
    // The owner pointer is passed while the gadget is still being constructed, and members
    // declared further down are not built yet at that time.
    ChildProperty<PartElement> strictPart_{this};
    ChildProperty<PartElement> lenientPart_{this};
    ChildProperty<PartElement> treePart_{this};
    ListProperty<PartElementList> parts_{this};
};

}  // namespace elementtest
