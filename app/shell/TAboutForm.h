#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// "About Tessivox": the program's name, version and credits.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 338, kClientHeight = 293;

    explicit TAboutForm(QWidget* parent = nullptr);

    QLabel* IconImage;
    QPlainTextEdit* Memo1;  // read-only; never keeps the focus
    QPushButton* Button1;   // "OK"

    // Closing the box by its frame ends it with OK, as the button does.
    void reject() override { accept(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
