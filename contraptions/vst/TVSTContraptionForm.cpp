#include "TVSTContraptionForm.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTimer>
#include <QtMath>

#include "KWQLSlider.h"
#include "VSTSignalProcessor.h"

namespace {

constexpr int kNameLength = 8;     // names and labels, as the plug-in interface limits them
constexpr int kDisplayLength = 9;  // display texts
constexpr int kRowHeight = 15;     // a grid row, not counting its grid line
constexpr int kColumnWidths[3] = {55, 55, 68};
constexpr int kInitialRowCount = 11;  // until the first show makes a row per parameter
constexpr QSize kGridWindowSize(250, 210);

// Plug-in editors are embedded through X11 window ids; other platforms get the generic editor.
bool PlatformEmbedsEditors() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

void Centre(QLabel* label)
{
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
}

}  // namespace

TVSTContraptionForm::TVSTContraptionForm(PXContraption* contraption)
    : TContraptionForm(contraption, {226, 208}, QStringLiteral("VST Shell")),
      processor(ProcessorAs<VSTSignalProcessor>()),
      editorMode(processor.HasEditor() && PlatformEmbedsEditors())
{
    Panel1 = Add<QWidget>("Panel1", {0, 17, 226, 191});

    ParametersGrid = Add<QTableWidget>("ParametersGrid", {4, 5, 185, 179}, QString(), Panel1);
    ParametersGrid->setColumnCount(3);
    ParametersGrid->setRowCount(kInitialRowCount);
    ParametersGrid->horizontalHeader()->hide();
    ParametersGrid->verticalHeader()->hide();
    // Qt draws a cell's grid line inside its section, so every section is one pixel larger than
    // the cell it shows.
    ParametersGrid->verticalHeader()->setMinimumSectionSize(1);
    ParametersGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ParametersGrid->verticalHeader()->setDefaultSectionSize(kRowHeight + 1);
    ParametersGrid->horizontalHeader()->setMinimumSectionSize(1);
    ParametersGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int c = 0; c < 3; ++c) ParametersGrid->setColumnWidth(c, kColumnWidths[c] + 1);
    ParametersGrid->setShowGrid(true);
    ParametersGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ParametersGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ParametersGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    ParametersGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ParametersGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ParametersGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    ParametersGrid->setWordWrap(false);
    ParametersGrid->setTextElideMode(Qt::ElideNone);
    ParametersGrid->setTabKeyNavigation(false);
    ParametersGrid->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    NameLabel = Add<QLabel>("NameLabel", {175, 2, 56, 15}, QStringLiteral("Name"), Panel1);
    ValueLabel = Add<QLabel>("ValueLabel", {175, 17, 56, 15}, QStringLiteral("Value"), Panel1);
    LabelLabel = Add<QLabel>("LabelLabel", {175, 32, 56, 15}, QStringLiteral("Label"), Panel1);
    for (QLabel* label : {NameLabel, ValueLabel, LabelLabel}) Centre(label);

    ValueSlider = Add<KWQLSlider>("ValueSlider", {190, 47, 25, 137}, QString(), Panel1);
    ValueSlider->SetMax(1.0);
    ValueSlider->SetFrequency(1.0);
    ValueSlider->OnChange = [this](QObject*, double value) { ValueSliderChange(value); };

    VSTIdleTimer = new QTimer(this);
    VSTIdleTimer->setObjectName(QStringLiteral("VSTIdleTimer"));
    VSTIdleTimer->setInterval(kIdleInterval);
    connect(VSTIdleTimer, &QTimer::timeout, this, [this] { VSTIdleTimerTimer(); });

    connect(ParametersGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) { ParametersGridSelectCell(column, row); });
    ParametersGrid->installEventFilter(this);
    ParametersGrid->viewport()->installEventFilter(this);
    ValueSlider->installEventFilter(this);

    if (editorMode) {
        // The native parent of the editor; the windows around it stay Qt's own.
        Panel1->setAttribute(Qt::WA_DontCreateNativeAncestors);
        Panel1->setAttribute(Qt::WA_NativeWindow);
        // Most plug-ins know their editor's size before it opens: the window is placed at it.
        SizeToEditor();
    } else {
        resize(kGridWindowSize);  // placed at the size it shows
        // A parameter changed elsewhere refreshes its row.
        for (int i = 0; i < processor.GetParameterCount(); ++i)
            BindNotifyEventByIndex([this](int index) { ParameterChanged(index); }, i);
    }
}

TVSTContraptionForm::~TVSTContraptionForm() { FormClose(); }

QRect TVSTContraptionForm::ClientPanelRect() const
{
    return QRect(kFrame, kFrame + kHeaderHeight, width() - 2 * kFrame, height() - 2 * kFrame - kHeaderHeight);
}

void TVSTContraptionForm::resizeEvent(QResizeEvent* event)
{
    TContraptionForm::resizeEvent(event);
    if (panelFillsClient) Panel1->setGeometry(ClientPanelRect());
}

void TVSTContraptionForm::showEvent(QShowEvent* event)
{
    TContraptionForm::showEvent(event);
    FormShow();
}

bool TVSTContraptionForm::SizeToEditor()
{
    int w = 0, h = 0;
    processor.GetEditorSize(w, h);
    if (w <= 0 || h <= 0) return false;
    // The editor measures in pixels of the screen; on a scaled screen the window's are larger.
    const qreal ratio = devicePixelRatioF();
    if (ratio > 1.0) {
        w = qCeil(w / ratio);
        h = qCeil(h / ratio);
    }
    // The window keeps what lies around the panel (frame and header) and rounds up to the grid;
    // the editor's area is centred in what the rounding adds.
    const QSize around = size() - ClientPanelRect().size();
    panelFillsClient = false;
    resize(SnapFormBounds(QRect(QPoint(), around + QSize(w, h)), 0, 0).size());
    const QRect client = ClientPanelRect();
    Panel1->setGeometry(client.x() + (client.width() - w) / 2, client.y() + (client.height() - h) / 2, w, h);
    return true;
}

void TVSTContraptionForm::FormShow()
{
    if (!prepared) {
        prepared = true;
        if (editorMode) {
            for (QWidget* w : std::initializer_list<QWidget*>{ParametersGrid, NameLabel, ValueLabel, LabelLabel, ValueSlider})
                w->hide();
            const bool sized = SizeToEditor();
            const WId parent = Panel1->winId();
            // The editor makes its window on a connection of its own: the parent must exist on
            // the server before the editor names it.
            QGuiApplication::sync();
            processor.OpenEditor(static_cast<uintptr_t>(parent));
            // Some plug-ins know their size only once the editor is open.
            if (!sized) SizeToEditor();
            VSTIdleTimer->start();
        } else {
            ShowGrid();
        }
    }
    processor.SetWindow(this);
}

void TVSTContraptionForm::ShowGrid()
{
    ParametersGrid->move(3, 5);
    NameLabel->move(189, NameLabel->y());
    ValueLabel->move(189, ValueLabel->y());
    LabelLabel->move(189, LabelLabel->y());
    ValueSlider->move(204, ValueSlider->y());
    resize(kGridWindowSize);

    const int count = processor.GetParameterCount();
    ParametersGrid->setRowCount(count);
    for (int i = 0; i < count; ++i) {
        SetCell(0, i, processor.GetParameterName(i, kNameLength));
        SetCell(1, i, processor.GetParameterDisplay(i, kDisplayLength));
        SetCell(2, i, processor.GetParameterLabel(i, kNameLength));
    }
    if (count > 0) {
        ParametersGrid->setCurrentCell(0, 0);
        SelectRow(0);
    } else {
        // Nothing to set: the slider stays inert and the labels keep their captions.
        ValueSlider->setEnabled(false);
    }
}

void TVSTContraptionForm::FormClose()
{
    VSTIdleTimer->stop();
    if (processor.GetWindow() == this) processor.SetWindow(nullptr);
    // The editor goes before Panel1's window, which is destroyed after this.
    if (editorMode) processor.CloseEditor();
}

void TVSTContraptionForm::VSTIdleTimerTimer() { processor.IdleEditor(); }

void TVSTContraptionForm::SetCell(int column, int row, const std::string& text)
{
    QTableWidgetItem* item = ParametersGrid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        ParametersGrid->setItem(row, column, item);
    }
    item->setText(QString::fromStdString(text));
}

QString TVSTContraptionForm::Cell(int column, int row) const
{
    const QTableWidgetItem* item = ParametersGrid->item(row, column);
    return item ? item->text() : QString();
}

int TVSTContraptionForm::SelectedRow() const
{
    const int row = ParametersGrid->currentRow();
    return ParametersGrid->currentColumn() == 0 && row >= 0 && row < ParametersGrid->rowCount() ? row : -1;
}

void TVSTContraptionForm::SelectRow(int row)
{
    NameLabel->setText(Cell(0, row));
    ValueLabel->setText(Cell(1, row));
    LabelLabel->setText(Cell(2, row));
    ValueSlider->setEnabled(true);
    ValueSlider->SetValue(processor.GetParameterValue(row));
}

void TVSTContraptionForm::ParametersGridSelectCell(int column, int row)
{
    if (row < 0 || row >= ParametersGrid->rowCount()) return;
    if (column != 0) {
        // The selection stays in the name column; the move there comes back here.
        ParametersGrid->setCurrentCell(row, 0);
        return;
    }
    SelectRow(row);
}

void TVSTContraptionForm::ValueSliderChange(double value)
{
    const int row = SelectedRow();
    if (row < 0) return;
    SetCell(1, row, processor.SetParameterFromWindow(row, value, kDisplayLength));
    ValueLabel->setText(Cell(1, row));
    TContraptionForm::ParameterEdited();
}

void TVSTContraptionForm::ParameterChanged(int index)
{
    // The first refresh comes before the first show fills the grid.
    if (editorMode || !prepared || index < 0 || index >= ParametersGrid->rowCount() ||
        index >= processor.GetParameterCount())
        return;
    processor.SendChangedParameter(index);
    SetCell(1, index, processor.GetParameterDisplay(index, kDisplayLength));
    if (index == SelectedRow()) {
        ValueLabel->setText(Cell(1, index));
        ValueSlider->SetValue(processor.GetParameterValue(index));
    }
}

void TVSTContraptionForm::UpdateControls()
{
    // The plug-in's own editor shows the values once the plug-in has them; the grid's rows are
    // refreshed by their bindings.
    if (editorMode) processor.SendChangedParameters();
}

void TVSTContraptionForm::ParametersGridMouseDown(Qt::MouseButton button, QPoint viewportPoint)
{
    if (button != Qt::RightButton) return;
    const int row = ParametersGrid->rowAt(viewportPoint.y());
    if (row < 0 || row >= processor.GetParameterCount()) return;
    PopupParameterMenu(ParametersGrid->viewport()->mapToGlobal(viewportPoint), row);
}

bool TVSTContraptionForm::eventFilter(QObject* watched, QEvent* event)
{
    // The base watches every child from its creation on, before the controls below exist.
    if (!ValueSlider) return TContraptionForm::eventFilter(watched, event);
    const bool grid = watched == ParametersGrid || watched == ParametersGrid->viewport();
    if (watched == ParametersGrid->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
         event->type() == QEvent::MouseMove)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        if (event->type() != QEvent::MouseMove && mouse->button() == Qt::RightButton) {
            // A right click opens the menu and leaves the selection where it is.
            raise();
            ParametersGridMouseDown(mouse->button(), at);
            return true;
        }
        if (mouse->buttons() & Qt::LeftButton) {
            // A press, or a drag, in any column selects the name of the row under the mouse.
            if (event->type() != QEvent::MouseMove) raise();
            const int row = ParametersGrid->rowAt(at.y());
            if (row >= 0 && row != SelectedRow()) ParametersGrid->setCurrentCell(row, 0);
            ParametersGrid->setFocus(Qt::MouseFocusReason);
            return true;
        }
    }
    if (event->type() == QEvent::ContextMenu && (grid || watched == ValueSlider)) {
        // The mouse's menu opened on the press; the menu key opens the selected parameter's.
        auto* menu = static_cast<QContextMenuEvent*>(event);
        const int row = SelectedRow();
        if (watched == ValueSlider) {
            if (row >= 0) PopupParameterMenu(menu->globalPos(), row);
        } else if (menu->reason() != QContextMenuEvent::Mouse && row >= 0) {
            const QRect cell = ParametersGrid->visualItemRect(ParametersGrid->item(row, 0));
            PopupParameterMenu(ParametersGrid->viewport()->mapToGlobal(cell.center()), row);
        }
        return true;
    }
    return TContraptionForm::eventFilter(watched, event);
}
