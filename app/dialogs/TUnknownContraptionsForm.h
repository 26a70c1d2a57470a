#pragma once

#include <QDialog>

#include <string>
#include <utility>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

// Lists the contraption types a document uses that have no maker here, with how often each is
// used, after the rest of the document was loaded.
class TUnknownContraptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TUnknownContraptionsForm(QWidget* parent = nullptr);

    // Shows the names (one entry per contraption) counted and sorted; returns the modal result.
    int Execute(const std::vector<std::string>& typeNames);

    // Each name once with its count, sorted by name (case first ignored, then respected).
    static std::vector<std::pair<std::string, int>> CountNames(const std::vector<std::string>& typeNames);

    QLabel* Image1;
    QPlainTextEdit* Memo1;
    QTreeWidget* ListView1;
    QPushButton* Button1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Memo1MouseDown();
    void Button1Click();
};
