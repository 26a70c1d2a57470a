/*
 * Builds the welcome dialog with a layout worked out at run time. The greeting is measured with
 * the form's font, and the buttons, the check box and the dialog's height are placed below it, so
 * a bigger system font grows the dialog instead of clipping the text. The window hints give a
 * title bar without the usual frame buttons. "&Yes" opens the introductory help topic and accepts;
 * "&No" rejects. The check box is only created and placed here.
 */
#include "TInitialHelpForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

#include "KWWindowPlace.h"
#include "PXArtwork.h"
#include "PXHelpFile.h"

TInitialHelpForm::TInitialHelpForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("InitialHelpForm");
    setWindowTitle("Welcome to Tessivox");
    QFont small = font();
    small.setPixelSize(11);  // the form's 11-pixel font
    setFont(small);

    Image1 = new QLabel(this);
    Image1->setPixmap(QPixmap::fromImage(PXArtwork::ProgramIcon(32)));
    Image1->setGeometry(12, 12, 32, 32);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setFrameStyle(QFrame::NoFrame);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->viewport()->setCursor(Qt::ArrowCursor);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->document()->setDocumentMargin(0);
    QPalette face = Memo1->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    Memo1->setPalette(face);
    const QString text = "Welcome to Tessivox, the modular real-time audio environment.\n"
                         "\n"
                         // The memo's last two lines are one sentence: they wrap as one paragraph.
                         "The help file contains an introductory section to help you get started "
                         "using  Tessivox. Would you like to view the introduction now?";
    Memo1->setPlainText(text);

    NoFutureCheckBox = new QCheckBox("Don't display this message in the future", this);
    Button1 = new QPushButton("&Yes", this);
    Button2 = new QPushButton("&No", this);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    // The text's height as this system's font sets it; the dialog grows when it needs to.
    constexpr int textLeft = 56, margin = 10, buttonWidth = 75, buttonHeight = 23;
    const int textWidth = kWidth - textLeft - margin;
    // The text is measured word-wrapped at 8 pixels less than the pane, and 6 is added for slack.
    // With kWidth 434 the pane is 434 - 56 - 10 = 368 wide, so the text wraps at 360.
    const int textHeight =
        Memo1->fontMetrics().boundingRect(QRect(0, 0, textWidth - 8, 10000), Qt::TextWordWrap, text).height() + 6;
    // The buttons sit 6 pixels below the text, but never above 56, which keeps them below the
    // 32-pixel icon. A 40-pixel text gives 8 + 40 + 6 = 54, which is raised to 56.
    const int buttonsTop = std::max(8 + textHeight + 6, 56);
    // The pane runs from 8 down to 6 pixels above the buttons.
    Memo1->setGeometry(textLeft, 8, textWidth, buttonsTop - 14);
    // The two buttons are right-aligned with a 6-pixel gap: "&Yes" at 434 - 10 - 150 - 6 = 268 and
    // "&No" at 434 - 10 - 75 = 349.
    Button1->setGeometry(kWidth - margin - 2 * buttonWidth - 6, buttonsTop, buttonWidth, buttonHeight);
    Button2->setGeometry(kWidth - margin - buttonWidth, buttonsTop, buttonWidth, buttonHeight);
    NoFutureCheckBox->adjustSize();
    NoFutureCheckBox->move(textLeft, buttonsTop + buttonHeight + 8);
    // The height stays 141 unless the check box's bottom plus the 10-pixel margin needs more.
    setFixedSize(kWidth, std::max(kHeight, NoFutureCheckBox->geometry().bottom() + margin));
    Memo1->viewport()->installEventFilter(this);

    new KWPlaceKeeper(this, KWPlaceKeeper::ScreenCentre);
}

void TInitialHelpForm::Button1Click()
{
    // The help is opened with this dialog as its parent before the dialog closes with accept.
    ShowHelpContext(kHelpIntroduction, this);
    accept();
}

void TInitialHelpForm::Button2Click() { reject(); }

bool TInitialHelpForm::eventFilter(QObject* watched, QEvent* event)
{
    // A press on the text sends the focus to "&Yes": the text never keeps it.
    if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonPress) Button1->setFocus();
    // The press is passed on, not consumed.
    return QDialog::eventFilter(watched, event);
}
