#include "app/view/PreviewPage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrlQuery>

#include "app/view/LocalPaths.h"
#include "app/view/WebText.h"

namespace Corvane {

namespace {

// Leaves room for ".html" within the usual 255-byte limit of a file name.
constexpr int kLongestPlainId = 200;

bool IsPlainFileName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
    return name.size() <= kLongestPlainId && plain.match(name).hasMatch();
}

// Where a line of the page carries the video address, and so how it is escaped.
enum class Address { None, InScriptString, InAttribute };

struct PageLine {
    const char* text;
    Address address = Address::None;
    const char* afterAddress = "";
};

const PageLine kPageLines[] = {
    {"<!DOCTYPE html>"},
    {"<html>"},
    {"  <head>"},
    {"    <meta http-equiv = 'content-type' content = 'text/html; charset=UTF-8'>"},
    {"    <script type='text/javascript'> "},
    {"      function redirect(){"},
    {"        location.href='", Address::InScriptString, "'"},
    {"      }"},
    {"    </script> "},
    {"  </head>"},
    {"  <body bgcolor='#262626'>"},
    {"    <div class='Video'>"},
    {"      <video id='video' controls autoplay playsinline preload='metadata' style ='width:100%; height:100vh; "
     "text-align:left;'>"},
    {"        <source src='", Address::InAttribute, "' onerror='redirect()'>"},
    {"      </video>"},
    {"    </div>"},
    {"    <div style='color:#ffffff; text-align:right;'>"},
    {"      <div id='Resolution'></div>"},
    {"    </div>"},
    {"    <script type='text/javascript'>"},
    {"      var element = document.getElementById( 'video' ); "},
    {"      var intervalId = setInterval( function () {"},
    {"        if ( element.readyState >= HTMLMediaElement.HAVE_METADATA ) {"},
    {"          var width = element.videoWidth;"},
    {"          var height = element.videoHeight;"},
    {""},
    {"          clearInterval( intervalId );"},
    {"          document.getElementById('Resolution').innerHTML = width + ' X ' + height;"},
    {"        }"},
    {"      }, 500 );"},
    {"      element.load();"},
    {"    </script>"},
    {"  </body>"},
    {"</html>"},
};

QString PageText(const QUrl& videoUrl) {
    // QUrlQuery joins with "&" when the address already has a query.
    QUrl url = videoUrl;
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("ignoreTraffic"), QStringLiteral("true"));
    url.setQuery(query);
    const QString address = url.toString(QUrl::FullyEncoded);

    QString page;
    for (const PageLine& line : kPageLines) {
        page += QString::fromUtf8(line.text);
        switch (line.address) {
            case Address::InScriptString:
                page += EscapeJavaScriptString(address);
                break;
            case Address::InAttribute:
                page += EscapeHtml(address);
                break;
            case Address::None:
                break;
        }
        page += QString::fromUtf8(line.afterAddress);
        page += QLatin1Char('\n');
    }
    return page;
}

}  // namespace

std::optional<QUrl> StreamUrlForPreview(const std::string& streamUrl) {
    const QUrl url(QString::fromStdString(streamUrl));
    if (!IsWebUrl(url)) {
        return std::nullopt;
    }
    return url;
}

std::string PreviewPagePath(const std::string& directory, const std::string& globalClipId) {
    QString name = QString::fromStdString(globalClipId);
    if (!IsPlainFileName(name)) {
        name = QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::fromStdString(globalClipId), QCryptographicHash::Sha256).toHex());
    }
    return QDir(QString::fromStdString(directory)).filePath(name + QStringLiteral(".html")).toStdString();
}

bool WritePreviewHtml(const std::string& filePath, const QUrl& videoUrl) {
    QSaveFile file(QString::fromStdString(filePath));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray page = PageText(videoUrl).toUtf8();
    return file.write(page) == page.size() && file.commit();
}

bool OpenPreviewPage(const std::string& directory, const std::string& globalClipId, const QUrl& videoUrl) {
    if (!QDir(QString::fromStdString(directory)).exists() && !MakeDirectory(directory)) {
        return false;
    }
    const std::string page = PreviewPagePath(directory, globalClipId);
    return WritePreviewHtml(page, videoUrl) && OpenLocalPath(page);
}

}  // namespace Corvane
