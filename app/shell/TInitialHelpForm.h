#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// "Welcome to Tessivox": offers the help's introduction on the first starts. "&Yes" opens it,
// "&No" does not; the check box asks never to be offered it again.
class TInitialHelpForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 434, kHeight = 141;

    explicit TInitialHelpForm(QWidget* parent = nullptr);

    QLabel* Image1;                  // 32 by 32, the program's icon
    QPlainTextEdit* Memo1;           // the greeting
    QCheckBox* NoFutureCheckBox;     // "Don't display this message in the future"
    QPushButton* Button1;            // "&Yes", the default
    QPushButton* Button2;            // "&No"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Button1Click();
    void Button2Click();
};
