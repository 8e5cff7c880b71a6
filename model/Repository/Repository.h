#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/db/DbInterfaces.h"
#include "framework/object/ComPtr.h"
#include "framework/object/Implements.h"
#include "framework/object/PerThread.h"
#include "model/Repository/RepositoryInterfaces.h"

namespace Corvane::Model::Repository {

// The base of every repository: the bound database, the transaction flags
// and the repository's type code. Repositories answer their interfaces
// through RepositoryOf below.
//
// Threads: one repository serves every thread. Each thread works on its own
// connection of the database, and its transaction is its own: Begin, Commit,
// Rollback and IsInTransaction act on the calling thread's transaction only.
// A thread's open transaction is rolled back when the thread ends, and when
// the repository goes (on the destroying thread at once, on other threads
// at their next database call). SetDatabase, Open and Close are the owner's:
// call them while no other thread uses the repository.
class Repository : public quenna::Unknown {
public:
    // Rolls back the calling thread's open transaction, closes a bound
    // database (when OnClose allows) and releases it.
    ~Repository() override;

    // The operations of IRepository.
    int32_t GetType() const { return type_; }
    HRESULT CreateDataAs(int32_t type, const GUID& iid, void** out);
    HRESULT CreateData(int32_t type, IRepositoryData** out);
    void SetDatabase(quenna::db::IDatabase* database);
    HRESULT Open(const char* host, const char* database, const char* user, const char* password);
    HRESULT Close();
    HRESULT BeginTransaction();
    HRESULT CommitTransaction();
    HRESULT RollbackTransaction();
    HRESULT IsInTransaction();

protected:
    explicit Repository(int32_t type) : type_(type) {}

    // Creates the repository's tables on the open database; the first
    // failure is returned.
    virtual HRESULT CreateTables(quenna::db::IDatabase* database);
    // Runs before the database is closed.
    virtual HRESULT OnClose();
    // A new record of the type (quenna::MakeObject), or null for a type this
    // repository does not know.
    virtual quenna::ComPtr<IRepositoryData> CreateRecord(int32_t type);

    quenna::db::IDatabase* Database() const { return database_.Get(); }

    // Runs the statements in order, stopping at the first failure and returning it.
    static HRESULT ExecuteInOrder(quenna::db::IDatabase* database, const std::vector<std::string>& statements);

private:
    // Commit or Rollback of the calling thread's transaction.
    template <class End>
    HRESULT EndTransaction(End&& end);

    struct ThreadTransaction {
        bool open = false;
    };

    const int32_t type_;
    quenna::ComPtr<quenna::db::IDatabase> database_;
    quenna::PerThread<ThreadTransaction> transactions_;
};

// A repository class answering its own interface and IRepository with one
// vtable: the own interface derives from IRepository and begins with its slots.
template <class OwnInterface>
class RepositoryOf : public quenna::ImplementsOn<Repository, OwnInterface, IRepository> {
    static_assert(std::is_base_of_v<IRepository, OwnInterface>, "a repository interface extends IRepository");
    using Base = quenna::ImplementsOn<Repository, OwnInterface, IRepository>;

public:
    int32_t GetType() override { return Repository::GetType(); }
    HRESULT CreateDataAs(int32_t type, const GUID& iid, void** out) override {
        return Repository::CreateDataAs(type, iid, out);
    }
    HRESULT CreateData(int32_t type, IRepositoryData** out) override { return Repository::CreateData(type, out); }
    void SetDatabase(quenna::db::IDatabase* database) override { Repository::SetDatabase(database); }
    HRESULT Open(const char* host, const char* database, const char* user, const char* password) override {
        return Repository::Open(host, database, user, password);
    }
    HRESULT Close() override { return Repository::Close(); }
    HRESULT BeginTransaction() override { return Repository::BeginTransaction(); }
    HRESULT CommitTransaction() override { return Repository::CommitTransaction(); }
    HRESULT RollbackTransaction() override { return Repository::RollbackTransaction(); }
    HRESULT IsInTransaction() override { return Repository::IsInTransaction(); }

protected:
    explicit RepositoryOf(int32_t type) : Base(type) {}
};

}  // namespace Corvane::Model::Repository
