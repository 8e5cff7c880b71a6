#pragma once

// Checks that the element test files share: classes told apart by their
// interfaces, lists making items of their class, every text member of an
// element kept apart from the others, and how a strict or a lenient child
// create shows from outside.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/object/BaseObject.h"
#include "framework/object/ComPtr.h"
#include "sdk/element/DataElementInterfaces.h"

namespace elementtest {

using Corvane::SDK::IDataElement;

// A new root element of that class, with the caller's reference.
template <class Element>
quenna::ComPtr<Element> New() {
    return quenna::MakeObject<Element>(nullptr);
}

// The same, seen as its IDataElement: for tables of element classes.
template <class Element>
quenna::ComPtr<IDataElement> NewElement() {
    return quenna::ComPtr<IDataElement>(New<Element>());
}

// One element class of a table: how to make one, its interface, its type code.
struct ElementClass {
    const char* name;
    quenna::ComPtr<IDataElement> (*make)();
    const GUID* iid;
    int32_t typeCode;
};

// Each class reports its type code and answers its own interface but none of
// `others`: type codes repeat, so callers tell classes apart by QueryInterface.
inline void ExpectClassesToldApart(const std::vector<ElementClass>& classes, const std::vector<const GUID*>& others) {
    for (const ElementClass& c : classes) {
        quenna::ComPtr<IDataElement> element = c.make();
        EXPECT_EQ(c.typeCode, element->GetElementType()) << c.name;
        quenna::ComPtr<IUnknown> own;
        EXPECT_EQ(S_OK, element->QueryInterface(*c.iid, own.PutVoid())) << c.name;
        for (const GUID* other : others) {
            if (*other == *c.iid) continue;
            void* out = reinterpret_cast<void*>(0x1);
            EXPECT_EQ(E_NOINTERFACE, element->QueryInterface(*other, &out)) << c.name;
            EXPECT_EQ(nullptr, out) << c.name;
        }
    }
}

// A list (owned by the caller) and the items it should make.
struct ListOfItems {
    const char* name;
    Corvane::SDK::IDataElementList* list;
    const GUID* itemIid;
    int32_t itemTypeCode;
};

// Each empty list makes an item of its class that it owns.
inline void ExpectListsMakeTheirItems(const std::vector<ListOfItems>& lists) {
    for (const ListOfItems& c : lists) {
        ASSERT_NE(nullptr, c.list) << c.name;
        EXPECT_EQ(0, c.list->GetCount()) << c.name;
        quenna::ComPtr<IDataElement> item;
        ASSERT_EQ(S_OK, c.list->AddNewAs(-1, *c.itemIid, item.PutVoid())) << c.name;
        EXPECT_EQ(c.itemTypeCode, item->GetElementType()) << c.name;
        EXPECT_EQ(static_cast<IDataElement*>(c.list), item->GetOwner()) << c.name;
        EXPECT_EQ(1, c.list->GetCount()) << c.name;
    }
}

template <class I>
struct TextMember {
    const char* (I::*get)();
    HRESULT (I::*set)(const char*);
};

// Sets every text of an element to a value of its own, then reads each back:
// a getter or setter wired to the wrong member shows here.
template <class I>
void ExpectTextsKeptApart(I& element, const std::vector<TextMember<I>>& members) {
    for (const TextMember<I>& member : members) EXPECT_STREQ("", (element.*member.get)());
    for (size_t i = 0; i < members.size(); ++i) {
        ASSERT_EQ(S_OK, (element.*members[i].set)(("value " + std::to_string(i)).c_str()));
    }
    for (size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ("value " + std::to_string(i), (element.*members[i].get)()) << "member " << i;
        EXPECT_EQ(E_POINTER, (element.*members[i].set)(nullptr));
        EXPECT_EQ("value " + std::to_string(i), (element.*members[i].get)()) << "member " << i;
    }
    EXPECT_STREQ("", element.GetText());  // the generic text is apart from them all
}

// A child member of Parent.
template <class Parent, class Child>
struct ChildMember {
    const char* name;
    Child* (Parent::*get)();
    HRESULT (Parent::*create)(Child**);
    HRESULT (Parent::*remove)();
};

template <class Parent, class Child>
void ExpectStrictChild(Parent& parent, const ChildMember<Parent, Child>& member) {
    SCOPED_TRACE(member.name);
    EXPECT_EQ(nullptr, (parent.*member.get)());
    EXPECT_EQ(E_POINTER, (parent.*member.create)(nullptr));
    EXPECT_EQ(nullptr, (parent.*member.get)());
    quenna::ComPtr<Child> first;
    quenna::ComPtr<Child> second;
    ASSERT_EQ(S_OK, (parent.*member.create)(first.Put()));
    ASSERT_EQ(S_OK, (parent.*member.create)(second.Put()));
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(first.Get(), (parent.*member.get)());
    EXPECT_EQ(static_cast<IDataElement*>(&parent), first->GetOwner());
    EXPECT_EQ(S_OK, (parent.*member.remove)());
    EXPECT_EQ(S_FALSE, (parent.*member.remove)());
    EXPECT_EQ(nullptr, (parent.*member.get)());
    EXPECT_EQ(nullptr, first->GetOwner());
}

template <class Parent, class Child>
void ExpectLenientChild(Parent& parent, const ChildMember<Parent, Child>& member) {
    SCOPED_TRACE(member.name);
    EXPECT_EQ(nullptr, (parent.*member.get)());
    ASSERT_EQ(S_OK, (parent.*member.create)(nullptr));
    Child* made = (parent.*member.get)();
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(static_cast<IDataElement*>(&parent), made->GetOwner());
    quenna::ComPtr<Child> existing;
    EXPECT_EQ(S_FALSE, (parent.*member.create)(existing.Put()));
    EXPECT_EQ(made, existing.Get());
    EXPECT_EQ(S_FALSE, (parent.*member.create)(nullptr));
    EXPECT_EQ(S_OK, (parent.*member.remove)());
    EXPECT_EQ(S_FALSE, (parent.*member.remove)());
    EXPECT_EQ(nullptr, (parent.*member.get)());
}

}  // namespace elementtest
