#pragma once

#include <QString>

class QUrl;

namespace Corvane {

// Outside text that goes into an HTML page or a script, and addresses that
// may become links. Every page and link the view writes goes through these.

// For HTML text and for attribute values in single or double quotes:
// & < > " ' become character references.
QString EscapeHtml(const QString& text);

// For a string literal in single or double quotes inside a <script> element:
// backslash, both quotes, < > & and every character outside printable ASCII
// become escapes, so the text can neither end the literal nor the element.
QString EscapeJavaScriptString(const QString& text);

// A valid http or https address with a host: the only kind that becomes a
// link or a page the browser loads.
bool IsWebUrl(const QUrl& url);

}  // namespace Corvane
