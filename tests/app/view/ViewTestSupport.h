#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QTableView>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <QUrl>

class QWidget;

#include <cstdint>
#include <ostream>
#include <vector>

// Test failures show Qt texts as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace Corvane::test {

// Every test of this program runs with the view's resources registered and
// Qt Quick on its software renderer. File, http and https URLs that the view
// hands to the desktop are recorded here instead of opening anything.

// The URLs handed to the desktop since the last call, in order.
QList<QUrl> TakeOpenedUrls();

// One language's texts for as long as the object lives.
class ScopedLanguage {
public:
    explicit ScopedLanguage(const QString& languageCode);
    ~ScopedLanguage();
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

    bool IsLoaded() const { return loaded_; }

private:
    QTranslator translator_;
    bool loaded_ = false;
};

// Collects Qt's warnings (and worse) for as long as the object lives, but
// the offscreen platform's notes on what it cannot do.
class ScopedWarningCollector {
public:
    ScopedWarningCollector();
    ~ScopedWarningCollector();
    ScopedWarningCollector(const ScopedWarningCollector&) = delete;
    ScopedWarningCollector& operator=(const ScopedWarningCollector&) = delete;

    const QStringList& Warnings() const;
};

// Checks the model's signals and answers while it lives; Qt reports what is
// wrong as warnings, and the test fails on any.
class CheckedModel {
public:
    explicit CheckedModel(QAbstractItemModel* model)
        : tester_(model, QAbstractItemModelTester::FailureReportingMode::Warning) {}
    ~CheckedModel() {
        EXPECT_TRUE(warnings_.Warnings().isEmpty()) << warnings_.Warnings().join(QLatin1Char('\n')).toStdString();
    }
    CheckedModel(const CheckedModel&) = delete;
    CheckedModel& operator=(const CheckedModel&) = delete;

private:
    ScopedWarningCollector warnings_;
    QAbstractItemModelTester tester_;
};

// A file of the source tree, relative to its top.
QString SourceFile(const QString& relativePath);

// The program's font (ProgramFont, as start-up sets it) for as long as the object lives.
class ScopedProgramFont {
public:
    ScopedProgramFont();
    ~ScopedProgramFont();
    ScopedProgramFont(const ScopedProgramFont&) = delete;
    ScopedProgramFont& operator=(const ScopedProgramFont&) = delete;

private:
    QFont previous_;
};

// Texts that do not fit where a form shows them, one line each: the entries
// that a combo box below root cuts when it shows them (drawn as its style
// draws them), those that the list of a shown combo box cuts when it drops
// down (each list is opened and closed again), and the columns of tables
// below root whose header text is wider than the column.
QStringList ClippedTexts(QWidget& root);

// Whether the view shows the text of index, too wide for its cell, on one
// line cut with "…" at the cell's end: past the text's last "/", where a
// wrapped line breaks.
::testing::AssertionResult ShowsCutWithEllipsis(QAbstractItemView& view, const QModelIndex& index);

// The shot ids of the rows selected in a table of downloaded shots, in increasing order.
std::vector<int64_t> SelectedShotIds(const QTableView& table);

// Saves a picture of the widget as <build>/screenshots/<name>; false when it cannot.
bool SaveScreenshot(QWidget& widget, const QString& name);

}  // namespace Corvane::test
