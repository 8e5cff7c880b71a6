#pragma once

#include <QLabel>
#include <QString>

namespace Corvane {

// A one-line label for a text whose length the user or the service decides
// (a folder, an address, an account). It shows as much of the text as its
// width holds, cut in the middle with "…" so that both ends stay in view, and
// holds the whole text as its tooltip. Its size hints do not depend on the
// text, so a long one never widens the window; it cuts the text anew whenever
// its width or font changes. Set its text with SetWholeText: text() is what
// it shows. GUI thread only.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void SetWholeText(const QString& text);
    const QString& WholeText() const { return wholeText_; }

    // As narrow as the ellipsis and as tall as a line, whatever the text.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowElided();

    QString wholeText_;
};

}  // namespace Corvane
