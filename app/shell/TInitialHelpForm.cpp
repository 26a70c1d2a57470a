#include "TInitialHelpForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "PXArtwork.h"
#include "PXHelpFile.h"

TInitialHelpForm::TInitialHelpForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName("InitialHelpForm");
    setWindowTitle("Welcome to Tessivox");
    setFixedSize(kWidth, kHeight);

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
    QPalette face = Memo1->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    Memo1->setPalette(face);
    Memo1->setPlainText("Welcome to Tessivox, the modular real-time audio environment.\n"
                        "\n"
                        "The help file contains an introductory section to help you get started \n"
                        "using  Tessivox. Would you like to view the introduction now?");
    Memo1->setGeometry(56, 8, kWidth - 64, 72);
    Memo1->viewport()->installEventFilter(this);

    NoFutureCheckBox = new QCheckBox("Don't display this message in the future", this);
    NoFutureCheckBox->adjustSize();
    NoFutureCheckBox->move(56, kHeight - 30 - NoFutureCheckBox->height() / 2 + 6);

    Button1 = new QPushButton("&Yes", this);
    Button2 = new QPushButton("&No", this);
    Button1->setDefault(true);
    Button1->setGeometry(kWidth - 2 * 83, 88, 75, 25);
    Button2->setGeometry(kWidth - 83, 88, 75, 25);
    NoFutureCheckBox->move(56, 118);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
}

void TInitialHelpForm::Button1Click()
{
    ShowHelpContext(kHelpIntroduction, this);
    accept();
}

void TInitialHelpForm::Button2Click() { reject(); }

bool TInitialHelpForm::eventFilter(QObject* watched, QEvent* event)
{
    // A press on the text sends the focus to "&Yes": the text never keeps it.
    if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonPress) Button1->setFocus();
    return QDialog::eventFilter(watched, event);
}
