// The shared message box: how it is set up for each kind of message, what it
// returns when the user closes it, and the seam that answers it in tests.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "app/view/FormStyle.h"
#include "app/view/MessageBox.h"
#include "tests/app/view/ViewTestSupport.h"

namespace Corvane::test {
namespace {

// What a box looked like when it was run.
struct SeenBox {
    QString text;
    QString title;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    bool staysOnTop = false;
    QStringList captions;
    bool plainText = false;
};

SeenBox Describe(QMessageBox& box) {
    SeenBox seen;
    seen.text = box.text();
    seen.title = box.windowTitle();
    seen.buttons = box.standardButtons();
    seen.icon = box.icon();
    seen.defaultButton =
        box.defaultButton() != nullptr ? box.standardButton(box.defaultButton()) : QMessageBox::NoButton;
    seen.staysOnTop = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    const QLabel* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    seen.plainText = label != nullptr && label->textFormat() == Qt::PlainText;
    for (QAbstractButton* button : box.buttons()) {
        seen.captions.append(button->text());
    }
    seen.captions.sort();
    return seen;
}

struct KindCase {
    const char* name;
    std::function<void(QWidget*, const QString&)> show;
    const char* title;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon;
    QMessageBox::StandardButton defaultButton;
    QStringList captions;  // sorted, in Japanese
};

TEST(MessageBox, EachKindIsSetUpWithItsButtonsIconTitleAndCaptions) {
    const ScopedLanguage japanese(QStringLiteral("ja"));
    const KindCase cases[] = {
        {"error", ShowErrorMessage, "エラー", QMessageBox::Ok, QMessageBox::Critical, QMessageBox::NoButton, {"OK"}},
        {"warning", ShowWarningMessage, "警告", QMessageBox::Ok, QMessageBox::Warning, QMessageBox::NoButton, {"OK"}},
        {"confirmation",
         [](QWidget* parent, const QString& text) { ConfirmYesNo(parent, text); },
         "確認",
         QMessageBox::Yes | QMessageBox::No,
         QMessageBox::NoIcon,
         QMessageBox::No,
         {"いいえ", "はい"}},
        {"any buttons",
         [](QWidget* parent, const QString& text) {
             ShowMessageBox(parent, text, QStringLiteral("t"), QMessageBox::Ok | QMessageBox::Cancel,
                            QMessageBox::Warning, QMessageBox::Cancel);
         },
         "t",
         QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Warning,
         QMessageBox::Cancel,
         {"OK", "キャンセル"}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        SeenBox seen;
        const ScopedMessageBoxAnswer answer([&](QMessageBox& box) {
            seen = Describe(box);
            return int{QMessageBox::Ok};
        });
        // A first line that looks like markup (a name from the service) shows as it stands.
        c.show(nullptr, QStringLiteral("<b>line</b> one\nline two"));
        EXPECT_EQ(seen.text, QStringLiteral("<b>line</b> one\nline two"));
        EXPECT_TRUE(seen.plainText);
        EXPECT_EQ(seen.title, QString::fromUtf8(c.title));
        EXPECT_EQ(seen.buttons, c.buttons);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.defaultButton, c.defaultButton);
        EXPECT_TRUE(seen.staysOnTop);
        EXPECT_EQ(seen.captions, c.captions);
    }
}

// Boxes come up over a dark panel, over the main window (whose sheet styles
// no buttons) and over nothing: each looks the same.
TEST(MessageBox, EveryBoxHasTheOneLookWhateverItsParent) {
    QWidget panel;
    panel.setObjectName(QStringLiteral("SamplePanel"));
    panel.setStyleSheet(MakeFormStyleSheet(panel.objectName()));
    QWidget window;
    window.setStyleSheet(QStringLiteral("#centralWidget { background-color:#000; } QCheckBox { color: white; }"));
    std::vector<QImage> buttons;
    std::vector<QImage> texts;
    const ScopedMessageBoxAnswer answer([&](QMessageBox& box) {
        box.ensurePolished();
        QAbstractButton* ok = box.button(QMessageBox::Ok);
        ok->ensurePolished();
        ok->resize(ok->sizeHint());
        buttons.push_back(ok->grab().toImage());
        auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        label->ensurePolished();
        label->resize(label->sizeHint());
        texts.push_back(label->grab().toImage());
        return int{QMessageBox::Ok};
    });
    for (QWidget* parent : {&panel, &window, static_cast<QWidget*>(nullptr)}) {
        ShowErrorMessage(parent, QStringLiteral("The download was paused."));
    }
    ASSERT_EQ(buttons.size(), 3u);
    for (size_t look = 1; look < buttons.size(); ++look) {
        EXPECT_EQ(buttons[look], buttons[0]) << "parent " << look;
        EXPECT_EQ(texts[look], texts[0]) << "parent " << look;
    }
}

TEST(MessageBox, TheSeamsAnswerIsTheResultAndOnlyYesConfirms) {
    for (const int answer : {int{QMessageBox::Yes}, int{QMessageBox::No}, int{QMessageBox::Cancel}}) {
        const ScopedMessageBoxAnswer answering([answer](QMessageBox&) { return answer; });
        EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("?"), QStringLiteral("?"), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::NoIcon),
                  answer);
        EXPECT_EQ(ConfirmYesNo(nullptr, QStringLiteral("?")), answer == QMessageBox::Yes);
    }
}

TEST(MessageBox, LeavingTheSeamsScopeRestoresTheOneBefore) {
    const ScopedMessageBoxAnswer outer([](QMessageBox&) { return int{QMessageBox::No}; });
    {
        const ScopedMessageBoxAnswer inner([](QMessageBox&) { return int{QMessageBox::Yes}; });
        EXPECT_TRUE(ConfirmYesNo(nullptr, QStringLiteral("?")));
    }
    EXPECT_FALSE(ConfirmYesNo(nullptr, QStringLiteral("?")));
}

// Without the seam the box runs modally; a user's click or Escape ends it.
struct UserCase {
    const char* name;
    std::function<void(QMessageBox&)> act;
    int expected;
};

TEST(MessageBox, AShownBoxReturnsTheButtonTheUserClosedItWith) {
    const UserCase cases[] = {
        {"Yes clicked", [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }, QMessageBox::Yes},
        {"No clicked", [](QMessageBox& box) { box.button(QMessageBox::No)->click(); }, QMessageBox::No},
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, QMessageBox::No},
    };
    for (const UserCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTimer user;
        user.setInterval(10);
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                user.stop();
                c.act(*box);
            }
        });
        user.start();
        EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("Proceed?"), QStringLiteral("Confirmation"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::NoIcon, QMessageBox::No),
                  c.expected);
    }
}

}  // namespace
}  // namespace Corvane::test
