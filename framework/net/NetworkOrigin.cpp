#include "framework/net/NetworkOrigin.h"

#include <QUrl>

namespace quenna::net {

std::optional<NetworkOrigin> OriginOf(const QUrl& url) {
    // QUrl lowers the case of scheme and host and writes IPv6 addresses in one form.
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme();
    int defaultPort = 0;
    if (scheme == QLatin1String("http")) {
        defaultPort = 80;
    } else if (scheme == QLatin1String("https")) {
        defaultPort = 443;
    } else {
        return std::nullopt;
    }
    return NetworkOrigin{scheme.toStdString(), url.host().toStdString(), url.port(defaultPort)};
}

std::optional<NetworkOrigin> OriginOf(const std::string& url) {
    return OriginOf(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
}

}  // namespace quenna::net
