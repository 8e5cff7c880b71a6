// The support page: product, version and the two support links, which are
// links only for web addresses and always show the address as text.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTextDocumentFragment>

#include "app/core/ConfigurationKeys.h"
#include "app/view/SupportInfoPanel.h"
#include "app/view/ViewController.h"
#include "tests/app/view/ViewFixtures.h"
#include "tests/app/view/ViewTestSupport.h"

namespace Corvane::test {
namespace {

// Builds a support panel on its own over a real view controller and checks the label texts, the
// link markup and what a click opens. Each test first sets or removes configuration keys, then
// calls MakePanel and reads the labels at once, without serving events, so the keys must be in
// place before the panel is made. Labels are found by object name, which ties the tests to the
// names the panel gives them.
class SupportInfoPanelTest : public ::testing::Test {
protected:
    // A panel on its own, over a view controller with the version given.
    std::unique_ptr<SupportInfoPanel> MakePanel(const QString& versionText) {
        // The context refers to the fixture's own controller and log, so both have to outlive the
        // view controller built from it.
        ViewContext context;
        context.appController = [this]() -> IAppController& { return controller_; };
        context.productTitle = QStringLiteral("Corvane Lite");
        context.versionText = versionText;
        context.logManager = log_.Manager();
        // A second call in one test would destroy the view controller that an earlier panel still
        // points to, so make one panel per test.
        view_ = std::make_unique<ViewController>(std::move(context));
        auto panel = std::make_unique<SupportInfoPanel>(view_.get(), nullptr);
        panel->resize(823, 428);
        return panel;
    }

    // The name must be that of a QLabel inside the panel, because the found pointer is used
    // without a check.
    static QString Text(const SupportInfoPanel& panel, const char* name) {
        return panel.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }

    // Members are destroyed in reverse order, so view_ goes first, while the controller and the
    // log it uses still exist.
    FakeAppController controller_;
    TestConfiguration configuration_;
    TestLog log_;
    std::unique_ptr<ViewController> view_;
};

TEST_F(SupportInfoPanelTest, ShowsTheProductItsVersionAndBothLinks) {
    configuration_.Set(ConfigKey::SupportWebSiteUrlEnglish, "https://support.test/en");
    configuration_.Set(ConfigKey::SupportWebSiteUrlJapanese, "https://support.test/ja");
    const auto panel = MakePanel(QStringLiteral("1.2.3"));
    EXPECT_EQ(Text(*panel, "appTitleLabel"), QStringLiteral("Corvane Lite"));
    EXPECT_EQ(Text(*panel, "appVersionLabel"), QStringLiteral("Ver.1.2.3"));
    EXPECT_EQ(Text(*panel, "supportSiteUrlLabel_en"), QStringLiteral("URL(ENG):"));
    EXPECT_EQ(Text(*panel, "supportSiteUrlLabel_jp"), QStringLiteral("URL(JPN):"));
    EXPECT_EQ(
        Text(*panel, "supportSiteUrlLinkLabel_en"),
        QStringLiteral("<a href=\"https://support.test/en\"><font color=#45A7D7>https://support.test/en</font></a>"));
    EXPECT_EQ(
        Text(*panel, "supportSiteUrlLinkLabel_jp"),
        QStringLiteral("<a href=\"https://support.test/ja\"><font color=#45A7D7>https://support.test/ja</font></a>"));
    EXPECT_FALSE(panel->findChild<QLabel*>(QStringLiteral("appIconLabel"))->pixmap(Qt::ReturnByValue).isNull());

    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    // Drops addresses recorded earlier, so that the list read after the click holds only what the
    // click opened.
    TakeOpenedUrls();
    auto* link = panel->findChild<QLabel*>(QStringLiteral("supportSiteUrlLinkLabel_en"));
    // The click lands near the left edge because a label can be wider than its text, and the
    // middle could then miss the link.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(4, link->height() / 2));
    EXPECT_EQ(TakeOpenedUrls(), QList<QUrl>{QUrl(QStringLiteral("https://support.test/en"))});
}

TEST_F(SupportInfoPanelTest, WithoutAVersionOrAJapaneseSiteTheCaptionsStay) {
    configuration_.Set(ConfigKey::SupportWebSiteUrlEnglish, "https://support.test/en");
    const auto panel = MakePanel(QString());
    EXPECT_EQ(Text(*panel, "appVersionLabel"), QStringLiteral("Ver."));
    EXPECT_EQ(Text(*panel, "supportSiteUrlLabel_jp"), QStringLiteral("URL(JPN):"));
    const QString japanese = Text(*panel, "supportSiteUrlLinkLabel_jp");
    // The label may still hold markup around no text, so the plain text is compared rather than
    // the raw string.
    EXPECT_TRUE(QTextDocumentFragment::fromHtml(japanese).toPlainText().isEmpty()) << japanese.toStdString();
    EXPECT_FALSE(japanese.contains(QStringLiteral("<a ")));
}

// An address from the configuration file cannot open another kind of page
// or bring its own markup into the label.
TEST_F(SupportInfoPanelTest, OnlyWebAddressesBecomeLinksAndNothingBecomesMarkup) {
    configuration_.Set(ConfigKey::SupportWebSiteUrlEnglish, "javascript:alert(1)");
    // Put in raw, the quote and the bracket would end the href and the tag, and the bold element
    // would become real markup.
    configuration_.Set(ConfigKey::SupportWebSiteUrlJapanese, "https://support.test/?q=\"><b>x</b>");
    const auto panel = MakePanel(QStringLiteral("1.2.3"));
    EXPECT_EQ(Text(*panel, "supportSiteUrlLinkLabel_en"),
              QStringLiteral("<font color=#45A7D7>javascript:alert(1)</font>"));
    const QString japanese = Text(*panel, "supportSiteUrlLinkLabel_jp");
    EXPECT_FALSE(japanese.contains(QStringLiteral("<b>"))) << japanese.toStdString();
    // In the href the quote becomes %22 and the angle brackets %3C and %3E, while the slash stays
    // as it is.
    EXPECT_TRUE(japanese.startsWith(QStringLiteral("<a href=\"https://support.test/?q=%22%3E%3Cb%3Ex%3C/b%3E\">")))
        << japanese.toStdString();
}

TEST_F(SupportInfoPanelTest, AMissingSiteKeyIsReportedAndThePanelStillShowsTheProduct) {
    configuration_.Remove(ConfigKey::SupportWebSiteUrlJapanese);
    // Has to exist before the panel is made, so that a message raised during construction is
    // counted.
    ShownMessages shown;
    const auto panel = MakePanel(QStringLiteral("1.2.3"));
    EXPECT_EQ(shown.Messages().size(), 1u);
    EXPECT_TRUE(log_.HasProblem("Support.WebSiteURL.Japanese"));
    EXPECT_EQ(Text(*panel, "appTitleLabel"), QStringLiteral("Corvane Lite"));
}

}  // namespace
}  // namespace Corvane::test
