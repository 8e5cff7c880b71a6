/*
 * Rewrites text one UTF-16 unit at a time for use in HTML or in a script literal, and tests which
 * addresses may become links.
 */
#include "app/view/WebText.h"

#include <QUrl>

namespace Corvane {

QString EscapeHtml(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    // Output is never scanned again, so an ampersand written by a replacement is not escaped
    // twice: A&B becomes A&amp;B.
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '&':
                escaped += QLatin1String("&amp;");
                break;
            case '<':
                escaped += QLatin1String("&lt;");
                break;
            case '>':
                escaped += QLatin1String("&gt;");
                break;
            case '"':
                escaped += QLatin1String("&quot;");
                break;
            case '\'':
                escaped += QLatin1String("&#39;");
                break;
            default:
                escaped += c;
                break;
        }
    }
    return escaped;
}

QString EscapeJavaScriptString(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const ushort code = c.unicode();
        const bool plain = code >= 0x20 && code < 0x7F && code != '\\' && code != '\'' && code != '"' && code != '<' &&
                           code != '>' && code != '&';
        if (plain) {
            escaped += c;
        } else {
            escaped += QString::asprintf("\\u%04X", code);
        }
    }
    return escaped;
}

bool IsWebUrl(const QUrl& url) {
    // QUrl keeps the scheme in lower case, so HTTP passes too.
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

}  // namespace Corvane
