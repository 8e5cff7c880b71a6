/*
 * Builds the page entirely in the constructor. A three-column grid holds, down its middle column,
 * a fixed spacer, the icon with title and version, two link blocks and a spacer that takes the
 * remaining height. The link labels start empty; the image and the two configured addresses are
 * put in last, once the widgets exist. When the configuration step returns false, the page is
 * still complete, but its links stay empty.
 */
#include "app/view/SupportInfoPanel.h"

#include <QColor>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <string>

#include "app/core/ConfigurationHelper.h"
#include "app/core/ConfigurationKeys.h"
#include "app/view/ConfigurationStep.h"
#include "app/view/ViewController.h"
#include "app/view/WidgetHelpers.h"

namespace Corvane {

namespace {

// MakeHyperlinkHtml writes this into the label's markup as #45A7D7.
const QColor kLinkColor(69, 167, 215);

QLabel* NewLabel(const char* name, const QString& text, int pointSize, QWidget* parent) {
    auto* label = NewNamed<QLabel>(name, parent);
    label->setText(text);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(pointSize);
    label->setFont(font);
    return label;
}

// A caption with a link label under it.
QWidget* NewLinkBlock(const char* blockName, const char* captionName, const char* caption, const char* linkName,
                      QLabel*& link, QWidget* parent) {
    auto* block = NewNamed<QWidget>(blockName, parent);
    auto* layout = new QVBoxLayout(block);
    layout->setSpacing(3);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(NewLabel(captionName, QString::fromLatin1(caption), 12, block));
    // The empty label goes back to the caller through link, because the address is read only after
    // the whole page is laid out.
    link = NewLabel(linkName, QString(), 10, block);
    link->setTextFormat(Qt::AutoText);
    layout->addWidget(link);
    return block;
}

}  // namespace

SupportInfoPanel::SupportInfoPanel(ViewController* viewController, QWidget* parent)
    : PanelBase(PanelType::SupportInfo, viewController, parent) {
    setObjectName(QStringLiteral("SupportInfoPanel"));
    resize(823, 428);
    setWindowTitle(QCoreApplication::translate("SupportInfoPanel", "SupportInfoPanel"));
    // The id selector outranks the * rule, so the panel's own background is black while the
    // widgets inside it are transparent. It matches the object name set above; with another name
    // the black rule would no longer apply.
    setStyleSheet(
        QStringLiteral("#SupportInfoPanel {  background-color: #000; }\n"
                       "*{ color: white; background-color: transparent; }\n"));

    auto* grid = NewNamed<QGridLayout>("gridLayout_2", this);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);

    QWidget* top = NewNamed<QWidget>("paddingWidget4", this);
    top->setFixedHeight(50);
    top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    grid->addWidget(top, 0, 1);

    auto* product = NewNamed<QWidget>("widget", this);
    product->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* productGrid = NewNamed<QGridLayout>("gridLayout", product);
    productGrid->setSpacing(6);
    productGrid->setContentsMargins(11, 11, 11, 11);
    auto* icon = NewNamed<QLabel>("appIconLabel", product);
    // SetScaledPixmap below scales to the label's current size, so the size must be fixed before
    // that call.
    icon->setFixedSize(81, 81);
    // The icon spans two rows, so that the title (row 0) and the version (row 1) stand beside it.
    productGrid->addWidget(icon, 0, 0, 2, 1);
    const ViewContext& context = viewController->Context();
    QLabel* title = NewLabel("appTitleLabel", context.productTitle, 24, product);
    title->setTextFormat(Qt::PlainText);
    productGrid->addWidget(title, 0, 1);
    // A version text "1.2.3" is shown as "Ver.1.2.3"; when the version is unknown, only "Ver."
    // remains.
    QLabel* version = NewLabel("appVersionLabel", QStringLiteral("Ver.") + context.versionText, 16, product);
    version->setTextFormat(Qt::PlainText);
    productGrid->addWidget(version, 1, 1);
    grid->addWidget(product, 1, 1);

    QLabel* englishLink = nullptr;
    QLabel* japaneseLink = nullptr;
    grid->addWidget(NewNamed<QWidget>("paddingWidget1", this), 2, 0);
    grid->addWidget(
        NewLinkBlock("widget2", "supportSiteUrlLabel_en", "URL(ENG):", "supportSiteUrlLinkLabel_en", englishLink, this),
        2, 1);
    grid->addWidget(NewNamed<QWidget>("paddingWidget2", this), 2, 2);
    grid->addWidget(NewLinkBlock("widget3", "supportSiteUrlLabel_jp", "URL(JPN):", "supportSiteUrlLinkLabel_jp",
                                 japaneseLink, this),
                    3, 1);
    QWidget* bottom = NewNamed<QWidget>("paddingWidget3", this);
    // The expanding policy lets this row take the spare height, which keeps the rows above
    // together at the top.
    bottom->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    grid->addWidget(bottom, 4, 1);

    SetScaledPixmap(icon, ":/Resource/Image/Corvane.png");

    std::string english;
    std::string japanese;
    // The strings are declared outside because the step fills them by reference. They are used
    // only when it returns true, so a failed read puts nothing into the labels.
    const bool read = RunConfigurationStep(this, viewController->Logger().At(__FILE__, __LINE__), [&] {
        const quenna::config::ConfigurationHelper& helper = quenna::config::ConfigurationHelper::Instance();
        helper.GetString(ConfigKey::SupportWebSiteUrlEnglish, english);
        helper.GetString(ConfigKey::SupportWebSiteUrlJapanese, japanese);
    });
    if (read) {
        MakeHyperlinkHtml(englishLink, english, &kLinkColor);
        MakeHyperlinkHtml(japaneseLink, japanese, &kLinkColor);
    }
}

}  // namespace Corvane
