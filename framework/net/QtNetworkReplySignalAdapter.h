#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslError>

#include <functional>

namespace quenna::net {

// Watches one reply on its own thread and hands its signals to callbacks.
// The connections live as long as the adapter; destroying the adapter
// schedules the deletion of the reply.
class QtNetworkReplySignalAdapter final : public QObject {
public:
    struct Callbacks {
        std::function<void()> finished;
        std::function<void()> metaDataChanged;
        std::function<void()> readyRead;
        std::function<void(qint64 bytesReceived, qint64 bytesTotal)> downloadProgress;
        std::function<void(qint64 bytesSent, qint64 bytesTotal)> uploadProgress;
        // Why the peer's certificate was refused (the reply then fails).
        std::function<void(const QList<QSslError>& errors)> sslErrors;
    };

    QtNetworkReplySignalAdapter(QNetworkReply* reply, Callbacks callbacks);
    ~QtNetworkReplySignalAdapter() override;

    // No callback runs after this, whatever the reply still signals.
    void Silence() { silenced_ = true; }

private:
    template <class Signal, class... Args>
    void Forward(Signal signal, const std::function<void(Args...)>& callback);

    QPointer<QNetworkReply> reply_;
    Callbacks callbacks_;
    bool silenced_ = false;
};

}  // namespace quenna::net
