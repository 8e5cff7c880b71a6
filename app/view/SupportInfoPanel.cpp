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

const QColor kLinkColor(69, 167, 215);

QLabel* NewLabel(const char* name, const QString& text, int pointSize, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(pointSize);
    label->setFont(font);
    return label;
}

QWidget* NewPadding(const char* name, QWidget* parent) {
    auto* padding = new QWidget(parent);
    padding->setObjectName(QString::fromLatin1(name));
    return padding;
}

// A caption with a link label under it.
QWidget* NewLinkBlock(const char* blockName, const char* captionName, const char* caption, const char* linkName,
                      QLabel*& link, QWidget* parent) {
    auto* block = new QWidget(parent);
    block->setObjectName(QString::fromLatin1(blockName));
    auto* layout = new QVBoxLayout(block);
    layout->setSpacing(3);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(NewLabel(captionName, QString::fromLatin1(caption), 12, block));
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
    setStyleSheet(QStringLiteral("#SupportInfoPanel {  background-color: #000; }\n"
                                 "*{ color: white; background-color: #0000; }\n"));

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);

    QWidget* top = NewPadding("paddingWidget4", this);
    top->setFixedHeight(50);
    top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    grid->addWidget(top, 0, 1);

    auto* product = new QWidget(this);
    product->setObjectName(QStringLiteral("widget"));
    product->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* productGrid = new QGridLayout(product);
    productGrid->setObjectName(QStringLiteral("gridLayout"));
    productGrid->setSpacing(6);
    productGrid->setContentsMargins(11, 11, 11, 11);
    auto* icon = new QLabel(product);
    icon->setObjectName(QStringLiteral("appIconLabel"));
    icon->setFixedSize(81, 81);
    productGrid->addWidget(icon, 0, 0, 2, 1);
    const ViewContext& context = viewController->Context();
    QLabel* title = NewLabel("appTitleLabel", context.productTitle, 24, product);
    title->setTextFormat(Qt::PlainText);
    productGrid->addWidget(title, 0, 1);
    QLabel* version = NewLabel("appVersionLabel", QStringLiteral("Ver.") + context.versionText, 16, product);
    version->setTextFormat(Qt::PlainText);
    productGrid->addWidget(version, 1, 1);
    grid->addWidget(product, 1, 1);

    QLabel* englishLink = nullptr;
    QLabel* japaneseLink = nullptr;
    grid->addWidget(NewPadding("paddingWidget1", this), 2, 0);
    grid->addWidget(NewLinkBlock("widget2", "supportSiteUrlLabel_en", "URL(ENG):", "supportSiteUrlLinkLabel_en",
                                 englishLink, this),
                    2, 1);
    grid->addWidget(NewPadding("paddingWidget2", this), 2, 2);
    grid->addWidget(NewLinkBlock("widget3", "supportSiteUrlLabel_jp", "URL(JPN):", "supportSiteUrlLinkLabel_jp",
                                 japaneseLink, this),
                    3, 1);
    QWidget* bottom = NewPadding("paddingWidget3", this);
    bottom->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    grid->addWidget(bottom, 4, 1);

    SetScaledPixmap(icon, ":/Resource/Image/Corvane.png");

    std::string english;
    std::string japanese;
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
