/*
 * Exercises a list of elements and its enumerators from outside: inserting, removing, clearing,
 * walking, and the answers to bad arguments. ListOf builds a list from texts and TextsOf reads one
 * back, so contents can be compared as plain strings. Longer enumerations are written as scripts
 * of steps that RunScript plays against one list and one enumerator. An enumerator goes stale when
 * its list changes and answers Changed until an enumerator of that list is reset or a new one is
 * created. Live object counts and owners show who still holds what.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "framework/object/BaseObject.h"
#include "framework/object/ComPtr.h"
#include "framework/object/ResultCodes.h"
#include "tests/sdk/element/TestElements.h"

namespace {

using namespace elementtest;
using quenna::ComPtr;

// Written out as a number, so the static_assert below stops the build if the library's constant
// takes another value.
constexpr HRESULT Changed = MakeResult(0xA0010104u);
static_assert(Changed == quenna::QUENNA_E_COLLECTION_CHANGED);

// A root list whose items carry the given generic texts, in order.
ComPtr<PartElementList> ListOf(const std::vector<std::string>& texts) {
    ComPtr<PartElementList> list = quenna::MakeObject<PartElementList>(nullptr);
    for (const std::string& text : texts) {
        ComPtr<IDataElement> item;
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return no value and so
        // do not compile in a function that must return one.
        EXPECT_EQ(S_OK, list->AddNew(-1, item.Put()));
        // The local reference ends with each round, leaving the list as the only holder; the live
        // object counts below rely on that.
        item->SetText(text.c_str());
    }
    return list;
}

std::vector<std::string> TextsOf(IDataElementList& list) {
    std::vector<std::string> texts;
    // Each text is copied into a string, so the result stays a snapshot when the list changes.
    // GetItem only lends its pointer, so nothing is released here.
    for (int32_t i = 0; i < list.GetCount(); ++i) texts.emplace_back(list.GetItem(i)->GetText());
    return texts;
}

using Texts = std::vector<std::string>;

TEST(DataElementList, AddNewInsertsBeforeAnIndexInRangeAndAppendsOtherwise) {
    // With two items, 0 and 1 are the places to insert before. Negative values, the count and a
    // larger index append with S_OK instead of failing.
    const struct {
        int32_t index;
        Texts expected;
    } cases[] = {
        {-1, {"a", "b", "new"}},
        {std::numeric_limits<int32_t>::min(), {"a", "b", "new"}},
        {0, {"new", "a", "b"}},
        {1, {"a", "new", "b"}},
        {2, {"a", "b", "new"}},  // the count
        {5, {"a", "b", "new"}},  // beyond the end
    };
    for (const auto& c : cases) {
        ComPtr<PartElementList> list = ListOf({"a", "b"});
        ComPtr<IDataElement> added;
        ASSERT_EQ(S_OK, list->AddNew(c.index, added.Put())) << c.index;
        // Set after the insertion and through the returned pointer, so finding the text in the
        // list proves that AddNew handed out the very item it stored.
        added->SetText("new");
        EXPECT_EQ(c.expected, TextsOf(*list)) << c.index;
        EXPECT_EQ(static_cast<IDataElement*>(list.Get()), added->GetOwner());
        EXPECT_EQ(PartElement::TypeCode, added->GetElementType());
    }
}

TEST(DataElementList, GetItemOutsideTheListIsNull) {
    ComPtr<PartElementList> list = ListOf({"a", "b"});
    // The valid range is 0 to 1. One below it, one above it and the largest index give null and
    // are not clamped.
    EXPECT_EQ(nullptr, list->GetItem(-1));
    EXPECT_EQ(nullptr, list->GetItem(2));
    EXPECT_EQ(nullptr, list->GetItem(std::numeric_limits<int32_t>::max()));
    EXPECT_STREQ("b", list->GetItem(1)->GetText());
}

TEST(DataElementList, AddNewAsHandsOutTheRequestedInterface) {
    ComPtr<PartElementList> list = ListOf({});
    ComPtr<IPartElement> part;
    ASSERT_EQ(S_OK, list->AddNewAs(-1, IPartElement::Iid, part.PutVoid()));
    EXPECT_EQ(S_OK, part->SetLabel("typed"));
    // AddRef returns the raised count, which makes it readable; the Release below puts it back.
    EXPECT_EQ(3u, part->AddRef());  // the list's reference, ours and this one
    part->Release();

    // A refused interface leaves the new item in the list.
    void* out = reinterpret_cast<void*>(0x1);
    // The marker in out is neither null nor an object, so null afterwards proves that the failing
    // call wrote to it.
    EXPECT_EQ(E_NOINTERFACE, list->AddNewAs(-1, IUnrelatedElement::Iid, &out));
    EXPECT_EQ(nullptr, out);
    // One item from the typed call and one from the refused call: a caller that gets E_NOINTERFACE
    // still has a longer list.
    EXPECT_EQ(2, list->GetCount());

    // With nowhere to put the item nothing is added.
    EXPECT_EQ(E_POINTER, list->AddNewAs(-1, IPartElement::Iid, nullptr));
    EXPECT_EQ(E_POINTER, list->AddNew(-1, nullptr));
    EXPECT_EQ(2, list->GetCount());
}

TEST(DataElementList, RemovesByIndexTextAndIdentity) {
    ComPtr<PartElementList> list = ListOf({"a", "b", "b", "c"});
    // Unlike AddNew, RemoveAt treats an index outside 0 to 3 as an error.
    EXPECT_EQ(E_INVALIDARG, list->RemoveAt(-1));
    EXPECT_EQ(E_INVALIDARG, list->RemoveAt(4));
    EXPECT_EQ(E_POINTER, list->RemoveByText(nullptr));
    EXPECT_EQ(E_POINTER, list->Remove(nullptr));
    EXPECT_EQ((Texts{"a", "b", "b", "c"}), TextsOf(*list));

    // The first match in list order, byte for byte.
    ComPtr<IDataElement> firstB(list->GetItem(1));
    EXPECT_EQ(S_FALSE, list->RemoveByText("B"));
    EXPECT_EQ(S_OK, list->RemoveByText("b"));
    EXPECT_EQ((Texts{"a", "b", "c"}), TextsOf(*list));
    // The texts alone cannot show which "b" went; the cleared owner shows that it was the first.
    EXPECT_EQ(nullptr, firstB->GetOwner());

    // Sameness is the object's identity, not its text or the interface it is passed as.
    ComPtr<PartElementList> other = ListOf({"c"});
    EXPECT_EQ(S_FALSE, list->Remove(other->GetItem(0)));
    ComPtr<GadgetElement> foreign = quenna::MakeObject<GadgetElement>(nullptr);
    EXPECT_EQ(S_FALSE, list->Remove(foreign.Get()));
    ComPtr<IPartElement> c;
    // Item 2 of "a", "b", "c", now held through its class interface instead of the one the list
    // lends.
    ASSERT_EQ(S_OK, quenna::QueryInterfaceAs(list->GetItem(2), c.Put()));
    EXPECT_EQ(S_OK, list->Remove(c.Get()));
    EXPECT_EQ((Texts{"a", "b"}), TextsOf(*list));
    EXPECT_EQ(nullptr, c->GetOwner());

    EXPECT_EQ(S_OK, list->RemoveAt(0));
    EXPECT_EQ((Texts{"b"}), TextsOf(*list));
}

TEST(DataElementList, ClearLetsGoOfEveryItem) {
    // Taken before the list exists. The list and three items add four objects; Clear frees "a" and
    // "c", which leaves two.
    const int32_t liveBefore = quenna::LiveObjectCount();
    ComPtr<PartElementList> list = ListOf({"a", "b", "c"});
    ComPtr<IDataElement> kept(list->GetItem(1));
    list->Clear();
    EXPECT_EQ(0, list->GetCount());
    EXPECT_EQ(nullptr, kept->GetOwner());
    EXPECT_STREQ("b", kept->GetText());
    EXPECT_EQ(liveBefore + 2, quenna::LiveObjectCount());  // the list and the kept item
}

// One step of an enumeration script and what it must give.
struct Step {
    // AddItem appends, RemoveFirst takes index 0, and RemoveMissing asks for a text that no item
    // has.
    enum Kind { Next, Skip, Reset, AddItem, RemoveFirst, RemoveMissing } kind;
    // Read by Next and Skip only.
    int32_t count;
    // Not compared for Reset; AddItem asserts S_OK whatever stands here.
    HRESULT expected;
    Texts handedOut;  // Next only
};

// The list and the enumerator live for the whole script, so each step starts from the position and
// validity that the earlier steps left. A failing ASSERT ends this function, not the calling test.
void RunScript(const std::vector<Step>& steps) {
    ComPtr<PartElementList> list = ListOf({"a", "b"});
    ComPtr<IDataElementEnumerator> enumerator;
    ASSERT_EQ(S_OK, list->CreateEnumerator(enumerator.Put()));
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        switch (step.kind) {
            case Step::Next: {
                // One slot more than asked for, all filled with a marker. With count 3 and two
                // items left, slots 0 and 1 get items, slot 2 must become null and slot 3 must
                // keep the marker.
                std::vector<IDataElement*> items(static_cast<size_t>(step.count) + 1,
                                                 reinterpret_cast<IDataElement*>(0x1));
                // Starts at -1, so a reported 0 must have been written by Next.
                int32_t fetched = -1;
                EXPECT_EQ(step.expected, enumerator->Next(step.count, items.data(), &fetched));
                EXPECT_EQ(static_cast<int32_t>(step.handedOut.size()), fetched);
                for (int32_t i = 0; i < step.count; ++i) {
                    if (static_cast<size_t>(i) < step.handedOut.size()) {
                        ASSERT_NE(nullptr, items[i]);
                        EXPECT_EQ(step.handedOut[i], items[i]->GetText());
                        // Next gives the caller a reference with each item, and a raw pointer does
                        // not return it by itself.
                        items[i]->Release();
                    } else {
                        // Applies to failing steps too: on Changed nothing is handed out, so each
                        // requested slot must be null.
                        EXPECT_EQ(nullptr, items[i]);
                    }
                }
                EXPECT_EQ(reinterpret_cast<IDataElement*>(0x1), items.back());  // nothing past count
                break;
            }
            case Step::Skip: EXPECT_EQ(step.expected, enumerator->Skip(step.count)); break;
            case Step::Reset: enumerator->Reset(); break;
            case Step::AddItem: {
                ComPtr<IDataElement> item;
                ASSERT_EQ(S_OK, list->AddNew(-1, item.Put()));
                item->SetText("added");
                break;
            }
            case Step::RemoveFirst: EXPECT_EQ(step.expected, list->RemoveAt(0)); break;
            case Step::RemoveMissing: EXPECT_EQ(step.expected, list->RemoveByText("missing")); break;
        }
    }
}

TEST(DataElementEnumerator, NextAndSkipWalkToTheEnd) {
    // S_OK means the full count was available, S_FALSE that it was not. Next(2) from the start is
    // S_OK although it reaches the end, while Next(3) gives both items with S_FALSE. Skip(5) falls
    // short but still moves to the end, so the Next after it finds nothing.
    RunScript({
        {Step::Next, 3, S_FALSE, {"a", "b"}},
        {Step::Next, 1, S_FALSE, {}},
        {Step::Skip, 0, S_OK, {}},  // at the end too
        {Step::Skip, 1, S_FALSE, {}},
        {Step::Reset, 0, S_OK, {}},
        {Step::Skip, 1, S_OK, {}},
        {Step::Next, 1, S_OK, {"b"}},
        {Step::Reset, 0, S_OK, {}},
        {Step::Skip, 5, S_FALSE, {}},
        {Step::Next, 2, S_FALSE, {}},
        {Step::Reset, 0, S_OK, {}},
        {Step::Next, 2, S_OK, {"a", "b"}},
    });
}

TEST(DataElementEnumerator, ChangeOfTheListFailsUntilReset) {
    // Once stale, even Skip(0) fails, though it would move nothing. Reset returns to the start and
    // accepts the list as it now is, so "added" is seen. After RemoveFirst and Reset, the last
    // Next finds two of the three items asked for.
    RunScript({
        {Step::Next, 1, S_OK, {"a"}},
        {Step::RemoveMissing, 0, S_FALSE, {}},  // no change: still valid
        {Step::Next, 1, S_OK, {"b"}},
        {Step::AddItem, 0, S_OK, {}},
        {Step::Next, 1, Changed, {}},
        {Step::Skip, 0, Changed, {}},
        {Step::Skip, 1, Changed, {}},
        {Step::Reset, 0, S_OK, {}},
        {Step::Next, 3, S_OK, {"a", "b", "added"}},
        {Step::Reset, 0, S_OK, {}},
        {Step::Skip, 3, S_OK, {}},
        {Step::RemoveFirst, 0, S_OK, {}},
        {Step::Reset, 0, S_OK, {}},
        {Step::Next, 3, S_FALSE, {"b", "added"}},
    });
}

TEST(DataElementEnumerator, RefusesBadArguments) {
    ComPtr<PartElementList> list = ListOf({"a", "b"});
    ComPtr<IDataElementEnumerator> enumerator;
    EXPECT_EQ(E_POINTER, list->CreateEnumerator(nullptr));
    ASSERT_EQ(S_OK, list->CreateEnumerator(enumerator.Put()));
    IDataElement* items[2] = {};
    int32_t fetched = 0;
    // Zero is refused here, although Skip accepts it.
    EXPECT_EQ(E_INVALIDARG, enumerator->Next(0, items, &fetched));
    EXPECT_EQ(E_INVALIDARG, enumerator->Next(-1, items, &fetched));
    EXPECT_EQ(E_POINTER, enumerator->Next(1, nullptr, &fetched));
    // The fetched count may be left out for a single item only, where the result code alone tells
    // whether it came.
    EXPECT_EQ(E_POINTER, enumerator->Next(2, items, nullptr));
    EXPECT_EQ(E_INVALIDARG, enumerator->Skip(-1));

    // One item needs no fetched count, also when the list has changed.
    ASSERT_EQ(S_OK, list->RemoveAt(1));
    IDataElement* item = reinterpret_cast<IDataElement*>(0x1);
    EXPECT_EQ(Changed, enumerator->Next(1, &item, nullptr));
    EXPECT_EQ(nullptr, item);
    enumerator->Reset();
    ASSERT_EQ(S_OK, enumerator->Next(1, &item, nullptr));
    EXPECT_STREQ("a", item->GetText());
    item->Release();

    // Every enumerator answers its own interface and IUnknown only.
    void* out = nullptr;
    EXPECT_EQ(E_NOINTERFACE, enumerator->QueryInterface(IDataElement::Iid, &out));
    EXPECT_EQ(nullptr, out);
}

TEST(DataElementEnumerator, SharesTheValidityOfItsListAndTreatsAPositionPastTheEndAsTheEnd) {
    ComPtr<PartElementList> list = ListOf({"a", "b", "c"});
    ComPtr<IDataElementEnumerator> first;
    ComPtr<IDataElementEnumerator> second;
    ASSERT_EQ(S_OK, list->CreateEnumerator(first.Put()));
    ASSERT_EQ(S_OK, list->CreateEnumerator(second.Put()));
    // Leaves second at position 3, the end of a list of three.
    ASSERT_EQ(S_OK, second->Skip(3));

    ASSERT_EQ(S_OK, list->RemoveAt(0));
    ASSERT_EQ(S_OK, list->RemoveAt(0));
    // Skip(0) moves nothing, which makes it a probe of validity that keeps the position at 3.
    EXPECT_EQ(Changed, second->Skip(0));
    first->Reset();  // valid again for both

    IDataElement* items[2] = {};
    int32_t fetched = -1;
    // Position 3 against a count of 1 must give no items, not a negative remainder.
    EXPECT_EQ(S_FALSE, second->Next(2, items, &fetched));  // its position is past the end now
    EXPECT_EQ(0, fetched);
    EXPECT_EQ(nullptr, items[0]);
    EXPECT_EQ(S_FALSE, second->Skip(1));
    EXPECT_EQ(S_OK, second->Skip(0));

    ComPtr<IDataElementEnumerator> third;
    ASSERT_EQ(S_OK, list->RemoveByText("c"));
    ASSERT_EQ(S_OK, list->CreateEnumerator(third.Put()));  // a new enumerator makes them valid too
    // The list is empty now. S_FALSE instead of Changed shows that creating third renewed first as
    // well, without a reset of its own.
    EXPECT_EQ(S_FALSE, first->Next(1, items, nullptr));
    EXPECT_EQ(nullptr, items[0]);
}

TEST(DataElementEnumerator, KeepsItsListAfterTheOwnerIsReleased) {
    const int32_t liveBefore = quenna::LiveObjectCount();
    ComPtr<IDataElementEnumerator> enumerator;
    {
        ComPtr<GadgetElement> gadget = quenna::MakeObject<GadgetElement>(nullptr);
        for (const char* text : {"x", "y"}) {
            ComPtr<IDataElement> item;
            ASSERT_EQ(S_OK, gadget->GetParts()->AddNew(-1, item.Put()));
            item->SetText(text);
        }
        // After this block the enumerator is the only holder of the list, and the list the only
        // holder of the items.
        ASSERT_EQ(S_OK, gadget->GetParts()->CreateEnumerator(enumerator.Put()));
    }
    EXPECT_EQ(liveBefore + 4, quenna::LiveObjectCount());  // enumerator, list, two items

    IDataElement* items[2] = {};
    int32_t fetched = 0;
    ASSERT_EQ(S_OK, enumerator->Next(2, items, &fetched));
    EXPECT_STREQ("x", items[0]->GetText());
    EXPECT_STREQ("y", items[1]->GetText());
    // A lent pointer, good only while the enumerator keeps the list, so it is used before the
    // Reset below.
    IDataElement* list = items[0]->GetOwner();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(nullptr, list->GetOwner());  // the gadget is gone
    items[0]->Release();
    items[1]->Release();

    enumerator.Reset();
    EXPECT_EQ(liveBefore, quenna::LiveObjectCount());
}

}  // namespace
