#pragma once

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <atomic>
#include <functional>
#include <vector>

#include "framework/net/NetworkCredential.h"
#include "framework/net/NetworkProxySettings.h"

namespace quenna::net {

// The network access managers of one network thread (used on that thread
// only). New requests start on the current manager; it is replaced when
// the credential or proxy values change or after a transport failure on it.
// A replaced manager is kept until the last reply started on it has ended.
class QtNetworkManagerPool {
public:
    // Called when a server asks a reply for authentication, with the
    // credential its manager was made with.
    using AuthenticationHandler =
        std::function<void(QNetworkReply* reply, QAuthenticator* authenticator, const NetworkCredentialValues&)>;

    explicit QtNetworkManagerPool(AuthenticationHandler onAuthentication);
    ~QtNetworkManagerPool();
    QtNetworkManagerPool(const QtNetworkManagerPool&) = delete;
    QtNetworkManagerPool& operator=(const QtNetworkManagerPool&) = delete;

    // The manager for the next request; Release it when its reply has ended.
    QNetworkAccessManager* Acquire(const NetworkCredentialValues& credential, const NetworkProxyValues& proxy);
    // A new manager for one request alone, which shares no connection with
    // any other request; it goes when that request is released.
    QNetworkAccessManager* AcquireSeparate(const NetworkCredentialValues& credential,
                                           const NetworkProxyValues& proxy);
    void Release(QNetworkAccessManager* manager);
    // A reply of that manager failed in its connection: the next Acquire
    // makes a new manager, unless that one has been replaced already.
    void RenewAfterFailureOf(QNetworkAccessManager* manager) { renew_ = renew_ || manager == current_; }
    // Deletes every manager now, with the replies still on them.
    void DeleteAll();

    // Managers made so far; any thread.
    int32_t CreatedCount() const { return created_.load(); }

private:
    struct Entry {
        QNetworkAccessManager* manager;
        NetworkCredentialValues credential;
        NetworkProxyValues proxy;
        int32_t users;
    };

    QNetworkAccessManager* Create(const NetworkCredentialValues& credential, const NetworkProxyValues& proxy);
    void RetireCurrent();
    std::vector<Entry>::iterator Find(QNetworkAccessManager* manager);

    AuthenticationHandler onAuthentication_;
    std::vector<Entry> entries_;
    QNetworkAccessManager* current_ = nullptr;
    bool renew_ = false;
    std::atomic<int32_t> created_{0};
};

}  // namespace quenna::net
