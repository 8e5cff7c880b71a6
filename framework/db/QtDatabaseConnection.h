#pragma once

#include <QSqlDatabase>
#include <QString>

namespace quenna::db {

// One named connection in Qt's connection registry, named
// "QtDatabaseConnection_<n>" with a process-wide counter. Qt lets a
// connection be used only on the thread that made it: make, use and destroy
// it on one thread.
class QtDatabaseConnection {
public:
    explicit QtDatabaseConnection(const QString& driverName);
    // Removes the connection from Qt's registry, which closes it.
    ~QtDatabaseConnection();

    QtDatabaseConnection(const QtDatabaseConnection&) = delete;
    QtDatabaseConnection& operator=(const QtDatabaseConnection&) = delete;

    // The connection's handle, not opened.
    QSqlDatabase Handle() const { return QSqlDatabase::database(name_, false); }

private:
    QString name_;
};

}  // namespace quenna::db
