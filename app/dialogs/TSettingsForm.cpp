/*
 * A settings dialog with four pages: the audio output and input device grids with their buffer
 * rows, the MIDI devices with the sync offset, and the soundfile search directories. The
 * constructor builds the pages, widens the dialog when the tab captions need it, wires the signals
 * and fills the device lists once through FormCreate. Each show from code loads the engine's
 * values into local copies and hooks the application's focus changes, so that one combo box per
 * grid floats over the current row's device cell and is parked out of sight otherwise. Edits
 * change only the copies and enable Apply; Apply, or OK while Apply is enabled, writes them to the
 * engine, and Cancel or closing leaves the engine as it was.
 */
#include "TSettingsForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHideEvent>
#include <QShowEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <exception>

#include "KWNumberEdit.h"
#include "KWWindowPlace.h"
#include "PXArtwork.h"
#include "PXHelpFile.h"
#include "PXWaitCursor.h"
#include "PXSettingsTexts.h"
#include "SoundfilePaths.h"
#include "TDirectorySelectionForm.h"
#include "TRealTimeEngine.h"

namespace {

// The design client size; the constructor widens the dialog when the tab bar needs more room, and
// the height stays fixed.
constexpr int kClientWidth = 378, kClientHeight = 423;
constexpr int kRowHeight = 19;
// The slot column may grow in MakeGrid to fit its names; the device column keeps this width, which
// is also the width of the in-place editor.
constexpr int kSlotColumnWidth = 69, kDeviceColumnWidth = 177;
constexpr int kOffLeft = 1000;   // where FormCreate puts the in-place editors
constexpr int kParkLeft = 500;   // where they go when the focus leaves the grids

// Row order is the slot index: row r of a grid shows outDevice[r] or inDevice[r]. The leading
// space indents the name in its cell.
const char* const kOutputSlots[8] = {" SoundOut", " AuxOut1", " AuxOut2", " AuxOut3",
                                     " AuxOut4",  " AuxOut5", " AuxOut6", " AuxOut7"};
const char* const kInputSlots[8] = {" SoundIn", " AuxIn1", " AuxIn2", " AuxIn3", " AuxIn4", " AuxIn5", " AuxIn6", " AuxIn7"};

// Shown by ApplyButtonClick when the chosen output buffer size exceeds the input one.
const char* const kInvalidInputSizeText =
    "You have selected an invalid Audio Input buffer size.\n"
    "The Audio Input buffer size must be greater than or equal to the Audio Output buffer size.\n"
    "The Audio Input buffer size has been reset to the Audio Output buffer size.";

QLabel* Label(QWidget* parent, const QString& text, int x, int y)
{
    // Sized to its text, so callers such as BufferRows can align other controls on its width().
    auto* label = new QLabel(text, parent);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items, QRect bounds)
{
    auto* combo = new QComboBox(parent);
    // The object name lets the grown-dialog code and the page builders find widgets with
    // findChild.
    combo->setObjectName(name);
    combo->addItems(items);
    combo->setGeometry(bounds);
    return combo;
}

QLabel* Picture(QWidget* parent, PXArtwork::Glyph glyph)
{
    auto* image = new QLabel(parent);
    // The toolbar glyph is scaled to 32x32 and placed at the group's top left.
    image->setPixmap(QPixmap::fromImage(PXArtwork::ToolbarGlyph(glyph).scaled(32, 32)));
    image->setGeometry(14, 24, 32, 32);
    return image;
}

// The selected item's number; `fallback` when no item is selected.
int SelectedNumber(const QComboBox* combo, int fallback)
{
    bool ok = false;
    const int value = combo->currentText().toInt(&ok);
    // Both a selected index and a numeric text are needed; SelectComboValue sets the index to -1
    // when no item matches, and then the fallback is returned. For example, "4096" selected gives
    // 4096, while no selection with fallback 0 gives 0.
    return combo->currentIndex() >= 0 && ok ? value : fallback;
}

// Whether `w` is `ancestor` or lies inside it, across window boundaries (a combo box's popup).
bool Within(const QWidget* w, const QWidget* ancestor)
{
    for (; w; w = w->parentWidget())
        if (w == ancestor) return true;
    return false;
}

}  // namespace

TSettingsForm::TSettingsForm(TRealTimeEngine& engine_, QWidget* parent) : QDialog(parent), engine(engine_)
{
    setObjectName("SettingsForm");
    setWindowTitle("Settings");
    // The design size holds while the pages are built; it is replaced below once the tab bar's
    // width is known.
    setFixedSize(kClientWidth, kClientHeight);
    new KWPlaceKeeper(this, KWPlaceKeeper::ScreenCentre);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    // The tab widget leaves 43 pixels at the bottom for the button row placed below.
    PageControl->setGeometry(8, 8, kClientWidth - 16, kClientHeight - 51);
    // Page order matters: FormShow always returns to index 0, the output page.
    PageControl->addTab(BuildOutputPage(), "Audio Output");
    PageControl->addTab(BuildDevicePage("Input Devices", PXArtwork::Glyph::Record, false), "Audio Input");
    PageControl->addTab(BuildMidiPage(), "MIDI && Sync");
    PageControl->addTab(BuildDirectoriesPage(), "Directories");
    // Every tab caption shows whole: with a wider font than the design's, the dialog grows.
    PageControl->tabBar()->setUsesScrollButtons(false);
    PageControl->tabBar()->setElideMode(Qt::ElideNone);
    // The width is the larger of the design width and the tab bar's preferred width plus a
    // 24-pixel margin; with a 400-pixel tab bar the client width becomes 424, so grown is 46.
    const int clientWidth = std::max(kClientWidth, PageControl->tabBar()->sizeHint().width() + 24);
    setFixedSize(clientWidth, kClientHeight);
    PageControl->resize(clientWidth - 16, PageControl->height());
    // The growth widens the group boxes, the directory list and the note below it, and shifts Add
    // and Remove right so they stay at the right edge; the grids and combo boxes keep their
    // widths.
    if (const int grown = clientWidth - kClientWidth; grown > 0) {
        for (QGroupBox* group : PageControl->findChildren<QGroupBox*>()) group->resize(group->width() + grown, group->height());
        // The cast gives both elements the same type, which the braced list needs for deduction.
        for (QWidget* w : {static_cast<QWidget*>(DirectoriesListBox), PageControl->findChild<QWidget*>("Memo1")})
            w->resize(w->width() + grown, w->height());
        for (QWidget* w : {AddButton, RemoveButton}) w->move(w->x() + grown, w->y());
    }

    // The buttons sit 35 pixels above the bottom; OK, Cancel and Apply are placed from width(),
    // which already includes any growth, so they stay right-aligned at an 80-pixel pitch.
    const int y = kClientHeight - 35;
    HelpButton = new QPushButton("&Help", this);
    HelpButton->setObjectName("HelpButton");
    HelpButton->setGeometry(8, y, 75, 25);
    OkButton = new QPushButton("OK", this);
    OkButton->setObjectName("OkButton");
    OkButton->setGeometry(width() - 3 * 80 - 3, y, 75, 25);
    // As the default button, OK takes the Enter key.
    OkButton->setDefault(true);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    CancelButton->setGeometry(width() - 2 * 80 - 3, y, 75, 25);
    ApplyButton = new QPushButton("Apply", this);
    ApplyButton->setObjectName("ApplyButton");
    ApplyButton->setGeometry(width() - 80 - 3, y, 75, 25);

    // Ctrl+Tab and Ctrl+Shift+Tab turn the pages wherever the focus is in the dialog: the grids and
    // boxes on the pages would otherwise take these keys for themselves.
    const auto turnPages = [this](int by) {
        const int count = PageControl->count();
        // Adding count before the modulo keeps the index non-negative: on page 0 of 4, going back
        // gives (0 - 1 + 4) % 4 = 3, the last page.
        PageControl->setCurrentIndex((PageControl->currentIndex() + by + count) % count);
    };
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this), &QShortcut::activated, this,
            [turnPages] { turnPages(1); });
    // Qt reports Shift+Tab as Key_Backtab, so the reverse shortcut is built from Backtab with
    // Shift.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this), &QShortcut::activated, this,
            [turnPages] { turnPages(-1); });

    connect(HelpButton, &QPushButton::clicked, this, [this] { HelpButtonClick(); });
    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
    connect(ApplyButton, &QPushButton::clicked, this, [this] { ApplyButtonClick(); });
    // clicked fires only on user clicks, not on the setChecked in FormShow, so loading does not
    // enable Apply through this path.
    connect(OverdriveCheckBox, &QCheckBox::clicked, this, [this] { EnableApplyButton(); });
    // currentIndexChanged also fires on the selections FormShow makes, which is why FormShow
    // disables Apply only after loading the boxes.
    for (QComboBox* box : {OutBufferSizeComboBox, OutBufferCountComboBox})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { OutUpdateDurations(); });
    for (QComboBox* box : {InBufferSizeComboBox, InBufferCountComboBox})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { InUpdateDurations(); });
    // The signal gives the row first; the lambda passes column and row in the order the handlers
    // take, and the canSelect result is not used.
    connect(OutputGrid, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        bool canSelect = true;
        OutputGridSelectCell(column, row, canSelect);
    });
    connect(InputGrid, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        bool canSelect = true;
        InputGridSelectCell(column, row, canSelect);
    });
    // activated fires only on the user's choice, so PlaceEditor's setCurrentIndex does not write
    // back into the device arrays.
    connect(OutputDeviceComboBox, &QComboBox::activated, this, [this] { OutputDeviceComboBoxChange(); });
    connect(InputDeviceComboBox, &QComboBox::activated, this, [this] { InputDeviceComboBoxChange(); });
    connect(MidiControllersDeviceComboBox, &QComboBox::activated, this, [this] { MidiControllersDeviceComboBoxChange(); });
    connect(MidiSyncDeviceComboBox, &QComboBox::activated, this, [this] { MidiSyncDeviceComboBoxChange(); });
    MidiSyncOffsetEdit->OnChange = [this](QObject*, double) { MidiSyncOffsetEditChange(); };
    connect(AddButton, &QPushButton::clicked, this, [this] { AddButtonClick(); });
    connect(RemoveButton, &QPushButton::clicked, this, [this] { RemoveButtonClick(); });

    // Runs last because it fills combo boxes that the page builders above create.
    FormCreate();
}

QTableWidget* TSettingsForm::MakeGrid(QWidget* parent, const char* name, const char* const (&slotNames)[8])
{
    // Eight slot rows with two columns, slot name and device text; cells are never edited, and the
    // device is chosen with the floating combo box instead.
    auto* grid = new QTableWidget(8, 2, parent);
    grid->setObjectName(name);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setTabKeyNavigation(false);  // Tab goes on to the next control, not to the next cell
    // The slot names fit whatever the font: the column grows past its design width when needed.
    int slotWidth = kSlotColumnWidth;
    // 12 pixels of padding beyond the text: a name measuring 70 pixels makes the column 82 pixels
    // wide instead of 69.
    for (const char* slot : slotNames) slotWidth = std::max(slotWidth, grid->fontMetrics().horizontalAdvance(slot) + 12);
    grid->setColumnWidth(0, slotWidth);
    grid->setColumnWidth(1, kDeviceColumnWidth);
    for (int r = 0; r < 8; ++r) {
        grid->setRowHeight(r, kRowHeight);
        grid->setItem(r, 0, new QTableWidgetItem(slotNames[r]));
        grid->setItem(r, 1, new QTableWidgetItem);
    }
    QPalette palette = grid->palette();
    // The grid's background takes the button colour, so it reads as a panel rather than an edit
    // field.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    grid->setPalette(palette);
    const int frame = 2 * grid->frameWidth();
    // The size fits the columns and rows exactly, plus the frame on both sides, so with scroll
    // bars off every row stays visible.
    grid->setGeometry(62, 42, slotWidth + kDeviceColumnWidth + frame, 8 * kRowHeight + frame);
    return grid;
}

// The buffer size and count boxes with their duration and latency labels, below a device grid.
void TSettingsForm::BufferRows(QWidget* group, QComboBox*& size, QLabel*& duration, QComboBox*& count, QLabel*& latency,
                               const char* direction)
{
    // The prefix makes names such as "OutBufferSizeComboBox" and "InLatencyLabel".
    const QString prefix = direction;
    QLabel* sizeLabel = Label(group, "Buffer size (bytes):", 14, 222);
    QLabel* countLabel = Label(group, "Number of buffers per device:", 14, 254);
    // Both combo boxes start 8 pixels past the wider of the two labels, so they line up; labels
    // 100 and 150 pixels wide give x = 14 + 150 + 8 = 172.
    const int x = 14 + std::max(sizeLabel->width(), countLabel->width()) + 8;
    size = Combo(group, (prefix + "BufferSizeComboBox").toLatin1().constData(),
                 {"2048", "4096", "8192", "16384", "32768", "65536"}, QRect(x, 218, 70, 22));
    // The placeholder sizes the label for the widest expected value; UpdateDurations replaces the
    // text.
    duration = Label(group, "( 99999 ms )", x + 76, 222);
    duration->setObjectName(prefix + "BufferDurationLabel");
    count = Combo(group, (prefix + "BufferCountComboBox").toLatin1().constData(), {"2", "3", "4", "5", "6", "7", "8"},
                  QRect(x, 250, 70, 22));
    // Wide enough for any latency; moved left when the font would carry it past the group.
    latency = Label(group, "( Total latency = 99999 ms )", x, 278);
    // In a 344-pixel group, a 200-pixel label and x = 172 give min(172, 136) = 136, keeping an
    // 8-pixel right margin.
    latency->move(std::min(x, group->width() - 8 - latency->width()), 278);
    latency->setObjectName(prefix + "LatencyLabel");
}

// A device page: its group with the picture, the slot grid with its in-place editor, and the
// buffer rows below.
QWidget* TSettingsForm::BuildDevicePage(const char* caption, PXArtwork::Glyph picture, bool output)
{
    auto* page = new QWidget;
    auto* group = new QGroupBox(caption, page);
    group->setObjectName(output ? "OutputGroupBox" : "InputGroupBox");
    group->setGeometry(6, 6, 344, 334);
    Picture(group, picture);
    Label(group, "Devices:", 62, 24);
    const char* direction = output ? "Out" : "In";
    // References to the members let one code path set either the output or the input grid and
    // editor.
    QTableWidget*& grid = output ? OutputGrid : InputGrid;
    QComboBox*& editor = output ? OutputDeviceComboBox : InputDeviceComboBox;
    grid = MakeGrid(group, output ? "OutputGrid" : "InputGrid", output ? kOutputSlots : kInputSlots);
    // The editor starts with no items, 1000 pixels left of the group and so out of sight;
    // FormCreate fills it, and it is two pixels taller than a row.
    editor = Combo(group, output ? "OutputDeviceComboBox" : "InputDeviceComboBox", {},
                   QRect(-kOffLeft, 0, kDeviceColumnWidth, kRowHeight + 2));
    if (output)
        BufferRows(group, OutBufferSizeComboBox, OutBufferDurationLabel, OutBufferCountComboBox, OutLatencyLabel, direction);
    else
        BufferRows(group, InBufferSizeComboBox, InBufferDurationLabel, InBufferCountComboBox, InLatencyLabel, direction);
    return page;
}

QWidget* TSettingsForm::BuildOutputPage()
{
    QWidget* page = BuildDevicePage("Output Device", PXArtwork::Glyph::EnableAudio, true);
    // The checkbox goes into the device page's group, found by the object name BuildDevicePage
    // gave it, below the buffer rows.
    OverdriveCheckBox = new QCheckBox("Overdrive", page->findChild<QGroupBox*>("OutputGroupBox"));
    OverdriveCheckBox->setObjectName("OverdriveCheckBox");
    OverdriveCheckBox->setGeometry(14, 302, 120, 20);
    return page;
}

QWidget* TSettingsForm::BuildMidiPage()
{
    auto* page = new QWidget;
    auto* group = new QGroupBox("MIDI Devices", page);
    group->setGeometry(6, 6, 338, 170);
    Label(group, "MIDI Controllers Device:", 14, 26);
    MidiControllersDeviceComboBox = Combo(group, "MidiControllersDeviceComboBox", {}, QRect(14, 44, 310, 22));
    Label(group, "MIDI Sync Device:", 14, 78);
    MidiSyncDeviceComboBox = Combo(group, "MidiSyncDeviceComboBox", {}, QRect(14, 96, 310, 22));
    Label(group, "Sync Offset:", 14, 134);
    MidiSyncOffsetEdit = new KWNumberEdit(group);
    MidiSyncOffsetEdit->setObjectName("MidiSyncOffsetEdit");
    // The offset ranges over ±10000 ms in steps of 5.
    MidiSyncOffsetEdit->SetMin(-10000);
    MidiSyncOffsetEdit->SetMax(10000);
    MidiSyncOffsetEdit->SetIncrement(5);
    MidiSyncOffsetEdit->SetAutoIncrement(false);
    MidiSyncOffsetEdit->setGeometry(100, 130, 80, 22);
    Label(group, "( ms )", 188, 134);
    return page;
}

QWidget* TSettingsForm::BuildDirectoriesPage()
{
    auto* page = new QWidget;
    auto* group = new QGroupBox("Soundfile Directories", page);
    group->setGeometry(6, 6, 338, 220);
    DirectoriesListBox = new QListWidget(group);
    DirectoriesListBox->setObjectName("DirectoriesListBox");
    DirectoriesListBox->setGeometry(14, 24, 310, 150);
    AddButton = new QPushButton("Add...", group);
    AddButton->setObjectName("AddButton");
    AddButton->setGeometry(168, 182, 75, 25);
    RemoveButton = new QPushButton("Remove", group);
    RemoveButton->setObjectName("RemoveButton");
    RemoveButton->setGeometry(249, 182, 75, 25);
    // Read-only, frameless, unfocusable and button-coloured, the note behaves as a multi-line
    // label.
    auto* memo = new QPlainTextEdit(page);
    memo->setObjectName("Memo1");
    memo->setReadOnly(true);
    memo->setFrameStyle(QFrame::NoFrame);
    memo->setFocusPolicy(Qt::NoFocus);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    memo->setPalette(palette);
    memo->setPlainText("Soundfiles referenced within Tessivox documents are stored in "
                       "relative form if they are contained within directories or sub-directories "
                       "of either: the directory the Tessivox document is contained in, the "
                       "directories listed above, or the Tessivox application directory. \n"
                       "Files are also searched for in that order.");
    memo->setGeometry(10, 234, 334, 100);
    return page;
}

// ---- showing -----------------------------------------------------------------------------------

void TSettingsForm::FormCreate()
{
    // Runs once, from the constructor, so the device lists are those present then; each editor's
    // item index is the device index stored in outDevice and inDevice.
    const auto& outputs = engine.WaveStream.GetOutputDeviceNames();
    const auto& inputs = engine.WaveStream.GetInputDeviceNames();
    for (const std::string& name : outputs) OutputDeviceComboBox->addItem(QString::fromStdString(name));
    for (const std::string& name : inputs) InputDeviceComboBox->addItem(QString::fromStdString(name));
    OutputDeviceComboBox->move(-kOffLeft, 0);
    InputDeviceComboBox->move(-kOffLeft, 0);
    for (QComboBox* box : {MidiControllersDeviceComboBox, MidiSyncDeviceComboBox}) {
        // "(None)" at index 0 shifts every MIDI device by one: FormShow adds 1 to the engine's
        // index, the change handlers subtract 1, and -1 means no device.
        box->addItem("(None)");
        for (const std::string& name : engine.GetMidiInputDeviceNames()) box->addItem(QString::fromStdString(name));
    }
    // The editors stay at -1000 until the first FormShow moves them to -500; both positions are
    // outside the group.
    ParkEditors(kOffLeft);
}

void TSettingsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore from minimised; only
    // a show from code reloads, so such a restore keeps the user's unapplied edits.
    if (event->spontaneous()) return;
    FormShow();
    FormActivate();
}

void TSettingsForm::hideEvent(QHideEvent* event)
{
    // Mirrors showEvent, so the focus handler is connected only while the dialog is shown from
    // code.
    if (!event->spontaneous()) FormDeactivate();
    QDialog::hideEvent(event);
}

void TSettingsForm::FormShow()
{
    // Copies: the grids edit these arrays, and the engine sees them only at Apply.
    outDevice = engine.OutDevice;
    inDevice = engine.InDevice;
    const KWWaveStream& stream = engine.WaveStream;
    SelectComboValue(OutBufferSizeComboBox, stream.GetOutputBufferSize());
    SelectComboValue(OutBufferCountComboBox, stream.GetOutputBufferCount());
    OutUpdateDurations();
    OverdriveCheckBox->setChecked(stream.GetOverdrive());
    FillGrid(InputGrid, inDevice, false);
    SelectComboValue(InBufferSizeComboBox, stream.GetInputBufferSize());
    SelectComboValue(InBufferCountComboBox, stream.GetInputBufferCount());
    InUpdateDurations();
    FillGrid(OutputGrid, outDevice, true);

    DirectoriesListBox->clear();
    for (const std::string& path : SoundfilePaths::GetSearchPaths())
        DirectoriesListBox->addItem(QString::fromStdString(path));

    // Must follow the loads above, whose index changes have already enabled Apply through
    // UpdateDurations.
    ApplyButton->setEnabled(false);
    PageControl->setCurrentIndex(0);

    midiControllersDevice = engine.GetControllersDevice();
    midiSyncDevice = engine.GetSyncDevice();
    // The +1 skips "(None)", so an engine index of -1 selects "(None)".
    MidiControllersDeviceComboBox->setCurrentIndex(midiControllersDevice + 1);
    MidiSyncDeviceComboBox->setCurrentIndex(midiSyncDevice + 1);
    MidiSyncOffsetEdit->SetValue(engine.GetSyncOffset());
    // Until the focus enters a grid, both editors stay out of sight.
    ParkEditors(kParkLeft);
}

// Drops the focusChanged connection before the widgets it touches are destroyed.
TSettingsForm::~TSettingsForm() { FormDeactivate(); }

void TSettingsForm::FormActivate()
{
    // The flag keeps a single connection when the dialog is shown again without being hidden in
    // between.
    if (focusHandlerActive) return;
    focusHandlerActive = true;
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

void TSettingsForm::FormDeactivate()
{
    if (!focusHandlerActive) return;
    focusHandlerActive = false;
    // A null slot removes every connection from the application's focusChanged to this form, the
    // lambda included.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void TSettingsForm::closeEvent(QCloseEvent* event)
{
    // Closing the window is Cancel: the engine keeps what it had.
    event->accept();
    // reject hides the dialog, and the hide event then disconnects the focus handler.
    QDialog::reject();
}

void TSettingsForm::SelectComboValue(QComboBox* combo, int value)
{
    // Items are compared by their parsed number, ignoring spaces; a value not in the list, such as
    // 3000, clears the selection to -1, so SelectedNumber falls back.
    for (int i = 0; i < combo->count(); ++i) {
        bool ok = false;
        if (combo->itemText(i).trimmed().toInt(&ok) == value && ok) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    combo->setCurrentIndex(-1);
}

// ---- the device grids --------------------------------------------------------------------------

void TSettingsForm::FillGrid(QTableWidget* grid, const std::array<int, 8>& devices, bool output)
{
    const KWWaveStream& stream = engine.WaveStream;
    const auto& names = output ? stream.GetOutputDeviceNames() : stream.GetInputDeviceNames();
    // Channel counts come from the stream for the grid's direction; each row's device cell then
    // takes its text from PXGridDeviceText with the names, the slot's device index and the slot's
    // channel text.
    const auto texts = PXGridChannelTexts(devices, [&](int d) {
        return output ? stream.GetOutputDeviceChannelCount(d) : stream.GetInputDeviceChannelCount(d);
    });
    for (int s = 0; s < 8; ++s) {
        const auto slot = static_cast<size_t>(s);
        grid->item(s, 1)->setText(QString::fromStdString(PXGridDeviceText(names, devices[slot], texts[slot])));
    }
    // Repaints the cells at once with their new text.
    grid->viewport()->update();
}

void TSettingsForm::PlaceEditor(QTableWidget* grid, QComboBox* editor, const std::array<int, 8>& devices)
{
    int row = grid->currentRow();
    // With no current row the editor serves row 0, the row the change handlers also fall back to.
    if (row < 0 || row >= 8) row = 0;
    const int device = devices[static_cast<size_t>(row)];
    // A device index outside the editor's list shows the first device.
    editor->setCurrentIndex(device >= 0 && device < editor->count() ? device : 0);
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    // visualRect is in viewport coordinates; mapping into the grid's parent, the group that also
    // holds the editor, gives the editor's position.
    const QPoint topLeft = grid->viewport()->mapTo(grid->parentWidget(), cell.topLeft());
    // One pixel inside the cell, two pixels taller than it.
    editor->setGeometry(topLeft.x() + 1, topLeft.y(), cell.width() - 2, cell.height() + 2);
    // While placed, the editor can take focus by Tab; ParkEditors sets ClickFocus again so tabbing
    // skips a parked editor.
    editor->setFocusPolicy(Qt::StrongFocus);
    // Raised so it covers the grid cell rather than lying beneath it.
    editor->raise();
}

void TSettingsForm::ParkEditors(int offset)
{
    for (QComboBox* editor : {OutputDeviceComboBox, InputDeviceComboBox}) {
        editor->setFocusPolicy(Qt::ClickFocus);
        // Only x changes: the editor keeps its row's height and is moved left out of sight.
        editor->move(-offset, editor->y());
    }
}

void TSettingsForm::FocusChanged(QWidget* now)
{
    // Focus leaving the application gives null; changes while the dialog is hidden are ignored.
    if (!now || !isVisible()) return;
    if (now == OutputGrid || Within(now, OutputGrid)) {
        PlaceEditor(OutputGrid, OutputDeviceComboBox, outDevice);
    } else if (now == InputGrid || Within(now, InputGrid)) {
        PlaceEditor(InputGrid, InputDeviceComboBox, inDevice);
    } else if (!Within(now, OutputDeviceComboBox) && !Within(now, InputDeviceComboBox)) {
        ParkEditors(kParkLeft);
    }
}

void TSettingsForm::OutputGridSelectCell(int, int row, bool& canSelect)
{
    canSelect = true;
    // Row -1 arrives when the grid loses its current cell; the editor then stays where it is.
    if (row >= 0) PlaceEditor(OutputGrid, OutputDeviceComboBox, outDevice);
}

void TSettingsForm::InputGridSelectCell(int, int row, bool& canSelect)
{
    canSelect = true;
    if (row >= 0) PlaceEditor(InputGrid, InputDeviceComboBox, inDevice);
}

void TSettingsForm::OutputDeviceComboBoxChange()
{
    const int row = std::max(0, OutputGrid->currentRow());
    // A missing row maps to row 0 and a missing choice to device 0, matching PlaceEditor's
    // fallbacks; the grid text is then rebuilt from the array.
    outDevice[static_cast<size_t>(row)] = std::max(0, OutputDeviceComboBox->currentIndex());
    FillGrid(OutputGrid, outDevice, true);
    EnableApplyButton();
}

void TSettingsForm::InputDeviceComboBoxChange()
{
    const int row = std::max(0, InputGrid->currentRow());
    inDevice[static_cast<size_t>(row)] = std::max(0, InputDeviceComboBox->currentIndex());
    FillGrid(InputGrid, inDevice, false);
    EnableApplyButton();
}

// ---- buffers, MIDI, directories ----------------------------------------------------------------

void TSettingsForm::EnableApplyButton() { ApplyButton->setEnabled(true); }

void TSettingsForm::UpdateDurations(QComboBox* size, QComboBox* count, QLabel* duration, QLabel* latency)
{
    // A box with no selection counts as 0 bytes or 0 buffers.
    const int bytes = SelectedNumber(size, 0);
    duration->setText(QString("( %1 ms )").arg(PXBufferMilliseconds(bytes)));
    latency->setText(QString("( Total latency = %1 ms )").arg(PXBufferMilliseconds(bytes, SelectedNumber(count, 0))));
    // Every call enables Apply, including those made while FormShow loads the boxes.
    EnableApplyButton();
}

void TSettingsForm::OutUpdateDurations()
{
    UpdateDurations(OutBufferSizeComboBox, OutBufferCountComboBox, OutBufferDurationLabel, OutLatencyLabel);
}

void TSettingsForm::InUpdateDurations()
{
    UpdateDurations(InBufferSizeComboBox, InBufferCountComboBox, InBufferDurationLabel, InLatencyLabel);
}

void TSettingsForm::MidiControllersDeviceComboBoxChange()
{
    // "(None)" at index 0 gives -1.
    midiControllersDevice = MidiControllersDeviceComboBox->currentIndex() - 1;
    EnableApplyButton();
}

void TSettingsForm::MidiSyncDeviceComboBoxChange()
{
    midiSyncDevice = MidiSyncDeviceComboBox->currentIndex() - 1;
    EnableApplyButton();
}

void TSettingsForm::MidiSyncOffsetEditChange() { EnableApplyButton(); }

void TSettingsForm::AddButtonClick()
{
    // Without a directory selection form, Add does nothing; a chosen directory is appended as
    // given, with its trailing separator and without a check for duplicates.
    if (!DirectorySelection || DirectorySelection->exec() != QDialog::Accepted) return;
    DirectoriesListBox->addItem(DirectorySelection->GetDirectoryWithSeparator());
    EnableApplyButton();
}

void TSettingsForm::RemoveButtonClick()
{
    // Only a current item that is also selected is removed; Apply is enabled either way.
    if (QListWidgetItem* item = DirectoriesListBox->currentItem(); item && item->isSelected())
        delete DirectoriesListBox->takeItem(DirectoriesListBox->row(item));
    EnableApplyButton();
}

// ---- Apply, OK, Cancel, Help ------------------------------------------------------------------

void TSettingsForm::ApplyButtonClick()
{
    KWWaveStream& stream = engine.WaveStream;
    // An empty box falls back to the stream's present size.
    const int outSize = SelectedNumber(OutBufferSizeComboBox, stream.GetOutputBufferSize());
    const int inSize = SelectedNumber(InBufferSizeComboBox, stream.GetInputBufferSize());
    // For example, output 8192 and input 4096: the input box is set to 8192 and the user warned
    // before ApplyEngineSettings reads the boxes, so 8192 is what gets applied.
    if (outSize > inSize) {
        SelectComboValue(InBufferSizeComboBox, outSize);
        QMessageBox::warning(this, "Invalid Audio Input Buffer Size", kInvalidInputSizeText);
    }
    ApplyEngineSettings();

    std::vector<std::string> paths;
    // The list's order becomes the search order.
    for (int i = 0; i < DirectoriesListBox->count(); ++i) paths.push_back(DirectoriesListBox->item(i)->text().toStdString());
    SoundfilePaths::SetSearchPaths(std::move(paths));

    engine.SetMidiDevices(midiControllersDevice, midiSyncDevice);
    engine.SetSyncOffset(MidiSyncOffsetEdit->GetValue());
    ApplyButton->setEnabled(false);
    // Tells the owner once all settings have reached the engine.
    if (OnEngineStateChanged) OnEngineStateChanged();
}

// The engine is stopped while its buffers and devices change, and started again when it ran. A
// device that fails to open is reported once; audio then stays off and the choices stay as made.
void TSettingsForm::ApplyEngineSettings()
{
    KWWaveStream& stream = engine.WaveStream;
    // Only a running engine is restarted after the change.
    const bool ran = engine.IsRunning();
    QString failure;
    {
        // The block ends the wait cursor before any message box appears.
        PXWaitCursor wait;
        if (ran) engine.Stop();
        // Count first, then size; an empty box keeps the stream's present value.
        stream.SetOutputBuffers(SelectedNumber(OutBufferCountComboBox, stream.GetOutputBufferCount()),
                                SelectedNumber(OutBufferSizeComboBox, stream.GetOutputBufferSize()));
        stream.SetInputBuffers(SelectedNumber(InBufferCountComboBox, stream.GetInputBufferCount()),
                               SelectedNumber(InBufferSizeComboBox, stream.GetInputBufferSize()));
        engine.OutDevice = outDevice;
        engine.InDevice = inDevice;
        stream.SetOverdrive(OverdriveCheckBox->isChecked());
        if (ran) {
            try {
                engine.Start();
            } catch (const std::exception& e) {
                failure = QString::fromLocal8Bit(e.what());
                // Stopped again after a failed start, so audio stays off with the new settings
                // kept.
                engine.Stop();
            }
        }
    }
    if (!failure.isNull()) {
        // The owner is told before the modal message, so it can show the stopped engine while the
        // message is up.
        if (OnEngineStateChanged) OnEngineStateChanged();
        QMessageBox::critical(this, "Tessivox", failure);
    }
}

void TSettingsForm::OkButtonClick()
{
    // Apply is enabled only after a change since the last load or Apply, so OK sends nothing when
    // nothing changed.
    if (ApplyButton->isEnabled()) ApplyButtonClick();
    done(QDialog::Accepted);
}

// Nothing reaches the engine; the local edits are discarded by the reload at the next show.
void TSettingsForm::CancelButtonClick() { done(QDialog::Rejected); }

void TSettingsForm::HelpButtonClick() { ShowHelpContext(kHelpSettings, this); }
