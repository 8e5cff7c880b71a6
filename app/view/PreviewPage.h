#pragma once

#include <QUrl>
#include <optional>
#include <string>

namespace Corvane {

// The preview page: a small HTML file that lets the desktop's browser play a
// shot, the stream of the service or a combined file on disk. Both monitors
// open their previews through OpenPreviewPage. GUI thread only.

// The stream URL of a shot's metadata as the page may play it: http or
// https only; anything else (a file or script URL, no URL at all) gives none.
std::optional<QUrl> StreamUrlForPreview(const std::string& streamUrl);

// The page file of a clip in directory: the global clip id and ".html" when
// the id is one plain file name (letters, digits, "-", "_", ".", not
// starting with "."), otherwise a hash of the id, so the page never leaves
// the directory.
std::string PreviewPagePath(const std::string& directory, const std::string& globalClipId);

// Writes the page that plays videoUrl, with "ignoreTraffic=true" added to its
// query, replacing the file whole. False when it could not be written.
bool WritePreviewHtml(const std::string& filePath, const QUrl& videoUrl);

// Creates directory when it is missing, writes the clip's page into it and
// opens the page in the desktop's browser. False when nothing was opened.
bool OpenPreviewPage(const std::string& directory, const std::string& globalClipId, const QUrl& videoUrl);

}  // namespace Corvane
