/*
 * Registers a Qt connection under a fresh name and removes it again on destruction.
 */
#include "framework/db/QtDatabaseConnection.h"

#include <mutex>

#include "framework/object/TextFormat.h"

namespace quenna::db {
namespace {

// Guards the counter and the registration of names.
std::mutex& RegistryMutex() {
    static std::mutex mutex;
    return mutex;
}

long long nextConnectionNumber = 0;

}  // namespace

QtDatabaseConnection::QtDatabaseConnection(const QString& driverName) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    // The number is never reused: addDatabase would replace a connection of the same name.
    name_ = QString::fromStdString(FormatText("QtDatabaseConnection_%lld", nextConnectionNumber++));
    QSqlDatabase::addDatabase(driverName, name_);
}

QtDatabaseConnection::~QtDatabaseConnection() {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    // Handles and queries of this connection must be gone by now, or Qt warns and those queries
    // stop working.
    QSqlDatabase::removeDatabase(name_);
}

}  // namespace quenna::db
