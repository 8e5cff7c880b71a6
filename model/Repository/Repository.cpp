#include "model/Repository/Repository.h"

#include "framework/object/ErrorHandling.h"
#include "model/ModelResultCodes.h"

namespace Corvane::Model::Repository {

Repository::~Repository() {
    if (!database_) return;
    const ThreadTransaction* transaction = transactions_.Find();
    if (transaction != nullptr && transaction->open) database_->Rollback();
    // Only this class's OnClose can run here: the derived part is gone already.
    if (SUCCEEDED(OnClose())) database_->Close();
}

HRESULT Repository::CreateDataAs(int32_t type, const GUID& iid, void** out) {
    quenna::ComPtr<IRepositoryData> record;
    const HRESULT result = CreateData(type, record.Put());
    if (FAILED(result)) return result;
    // A record that lacks iid goes with the temporary reference.
    return record->QueryInterface(iid, out);
}

HRESULT Repository::CreateData(int32_t type, IRepositoryData** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return quenna::RunGuarded([&] {
        quenna::ComPtr<IRepositoryData> record = CreateRecord(type);
        if (!record) return E_INVALIDARG;
        *out = record.Detach();
        return S_OK;
    });
}

void Repository::SetDatabase(quenna::db::IDatabase* database) { database_ = quenna::ComPtr<quenna::db::IDatabase>(database); }

HRESULT Repository::Open(const char* host, const char* database, const char* user, const char* password) {
    if (!database_) return CORVANE_E_WRONG_STATE;
    HRESULT result = database_->Open(host, database, user, password);
    if (FAILED(result)) return result;
    result = quenna::RunGuarded([&] { return CreateTables(database_.Get()); });
    if (FAILED(result)) {
        database_->Close();
        return result;
    }
    return S_OK;
}

HRESULT Repository::Close() {
    if (!database_) return S_FALSE;
    const HRESULT result = OnClose();
    if (FAILED(result)) return result;
    database_->Close();
    return S_OK;
}

HRESULT Repository::BeginTransaction() {
    if (!database_) return CORVANE_E_WRONG_STATE;
    return quenna::RunGuarded([&] {
        const HRESULT result = database_->BeginTransaction();
        if (FAILED(result)) return result;
        transactions_.Get().open = true;
        return S_OK;
    });
}

template <class End>
HRESULT Repository::EndTransaction(End&& end) {
    return quenna::RunGuarded([&] {
        ThreadTransaction* transaction = transactions_.Find();
        if (!database_ || transaction == nullptr || !transaction->open) return CORVANE_E_WRONG_STATE;
        const HRESULT result = end(database_.Get());
        if (FAILED(result)) return result;
        transaction->open = false;
        return S_OK;
    });
}

HRESULT Repository::CommitTransaction() {
    return EndTransaction([](quenna::db::IDatabase* database) { return database->Commit(); });
}

HRESULT Repository::RollbackTransaction() {
    return EndTransaction([](quenna::db::IDatabase* database) { return database->Rollback(); });
}

HRESULT Repository::IsInTransaction() {
    return quenna::RunGuarded([&] {
        const ThreadTransaction* transaction = transactions_.Find();
        return database_ && transaction != nullptr && transaction->open ? S_OK : CORVANE_E_WRONG_STATE;
    });
}

HRESULT Repository::CreateTables(quenna::db::IDatabase*) { return S_OK; }

HRESULT Repository::OnClose() { return S_OK; }

quenna::ComPtr<IRepositoryData> Repository::CreateRecord(int32_t) { return nullptr; }

HRESULT Repository::ExecuteInOrder(quenna::db::IDatabase* database, const std::vector<std::string>& statements) {
    for (const std::string& statement : statements) {
        const HRESULT result = database->Execute(statement.c_str(), nullptr);
        if (FAILED(result)) return result;
    }
    return S_OK;
}

}  // namespace Corvane::Model::Repository
