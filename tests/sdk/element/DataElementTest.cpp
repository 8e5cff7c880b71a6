/*
 * Checks single elements: the interfaces they answer, their text, number, flag and date
 * properties, and their links to children, lists and owners. GadgetElement serves as the parent
 * throughout. The ownership tests rest on one rule: a parent holds a reference to its child, while
 * the child's link back holds none and is cleared when the parent lets go. References and the
 * count of live objects make that visible, and the last test follows one reference through
 * HeldElement.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

#include "framework/object/BaseObject.h"
#include "framework/object/ComPtr.h"
#include "tests/sdk/element/TestElements.h"

namespace {

using namespace elementtest;
using quenna::ComPtr;

ComPtr<GadgetElement> NewGadget(IDataElement* owner = nullptr) { return quenna::MakeObject<GadgetElement>(owner); }

// The count of references on an object, read without changing it.
uint32_t References(IUnknown* object) {
    // The pair cancels out: Release returns the count without the reference just added, which is
    // the count before the call. The caller must hold a reference of its own.
    object->AddRef();
    return object->Release();
}

TEST(DataElement, AnswersItsClassInterfaceThenDataElementThenUnknown) {
    ComPtr<GadgetElement> gadget = NewGadget();
    ComPtr<IGadgetElement> own;
    ComPtr<IDataElement> element;
    ComPtr<IUnknown> fromOwn;
    ComPtr<IUnknown> fromElement;
    ASSERT_EQ(S_OK, gadget.As(own));
    // Asked through the interface obtained just before, so queries are tried from interface
    // pointers and not only from the class.
    ASSERT_EQ(S_OK, own.As(element));
    ASSERT_EQ(S_OK, own.As(fromOwn));
    ASSERT_EQ(S_OK, element.As(fromElement));
    // COM's identity rule: a query for IUnknown gives the same pointer whichever interface of the
    // object it goes through.
    EXPECT_EQ(fromOwn.Get(), fromElement.Get());
    EXPECT_EQ(gadget->InnerUnknown(), fromOwn.Get());
    EXPECT_EQ(GadgetElement::TypeCode, element->GetElementType());

    const GUID* refused[] = {&IPartElement::Iid, &IUnrelatedElement::Iid, &IDataElementList::Iid,
                             &IDataElementEnumerator::Iid};
    for (const GUID* iid : refused) {
        // A marker that is not null, so that the check below proves the failed query cleared it.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(E_NOINTERFACE, element->QueryInterface(*iid, &out)) << FormatGuid(*iid);
        EXPECT_EQ(nullptr, out);
    }
    // The element does answer IDataElement, so only the null pointer can be the reason for the
    // refusal.
    EXPECT_EQ(E_POINTER, element->QueryInterface(IDataElement::Iid, nullptr));
    // These are gadget, own, element, fromOwn and fromElement. A failed query that kept a
    // reference would raise the count.
    EXPECT_EQ(5u, References(gadget.Get()));  // the five held above; failed queries took none
}

TEST(DataElement, GenericTextIsSeparateFromTheClassTexts) {
    ComPtr<GadgetElement> gadget = NewGadget();
    EXPECT_STREQ("", gadget->GetText());
    gadget->SetText("generic");
    ASSERT_EQ(S_OK, gadget->SetName("name"));
    EXPECT_STREQ("generic", gadget->GetText());
    EXPECT_STREQ("name", gadget->GetName());
    // The argument points at the element's own text, so the setter must not destroy that text
    // before it has read it.
    gadget->SetText(gadget->GetText());  // its own text back
    EXPECT_STREQ("generic", gadget->GetText());
    // Null clears the generic text, whereas SetName refuses null and keeps the old value.
    gadget->SetText(nullptr);
    ASSERT_NE(nullptr, gadget->GetText());
    EXPECT_STREQ("", gadget->GetText());
}

TEST(ElementProperties, TextRefusesNullAndKeepsEmptyApartFromAbsent) {
    ComPtr<GadgetElement> gadget = NewGadget();
    ASSERT_NE(nullptr, gadget->GetName());
    EXPECT_STREQ("", gadget->GetName());
    // The last letter takes two bytes in UTF-8; both must come back unchanged.
    ASSERT_EQ(S_OK, gadget->SetName("caf\xC3\xA9"));
    EXPECT_EQ(E_POINTER, gadget->SetName(nullptr));
    EXPECT_STREQ("caf\xC3\xA9", gadget->GetName());
    // The source lies inside the stored text, one byte in. Only the "c" may go, and the rest must
    // survive being copied over itself.
    ASSERT_EQ(S_OK, gadget->SetName(gadget->GetName() + 1));  // a tail of its own text
    EXPECT_STREQ("af\xC3\xA9", gadget->GetName());
    ASSERT_EQ(S_OK, gadget->SetName(""));
    ASSERT_NE(nullptr, gadget->GetName());
    EXPECT_STREQ("", gadget->GetName());
}

TEST(ElementProperties, NumbersAndFlagsStartAtZeroAndKeepEveryValue) {
    ComPtr<GadgetElement> gadget = NewGadget();
    EXPECT_EQ(0, gadget->GetNumber());
    EXPECT_EQ(0, gadget->GetSize());
    EXPECT_FALSE(gadget->GetActive());
    // The extremes show that nothing is clamped or narrowed. All three values are set before they
    // are read back, so a setter that wrote into a neighbour would show too.
    EXPECT_EQ(S_OK, gadget->SetNumber(std::numeric_limits<int32_t>::min()));
    EXPECT_EQ(S_OK, gadget->SetSize(std::numeric_limits<int64_t>::max()));
    gadget->SetActive(true);
    EXPECT_EQ(std::numeric_limits<int32_t>::min(), gadget->GetNumber());
    EXPECT_EQ(std::numeric_limits<int64_t>::max(), gadget->GetSize());
    EXPECT_TRUE(gadget->GetActive());
}

TEST(ElementProperties, DatesStartAllZeroAndAreLentOrCopied) {
    ComPtr<GadgetElement> gadget = NewGadget();
    // Kept for the whole test, because the lent pointer must stay valid across SetMade.
    const Stamp* made = gadget->GetMade();
    EXPECT_EQ(0, made->year);  // not the record's own default
    EXPECT_EQ(0, made->month);
    EXPECT_EQ(0, made->day);
    EXPECT_EQ(0, gadget->GetChecked().year);

    Stamp stamp;
    stamp.year = 2024;
    stamp.offset = -330;
    ASSERT_EQ(S_OK, gadget->SetMade(&stamp));
    ASSERT_EQ(S_OK, gadget->SetChecked(&stamp));
    stamp.year = 1;  // the element keeps its own copy
    EXPECT_EQ(made, gadget->GetMade());  // the lent record stays where it was
    // Read through the pointer taken before SetMade, so the new date was written into the same
    // record.
    EXPECT_EQ(2024, made->year);
    EXPECT_EQ(-330, made->offset);
    EXPECT_EQ(2024, gadget->GetChecked().year);

    EXPECT_EQ(E_POINTER, gadget->SetMade(nullptr));
    EXPECT_EQ(E_POINTER, gadget->SetChecked(nullptr));
    // The refused null left the earlier date in place.
    EXPECT_EQ(2024, gadget->GetMade()->year);
}

// The three forms of a child's create, side by side.
TEST(ElementProperties, ChildCreateFormsDifferInNullOutAndExistingChild) {
    using Create = std::function<HRESULT(IGadgetElement&, IPartElement**)>;
    using Get = std::function<IPartElement*(IGadgetElement&)>;
    using Remove = std::function<HRESULT(IGadgetElement&)>;
    const struct {
        const char* name;
        Create create;
        Get get;
        Remove remove;
        HRESULT nullOutWithoutChild;  // and whether that made the child: only when it succeeded
        // The result of a second create while the child exists; whatever the code, the caller gets
        // that same child.
        HRESULT againWithChild;
        // Only the lenient form accepts a null out pointer, and with a child present it answers
        // S_FALSE.
        HRESULT nullOutWithChild;
    } cases[] = {
        {"strict", [](IGadgetElement& g, IPartElement** o) { return g.CreateStrictPart(o); },
         [](IGadgetElement& g) { return g.GetStrictPart(); }, [](IGadgetElement& g) { return g.RemoveStrictPart(); },
         E_POINTER, S_OK, E_POINTER},
        {"lenient", [](IGadgetElement& g, IPartElement** o) { return g.CreateLenientPart(o); },
         [](IGadgetElement& g) { return g.GetLenientPart(); },
         [](IGadgetElement& g) { return g.RemoveLenientPart(); }, S_OK, S_FALSE, S_FALSE},
        {"reporting existing", [](IGadgetElement& g, IPartElement** o) { return g.CreateTreePart(o); },
         [](IGadgetElement& g) { return g.GetTreePart(); }, [](IGadgetElement& g) { return g.RemoveTreePart(); },
         E_POINTER, S_FALSE, E_POINTER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<GadgetElement> gadget = NewGadget();
        EXPECT_EQ(nullptr, c.get(*gadget));
        EXPECT_EQ(c.nullOutWithoutChild, c.create(*gadget, nullptr));
        // The lenient form answers S_OK and has made a child; the other two answer E_POINTER and
        // must not leave one behind.
        EXPECT_EQ(SUCCEEDED(c.nullOutWithoutChild), c.get(*gadget) != nullptr);
        // Brings each form back to having no child. The result is not checked, since only the
        // lenient form has one to remove.
        c.remove(*gadget);

        ComPtr<IPartElement> first;
        ComPtr<IPartElement> second;
        EXPECT_EQ(S_OK, c.create(*gadget, first.Put()));
        ASSERT_NE(nullptr, first.Get());
        EXPECT_EQ(first.Get(), c.get(*gadget));
        // The out pointer must be filled in even when the code is S_FALSE.
        EXPECT_EQ(c.againWithChild, c.create(*gadget, second.Put()));
        EXPECT_EQ(first.Get(), second.Get());
        EXPECT_EQ(3u, References(first.Get()));  // the parent's and one for each hand-out
        // This call must take no reference either: the count of 2 after the removal is the 3 above
        // less the parent's.
        EXPECT_EQ(c.nullOutWithChild, c.create(*gadget, nullptr));
        EXPECT_EQ(first.Get(), c.get(*gadget));

        EXPECT_EQ(static_cast<IDataElement*>(gadget.Get()), first->GetOwner());
        EXPECT_EQ(S_OK, c.remove(*gadget));
        EXPECT_EQ(nullptr, c.get(*gadget));
        EXPECT_EQ(S_FALSE, c.remove(*gadget));
        // The caller's references keep the child; it no longer has an owner.
        EXPECT_EQ(2u, References(first.Get()));
        EXPECT_EQ(nullptr, first->GetOwner());
    }
}

TEST(ElementOwners, ChildrenAndListsPointAtTheElementThatHoldsThem) {
    ComPtr<GadgetElement> outer = NewGadget();
    ComPtr<GadgetElement> gadget = NewGadget(outer.Get());
    EXPECT_EQ(static_cast<IDataElement*>(outer.Get()), gadget->GetOwner());

    ComPtr<IPartElement> part;
    ASSERT_EQ(S_OK, gadget->CreateStrictPart(part.Put()));
    IDataElementList* parts = gadget->GetParts();
    ASSERT_NE(nullptr, parts);
    // Repeated calls lend the same list instead of making a new one.
    EXPECT_EQ(parts, gadget->GetParts());
    ComPtr<IDataElement> item;
    ASSERT_EQ(S_OK, parts->AddNew(-1, item.Put()));

    // Converted once to the interface type in which GetOwner answers.
    IDataElement* self = gadget.Get();
    EXPECT_EQ(self, part->GetOwner());
    EXPECT_EQ(self, parts->GetOwner());
    // An item belongs to the list, not to the gadget: the owners run from item to list to gadget
    // to outer.
    EXPECT_EQ(static_cast<IDataElement*>(parts), item->GetOwner());
    EXPECT_EQ(PartElement::TypeCode, item->GetElementType());
    EXPECT_EQ(91, parts->GetElementType());
}

TEST(ElementOwners, PartsKeptAfterTheRootIsReleasedHaveNoOwner) {
    const int32_t liveBefore = quenna::LiveObjectCount();
    ComPtr<IPartElement> child;
    ComPtr<IDataElementList> list;
    ComPtr<IDataElement> item;
    {
        ComPtr<GadgetElement> gadget = NewGadget();
        ASSERT_EQ(S_OK, gadget->CreateLenientPart(child.Put()));
        // GetParts only lends the list. The reference taken here is what keeps it when the gadget
        // goes.
        list = ComPtr<IDataElementList>(gadget->GetParts());
        ASSERT_EQ(S_OK, list->AddNew(-1, item.Put()));
        ComPtr<IDataElement> secondItem;  // held by the list alone once this goes
        ASSERT_EQ(S_OK, list->AddNew(-1, secondItem.Put()));
    }
    // The root is gone; what the caller kept is still whole.
    EXPECT_EQ(nullptr, child->GetOwner());
    EXPECT_EQ(S_OK, child->SetLabel("still here"));
    EXPECT_STREQ("still here", child->GetLabel());
    EXPECT_EQ(nullptr, list->GetOwner());
    EXPECT_EQ(2, list->GetCount());
    EXPECT_EQ(static_cast<IDataElement*>(list.Get()), item->GetOwner());  // the list still holds it

    // The list goes first while item is still held, so that item can be asked about its lost
    // owner.
    list.Reset();
    EXPECT_EQ(nullptr, item->GetOwner());
    child.Reset();
    item.Reset();
    // The second item had no holder but the list and went with it, so the count is back where it
    // started.
    EXPECT_EQ(liveBefore, quenna::LiveObjectCount());
}

TEST(HeldElement, AdoptsAReferenceTheCallerHeld) {
    const int32_t liveBefore = quenna::LiveObjectCount();
    ComPtr<GadgetElement> owner = NewGadget();
    ComPtr<PartElement> kept;
    {
        // A root that a reader made for owner, handed over with its one reference.
        PartElement* built = quenna::MakeObject<PartElement>(owner.Get()).Detach();
        // Detach left the one reference without a holder; Adopt takes it over and adds none.
        HeldElement held = HeldElement::Adopt(built);
        EXPECT_EQ(built, held.Get());
        EXPECT_EQ(1u, References(built));  // adopted, not counted twice

        // The move must empty its source. If both kept the pointer, the end of the block would
        // release the one adopted reference twice.
        HeldElement moved = std::move(held);
        EXPECT_EQ(nullptr, held.Get());
        // A second reference, so the object outlives the block: the count falls from 2 to 1 when
        // moved is destroyed.
        kept = ComPtr<PartElement>(built);
        EXPECT_EQ(static_cast<IDataElement*>(owner.Get()), kept->GetOwner());
    }
    // Letting go released the one reference and cleared the owner.
    EXPECT_EQ(1u, References(kept.Get()));
    EXPECT_EQ(nullptr, kept->GetOwner());
    kept.Reset();
    owner.Reset();
    EXPECT_EQ(liveBefore, quenna::LiveObjectCount());
}

}  // namespace
