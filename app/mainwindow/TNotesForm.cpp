#include "TNotesForm.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

#include "KWWindowPlace.h"
#include "PXArtwork.h"

namespace {

constexpr int kKeepOnScreen = 15;  // pixels of the window that stay on the screen
constexpr int kAnchorGap = 5;

}  // namespace

QRect PXNotesWindowPlacement(PXWindowBounds bounds, QRect screen, QPoint anchor)
{
    const int sx = screen.left(), sy = screen.top(), sw = screen.width(), sh = screen.height();
    const int width = std::clamp(bounds.width, std::min(TNotesForm::kMinWidth, sw), std::max(1, sw));
    const int height = std::clamp(bounds.height, std::min(TNotesForm::kMinHeight, sh), std::max(1, sh));
    const int64_t left = bounds.left, top = bounds.top;
    int y;
    if (top >= sy && top < int64_t{sy} + sh)
        y = static_cast<int>(std::min<int64_t>(top, sy + sh - kKeepOnScreen));
    else
        y = anchor.y() + kAnchorGap;
    int x;
    if (left >= sx && left < int64_t{sx} + sw)
        x = static_cast<int>(std::min<int64_t>(left, sx + sw - kKeepOnScreen));
    else
        x = anchor.x() - kAnchorGap - width;
    // The anchor itself may lie near an edge: the window never starts off the screen.
    x = std::max(x, sx);
    y = std::clamp(y, sy, std::max(sy, sy + sh - kKeepOnScreen));
    return QRect(x, y, width, height);
}

TNotesForm::TNotesForm(QWidget* mainWindow) : QWidget(mainWindow, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("NotesForm");
    setWindowTitle("Notes");
    setWindowIcon(QIcon(QPixmap::fromImage(PXArtwork::NotesIcon(32))));
    resize(kDesignWidth, kDesignHeight);
    setMinimumSize(kMinWidth, kMinHeight);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setTabChangesFocus(false);  // tab characters go into the text
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo);
    connect(Memo, &QPlainTextEdit::textChanged, this, [this] { MemoChange(); });
    Memo->installEventFilter(this);
    Memo->viewport()->installEventFilter(this);

    FormCreate();
}

TNotesForm::~TNotesForm() = default;

void TNotesForm::SetText(const QString& text)
{
    const bool hadPieces = !pieceStarts.empty();
    pieceStarts.clear();
    if (hadPieces) {
        // A text document keeps the room of every cursor it ever held and walks all of it on each
        // change: after a cursor a piece, the next text goes into a fresh document.
        QTextDocument* old = Memo->document();
        auto* fresh = new QTextDocument(Memo);
        fresh->setDocumentLayout(new QPlainTextDocumentLayout(fresh));
        fresh->setDefaultFont(old->defaultFont());
        fresh->setDefaultTextOption(old->defaultTextOption());
        fresh->setDocumentMargin(old->documentMargin());
        // The memo's first document belongs to its text control, which deletes it here; the ones
        // made here belong to the memo and go when they are replaced.
        const bool ours = old->parent() == Memo;
        Memo->setDocument(fresh);
        if (ours) delete old;
    }
    QString shown;
    shown.reserve(text.size() + text.size() / kPiece);
    std::vector<qsizetype> breaks;  // positions in `shown` where a piece continues a line
    qsizetype lineStart = 0;
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0) lineEnd = text.size();
        qsizetype at = lineStart;
        if (lineEnd - lineStart > kLongLine) {
            while (lineEnd - at > kPiece) {
                qsizetype cut = at + kPiece;
                if (text.at(cut).isLowSurrogate()) --cut;  // a character stays whole
                shown += QStringView(text).mid(at, cut - at);
                shown += u'\n';
                breaks.push_back(shown.size());
                at = cut;
            }
        }
        shown += QStringView(text).mid(at, lineEnd - at);
        if (lineEnd == text.size()) break;
        shown += u'\n';
        lineStart = lineEnd + 1;
    }
    Memo->setPlainText(shown);
    pieceStarts.reserve(breaks.size());
    // Inside an edit block a cursor put in place does not lay out its paragraph to learn its
    // column: the pieces stay unlaid until they come into view.
    QTextCursor placing(Memo->document());
    placing.beginEditBlock();
    for (const qsizetype at : breaks) {
        QTextCursor cursor(Memo->document());
        cursor.setPosition(static_cast<int>(at) - 1);
        cursor.setPosition(static_cast<int>(at), QTextCursor::KeepAnchor);
        pieceStarts.push_back(cursor);
    }
    placing.endEditBlock();
}

QString TNotesForm::Text() const
{
    QString text = Memo->toPlainText();
    if (pieceStarts.empty()) return text;
    // Each cursor selects the break before its piece; typing on either side leaves the break at the
    // start of the selection, deleting it empties the selection or starts it with other text.
    std::vector<int> joins;
    for (const QTextCursor& cursor : pieceStarts)
        if (cursor.hasSelection() && text.at(cursor.selectionStart()) == u'\n') joins.push_back(cursor.selectionStart());
    std::sort(joins.begin(), joins.end());
    joins.erase(std::unique(joins.begin(), joins.end()), joins.end());
    QString joined;
    joined.reserve(text.size());
    qsizetype from = 0;
    for (const int at : joins) {
        joined += QStringView(text).mid(from, at - from);
        from = at + 1;
    }
    joined += QStringView(text).mid(from);
    return joined;
}

void TNotesForm::FormCreate() { bounds = {kNoPosition, kNoPosition, width(), height()}; }

void TNotesForm::SetBounds(int left, int top, int width, int height)
{
    bounds = {left, top, std::max(width, kMinWidth), std::max(height, kMinHeight)};
    applying = true;
    // A document may hold any numbers: the window goes no further than a screen coordinate can.
    constexpr int kFarthest = 32767;
    if (HasPosition())
        KWSetWindowPlace(*this, QRect(std::clamp(left, -kFarthest, kFarthest), std::clamp(top, -kFarthest, kFarthest),
                                      std::min(bounds.width, QWIDGETSIZE_MAX), std::min(bounds.height, QWIDGETSIZE_MAX)));
    else
        resize(bounds.width, bounds.height);
    applying = false;
}

void TNotesForm::DocumentChanged()
{
    if (OnDocumentChange) OnDocumentChange();
}

void TNotesForm::TakeGeometry()
{
    if (!HasPosition() && !isVisible()) return;
    const QRect place = KWWindowPlace(*this);
    bounds = {place.x(), place.y(), place.width(), place.height()};
}

void TNotesForm::MemoChange()
{
    DocumentChanged();
    if (OnEditStateChange) OnEditStateChange();
}

void TNotesForm::FormHide() { DocumentChanged(); }

void TNotesForm::FormResize()
{
    if (applying || !isVisible()) return;
    if (bounds.width == width() && bounds.height == height()) return;
    TakeGeometry();
    DocumentChanged();
}

void TNotesForm::WindowMoved()
{
    if (applying || !isVisible()) return;
    const QPoint place = KWWindowPlace(*this).topLeft();
    if (bounds.left == place.x() && bounds.top == place.y()) return;
    TakeGeometry();
    DocumentChanged();
}

void TNotesForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous()) FormHide();
}

void TNotesForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    WindowMoved();
}

void TNotesForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

bool TNotesForm::eventFilter(QObject* watched, QEvent* event)
{
    // A release of a mouse button or a key in the memo may change its selection.
    if ((watched == Memo || watched == Memo->viewport()) &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease)) {
        if (OnEditStateChange) OnEditStateChange();
    }
    return QWidget::eventFilter(watched, event);
}
