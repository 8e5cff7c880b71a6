/*
 * Checks and applies the settings of a server connection. Open tests the host's form before
 * StoreAndOpen keeps the texts, so a malformed port never reaches the stored parameters. The host
 * is stored unsplit, and ApplyParameters splits it again for each connection it sets up.
 */
#include "framework/db/QtServerDatabase.h"

#include <charconv>

#include "framework/db/TextArgument.h"

namespace quenna::db {

bool QtServerDatabase::SplitHost(const std::string& text, std::string& host, int& port) {
    host = text;
    port = -1;
    std::string::size_type colon = std::string::npos;
    if (!text.empty() && text.front() == '[') {
        // A bracketed IPv6 address, perhaps with a port behind it.
        const std::string::size_type close = text.find(']');
        if (close == std::string::npos) return true;
        // In "[::1]:5433" the bracket closes at 4, so three characters from 1 give "::1" and the
        // port's colon is at 5.
        host = text.substr(1, close - 1);
        if (close + 1 == text.size()) return true;
        if (text[close + 1] != ':') return false;
        colon = close + 1;
    } else {
        colon = text.find(':');
        // More than one colon: an IPv6 address without a port.
        if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) return true;
        host = text.substr(0, colon);
    }
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    int number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    // The digits must fill the rest of the text: "db:", "db:54x" and "db:70000" all fail.
    if (first == last || error != std::errc() || end != last || number < 1 || number > 65535) return false;
    port = number;
    // Refuses a port without a host, such as ":5433".
    return !host.empty();
}

HRESULT QtServerDatabase::OpenCore(const char* host, const char* database, const char* user,
                                   const char* password) {
    if (IsNullOrEmpty(host) || IsNullOrEmpty(database) || IsNullOrEmpty(user)) return E_INVALIDARG;
    std::string hostName;
    int port = -1;
    if (!SplitHost(host, hostName, port)) return E_INVALIDARG;
    return StoreAndOpen(host, database, user, password);
}

void QtServerDatabase::ApplyParameters(QSqlDatabase& connection, const Parameters& parameters) {
    std::string host;
    int port = -1;
    SplitHost(parameters.host, host, port);  // checked by Open
    connection.setHostName(QString::fromStdString(host));
    // Set even when it is -1, so that a port from an earlier Open does not stay on a reused
    // connection.
    connection.setPort(port);
    connection.setDatabaseName(QString::fromStdString(parameters.database));
    connection.setUserName(QString::fromStdString(parameters.user));
    // Empty clears a password that an earlier Open left on a reused connection.
    connection.setPassword(QString::fromStdString(parameters.password));
}

}  // namespace quenna::db
