/*
 * Builds the fixed-size About dialog by hand: an icon label, a borderless read-only text pane
 * coloured like the dialog, and a default OK button that accepts it. The version string is
 * inserted into the pane's text after it is set, so the text literal and kVersionText stay
 * separate. Mouse presses on the pane's viewport are filtered so the focus goes back to OK. A
 * KWPlaceKeeper is made with the dialog and ScreenCentre, and its pointer is not kept.
 */
#include "TAboutForm.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include "KWWindowPlace.h"
#include "PXArtwork.h"
#include "PXVersion.h"

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName("AboutForm");
    setWindowTitle("About Tessivox");
    setFixedSize(kClientWidth, kClientHeight);
    QFont small = font();
    small.setPixelSize(11);  // the form's 11-pixel font
    setFont(small);

    IconImage = new QLabel(this);
    IconImage->setPixmap(QPixmap::fromImage(PXArtwork::ProgramIcon(48)));
    IconImage->setGeometry(16, 16, 48, 48);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setFrameStyle(QFrame::NoFrame);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->viewport()->setCursor(Qt::ArrowCursor);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette face = Memo1->palette();
    // The pane's Base colour takes the Button colour, so the text shows on the same face as the
    // dialog instead of a white box.
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    Memo1->setPalette(face);
    Memo1->setPlainText(
        "Tessivox\n"
        "\n"
        "A modular real-time audio environment: patch generators, instruments, effects and filters "
        "together and play them live, from MIDI controllers and automation.\n"
        "\n"
        "The VST plug-in interface follows the publisher's VST Plug-In SDK. VST is a trademark of "
        "Steinberg Media Technologies GmbH.\n"
        "\n"
        "Built on Qt 6 and ALSA. Pictures and icons are drawn by the program itself.");
    // The version goes after the second line's text.
    QTextCursor cursor(Memo1->document()->findBlockByNumber(1));
    // Block 1 is the empty line after the name, so the version fills that line and the description
    // follows on the next one.
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(kVersionText);
    Memo1->document()->setDocumentMargin(0);
    // The pane starts right of the 48-pixel icon. Its width is 338 - 96 = 242 and its height is
    // 293 - 66 = 227, ending at 245, above the button.
    Memo1->setGeometry(80, 18, kClientWidth - 96, kClientHeight - 66);
    Memo1->viewport()->installEventFilter(this);

    Button1 = new QPushButton("OK", this);
    Button1->setDefault(true);
    // The 75-pixel button is centred: (338 - 75) / 2 = 131 across, and 293 - 38 = 255 down.
    Button1->setGeometry((kClientWidth - 75) / 2, kClientHeight - 38, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    new KWPlaceKeeper(this, KWPlaceKeeper::ScreenCentre);
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed and still passed on, so the pane handles the press as usual.
    if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonPress) Button1->setFocus();
    return QDialog::eventFilter(watched, event);
}
