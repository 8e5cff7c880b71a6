#include "framework/net/QtNetworkReplySignalAdapter.h"

namespace quenna::net {

QtNetworkReplySignalAdapter::QtNetworkReplySignalAdapter(QNetworkReply* reply, Callbacks callbacks)
    : reply_(reply), callbacks_(std::move(callbacks)) {
    if (callbacks_.finished) {
        connect(reply, &QNetworkReply::finished, this, [this] { callbacks_.finished(); });
    }
    if (callbacks_.metaDataChanged) {
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] { callbacks_.metaDataChanged(); });
    }
    if (callbacks_.readyRead) {
        connect(reply, &QIODevice::readyRead, this, [this] { callbacks_.readyRead(); });
    }
    if (callbacks_.downloadProgress) {
        connect(reply, &QNetworkReply::downloadProgress, this,
                [this](qint64 received, qint64 total) { callbacks_.downloadProgress(received, total); });
    }
    if (callbacks_.uploadProgress) {
        connect(reply, &QNetworkReply::uploadProgress, this,
                [this](qint64 sent, qint64 total) { callbacks_.uploadProgress(sent, total); });
    }
}

QtNetworkReplySignalAdapter::~QtNetworkReplySignalAdapter() {
    if (reply_) reply_->deleteLater();
}

}  // namespace quenna::net
