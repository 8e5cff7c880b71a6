#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "model/Repository/DateTimeOffset.h"

class QColor;
class QComboBox;
class QDate;
class QFont;
class QLabel;
class QPixmap;
class QPushButton;
class QTableView;
class QWidget;

namespace Corvane {

// Small helpers that the panels, table models and dialogs share. Paths and
// URLs are UTF-8. GUI thread only.

// The lowest selected row of the table, -1 when nothing is selected.
int GetSelectedRows(const QTableView* table);

// A new widget or layout of a form, with its object name, owned by parent
// (a layout without a parent is owned by the layout it is added to).
template <class Part>
Part* NewNamed(const char* objectName, QWidget* parent) {
    auto* part = new Part(parent);
    part->setObjectName(QString::fromLatin1(objectName));
    return part;
}

// Loads an image. With width and height of at least 1 it is scaled, keeping
// its aspect ratio, to the larger of width and height pixels wide (the
// thumbnails pass a square, so they come out that wide). A null pixmap when
// the file cannot be read.
QPixmap LoadPixmap(const std::string& path, int width, int height);

// Shows the image at path scaled to the label's size.
void SetScaledPixmap(QLabel* label, const std::string& path);

// Gives the button the look of the images ":/Resource/Image/<name>.png" and
// its "_Hover", "_Active" (pressed) and "_Disable" variants, at its icon size.
void MakeButtonStyleSheet(QPushButton* button, const std::string& imageName);

// Every combo box below root shows its current text as its tooltip, from its
// first change on (as plain text).
void InstallComboToolTips(QWidget* root);

// Changes only the point size of the widget's font.
void SetFontPointSize(QWidget* widget, int pointSize);

// The font start-up gives the whole program: the application's font in the
// family "Meiryo" at 9 points. Where that family is missing fontconfig
// picks the closest one, and the Japanese font it names for it.
QFont ProgramFont();

// Makes the label show the address. An http or https address becomes a link
// that opens in the system's browser; anything else is shown as text only.
// With a colour the address is shown in it.
void MakeHyperlinkHtml(QLabel* label, const std::string& url, const QColor* color = nullptr);

// Replaces the items with texts. With keepSelection the item equal to the
// text selected before stays selected (the last one when several are);
// otherwise, and when it is gone, the first item is selected; with
// keepSelection and the texts it holds already, nothing changes. The box and
// the list it drops down then show every item in full (FitComboBoxToItems).
void FillComboBox(QComboBox* comboBox, const QStringList& texts, bool keepSelection);

// Makes the combo box at least wide enough to show each of its items, and
// the list it drops down wide enough for the widest item beside the scroll
// bar that more items than it shows at once bring. Qt 5 sizes a box by the
// ink of its items, not by the room their text takes, which is wider for
// Japanese kana; and the form style asks for the plain list, which Qt makes
// as wide as the box and no wider. Call it again when the items change.
void FitComboBoxToItems(QComboBox* comboBox);

// Widens every column whose header text, with room for the sort mark the
// header may append, is wider than the column; columns without a header
// text and wide enough ones keep their width. Call it once the table has its
// model and its widths.
void WidenColumnsToHeaderTexts(QTableView* table, const QString& sortMark);

// A tooltip that shows the text as it is: Qt would render a text that looks
// like markup (a service's author name, say) as rich text.
QString PlainTextToolTip(const QString& text);

// The day of a date edit as the controller takes it: year, month and day, the rest 0.
Model::DateTimeOffset DayOfDate(const QDate& date);

}  // namespace Corvane
