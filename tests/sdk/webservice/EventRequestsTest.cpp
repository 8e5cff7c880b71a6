// Events against the fake cloud service: one sent and listed back, with
// what the fake stored compared to what was given; the ids an event without
// them is sent with; the sort items and orders of the list.

#include "sdk/element/MetadataEventElements.h"
#include "tests/sdk/webservice/AccountTestSupport.h"

namespace corvane::test {
namespace {

using namespace Corvane::SDK;
using quenna::ComPtr;

// Fixture shared by the tests below. It adds only the list call and a projection of its result to
// names; the service under test and the fake it talks to are inherited, so a test can send through
// one and look into the other.
class EventTest : public AccountRequestTest {
protected:
    // Checks the call's result itself, so a caller that expects a refusal passes the HRESULT and
    // still gets a vector to compare, which the refused cases below require to be empty.
    std::vector<ComPtr<IEventEntryElement>> List(const char* media, int32_t sortItem, int32_t order,
                                                 HRESULT expected = S_OK) {
        ComPtr<IDataElementList> events;
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
        // so does not compile in a function that returns a vector.
        EXPECT_EQ(expected, service_->GetEventList(media, sortItem, order, events.Put(), nullptr));
        return ItemsOf<IEventEntryElement>(events.Get());
    }

    static std::vector<std::string> ProgramNames(const std::vector<ComPtr<IEventEntryElement>>& events) {
        std::vector<std::string> names;
        // Each name is copied into a std::string, so the result stays valid after the events are
        // released.
        for (const ComPtr<IEventEntryElement>& event : events) names.push_back(event->GetProgramName());
        return names;
    }
};

TEST_F(EventTest, AnEventSentIsStoredAndListedWithEveryField) {
    const ComPtr<IEventEntryElement> given = NewEvent();
    // No two texts are alike, so a setter that wrote to another's field would show. The ampersand
    // and angle brackets must come through escaping unchanged, and "d 2" does the same for a
    // space.
    const std::vector<std::pair<HRESULT (IEventEntryElement::*)(const char*), std::string>> texts = {
        {&IEventEntryElement::SetProgramId, "P-7"},
        {&IEventEntryElement::SetProgramName, "Harbour & <ferries>"},
        {&IEventEntryElement::SetTargetItemProgramId, "P-7-1"},
        {&IEventEntryElement::SetTargetItemProgramName, "Opening"},
        {&IEventEntryElement::SetCoverageId, "C-3"},
        {&IEventEntryElement::SetCoverageName, "Pier"},
        {&IEventEntryElement::SetTargetItemCoverageId, "C-3-2"},
        {&IEventEntryElement::SetTargetItemCoverageName, "Ferry arrival"},
        {&IEventEntryElement::SetMedia, "PROXY"},
        {&IEventEntryElement::SetData1, "d1"},
        {&IEventEntryElement::SetData2, "d 2"},
    };
    // The parentheses are needed because .* binds more loosely than the call.
    for (const auto& [set, text] : texts) ASSERT_EQ(S_OK, ((*given).*set)(text.c_str()));
    const AtomDateTime start{2024, 5, 1, 10, 20, 30, 0};
    // Hour and minute are zero and the second has one digit, so the stored text "2024-05-02
    // 00:00:05" also proves the padding.
    const AtomDateTime end{2024, 5, 2, 0, 0, 5, 0};
    ASSERT_EQ(S_OK, given->SetStartDate(&start));
    ASSERT_EQ(S_OK, given->SetEndDate(&end));
    ASSERT_EQ(S_OK, service_->SetEvent(given.Get(), nullptr));

    // Compared as a whole, so a field too many fails as much as a missing or altered one.
    const FakeLeaves expected = {{"program_id", "P-7"},
                                 {"program_name", "Harbour & <ferries>"},
                                 {"target_item_program_id", "P-7-1"},
                                 {"target_item_program_name", "Opening"},
                                 {"coverage_id", "C-3"},
                                 {"coverage_name", "Pier"},
                                 {"target_item_coverage_id", "C-3-2"},
                                 {"target_item_coverage_name", "Ferry arrival"},
                                 {"start_date", "2024-05-01 10:20:30"},
                                 {"end_date", "2024-05-02 00:00:05"},
                                 {"media", "PROXY"},
                                 {"data1", "d1"},
                                 {"data2", "d 2"}};
    // The fake starts with three events, so four means the new one was appended and back() is the
    // one just sent.
    ASSERT_EQ(4u, fake_.Data().events.size());
    EXPECT_EQ(expected, fake_.Data().events.back().fields);

    // No event the fake starts with has the medium PROXY, so the filter leaves only the new one.
    const std::vector<ComPtr<IEventEntryElement>> listed = List("PROXY", 0, 0);
    ASSERT_EQ(1u, listed.size());
    IEventEntryElement& event = *listed[0];
    const std::vector<std::pair<const char* (IEventEntryElement::*)(), std::string>> read = {
        {&IEventEntryElement::GetProgramId, "P-7"},
        {&IEventEntryElement::GetProgramName, "Harbour & <ferries>"},
        {&IEventEntryElement::GetTargetItemProgramId, "P-7-1"},
        {&IEventEntryElement::GetTargetItemProgramName, "Opening"},
        {&IEventEntryElement::GetCoverageId, "C-3"},
        {&IEventEntryElement::GetCoverageName, "Pier"},
        {&IEventEntryElement::GetTargetItemCoverageId, "C-3-2"},
        {&IEventEntryElement::GetTargetItemCoverageName, "Ferry arrival"},
        {&IEventEntryElement::GetMedia, "PROXY"},
        {&IEventEntryElement::GetData1, "d1"},
        {&IEventEntryElement::GetData2, "d 2"},
    };
    // The expected side is a std::string, which makes this compare characters, not pointers.
    for (const auto& [get, text] : read) EXPECT_EQ(text, (event.*get)());
    EXPECT_EQ(start, event.GetStartDate());
    EXPECT_EQ(end, event.GetEndDate());
}

TEST_F(EventTest, AnEventWithoutIdsIsSentWithTheIdsOfNone) {
    ASSERT_EQ(S_OK, service_->SetEvent(NewEvent().Get(), nullptr));
    // Unset ids go out as 999 and 99999999 and unset dates as zeros, while the other unset texts
    // are left out altogether.
    const FakeLeaves expected = {{"program_id", "999"},
                                 {"coverage_id", "99999999"},
                                 {"start_date", "0000-00-00 00:00:00"},
                                 {"end_date", "0000-00-00 00:00:00"}};
    EXPECT_EQ(expected, fake_.Data().events.back().fields);
    // A null medium filters nothing, and sort item 0 with order 0 keeps the order of arrival, so
    // the new event is last of four.
    const std::vector<ComPtr<IEventEntryElement>> listed = List(nullptr, 0, 0);
    ASSERT_EQ(4u, listed.size());
    EXPECT_STREQ("999", listed.back()->GetProgramId());
    EXPECT_STREQ("99999999", listed.back()->GetCoverageId());
    // The name was never sent, yet it reads back as an empty string; a null pointer would fail
    // here.
    EXPECT_STREQ("", listed.back()->GetProgramName());
}

TEST_F(EventTest, ListsByTheSortItemsItKnowsOnly) {
    struct Case {
        const char* name;
        const char* media;
        int32_t sortItem;
        int32_t order;
        HRESULT expected;
        std::vector<std::string> programs;
    };
    // Items 5 and 6 give different orders for the same three events, so mixing them up would show:
    // ascending, 5 starts with Evening sport and 6 with Late news. Order 3 sorts like 1, and an
    // empty medium filters as little as a null one.
    const std::vector<Case> cases = {
        {"as they came", nullptr, 0, 0, S_OK, {"Morning news", "Evening sport", "Late news"}},
        {"newest first without an item", "", 0, 2, S_OK, {"Late news", "Evening sport", "Morning news"}},
        {"by program name", nullptr, 5, 1, S_OK, {"Evening sport", "Late news", "Morning news"}},
        {"by program name, descending", nullptr, 5, 2, S_OK, {"Morning news", "Late news", "Evening sport"}},
        {"by coverage name", nullptr, 6, 1, S_OK, {"Late news", "Morning news", "Evening sport"}},
        {"by coverage name in an order of no name", nullptr, 6, 3, S_OK,
         {"Late news", "Morning news", "Evening sport"}},
        {"one medium", "NEWS", 0, 0, S_OK, {"Morning news", "Late news"}},
        {"sort item of the shot list", nullptr, 1, 1, E_INVALIDARG, {}},
        {"sort item 4", nullptr, 4, 0, E_INVALIDARG, {}},
        {"sort item 7", nullptr, 7, 0, E_INVALIDARG, {}},
        {"negative sort item", nullptr, -1, 0, E_INVALIDARG, {}},
    };
    for (const Case& c : cases) {
        // Without this, requests left from an earlier accepted case would make a refused one look
        // as if it had sent something.
        fake_.ClearRequests();
        EXPECT_EQ(c.programs, ProgramNames(List(c.media, c.sortItem, c.order, c.expected))) << c.name;
        // A sort item it does not know sends nothing.
        EXPECT_EQ(SUCCEEDED(c.expected), !fake_.Requests().empty()) << c.name;
    }
}

}  // namespace
}  // namespace corvane::test
