#include "TUnknownContraptionsForm.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <map>

#include "KWWindowPlace.h"

namespace {

const char* const kMemoLines[] = {
    "The selected Tessivox document could not be opened successfully as ",
    "it makes use of contraptions that are unavailable. The available portions of ",
    "the document will be loaded into a new untitled document.",
    "",
    "Unavailable contraptions used by this document are listed below, these are ",
    "likely to be third-party plugins. To open the document successfully, exit ",
    "Tessivox and install the listed plugins.",
};

constexpr int kMemoHeight = 117;  // the design's; taller where this system's font needs it

// The memo's text: a line that ends in a blank runs on into the next, so that each paragraph wraps
// as one at whatever width this system's font needs, as the lines did at the design's font.
QString MemoText()
{
    QString text;
    for (const char* line : kMemoLines) {
        text += QString::fromLatin1(line);
        if (!text.endsWith(u' ')) text += u'\n';
    }
    text.chop(1);
    return text;
}

bool NameBefore(const std::string& a, const std::string& b)
{
    const int folded = QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

}  // namespace

TUnknownContraptionsForm::TUnknownContraptionsForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Document Contains Unavailable Contraptions");
    // The client area of a 434 x 307 window with its frame and caption.
    setFixedSize(426, 280);

    Image1 = new QLabel(this);
    Image1->setGeometry(11, 11, 32, 32);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(60, 11, 352, kMemoHeight);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFocusPolicy(Qt::NoFocus);
    // No scroll bars: the memo is as tall as its text (below).
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->viewport()->setCursor(Qt::ArrowCursor);
    Memo1->setTextInteractionFlags(Qt::NoTextInteraction);
    Memo1->setBackgroundRole(QPalette::Window);
    Memo1->viewport()->setBackgroundRole(QPalette::Window);
    const QString text = MemoText();
    Memo1->setPlainText(text);
    Memo1->viewport()->installEventFilter(this);

    ListView1 = new QTreeWidget(this);
    ListView1->setGeometry(58, 130, 352, 103);
    ListView1->setRootIsDecorated(false);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels({"Contraption ", "Times Used"});
    ListView1->setColumnWidth(0, 248);
    ListView1->setColumnWidth(1, 100);

    Button1 = new QPushButton("OK", this);
    Button1->setGeometry(335, 246, 76, 24);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    // The whole text shows: where this system's font sets it taller than the memo, the memo grows
    // and the list, the button and the dialog move down with it. The text is measured a little
    // narrower than the memo lays it out, so that the memo never needs more lines than measured.
    const int margin = static_cast<int>(std::ceil(Memo1->document()->documentMargin()));
    const QRect room(0, 0, Memo1->width() - 2 * margin - 2, 1 << 20);
    const int textHeight = Memo1->fontMetrics().boundingRect(room, Qt::TextWordWrap, text).height() + 2 * margin;
    if (const int grown = textHeight - kMemoHeight; grown > 0) {
        Memo1->resize(Memo1->width(), kMemoHeight + grown);
        for (QWidget* below : {static_cast<QWidget*>(ListView1), static_cast<QWidget*>(Button1)})
            below->move(below->x(), below->y() + grown);
        setFixedSize(width(), height() + grown);
    }

    // In the middle of the screen, not over the window that asked.
    new KWPlaceKeeper(this, KWPlaceKeeper::ScreenCentre);
}

std::vector<std::pair<std::string, int>> TUnknownContraptionsForm::CountNames(const std::vector<std::string>& typeNames)
{
    std::map<std::string, int> counts;
    for (const std::string& name : typeNames) ++counts[name];
    std::vector<std::pair<std::string, int>> rows(counts.begin(), counts.end());
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return NameBefore(a.first, b.first); });
    return rows;
}

int TUnknownContraptionsForm::Execute(const std::vector<std::string>& typeNames)
{
    ListView1->setUpdatesEnabled(false);
    ListView1->clear();
    for (const auto& [name, count] : CountNames(typeNames))
        new QTreeWidgetItem(ListView1, {QString::fromStdString(name), QString::number(count)});
    ListView1->setUpdatesEnabled(true);
    Button1->setFocus();
    return exec();
}

bool TUnknownContraptionsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonPress) {
        Memo1MouseDown();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The memo never takes the focus, so it never shows a caret.
void TUnknownContraptionsForm::Memo1MouseDown() { Button1->setFocus(); }

void TUnknownContraptionsForm::Button1Click() { done(QDialog::Accepted); }
