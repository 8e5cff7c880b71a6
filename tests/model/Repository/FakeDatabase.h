/*
 * Query picks scripted rows by a fragment of the SQL text and hands out a new result object
 * holding its own copy, so two results never share a cursor and later scripting does not change
 * one already given. A result starts before its first row, so a caller moves first and reads
 * afterwards. A column getter works in two stages: a lookup yields a code and a pointer to the
 * stored value, then a typed reader checks its type and fills the output. The database records a
 * usable call, then checks its state, then the scripted failures.
 */
#pragma once

// A database and query results that run no SQL: the database records every
// call, answers what a test scripts, and follows the state rules of the real
// database objects (open flag, transaction depth), so that callers can be
// tested against any database type and any failure.

#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "framework/db/DbInterfaces.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"
#include "framework/object/ResultCodes.h"

namespace corvane::test {

// A column value: integers are 64-bit, as SQLite hands them out.
using FakeValue = std::variant<int64_t, double, std::string, quenna::db::QueryDateTime>;
using FakeRow = std::vector<std::pair<std::string, FakeValue>>;

// Walks scripted rows. Missing columns and reads off a row give
// QUENNA_E_DATABASE, values of a type the getter does not take
// QUENNA_E_DB_CONVERSION, like the real query results.
class FakeQueryResult final : public quenna::Implements<quenna::db::IQueryResult> {
public:
    explicit FakeQueryResult(std::vector<FakeRow> rows) : rows_(std::move(rows)) {}

    HRESULT GetRowCount(int32_t* count) override {
        if (count == nullptr) return E_POINTER;
        *count = static_cast<int32_t>(rows_.size());
        return S_OK;
    }
    // From the start position -1 the first call lands on row 0. With two rows the position runs 0,
    // 1 and then 2, which answers S_FALSE; a further call asks for 3 and is held at 2.
    HRESULT MoveNext() override { return MoveTo(position_ + 1); }
    HRESULT MovePrevious() override { return MoveTo(position_ - 1); }
    HRESULT MoveFirst() override { return MoveTo(0); }
    // Without rows this asks for -1, so an empty result answers S_FALSE here as it does for every
    // other move.
    HRESULT MoveLast() override { return MoveTo(static_cast<int32_t>(rows_.size()) - 1); }

    HRESULT GetDateTimeByName(const char* column, quenna::db::QueryDateTime* value) override {
        return Read(ByName(column), value, [](const FakeValue& v, quenna::db::QueryDateTime& out) {
            if (const auto* dateTime = std::get_if<quenna::db::QueryDateTime>(&v)) {
                out = *dateTime;
                return true;
            }
            // Text converts, as SQLite's DATETIME columns do.
            const auto* text = std::get_if<std::string>(&v);
            if (text == nullptr) return false;
            out = {};
            // Only the number of fields read decides: "2021-05-01 12:30:00" gives 6 and
            // "2021-05-01" gives 3, while "2021-05-01 12:30" stops at 5 and is refused. Text after
            // the seconds is not looked at.
            const int fields = std::sscanf(text->c_str(), "%d-%d-%d %d:%d:%d", &out.year, &out.month, &out.day,
                                           &out.hour, &out.minute, &out.second);
            if (fields == 6) return true;
            if (fields == 3) {
                out.hour = out.minute = out.second = 0;
                return true;
            }
            out = {};
            return false;
        });
    }
    // Unlike the getter by name, this one takes a stored QueryDateTime only; text gives
    // QUENNA_E_DB_CONVERSION even when it spells a date.
    HRESULT GetDateTimeByIndex(int32_t index, quenna::db::QueryDateTime* value) override {
        return Read(ByIndex(index), value, [](const FakeValue& v, quenna::db::QueryDateTime& out) {
            const auto* dateTime = std::get_if<quenna::db::QueryDateTime>(&v);
            if (dateTime != nullptr) out = *dateTime;
            return dateTime != nullptr;
        });
    }
    HRESULT GetStringByName(const char* column, char* buffer, int32_t size, int32_t* length) override {
        return ReadString(ByName(column), buffer, size, length);
    }
    HRESULT GetStringByIndex(int32_t index, char* buffer, int32_t size, int32_t* length) override {
        return ReadString(ByIndex(index), buffer, size, length);
    }
    HRESULT GetBoolByName(const char* column, bool* value) override { return ReadInteger(ByName(column), value); }
    HRESULT GetBoolByIndex(int32_t index, bool* value) override { return ReadInteger(ByIndex(index), value); }
    HRESULT GetDoubleByName(const char* column, double* value) override { return ReadReal(ByName(column), value); }
    HRESULT GetDoubleByIndex(int32_t index, double* value) override { return ReadReal(ByIndex(index), value); }
    HRESULT GetFloatByName(const char* column, float* value) override { return ReadReal(ByName(column), value); }
    HRESULT GetFloatByIndex(int32_t index, float* value) override { return ReadReal(ByIndex(index), value); }
    HRESULT GetUInt64ByName(const char* column, uint64_t* value) override {
        return ReadInteger(ByName(column), value);
    }
    HRESULT GetUInt64ByIndex(int32_t index, uint64_t* value) override { return ReadInteger(ByIndex(index), value); }
    HRESULT GetInt64ByName(const char* column, int64_t* value) override { return ReadInteger(ByName(column), value); }
    HRESULT GetInt64ByIndex(int32_t index, int64_t* value) override { return ReadInteger(ByIndex(index), value); }
    HRESULT GetUInt32ByName(const char* column, uint32_t* value) override {
        return ReadInteger(ByName(column), value);
    }
    HRESULT GetUInt32ByIndex(int32_t index, uint32_t* value) override { return ReadInteger(ByIndex(index), value); }
    HRESULT GetInt32ByName(const char* column, int32_t* value) override { return ReadInteger(ByName(column), value); }
    HRESULT GetInt32ByIndex(int32_t index, int32_t* value) override { return ReadInteger(ByIndex(index), value); }

private:
    // The looked-up value, or the argument error / missing-value code.
    struct Lookup {
        HRESULT result;
        // Points into rows_, which does not change after construction, so it stays valid as long
        // as the result object. It is null whenever result is a failure.
        const FakeValue* value;
    };

    // All cursor moves end here. S_FALSE is a success code, so a loop over rows has to compare
    // with S_OK; SUCCEEDED would never end it.
    HRESULT MoveTo(int32_t position) {
        if (position < 0 || position >= static_cast<int32_t>(rows_.size())) {
            // A move off either end parks the cursor just outside the rows, so one step back
            // reaches a row again: with three rows it waits at 3, and MovePrevious gives row 2.
            position_ = position < 0 ? -1 : static_cast<int32_t>(rows_.size());
            return S_FALSE;
        }
        position_ = position;
        return S_OK;
    }
    const FakeRow* CurrentRow() const {
        if (position_ < 0 || position_ >= static_cast<int32_t>(rows_.size())) return nullptr;
        return &rows_[static_cast<size_t>(position_)];
    }
    // The column text is checked before the cursor, so a null or empty name is an argument error
    // even off a row. Names compare exactly, case included, and the first of two equal names wins.
    Lookup ByName(const char* column) const {
        if (column == nullptr || *column == '\0') return {E_INVALIDARG, nullptr};
        if (const FakeRow* row = CurrentRow()) {
            for (const auto& [name, value] : *row) {
                if (name == column) return {S_OK, &value};
            }
        }
        return {quenna::QUENNA_E_DATABASE, nullptr};
    }
    // Indexes follow the order in which the test listed the pairs, and the limit is the width of
    // the current row, since scripted rows may differ in length.
    Lookup ByIndex(int32_t index) const {
        if (index < 0) return {E_INVALIDARG, nullptr};
        const FakeRow* row = CurrentRow();
        if (row == nullptr || static_cast<size_t>(index) >= row->size()) return {quenna::QUENNA_E_DATABASE, nullptr};
        return {S_OK, &(*row)[static_cast<size_t>(index)].second};
    }

    // The order of the checks shows in the output: a failed lookup leaves *value untouched, but a
    // failed conversion leaves it cleared, because it is reset before the converter runs.
    template <class T, class Convert>
    static HRESULT Read(const Lookup& lookup, T* value, Convert convert) {
        if (FAILED(lookup.result)) return lookup.result;
        if (value == nullptr) return E_POINTER;
        *value = T{};
        // The converter fills a local, so one that gives up half way cannot leave a partial value
        // with the caller.
        T read{};
        if (!convert(*lookup.value, read)) return quenna::QUENNA_E_DB_CONVERSION;
        *value = read;
        return S_OK;
    }
    template <class T>
    static HRESULT ReadInteger(const Lookup& lookup, T* value) {
        return Read(lookup, value, [](const FakeValue& v, T& out) {
            const auto* integer = std::get_if<int64_t>(&v);
            // Only the integer alternative is taken: a scripted 1.0 or "1" does not convert.
            if (integer == nullptr) return false;
            // Like the real results, an integer outside the getter's range does not convert.
            if constexpr (!std::is_same_v<T, bool>) {
                // For uint64_t this is the only range check, as the next one skips 8-byte types;
                // without it -1 would read as 18446744073709551615.
                if (std::is_unsigned_v<T> && *integer < 0) return false;
                // The size test must come first: the maximum of uint64_t cast to int64_t is -1,
                // and comparing with that would refuse every value from 0 up. For uint32_t
                // 4294967295 passes and 4294967296 does not.
                if (sizeof(T) < sizeof(int64_t) && (*integer < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
                                                    *integer > static_cast<int64_t>(std::numeric_limits<T>::max()))) {
                    return false;
                }
            }
            // For bool the cast makes every nonzero integer true, so 2 reads as true.
            out = static_cast<T>(*integer);
            return true;
        });
    }
    template <class T>
    static HRESULT ReadReal(const Lookup& lookup, T* value) {
        return Read(lookup, value, [](const FakeValue& v, T& out) {
            // Integers do not widen to a real here, so a test has to script 1.0, not 1, for a
            // double or float column.
            const auto* real = std::get_if<double>(&v);
            if (real != nullptr) out = static_cast<T>(*real);
            return real != nullptr;
        });
    }
    static HRESULT ReadString(const Lookup& lookup, char* buffer, int32_t size, int32_t* length) {
        if (FAILED(lookup.result)) return lookup.result;
        const auto* text = std::get_if<std::string>(lookup.value);
        if (text == nullptr) return quenna::QUENNA_E_DB_CONVERSION;
        const auto textLength = static_cast<int32_t>(text->size());
        // A null buffer asks for the length alone, counted without the terminator: "abc" gives 3.
        // Only then is the length pointer required.
        if (buffer == nullptr) {
            if (length == nullptr) return E_POINTER;
            *length = textLength;
            return S_OK;
        }
        if (size < textLength) return E_OUTOFMEMORY;
        std::memcpy(buffer, text->c_str(), text->size() + 1);
        if (length != nullptr) *length = textLength;
        return S_OK;
    }

    std::vector<FakeRow> rows_;
    // Runs from -1 (before the first row) to rows_.size() (after the last); both ends mean there
    // is no current row.
    int32_t position_ = -1;
};

// Records every call as "Open", "Close", "Execute <sql>", "Query <sql>",
// "BeginTransaction", "Commit" or "Rollback".
class FakeDatabase final : public quenna::Implements<quenna::db::IDatabase> {
public:
    const std::vector<std::string>& Calls() const { return calls_; }
    // The SQL texts of Execute and Query, in order.
    std::vector<std::string> Statements() const {
        std::vector<std::string> statements;
        for (const std::string& call : calls_) {
            for (const char* prefix : {"Execute ", "Query "}) {
                // rfind with position 0 matches only at the start, so SQL that merely contains
                // "Query " is not listed a second time.
                if (call.rfind(prefix, 0) == 0) statements.push_back(call.substr(std::strlen(prefix)));
            }
        }
        return statements;
    }
    // Compares whole entries: "Open" counts the opens, but "Execute" alone counts nothing, because
    // its entries carry the SQL.
    int Count(const std::string& call) const {
        int count = 0;
        for (const std::string& made : calls_) count += made == call ? 1 : 0;
        return count;
    }
    // Forgets the records only; the open flag, the depth and everything scripted stay.
    void ClearCalls() { calls_.clear(); }

    bool IsOpen() const { return open_; }
    int32_t Depth() const { return depth_; }
    void SetType(quenna::db::DatabaseType type) { type_ = type; }
    // Every later call named `call` (Open, Close, BeginTransaction, Commit,
    // Rollback) answers `result`; S_OK ends the failure.
    void FailCall(const std::string& call, HRESULT result) { failedCalls_[call] = result; }
    // Execute and Query of a text that contains `fragment` answer `result`.
    void FailStatement(const std::string& fragment, HRESULT result) {
        // The first matching entry wins, so a later S_OK for the same fragment does not end an
        // earlier failure, unlike with FailCall.
        failedStatements_.emplace_back(fragment, result);
    }
    // Query of a text that contains `fragment` gives these rows; any other query gives none.
    void SetRows(const std::string& fragment, std::vector<FakeRow> rows) {
        rows_.emplace_back(fragment, std::move(rows));
    }

    HRESULT GetDatabaseType(quenna::db::DatabaseType* type) override {
        if (type == nullptr) return E_POINTER;
        *type = type_;
        return S_OK;
    }
    HRESULT Open(const char*, const char* database, const char*, const char*) override {
        calls_.push_back("Open");
        if (database == nullptr || *database == '\0') return E_INVALIDARG;
        // Tested before the scripted failure, so a failing Open shows only on a closed database.
        if (open_) return S_FALSE;
        // Only failure codes stop the call; a scripted S_FALSE is passed over and the database
        // opens with S_OK.
        if (const HRESULT failure = Failure("Open"); FAILED(failure)) return failure;
        open_ = true;
        return S_OK;
    }
    HRESULT Close() override {
        calls_.push_back("Close");
        if (!open_) return S_FALSE;
        // A failed Close leaves the database open, and a later Close can still succeed.
        if (const HRESULT failure = Failure("Close"); FAILED(failure)) return failure;
        open_ = false;
        return S_OK;
    }
    HRESULT Execute(const char* sql, int32_t* rowsAffected) override {
        if (sql == nullptr || *sql == '\0') return E_INVALIDARG;
        // Recorded before the state check, so a test sees statements tried on a closed database
        // too.
        calls_.push_back(std::string("Execute ") + sql);
        if (!open_) return quenna::QUENNA_E_WRONG_STATE;
        if (rowsAffected != nullptr) *rowsAffected = 0;
        // Hands back whatever code is scripted, a success code such as S_FALSE included, whereas
        // Query reports only failures.
        return StatementFailure(sql);
    }
    // The result pointer is written only on success, and Detach passes its reference to the
    // caller, who has to release it.
    HRESULT Query(const char* sql, quenna::db::IQueryResult** result) override {
        if (sql == nullptr || *sql == '\0') return E_INVALIDARG;
        if (result == nullptr) return E_POINTER;
        calls_.push_back(std::string("Query ") + sql);
        if (!open_) return quenna::QUENNA_E_WRONG_STATE;
        if (const HRESULT failure = StatementFailure(sql); FAILED(failure)) return failure;
        std::vector<FakeRow> rows;
        for (const auto& [fragment, scripted] : rows_) {
            // The first match in scripting order ends the search, so the narrower fragment must be
            // scripted first: "FROM Shot WHERE" before "FROM Shot".
            if (std::strstr(sql, fragment.c_str()) != nullptr) {
                rows = scripted;
                break;
            }
        }
        *result = quenna::MakeObject<FakeQueryResult>(std::move(rows)).Detach();
        return S_OK;
    }
    HRESULT BeginTransaction() override {
        calls_.push_back("BeginTransaction");
        if (!open_) return quenna::QUENNA_E_WRONG_STATE;
        if (const HRESULT failure = Failure("BeginTransaction"); FAILED(failure)) return failure;
        // Transactions nest by counting: two begins need two ends before Depth is 0 again.
        ++depth_;
        return S_OK;
    }
    HRESULT Commit() override { return EndTransaction("Commit"); }
    HRESULT Rollback() override { return EndTransaction("Rollback"); }

private:
    HRESULT Failure(const std::string& call) const {
        const auto found = failedCalls_.find(call);
        return found == failedCalls_.end() ? S_OK : found->second;
    }
    HRESULT StatementFailure(const char* sql) const {
        for (const auto& [fragment, result] : failedStatements_) {
            if (std::strstr(sql, fragment.c_str()) != nullptr) return result;
        }
        return S_OK;
    }
    // Commit and Rollback differ only in the recorded name. A scripted failure leaves the depth as
    // it was: after a begin and a failed Commit it is still 1, and a Rollback is needed to reach
    // 0.
    HRESULT EndTransaction(const std::string& call) {
        calls_.push_back(call);
        if (depth_ == 0) return quenna::QUENNA_E_WRONG_STATE;
        if (const HRESULT failure = Failure(call); FAILED(failure)) return failure;
        --depth_;
        return S_OK;
    }

    quenna::db::DatabaseType type_ = quenna::db::DatabaseTypeSqlite;
    bool open_ = false;
    int32_t depth_ = 0;
    std::vector<std::string> calls_;
    // Keyed by call name, so a new code replaces the old one, while the two lists below keep their
    // entries in order.
    std::map<std::string, HRESULT> failedCalls_;
    std::vector<std::pair<std::string, HRESULT>> failedStatements_;
    std::vector<std::pair<std::string, std::vector<FakeRow>>> rows_;
};

}  // namespace corvane::test
