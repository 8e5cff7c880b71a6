/*
 * Connects one reply's signals to those callbacks that are set, each call passing the silenced_
 * check first.
 */
#include "framework/net/QtNetworkReplySignalAdapter.h"

namespace quenna::net {

QtNetworkReplySignalAdapter::QtNetworkReplySignalAdapter(QNetworkReply* reply, Callbacks callbacks)
    : reply_(reply), callbacks_(std::move(callbacks)) {
    Forward(&QNetworkReply::finished, callbacks_.finished);
    Forward(&QNetworkReply::metaDataChanged, callbacks_.metaDataChanged);
    Forward(&QIODevice::readyRead, callbacks_.readyRead);
    Forward(&QNetworkReply::downloadProgress, callbacks_.downloadProgress);
    Forward(&QNetworkReply::uploadProgress, callbacks_.uploadProgress);
    Forward(&QNetworkReply::sslErrors, callbacks_.sslErrors);
}

QtNetworkReplySignalAdapter::~QtNetworkReplySignalAdapter() {
    // The pointer is null if the reply has already been deleted, for instance along with its
    // manager.
    if (reply_) reply_->deleteLater();
}

template <class Signal, class... Args>
void QtNetworkReplySignalAdapter::Forward(Signal signal, const std::function<void(Args...)>& callback) {
    if (!callback) return;
    // The callback is captured by reference, so Forward may only be given members of callbacks_,
    // which live as long as the adapter.
    connect(reply_.data(), signal, this, [this, &callback](Args... args) {
        if (!silenced_) callback(args...);
    });
}

}  // namespace quenna::net
