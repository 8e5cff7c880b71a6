/*
 * Runs the query result of each engine in AllEngines through its typed getters, cursor moves, row
 * count, text buffers and lifetime. The getter test is driven by tables: TypedGetter and
 * StringGetter turn a getter pair into one uniform call that yields text, either the value or the
 * error code, and SampleColumn holds the text expected from each. AllGetters, GetterIndex and
 * SampleColumn::expected are tied together by position alone, so a getter added or moved in one
 * must be added or moved in all three. The fixture fills Item with ids 1 to 3 before each test,
 * and the cursor tests count on exactly those rows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "framework/db/DbInterfaces.h"
#include "framework/logging/LogInterfaces.h"
#include "framework/object/ComPtr.h"
#include "framework/object/ResultCodes.h"
#include "framework/object/TextBuffer.h"
#include "framework/object/TextFormat.h"
#include "tests/framework/db/DatabaseEngines.h"
#include "tests/framework/db/DbTestSupport.h"
#include "tests/support/TemporaryDirectory.h"

namespace corvane::test {
namespace {

using quenna::ComPtr;
using quenna::FormatText;
using quenna::db::IDatabase;
using quenna::db::IQueryResult;
using quenna::db::QueryDateTime;

// Compares raw bytes, so every field counts. It has to stand before TypedGetter, which uses it to
// tell a cleared value from a stale one: the type comes from another namespace, so a later
// declaration here would not be found when the template is instantiated.
bool operator==(const QueryDateTime& a, const QueryDateTime& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The Text overloads must be declared before TypedGetter. Its call depends on T, and for built-in
// types a template finds only the overloads visible where it is defined.
std::string Text(int64_t value) { return std::to_string(value); }
std::string Text(uint64_t value) { return std::to_string(value); }
std::string Text(int32_t value) { return std::to_string(value); }
std::string Text(uint32_t value) { return std::to_string(value); }
std::string Text(bool value) { return value ? "true" : "false"; }
// %g drops trailing zeros, and 2.5 is exact in both widths, so the double and the float getter are
// expected to give the same text, "2.5".
std::string Text(double value) { return FormatText("%g", value); }
std::string Text(float value) { return FormatText("%g", static_cast<double>(value)); }
// The zero padding keeps missing parts visible: a time without a date prints as 0000-00-00
// 10:20:30.
std::string Text(const QueryDateTime& v) {
    return FormatText("%04d-%02d-%02d %02d:%02d:%02d", v.year, v.month, v.day, v.hour, v.minute, v.second);
}

// One typed getter pair of IQueryResult, called by name (column set) or by
// index, optionally with a null value pointer. Gives the code and, on
// success, the value as text; a failure that left the caller's value set
// says so.
struct Getter {
    const char* name;
    // A column that is not null selects the getter by name and index is then ignored; a null
    // column selects the getter by index. This is why a null name cannot be tested through this
    // call.
    std::function<HRESULT(IQueryResult*, const char* column, int32_t index, bool nullValue, std::string& text)> read;
};

// stale is put into the output variable before the call and must differ from T{}, or an output
// left untouched could not be told from a cleared one. With 99 for Int32, a failed read that
// leaves the 99 gives the code followed by " (value not cleared)", which equals no expected text
// and so fails the comparison.
template <class T>
Getter TypedGetter(const char* name, HRESULT (IQueryResult::*byName)(const char*, T*),
                   HRESULT (IQueryResult::*byIndex)(int32_t, T*), T stale) {
    return {name, [=](IQueryResult* result, const char* column, int32_t index, bool nullValue, std::string& text) {
                T value = stale;
                T* out = nullValue ? nullptr : &value;
                const HRESULT code =
                    column != nullptr ? (result->*byName)(column, out) : (result->*byIndex)(index, out);
                text = SUCCEEDED(code) ? Text(value) : Code(code);
                // With a null value pointer the getter never sees the local variable, which then
                // still holds stale; that case must not be reported.
                if (FAILED(code) && !nullValue && !(value == T{})) text += " (value not cleared)";
                return code;
            }};
}

// Strings need a wrapper of their own because their getters take a buffer, a size and a length
// instead of a typed pointer. There is no stale check here: on failure the text is simply replaced
// by the code.
Getter StringGetter() {
    return {"String", [](IQueryResult* result, const char* column, int32_t index, bool nullValue, std::string& text) {
                auto call = [&](char* buffer, int32_t size, int32_t* length) {
                    return column != nullptr ? result->GetStringByName(column, buffer, size, length)
                                             : result->GetStringByIndex(index, buffer, size, length);
                };
                // A null value means neither buffer nor length, which leaves the getter nowhere to
                // put its answer.
                const HRESULT code = nullValue ? call(nullptr, 0, nullptr) : quenna::ReadText(call, text);
                if (FAILED(code)) text = Code(code);
                return code;
            }};
}

// The values index both AllGetters and SampleColumn::expected. GetterCount is also the position of
// the one extra expectation, DateTime by index, so a new getter goes before it.
enum GetterIndex { Int32, UInt32, Int64, UInt64, Bool, Double, Float, String, DateTime, GetterCount };

// Listed in the order of GetterIndex. The stale value for Bool has to be true, since false is what
// a cleared bool looks like.
std::vector<Getter> AllGetters() {
    return {
        TypedGetter<int32_t>("Int32", &IQueryResult::GetInt32ByName, &IQueryResult::GetInt32ByIndex, 99),
        TypedGetter<uint32_t>("UInt32", &IQueryResult::GetUInt32ByName, &IQueryResult::GetUInt32ByIndex, 99),
        TypedGetter<int64_t>("Int64", &IQueryResult::GetInt64ByName, &IQueryResult::GetInt64ByIndex, 99),
        TypedGetter<uint64_t>("UInt64", &IQueryResult::GetUInt64ByName, &IQueryResult::GetUInt64ByIndex, 99),
        TypedGetter<bool>("Bool", &IQueryResult::GetBoolByName, &IQueryResult::GetBoolByIndex, true),
        TypedGetter<double>("Double", &IQueryResult::GetDoubleByName, &IQueryResult::GetDoubleByIndex, 9.5),
        TypedGetter<float>("Float", &IQueryResult::GetFloatByName, &IQueryResult::GetFloatByIndex, 9.5f),
        StringGetter(),
        TypedGetter<QueryDateTime>("DateTime", &IQueryResult::GetDateTimeByName, &IQueryResult::GetDateTimeByIndex,
                                   QueryDateTime{9, 9, 9, 9, 9, 9}),
    };
}

const std::string NoRow = Code(quenna::QUENNA_E_DATABASE);  // no current row or column: the query had no error

template <class Engine>
class QueryResult : public EngineTest<Engine> {
protected:
    // The base set-up has to run before Usable is asked. With an engine that is not usable,
    // database_ stays null and no table is made. A failed ASSERT here is fatal, so the test body
    // does not run on a half-filled table.
    void SetUp() override {
        EngineTest<Engine>::SetUp();
        if (!this->Usable()) return;
        // The base class depends on the template parameter, so its members are found only through
        // this->.
        database_ = this->Open(this->NewDatabase());
        ASSERT_TRUE(database_);
        ASSERT_EQ(S_OK, this->database_->Execute("CREATE TABLE Item (id INTEGER, name TEXT)", nullptr));
        ASSERT_EQ(S_OK, this->database_->Execute("INSERT INTO Item VALUES (1, 'one'), (2, 'two'), (3, 'three')", nullptr));
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. Callers
    // therefore assert the pointer themselves before they use it.
    ComPtr<IQueryResult> Query(const char* sql) {
        ComPtr<IQueryResult> result;
        EXPECT_EQ(S_OK, this->database_->Query(sql, result.Put())) << sql;
        return result;
    }

    // The id of the row under the cursor, or what the getter said instead.
    static std::string CurrentId(IQueryResult* result) {
        int32_t id = 0;
        const HRESULT code = result->GetInt32ByName("id", &id);
        return SUCCEEDED(code) ? Text(id) : Code(code);
    }

    ComPtr<IDatabase> database_;
};

// Instantiates each TYPED_TEST below once per engine, with EngineName supplying the engine's part
// of the test name.
TYPED_TEST_SUITE(QueryResult, AllEngines, EngineName);

// One column of a sample row: its SQL type and value, and what each getter
// reads from it: Int32, UInt32, Int64, UInt64, Bool, Double, Float, String,
// DateTime by name, DateTime by index.
struct SampleColumn {
    const char* name;
    std::string type;
    // Pasted into the INSERT statement as it stands, so a text or date brings its own quotes.
    const char* value;
    std::vector<std::string> expected;
};

// What a getter gives when the column's type is not one it reads, or when the value is outside its
// range.
const std::string C = Code(quenna::QUENNA_E_DB_CONVERSION);

// What every engine reads alike: 64-bit integers at the edges of the
// narrower getters, a real, a text and a missing text.
std::vector<SampleColumn> CommonColumns(const std::string& integer, const std::string& real) {
    // The integers straddle the limits: 3000000000 is above 2147483647 but below 4294967295, so
    // only Int32 refuses it, while 5000000000 fits just the 64-bit getters. -7 is refused by both
    // unsigned getters, and Bool is true for anything but zero. No getter crosses between
    // integers, reals and text. A NULL text reads as an empty string with success, yet is still a
    // conversion error for the other getters.
    return {
        {"zero", integer, "0", {"0", "0", "0", "0", "false", C, C, C, C, C}},
        {"small", integer, "42", {"42", "42", "42", "42", "true", C, C, C, C, C}},
        {"negative", integer, "-7", {"-7", C, "-7", C, "true", C, C, C, C, C}},
        {"above31", integer, "3000000000", {C, "3000000000", "3000000000", "3000000000", "true", C, C, C, C, C}},
        {"above32", integer, "5000000000", {C, C, "5000000000", "5000000000", "true", C, C, C, C, C}},
        {"fraction", real, "2.5", {C, C, C, C, C, "2.5", "2.5", C, C, C}},
        {"word", "TEXT", "'text'", {C, C, C, C, C, C, C, "text", C, C}},
        {"missing", "TEXT", "NULL", {C, C, C, C, C, C, C, "", C, C}},
    };
}

// The servers keep dates and times as such; 32-bit integers and truth
// values come as their own types.
std::vector<SampleColumn> ServerColumns(const std::string& stamp) {
    // A DATE reads as midnight of its day. The type of the column decides, not only the size of
    // the value: 42 in a 32-bit column is read by Int32 and Bool but refused by Int64 and UInt32,
    // although it would fit both.
    return {
        {"stamp", stamp, "'2024-01-15 10:20:30'",
         {C, C, C, C, C, C, C, C, "2024-01-15 10:20:30", "2024-01-15 10:20:30"}},
        {"day", "DATE", "'2024-01-15'", {C, C, C, C, C, C, C, C, "2024-01-15 00:00:00", "2024-01-15 00:00:00"}},
        {"small32", "INTEGER", "42", {"42", C, C, C, "true", C, C, C, C, C}},
        {"negative32", "INTEGER", "-7", {"-7", C, C, C, "true", C, C, C, C, C}},
    };
}

// Declared without a definition, so an engine added to AllEngines without its own specialisation
// fails to link instead of being tested with the wrong columns.
template <class Engine>
std::vector<SampleColumn> SampleColumns();

template <>
std::vector<SampleColumn> SampleColumns<SqliteEngine>() {
    // For the two date columns added below, DateTime by name parses the text while DateTime by
    // index refuses it, so their last two expectations differ. A text with only a date gives
    // midnight.
    std::vector<SampleColumn> columns = CommonColumns("INTEGER", "REAL");
    // SQLite keeps date-times as text.
    columns.push_back({"stamp", "DATETIME", "'2024-01-15 10:20:30'",
                       {C, C, C, C, C, C, C, "2024-01-15 10:20:30", "2024-01-15 10:20:30", C}});
    columns.push_back({"day", "DATE", "'2024-01-15'", {C, C, C, C, C, C, C, "2024-01-15", "2024-01-15 00:00:00", C}});
    return columns;
}

template <>
std::vector<SampleColumn> SampleColumns<PostgreSqlEngine>() {
    std::vector<SampleColumn> columns = CommonColumns("BIGINT", "DOUBLE PRECISION");
    // The temporary vector lives until the loop ends, so its elements can be moved out.
    for (SampleColumn& column : ServerColumns("TIMESTAMP")) columns.push_back(std::move(column));
    // The reverse of the SQLite dates: a TIME is read by index, with a zero date, and refused by
    // name.
    columns.push_back({"clock", "TIME", "'10:20:30'", {C, C, C, C, C, C, C, C, C, "0000-00-00 10:20:30"}});
    // Every getter is expected to refuse this type, GetBool included.
    columns.push_back({"flag", "BOOLEAN", "TRUE", {C, C, C, C, C, C, C, C, C, C}});
    return columns;
}

template <>
std::vector<SampleColumn> SampleColumns<MySqlEngine>() {
    std::vector<SampleColumn> columns = CommonColumns("BIGINT", "DOUBLE");
    for (SampleColumn& column : ServerColumns("DATETIME")) columns.push_back(std::move(column));
    // A time of this server may span more than a day: it comes as text.
    columns.push_back({"clock", "TIME", "'10:20:30'", {C, C, C, C, C, C, C, "10:20:30", C, C}});
    // 4000000000 is beyond a signed 32-bit integer, but the unsigned column type is what rules out
    // Int64 and UInt64 here.
    columns.push_back({"unsigned32", "INT UNSIGNED", "4000000000", {C, "4000000000", C, C, "true", C, C, C, C, C}});
    // The largest 64-bit unsigned value, 2^64 - 1, which Int64 cannot hold.
    columns.push_back({"unsigned64", "BIGINT UNSIGNED", "18446744073709551615",
                       {C, C, C, "18446744073709551615", "true", C, C, C, C, C}});
    return columns;
}

// Builds one table with a column per sample and a single row, then reads every cell twice with
// every getter. Reading must neither move the cursor nor use up a value, since one MoveNext serves
// all the reads.
TYPED_TEST(QueryResult, ReadsEachValueTypeWithEachGetterByNameAndByIndex) {
    const std::vector<SampleColumn> columns = SampleColumns<TypeParam>();
    std::string create = "CREATE TABLE Sample (";
    std::string insert = "INSERT INTO Sample VALUES (";
    for (const SampleColumn& column : columns) {
        // Recognises the first column by its address, which works because the loop variable is a
        // reference into the vector.
        const char* separator = &column == &columns.front() ? "" : ", ";
        create += separator + std::string(column.name) + " " + column.type;
        insert += separator + std::string(column.value);
    }
    ASSERT_EQ(S_OK, this->database_->Execute((create + ")").c_str(), nullptr)) << create;
    ASSERT_EQ(S_OK, this->database_->Execute((insert + ")").c_str(), nullptr)) << insert;

    // SELECT * returns the columns in the order they were declared, so a position in columns is
    // also the column index in the result.
    ComPtr<IQueryResult> result = this->Query("SELECT * FROM Sample");
    ASSERT_TRUE(result);
    ASSERT_EQ(S_OK, result->MoveNext());
    const std::vector<Getter> getters = AllGetters();
    for (int32_t index = 0; index < static_cast<int32_t>(columns.size()); ++index) {
        const SampleColumn& c = columns[index];
        // Ten entries for nine getters. Asserted before the loop because a shorter list would be
        // read past its end.
        ASSERT_EQ(static_cast<size_t>(GetterCount + 1), c.expected.size()) << c.name;
        for (int g = 0; g < GetterCount; ++g) {
            std::string byName;
            std::string byIndex;
            getters[g].read(result.Get(), c.name, -1, false, byName);
            getters[g].read(result.Get(), nullptr, index, false, byIndex);
            EXPECT_EQ(c.expected[g], byName) << getters[g].name << " by name of " << c.name;
            // DateTime takes its expectation by index from the extra tenth entry; every other
            // getter must agree with its reading by name.
            EXPECT_EQ(c.expected[g == DateTime ? GetterCount : g], byIndex) << getters[g].name << " by index of "
                                                                             << c.name;
        }
    }
}

TYPED_TEST(QueryResult, ChecksArgumentsBeforeReading) {
    ComPtr<IQueryResult> result = this->Query("SELECT id FROM Item");
    ASSERT_TRUE(result);
    // The null value rows fix the order of the checks: a bad index or name is reported even when
    // the value pointer is null too, and E_POINTER comes only once the column argument is
    // acceptable.
    const struct {
        const char* what;
        const char* column;
        int32_t index;
        bool nullValue;
        HRESULT expected;
    } cases[] = {
        {"negative index", nullptr, -1, false, E_INVALIDARG},
        {"negative index, null value", nullptr, -1, true, E_INVALIDARG},
        {"empty name", "", -1, false, E_INVALIDARG},
        {"empty name, null value", "", -1, true, E_INVALIDARG},
        {"null value by index", nullptr, 0, true, E_POINTER},
        {"null value by name", "id", -1, true, E_POINTER},
    };
    // With a current row, an E_POINTER cannot be hidden by the error for a missing row.
    ASSERT_EQ(S_OK, result->MoveFirst());
    for (const Getter& getter : AllGetters()) {
        for (const auto& c : cases) {
            // A string getter reads before it looks at the buffer: its missing
            // length is checked with the text-buffer convention below.
            if (getter.name == std::string("String") && c.expected == E_POINTER) continue;
            std::string text;
            EXPECT_EQ(Code(c.expected), Code(getter.read(result.Get(), c.column, c.index, c.nullValue, text)))
                << getter.name << ": " << c.what;
        }
    }
    // Called directly, because the Getter table reads a null column as a request by index.
    int32_t noName = 5;
    EXPECT_EQ(E_INVALIDARG, result->GetInt32ByName(nullptr, &noName));
    EXPECT_EQ(E_POINTER, result->GetRowCount(nullptr));
}

TYPED_TEST(QueryResult, AMissingColumnOrNoCurrentRowGivesTheQuerysError) {
    ComPtr<IQueryResult> result = this->Query("SELECT id, name FROM Item ORDER BY id");
    ASSERT_TRUE(result);
    EXPECT_EQ(NoRow, this->CurrentId(result.Get()));  // before the first row
    ASSERT_EQ(S_OK, result->MoveNext());
    EXPECT_EQ("1", this->CurrentId(result.Get()));
    int32_t value = 5;
    EXPECT_EQ(NoRow, Code(result->GetInt32ByName("missing", &value)));
    // The failed read has replaced the 5 with zero.
    EXPECT_EQ(0, value);
    // Indexes count from zero, so 2 is one past the two selected columns.
    EXPECT_EQ(NoRow, Code(result->GetInt32ByIndex(2, &value)));
    ASSERT_EQ(S_OK, result->MoveLast());
    EXPECT_EQ(S_FALSE, result->MoveNext());
    EXPECT_EQ(NoRow, this->CurrentId(result.Get()));  // after the last row
}

TYPED_TEST(QueryResult, MovesOverTheRowsAndReportsWhenItRunsOut) {
    ComPtr<IQueryResult> result = this->Query("SELECT id FROM Item ORDER BY id");
    ASSERT_TRUE(result);
    std::vector<std::string> seen;
    while (result->MoveNext() == S_OK) seen.push_back(this->CurrentId(result.Get()));
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), seen);
    // Running out leaves the cursor just behind the last row, so one step back lands on row 3 and
    // not on row 2.
    EXPECT_EQ(S_OK, result->MovePrevious());
    EXPECT_EQ("3", this->CurrentId(result.Get()));
    EXPECT_EQ(S_OK, result->MoveFirst());
    EXPECT_EQ("1", this->CurrentId(result.Get()));
    EXPECT_EQ(S_FALSE, result->MovePrevious());
    EXPECT_EQ(S_OK, result->MoveLast());
    EXPECT_EQ("3", this->CurrentId(result.Get()));

    ComPtr<IQueryResult> empty = this->Query("SELECT id FROM Item WHERE id > 10");
    ASSERT_TRUE(empty);
    int32_t count = 5;
    EXPECT_EQ(S_OK, empty->GetRowCount(&count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(NoRow, this->CurrentId(empty.Get()));
    // On an empty result a move in any direction reports S_FALSE, which is still a success code;
    // callers have to compare with S_OK instead of using SUCCEEDED.
    for (const auto move : {&IQueryResult::MoveNext, &IQueryResult::MovePrevious, &IQueryResult::MoveFirst,
                            &IQueryResult::MoveLast}) {
        EXPECT_EQ(S_FALSE, (empty.Get()->*move)());
    }
}

// Counting must be invisible to a caller in the middle of a loop, so each case checks the row
// under the cursor after the count and again after one more MoveNext.
TYPED_TEST(QueryResult, GetRowCountKeepsTheCursorWhereItWas) {
    ComPtr<IQueryResult> result = this->Query("SELECT id FROM Item ORDER BY id");
    ASSERT_TRUE(result);
    const struct {
        // With three rows, 0 stays before the first, 2 stands on id 2, and 4 goes one step past
        // the end.
        int moves;  // MoveNext calls before counting
        std::string afterCount;
        std::string afterNext;
    } cases[] = {
        {0, NoRow, "1"},
        {2, "2", "3"},
        {4, NoRow, NoRow},  // past the last row
    };
    for (const auto& c : cases) {
        // One result serves all cases. Going to the first row and then one back rewinds it from
        // wherever the previous case left it.
        ASSERT_EQ(S_OK, result->MoveFirst());
        ASSERT_EQ(S_FALSE, result->MovePrevious());  // before the first row again
        for (int i = 0; i < c.moves; ++i) result->MoveNext();
        int32_t count = 0;
        EXPECT_EQ(S_OK, result->GetRowCount(&count));
        EXPECT_EQ(3, count);
        EXPECT_EQ(c.afterCount, this->CurrentId(result.Get())) << c.moves;
        result->MoveNext();
        EXPECT_EQ(c.afterNext, this->CurrentId(result.Get())) << c.moves;
    }
}

TYPED_TEST(QueryResult, StringsFollowTheTextBufferConvention) {
    ASSERT_EQ(S_OK, this->database_->Execute("INSERT INTO Item VALUES (4, 'Grüße')", nullptr));
    ComPtr<IQueryResult> result = this->Query("SELECT name AS text FROM Item WHERE id = 4");
    ASSERT_TRUE(result);
    ASSERT_EQ(S_OK, result->MoveNext());
    const std::string expected = "Grüße";  // seven bytes of UTF-8
    const auto size = static_cast<int32_t>(expected.size());

    int32_t length = -1;
    // A null buffer of size 0 asks for the length alone, which is in bytes and leaves out the
    // terminating zero.
    EXPECT_EQ(S_OK, result->GetStringByName("text", nullptr, 0, &length));
    EXPECT_EQ(size, length);
    EXPECT_EQ(E_POINTER, result->GetStringByIndex(0, nullptr, 0, nullptr));
    EXPECT_EQ(E_POINTER, result->GetStringByName("text", nullptr, 0, nullptr));

    // One byte more than the size passed below: the size does not count the terminator, so a call
    // with size 7 writes eight bytes. A caller has to allocate size + 1.
    std::string buffer(expected.size() + 1, 'x');
    length = -1;
    EXPECT_EQ(S_OK, result->GetStringByIndex(0, buffer.data(), size, &length));
    EXPECT_EQ(size, length);
    EXPECT_EQ(expected + '\0', buffer);
    // The length pointer may be null as long as there is a buffer.
    EXPECT_EQ(S_OK, result->GetStringByName("text", buffer.data(), size, nullptr));

    // A size of 6 is one byte short for the seven-byte text. The call fails without writing a
    // cut-off text, so the x characters are all still there.
    std::string small(expected.size(), 'x');
    EXPECT_EQ(E_OUTOFMEMORY, result->GetStringByName("text", small.data(), size - 1, &length));
    EXPECT_EQ(std::string(expected.size(), 'x'), small);
}

// Only SQLite keeps a zero character inside a text.
TEST(SqliteQueryResult, StringsEndAtTheFirstZeroCharacter) {
    TemporaryDirectory folder;
    ComPtr<IDatabase> database = OpenSqlite(folder.File("zero.sqlite"));
    ASSERT_TRUE(database);
    ComPtr<IQueryResult> result;
    // The stored text has five characters, with the zero as the third.
    ASSERT_EQ(S_OK, database->Query("SELECT 'ab' || char(0) || 'cd' AS zero", result.Put()));
    ASSERT_EQ(S_OK, result->MoveNext());
    std::string text;
    auto read = [&](char* b, int32_t n, int32_t* o) { return result->GetStringByIndex(0, b, n, o); };
    EXPECT_EQ(S_OK, quenna::ReadText(read, text));
    EXPECT_EQ("ab", text);
}

TYPED_TEST(QueryResult, KeepsItsDatabaseAliveAndKeepsALogManager) {
    ComPtr<IQueryResult> result = this->Query("SELECT id FROM Item ORDER BY id");
    ASSERT_TRUE(result);
    // Drops the fixture's reference, so from here on the result must hold one of its own for
    // MoveLast and the getter to work.
    this->database_.Reset();
    ASSERT_EQ(S_OK, result->MoveLast());
    EXPECT_EQ("3", this->CurrentId(result.Get()));

    ComPtr<quenna::logging::ISetLogManager> setter;
    ASSERT_EQ(S_OK, result.As(setter));
    // The helper needs the object's only reference: it ends by releasing it and expects the log
    // manager to be let go. For the same reason the setter is moved in below, since a copy left
    // here would keep the object alive.
    result.Reset();
    corvane::test::ExpectToHoldItsLogManager(std::move(setter));
}

}  // namespace
}  // namespace corvane::test
