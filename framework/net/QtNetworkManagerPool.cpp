/*
 * Lends out network access managers and counts their users, so that successive requests with equal
 * credential and proxy values share one manager and its open connections. Acquire and
 * AcquireSeparate add a user to an entry, and Release takes it off again, so each must be paired
 * with one Release. An entry goes once it has no users and is not the current one, which lets
 * running replies finish on a manager that has been replaced.
 */
#include "framework/net/QtNetworkManagerPool.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>

#include <algorithm>

namespace quenna::net {
namespace {

// The system's proxy configuration for each request: on Linux the
// http_proxy, https_proxy and no_proxy variables.
class SystemProxyFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        return systemProxyForQuery(query);
    }
};

void ApplyProxy(QNetworkAccessManager& manager, const NetworkProxyValues& proxy) {
    if (!proxy.useProxy) {
        // NoProxy has to be set outright, because a manager left alone follows the application's
        // proxy setting.
        manager.setProxy(QNetworkProxy::NoProxy);
    } else if (proxy.useSystemProxy) {
        manager.setProxyFactory(new SystemProxyFactory);  // the manager owns it
    } else if (!proxy.host.empty()) {
        QNetworkProxy httpProxy(QNetworkProxy::HttpProxy, QString::fromStdString(proxy.host),
                                static_cast<quint16>(proxy.port));
        if (!proxy.userName.empty()) {
            httpProxy.setUser(QString::fromStdString(proxy.userName));
            httpProxy.setPassword(QString::fromStdString(proxy.password));
        }
        manager.setProxy(httpProxy);
    }
    // A proxy without a host leaves the manager on the application's proxy setting.
}

}  // namespace

QtNetworkManagerPool::QtNetworkManagerPool(AuthenticationHandler onAuthentication)
    : onAuthentication_(std::move(onAuthentication)) {}

QtNetworkManagerPool::~QtNetworkManagerPool() { DeleteAll(); }

QNetworkAccessManager* QtNetworkManagerPool::Acquire(const NetworkCredentialValues& credential,
                                                     const NetworkProxyValues& proxy) {
    if (current_ != nullptr) {
        const auto entry = Find(current_);
        if (renew_ || entry->credential != credential || entry->proxy != proxy) RetireCurrent();
    }
    renew_ = false;
    if (current_ == nullptr) current_ = Create(credential, proxy);
    // The entry is looked up afresh, since retiring and creating change the vector and invalidate
    // earlier iterators.
    ++Find(current_)->users;
    return current_;
}

QNetworkAccessManager* QtNetworkManagerPool::AcquireSeparate(const NetworkCredentialValues& credential,
                                                             const NetworkProxyValues& proxy) {
    // The manager never becomes current_, so the Release that brings its count from 1 to 0 deletes
    // it, and a failure on it does not renew the shared one.
    QNetworkAccessManager* manager = Create(credential, proxy);
    ++Find(manager)->users;
    return manager;
}

void QtNetworkManagerPool::Release(QNetworkAccessManager* manager) {
    const auto entry = Find(manager);
    // After DeleteAll no entry is left, so a late Release does nothing.
    if (entry == entries_.end()) return;
    // The current manager stays even with 0 users, ready for the next Acquire.
    if (--entry->users > 0 || manager == current_) return;
    // Replies of this manager may still be inside their own signals: later.
    entry->manager->deleteLater();
    entries_.erase(entry);
}

void QtNetworkManagerPool::DeleteAll() {
    current_ = nullptr;
    // This deletes at once, unlike Release, so it must not run inside a signal of one of these
    // managers or their replies.
    for (Entry& entry : entries_) delete entry.manager;
    entries_.clear();
}

QNetworkAccessManager* QtNetworkManagerPool::Create(const NetworkCredentialValues& credential,
                                                    const NetworkProxyValues& proxy) {
    auto* manager = new QNetworkAccessManager;
    entries_.push_back({manager, credential, proxy, 0});
    ApplyProxy(*manager, proxy);
    QObject::connect(manager, &QNetworkAccessManager::authenticationRequired, manager,
                     [this, manager](QNetworkReply* reply, QAuthenticator* authenticator) {
                         // The handler searches by pointer because entries move within the vector;
                         // a manager that only awaits its deletion has no entry and is passed
                         // over.
                         const auto entry = Find(manager);
                         if (entry != entries_.end()) onAuthentication_(reply, authenticator, entry->credential);
                     });
    created_.fetch_add(1);
    return manager;
}

void QtNetworkManagerPool::RetireCurrent() {
    const auto entry = Find(current_);
    current_ = nullptr;
    // With replies still running the entry stays, and the last Release removes it, as it is no
    // longer current.
    if (entry->users > 0) return;
    entry->manager->deleteLater();
    entries_.erase(entry);
}

std::vector<QtNetworkManagerPool::Entry>::iterator QtNetworkManagerPool::Find(QNetworkAccessManager* manager) {
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.manager == manager; });
}

}  // namespace quenna::net
