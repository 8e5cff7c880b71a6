#pragma once

// Filling the elements that request operations hand out from the records of
// the Atom readers, shared by every request family. A new element refuses a
// value only when memory runs out: Require turns that into an exception,
// which the operation's boundary turns into its code.

#include <tinyxml2.h>

#include "framework/object/ComPtr.h"
#include "framework/object/ErrorHandling.h"
#include "framework/object/QuennaException.h"
#include "sdk/element/AtomEntryInterfaces.h"
#include "sdk/element/AtomReader.h"

namespace Corvane::SDK {

inline void Require(HRESULT result) {
    if (FAILED(result)) throw quenna::QuennaException("Failed to fill a result element.", result);
}

// A new item appended to the list, as Element, with one reference.
template <class Element>
quenna::ComPtr<Element> AppendItem(IDataElementList& list) {
    quenna::ComPtr<Element> item;
    Require(list.AddNewAs(-1, Element::Iid, item.PutVoid()));
    return item;
}

// A new, empty element without owner for a caller to fill, with one
// reference; E_POINTER for a null out.
template <class Element, class Interface>
HRESULT HandOutNewElement(Interface** out) noexcept {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return quenna::RunGuarded([&] {
        *out = quenna::MakeObject<Element>(nullptr).Detach();
        return S_OK;
    });
}

// Calls visit with each item of a caller's list that answers Item, in list order.
template <class Item, class Visit>
void ForEachItem(IDataElementList* list, Visit&& visit) {
    for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
        quenna::ComPtr<Item> item;
        IDataElement* element = list->GetItem(i);
        if (element != nullptr && SUCCEEDED(element->QueryInterface(Item::Iid, item.PutVoid()))) visit(*item);
    }
}

inline void FillLink(IEntryLinkElement& link, const AtomLinkInfo& info) {
    Require(link.SetRel(info.rel.c_str()));
    Require(link.SetHref(info.href.c_str()));
    Require(link.SetSrc(info.src.c_str()));
    Require(link.SetType(info.type.c_str()));
}

template <class Parent>
void CreateLink(Parent& parent, HRESULT (Parent::*create)(IEntryLinkElement**), const AtomLinkInfo& info) {
    quenna::ComPtr<IEntryLinkElement> link;
    Require((parent.*create)(link.Put()));
    FillLink(*link, info);
}

inline void FillPerson(IUserElement& user, const AtomPersonInfo& person) {
    Require(user.SetName(person.name.c_str()));
    Require(user.SetUri(person.uri.c_str()));
}

template <class Parent>
void CreateAuthor(Parent& parent, const AtomPersonInfo& person) {
    quenna::ComPtr<IUserElement> author;
    Require(parent.CreateAuthor(author.Put()));
    FillPerson(*author, person);
}

template <class Parent>
void CreateCategory(Parent& parent, const AtomCategoryInfo& info) {
    quenna::ComPtr<IEntryCategoryElement> category;
    Require(parent.CreateCategory(category.Put()));
    Require(category->SetScheme(info.scheme.c_str()));
    Require(category->SetTerm(info.term.c_str()));
    Require(category->SetOptions(info.options.c_str()));
}

// Reads the entry with read and, when it accepts it, appends a new item
// filled by fill; whether it was taken.
template <class Element, class Info>
bool AppendEntry(IDataElementList& list, const tinyxml2::XMLElement* entry,
                 bool (*read)(Info&, const tinyxml2::XMLElement*), void (*fill)(Element&, const Info&)) {
    Info info;
    if (!read(info, entry)) return false;
    fill(*AppendItem<Element>(list), info);
    return true;
}

}  // namespace Corvane::SDK
