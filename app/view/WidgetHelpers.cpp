/*
 * Holds the widget code that the panels share: selection, images, button styles, links, combo
 * boxes, column widths and tooltips. The functions keep no state; they read the widget's current
 * size, font or items and set the result once, so sizes, models and items must be in place before
 * the call. FillComboBox ends in FitComboBoxToItems, and MakeHyperlinkHtml relies on the escaping
 * and address test of WebText.
 */
#include "app/view/WidgetHelpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <cstdint>

#include "app/view/WebText.h"

namespace Corvane {

// The selection model gives rows in no promised order, so the minimum is searched: rows 7, 3 and 5
// give 3. A table without a model has no selection model and gives -1.
int GetSelectedRows(const QTableView* table) {
    const QItemSelectionModel* selection = table->selectionModel();
    if (selection == nullptr) {
        return -1;
    }
    const QModelIndexList rows = selection->selectedRows(0);
    if (rows.isEmpty()) {
        return -1;
    }
    return std::min_element(rows.begin(), rows.end(),
                            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); })
        ->row();
}

QPixmap LoadPixmap(const std::string& path, int width, int height) {
    QPixmap pixmap(QString::fromStdString(path));
    // Returning on a null pixmap also keeps its zero width out of the division below.
    if (pixmap.isNull() || width < 1 || height < 1) {
        return pixmap;
    }
    // At least one pixel high: a very wide image would otherwise give nothing.
    const int64_t boundHeight = std::max<int64_t>(1, int64_t{pixmap.height()} * height / pixmap.width());
    // Expanding fills the box of width by boundHeight. A 1600 by 800 image asked for at 100 by 100
    // has a bound of 50 and comes out 100 by 50; at 100 by 200 the bound is 100 and it comes out
    // 200 by 100. The product is taken in 64 bits and capped before the cast to int.
    return pixmap.scaled(width, static_cast<int>(std::min<int64_t>(boundHeight, INT32_MAX)),
                         Qt::KeepAspectRatioByExpanding, Qt::FastTransformation);
}

void SetScaledPixmap(QLabel* label, const std::string& path) {
    label->setPixmap(LoadPixmap(path, label->width(), label->height()));
}

void MakeButtonStyleSheet(QPushButton* button, const std::string& imageName) {
    const QString base = QStringLiteral(":/Resource/Image/") + QString::fromStdString(imageName);
    // Closes the url( that the caller has opened and ends the rule, so each use below must follow
    // an open "background-image: url(".
    const auto image = [](const QString& path) {
        return QStringLiteral("\"") + path +
               QStringLiteral("\");    background-position: center;     background-repeat: no-repeat;}");
    };
    // The size is written into the style sheet as fixed numbers, so set the icon size before this
    // call; a later change is not followed.
    const QSize size = button->iconSize();
    button->setStyleSheet(
        QStringLiteral("QPushButton {    qproperty-icon: none;     width:") + QString::number(size.width()) +
        QStringLiteral("px ;    height:") + QString::number(size.height()) +
        QStringLiteral("px ;    background:none;    border: 0;    background-image: url(") +
        image(base + QStringLiteral(".png")) + QStringLiteral("QPushButton:hover {    background-image: url(") +
        image(base + QStringLiteral("_Hover.png")) + QStringLiteral("QPushButton:pressed {    background-image: url(") +
        image(base + QStringLiteral("_Active.png")) +
        QStringLiteral("QPushButton:disabled {    background-image: url(") +
        image(base + QStringLiteral("_Disable.png")));
}

// The search covers all levels below root but is made once: combo boxes added later get no tooltip
// from it. With the box as context object, the connection ends with the box.
void InstallComboToolTips(QWidget* root) {
    for (QComboBox* comboBox : root->findChildren<QComboBox*>()) {
        QObject::connect(comboBox, &QComboBox::currentTextChanged, comboBox,
                         [comboBox](const QString& text) { comboBox->setToolTip(PlainTextToolTip(text)); });
    }
}

void SetFontPointSize(QWidget* widget, int pointSize) {
    QFont font = widget->font();
    font.setPointSize(pointSize);
    widget->setFont(font);
}

QFont ProgramFont() {
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("Meiryo"));
    font.setPointSize(9);
    return font;
}

void MakeHyperlinkHtml(QLabel* label, const std::string& url, const QColor* color) {
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    label->setOpenExternalLinks(true);
    label->setTextFormat(Qt::RichText);

    const QString address = QString::fromStdString(url);
    QString shown = EscapeHtml(address);
    if (color != nullptr) {
        // Two digits for each part keep leading zeros: (0, 128, 255) gives #0080FF.
        shown = QString::asprintf("<font color=#%02X%02X%02X>", color->red(), color->green(), color->blue()) + shown +
                QStringLiteral("</font>");
    }
    // The test and the link use the parsed address, encoded and then escaped for the attribute,
    // while the label shows the text as it was given.
    const QUrl link(address);
    if (IsWebUrl(link)) {
        shown = QStringLiteral("<a href=\"") + EscapeHtml(link.toString(QUrl::FullyEncoded)) + QStringLiteral("\">") +
                shown + QStringLiteral("</a>");
    }
    label->setText(shown);
}

namespace {

// Order and duplicates count: the lists must match item by item.
bool HoldsTexts(const QComboBox& comboBox, const QStringList& texts) {
    if (comboBox.count() != texts.size()) return false;
    for (int item = 0; item < texts.size(); ++item) {
        if (comboBox.itemText(item) != texts[item]) return false;
    }
    return true;
}

}  // namespace

void FillComboBox(QComboBox* comboBox, const QStringList& texts, bool keepSelection) {
    // A list refilled at every added row mostly holds these texts already:
    // measuring them again each time is what would cost.
    if (keepSelection && HoldsTexts(*comboBox, texts)) return;
    // Must be read before clear, which empties the current text.
    const QString previous = comboBox->currentText();
    comboBox->clear();
    int selected = 0;
    for (const QString& text : texts) {
        comboBox->addItem(text);
        // The scan goes on after a match, so the last equal item wins: A, B, B with B selected
        // before gives index 2. Without a match the index stays 0.
        if (keepSelection && text == previous) {
            selected = comboBox->count() - 1;
        }
    }
    comboBox->setCurrentIndex(selected);
    FitComboBoxToItems(comboBox);
}

void FitComboBoxToItems(QComboBox* comboBox) {
    int widestText = 0;
    for (int item = 0; item < comboBox->count(); ++item) {
        widestText = std::max(widestText, comboBox->fontMetrics().horizontalAdvance(comboBox->itemText(item)));
    }
    QStyleOptionComboBox option;
    option.initFrom(comboBox);
    option.editable = comboBox->isEditable();
    option.frame = comboBox->hasFrame();
    // The style adds its frame and arrow to the widest text, so the width suits whichever style or
    // style sheet is in use.
    comboBox->setMinimumWidth(
        comboBox->style()
            ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widestText, comboBox->fontMetrics().height()),
                               comboBox)
            .width());

    QAbstractItemView* list = comboBox->view();
    // Polishing applies the style sheet to the list first; otherwise it could be measured with the
    // wrong font or frame.
    list->ensurePolished();
    const int scrollBar =
        comboBox->count() > comboBox->maxVisibleItems() ? list->verticalScrollBar()->sizeHint().width() : 0;
    // The frame counts on both sides: a widest item of 120, a scroll bar of 15 and a frame of 1
    // give 137.
    list->setMinimumWidth(list->sizeHintForColumn(0) + scrollBar + 2 * list->frameWidth());
}

// The table must already have its model, which is used here without a null test.
void WidenColumnsToHeaderTexts(QTableView* table, const QString& sortMark) {
    QHeaderView* header = table->horizontalHeader();
    header->ensurePolished();
    const int markWidth = header->fontMetrics().horizontalAdvance(sortMark);
    for (int section = 0; section < header->count(); ++section) {
        if (table->model()->headerData(section, Qt::Horizontal).toString().isEmpty()) {
            continue;
        }
        // With a hint of 80 and a mark of 12, a column of 70 grows to 92, while one of 100 stays
        // as it is.
        const int needed = header->sectionSizeHint(section) + markWidth;
        if (header->sectionSize(section) < needed) {
            header->resizeSection(section, needed);
        }
    }
}

QString PlainTextToolTip(const QString& text) {
    // Qt makes the same guess when it shows a tooltip, so only text it would take for markup needs
    // converting.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

// An invalid date gives 0 for year, month and day.
Model::DateTimeOffset DayOfDate(const QDate& date) {
    Model::DateTimeOffset day;
    day.year = date.year();
    day.month = date.month();
    day.day = date.day();
    return day;
}

}  // namespace Corvane
