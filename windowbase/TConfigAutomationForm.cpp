/*
 * Builds the "Parameter Modulation" dialog's controls at fixed pixel positions and, on each show
 * the program itself triggers, rebuilds a tree of contraptions and their listed parameters, each
 * with a state icon. Selecting a parameter runs TreeView1Change, which resets the shown controller
 * pointers and then fills the Mapping page, the Sources page and the curve box from the new
 * selection. Each edit handler first checks ControllerLive, writes limits and smoothing under the
 * MIDI control server's lock, refreshes the icons of the selected item and its contraption node,
 * and marks the document modified. Learnt keys come in as posted PXMidiLearnEvents that event()
 * hands to Learnt on the UI thread. The `building` flag mutes selection signals while FormShow
 * rebuilds the tree; FormShow then calls TreeView1Change once itself.
 */
#include "TConfigAutomationForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QHideEvent>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <mutex>

#include "DQProperty.h"
#include "DQPropertyInfo.h"
#include "DQPropertyTable.h"
#include "DQPropertyUnits.h"
#include "DQSignalProcessor.h"
#include "KWNumberEdit.h"
#include "KWWindowPlace.h"
#include "PXContraption.h"
#include "PXContraptionWindowHost.h"
#include "PXDocument.h"
#include "PXHostServices.h"
#include "PXMidiLearnEvent.h"
#include "PXParameterTexts.h"
#include "PXPropertyController.h"
#include "PXPropertyControllerTable.h"
#include "TMappingCurvePaintBox.h"
#include "TRealTimeEngine.h"

namespace {

// All roles are stored in column 0. The contraption pointer is kept as a quintptr, and
// ContraptionOf casts it back.
constexpr int kContraptionRole = Qt::UserRole;      // the contraption of a node (top level and children)
constexpr int kPropertyRole = Qt::UserRole + 1;     // the property index of a child; -1 the preset entry
constexpr int kImageRole = Qt::UserRole + 2;        // the node's image index

// Whether a property is listed in the tree (and can have a controller).
bool Listed(const DQPropertyInfo* info)
{
    // A null info is never listed. A property whose minimum equals its maximum is also left out,
    // as are type tags numbered above DQProperty::RangeType.
    if (!info) return false;
    const uint16_t tag = info->GetTypeTag();
    return tag <= DQProperty::RangeType && info->GetMinimum() != info->GetMaximum();
}

PXContraption* ContraptionOf(const QTreeWidgetItem* item)
{
    // An item without contraption data yields a QVariant that converts to 0, so the result is null
    // rather than a stray pointer.
    return item ? reinterpret_cast<PXContraption*>(item->data(0, kContraptionRole).value<quintptr>()) : nullptr;
}

// ---- the state images -----------------------------------------------------------------------

QPixmap StateImage(int index)
{
    // Indices 0–3 draw a module and 4–7 draw a knob. The low two bits add the MIDI dot and the
    // automation line. Example: index 7 is at least kParameterBase, so it is a knob, and 7 % 4 = 3
    // adds both marks.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const bool parameter = index >= PXModulationStates::kParameterBase;
    // Taking the index modulo 4 strips either base and leaves the two state bits. For example, 6 %
    // 4 = 2 means automated but not bound.
    const int state = index % 4;
    if (parameter) {
        // A small knob.
        p.setPen(QPen(QColor(72, 72, 72), 1.0));
        p.setBrush(QColor(214, 214, 214));
        p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
        p.setPen(QPen(QColor(40, 40, 40), 1.4));
        p.drawLine(QPointF(8, 8), QPointF(5.8, 5.0));
    } else {
        // A module: a box with an inlet and an outlet.
        p.setPen(QPen(QColor(72, 72, 72), 1.0));
        p.setBrush(QColor(198, 206, 222));
        p.drawRoundedRect(QRectF(2.5, 3.5, 11, 9), 1.5, 1.5);
        p.fillRect(QRectF(0.5, 6.5, 2, 3), QColor(72, 72, 72));
        p.fillRect(QRectF(13.5, 6.5, 2, 3), QColor(72, 72, 72));
    }
    // The marks are drawn after the base picture, so they sit on top of the knob or module.
    if (state & PXModulationStates::kBound) {
        // MIDI: a blue dot in the top right corner.
        p.setPen(QPen(Qt::white, 1.0));
        p.setBrush(QColor(30, 90, 210));
        p.drawEllipse(QRectF(9.5, 0.5, 6, 6));
    }
    if (state & PXModulationStates::kAutomated) {
        // Automation: a green breakpoint line along the bottom.
        QPainterPath line;
        line.moveTo(0.5, 15.0);
        line.lineTo(5.0, 11.5);
        line.lineTo(9.0, 14.0);
        line.lineTo(15.5, 10.5);
        p.setPen(QPen(QColor(20, 150, 60), 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
    }
    return QPixmap::fromImage(image);
}

// Tabs at least 80 pixels wide, as the dialog's page control has them (a style sheet would do it
// too, but would take the pages' fonts over).
class WideTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    // Only the width is raised to the 80-pixel floor; the style's height is kept. A 50-pixel tab
    // becomes 80, and a 95-pixel tab stays 95.
    QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        size.setWidth(std::max(size.width(), 80));
        return size;
    }
};

// Only the preset entries and parameters can be selected: a contraption node reached by a click or
// with the keys becomes current (it opens and closes) but leaves the selection where it was.
class ParameterTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // A valid index with no valid parent is a top-level contraption node. Returning NoUpdate still
    // lets it become current, so it can be opened, but it never takes the selection.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override
    {
        if (index.isValid() && !index.parent().isValid()) return QItemSelectionModel::NoUpdate;
        return QTreeWidget::selectionCommand(index, event);
    }
};

class PageControl : public QTabWidget {
public:
    // Qt requires setTabBar before any tab is added. BuildControls therefore constructs this
    // widget before its two addTab calls.
    explicit PageControl(QWidget* parent) : QTabWidget(parent) { setTabBar(new WideTabBar(this)); }
};

}  // namespace

namespace PXModulationStates {

// A null controller counts as state 0, so the caller can pass whatever the controller table
// returns.
int Of(PXPropertyController* controller)
{
    if (!controller) return 0;
    int state = 0;
    // Either client may be null. A client counts as bound only when it exists and its status is
    // non-zero.
    const auto bound = [](PXMidiControlClient* c) { return c && c->GetStatus() != 0; };
    if (bound(controller->GetPrimaryMidiClient()) || bound(controller->GetSecondaryMidiClient())) state |= kBound;
    // Any non-zero mode counts as automated; the exact mode value is not distinguished here.
    if (controller->mode != 0) state |= kAutomated;
    return state;
}

const std::vector<QPixmap>& Images()
{
    // The eight pixmaps are built on the first call and kept for the program's life. QPixmap needs
    // a running QGuiApplication, so that first call must come after one exists.
    static const std::vector<QPixmap> images = [] {
        std::vector<QPixmap> v;
        for (int i = 0; i < 8; ++i) v.push_back(StateImage(i));
        return v;
    }();
    return images;
}

}  // namespace PXModulationStates

// ---------------------------------------------------------------------------------------------

TConfigAutomationForm::TConfigAutomationForm(QWidget* parent, PXMidiControlServer& server_)
    : QDialog(parent),
      server(server_),
      learnReceiver([this](uint32_t key) { QCoreApplication::postEvent(this, new PXMidiLearnEvent(key)); }, server_)
{
    // The learn receiver's callback, set in the initializer list, only posts a PXMidiLearnEvent.
    // No widget is touched on the calling thread; the key is handled later by event() on the UI
    // thread.
    setObjectName(QStringLiteral("ConfigAutomationForm"));
    setWindowTitle(QStringLiteral("Parameter Modulation"));
    new KWPlaceKeeper(this);
    // Customizing the hints while listing only the title, system menu and close button leaves the
    // dialog without minimize or maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The 11-pixel font is set before BuildControls because each label's adjustSize measures its
    // text in the font it inherits from the dialog.
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    // The size is fixed because every child control is placed at absolute coordinates within 535
    // by 399 pixels.
    setFixedSize(535, 399);
    BuildControls();
}

TConfigAutomationForm::~TConfigAutomationForm() = default;

void TConfigAutomationForm::BuildControls()
{
    // The label is moved first and then sized to its text. Labels created with empty text get
    // fixed widths afterwards instead.
    const auto label = [](QWidget* parent, const char* name, const QString& text, QPoint at) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(QString::fromLatin1(name));
        l->move(at);
        l->adjustSize();
        return l;
    };
    Label1 = label(this, "Label1", QStringLiteral("Parameters:"), {11, 6});
    TreeView1 = new ParameterTree(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setGeometry(10, 22, 217, 344);
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    TreeView1->setIconSize(QSize(16, 16));
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Clearing and refilling the tree in FormShow emits itemSelectionChanged. While `building` is
    // set these signals are dropped, and FormShow calls TreeView1Change once at the end.
    connect(TreeView1, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!building) TreeView1Change();
    });

    Label2 = label(this, "Label2", QStringLiteral("Parameter:"), {244, 25});
    ParameterNameLabel = label(this, "ParameterNameLabel", QString(), {330, 25});
    ParameterNameLabel->setFixedWidth(195);
    Label3 = label(this, "Label3", QStringLiteral("Total Range:"), {244, 47});
    TotalRangeLabel = label(this, "TotalRangeLabel", QString(), {330, 47});
    TotalRangeLabel->setFixedWidth(195);

    PageControl1 = new PageControl(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(239, 74, 286, 291);
    // The sheets are created without a parent; addTab reparents them into the tab widget.
    SourcesTabSheet = new QWidget;
    SourcesTabSheet->setObjectName(QStringLiteral("SourcesTabSheet"));
    RangeTabSheet = new QWidget;
    RangeTabSheet->setObjectName(QStringLiteral("RangeTabSheet"));
    PageControl1->addTab(SourcesTabSheet, QStringLiteral("Sources"));
    PageControl1->addTab(RangeTabSheet, QStringLiteral("Mapping"));
    // The curve box is asked to repaint each time the Mapping page becomes the current tab.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (PageControl1->currentWidget() == RangeTabSheet) MappingCurvePaintBox->Invalidate();
    });

    AutomateCheckBox = new QCheckBox(QStringLiteral("Automate"), SourcesTabSheet);
    AutomateCheckBox->setObjectName(QStringLiteral("AutomateCheckBox"));
    AutomateCheckBox->setGeometry(10, 6, 97, 17);
    // The box stays hidden until FillSources finds both a suitable parameter and a host that can
    // automate.
    AutomateCheckBox->hide();
    // clicked fires only on user action, not on setChecked. FillSources and AutomateCheckBoxClick
    // can therefore set the box without re-entering this handler.
    connect(AutomateCheckBox, &QCheckBox::clicked, this, [this] { AutomateCheckBoxClick(); });

    GroupBox1 = new QGroupBox(QStringLiteral("MIDI Control Source"), SourcesTabSheet);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(9, 32, 259, 105);
    GroupBox2 = new QGroupBox(QStringLiteral("MIDI Control Source"), SourcesTabSheet);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(9, 149, 259, 105);
    // The second group appears only when the shown controller has a secondary MIDI client.
    GroupBox2->hide();
    Primary = std::make_unique<PXMidiSourceGroup>(GroupBox1, "Primary");
    Secondary = std::make_unique<PXMidiSourceGroup>(GroupBox2, "Secondary");
    // The chained assignment gives both groups the same callback. An edit in either group
    // refreshes the icons and then marks the document modified.
    Primary->OnEdited = Secondary->OnEdited = [this] {
        RefreshStateImages();
        Edited();
    };
    Primary->OnLearnClick = Secondary->OnLearnClick = [this](bool down) { LearnClick(down); };

    BuildMappingPage();

    HelpButton = new QPushButton(QStringLiteral("&Help"), this);
    HelpButton->setObjectName(QStringLiteral("HelpButton"));
    HelpButton->setGeometry(358, 372, 81, 23);
    // Push buttons in a QDialog are auto-default. Turning that off stops Enter, for example in a
    // number edit, from pressing Help or Close.
    HelpButton->setAutoDefault(false);
    connect(HelpButton, &QPushButton::clicked, this, [this] { HelpButtonClick(); });
    OKButton = new QPushButton(QStringLiteral("Close"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(444, 372, 81, 23);
    OKButton->setAutoDefault(false);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
}

void TConfigAutomationForm::BuildMappingPage()
{
    QWidget* page = RangeTabSheet;
    const auto label = [page](const char* name, const QString& text, QPoint at) {
        auto* l = new QLabel(text, page);
        l->setObjectName(QString::fromLatin1(name));
        l->move(at);
        l->adjustSize();
        return l;
    };
    // Every edit steps by 1 and has auto-increment turned off; only the smoothing edit gets fixed
    // bounds here.
    const auto edit = [page](const char* name, QRect at) {
        auto* e = new KWNumberEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(at);
        e->SetAutoIncrement(false);
        e->SetIncrement(1);
        return e;
    };
    RangeLabel1 = label("RangeLabel1", QStringLiteral("Upper Limit:"), {11, 11});
    UpperLimitEdit = edit("UpperLimitEdit", {95, 8, 128, 21});
    UpperLimitUnitsLabel = label("UpperLimitUnitsLabel", QString(), {227, 11});
    UpperLimitUnitsLabel->setFixedWidth(50);
    RangeLabel2 = label("RangeLabel2", QStringLiteral("Lower Limit:"), {11, 38});
    LowerLimitEdit = edit("LowerLimitEdit", {95, 35, 128, 21});
    LowerLimitUnitsLabel = label("LowerLimitUnitsLabel", QString(), {227, 38});
    LowerLimitUnitsLabel->setFixedWidth(50);
    RangeLabel3 = label("RangeLabel3", QStringLiteral("Smoothing:"), {11, 65});
    SmoothingEdit = edit("SmoothingEdit", {95, 62, 92, 21});
    // Smoothing is bounded to 0–60, matching the "(seconds)" label beside the edit.
    SmoothingEdit->SetMin(0);
    SmoothingEdit->SetMax(60);
    RangeLabel7 = label("RangeLabel7", QStringLiteral("(seconds)"), {194, 65});
    RangeLabel4 = label("RangeLabel4", QStringLiteral("Mapping Curve:"), {11, 92});
    // The sender and value arguments are ignored; each handler reads the edit's value itself.
    UpperLimitEdit->OnChange = [this](QObject*, double) { UpperLimitEditChange(); };
    LowerLimitEdit->OnChange = [this](QObject*, double) { LowerLimitEditChange(); };
    SmoothingEdit->OnChange = [this](QObject*, double) { SmoothingEditChange(); };

    Panel1 = new QFrame(page);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(95, 100, 146, 146);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);
    Panel1->setAutoFillBackground(true);
    Panel1->setBackgroundRole(QPalette::Base);
    // The box is inset by Panel1's 2-pixel frame on each side: 146 − 2 × 2 = 142.
    MappingCurvePaintBox = new TMappingCurvePaintBox(Panel1, server);
    MappingCurvePaintBox->setGeometry(2, 2, 142, 142);

    RangeLabel5 = label("RangeLabel5", QStringLiteral("Input:"), {20, 119});
    MapInputLabel = new QLabel(page);
    MapInputLabel->setObjectName(QStringLiteral("MapInputLabel"));
    MapInputLabel->setGeometry(65, 168, 26, 13);
    MapInputLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    RangeLabel6 = label("RangeLabel6", QStringLiteral("Output:"), {20, 249});
    MapOutputLabel = new QLabel(page);
    MapOutputLabel->setObjectName(QStringLiteral("MapOutputLabel"));
    MapOutputLabel->setGeometry(89, 249, 79, 13);
    MapOutputLabel->setAlignment(Qt::AlignCenter);
    MapOutputLabel->setAutoFillBackground(true);
    MapOutputLabel->setBackgroundRole(QPalette::Window);
    // Both readouts start hidden and are handed to the paint box with Panel1 through SetReadouts.
    MapInputLabel->hide();
    MapOutputLabel->hide();
    MappingCurvePaintBox->SetReadouts(MapInputLabel, MapOutputLabel, Panel1);
    // The curve box gets its output text from ParameterValueText, which takes a fraction of the
    // range shown between the two limit edits.
    MappingCurvePaintBox->OutputText = [this](double f) { return ParameterValueText(f); };
    MappingCurvePaintBox->OnEdited = [this] { Edited(); };
}

void TConfigAutomationForm::Preselect(PXContraption* contraption, int propertyIndex)
{
    // Storing the preselection has no visible effect; it is read only by the next FormShow.
    initialContraption = contraption;
    initialPropertyIndex = propertyIndex;
}

int TConfigAutomationForm::Execute(PXContraption* contraption, int propertyIndex)
{
    Preselect(contraption, propertyIndex);
    // exec shows the dialog, which fires a non-spontaneous showEvent. FormShow then builds the
    // tree with the preselection stored just before.
    return exec();
}

// A null item gives −1. An item that never had an image set converts to 0.
int TConfigAutomationForm::ImageIndex(const QTreeWidgetItem* item) { return item ? item->data(0, kImageRole).toInt() : -1; }

// ---- the tree --------------------------------------------------------------------------------

void TConfigAutomationForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when the window is
    // restored. Only the program's own show rebuilds the tree, so a restore keeps the current
    // selection.
    if (!event->spontaneous()) FormShow();
}

void TConfigAutomationForm::hideEvent(QHideEvent* event)
{
    // FormHide runs before the base handler, so learning is released while the dialog is still
    // being hidden.
    if (!event->spontaneous()) FormHide();
    QDialog::hideEvent(event);
}

void TConfigAutomationForm::FormShow()
{
    // The flag is raised before clear(), which already emits a selection change.
    building = true;
    TreeView1->clear();
    PageControl1->setCurrentWidget(SourcesTabSheet);
    QTreeWidgetItem* remembered = nullptr;
    QTreeWidgetItem* selected = nullptr;
    const std::vector<QPixmap>& images = PXModulationStates::Images();
    // The pixmaps are converted to icons once per show and shared by every item, rather than a new
    // QIcon being made per item.
    std::vector<QIcon> icons(images.begin(), images.end());
    const auto setImage = [&icons](QTreeWidgetItem* item, int index) {
        item->setData(0, kImageRole, index);
        // The index must lie between 0 and 7, since it indexes the eight icons directly.
        item->setIcon(0, icons[static_cast<size_t>(index)]);
    };
    // The contraptions' items are made outside the tree and join it at once: a tree that grew by one
    // item at a time would lay itself out again for each.
    QList<QTreeWidgetItem*> contraptionItems;
    if (PXDocument* document = PXDocument::Instance()) {
        for (int c = 0; c < document->GetContraptionCount(); ++c) {
            PXContraption* contraption = document->GetContraption(c);
            DQSignalProcessor* processor = contraption ? contraption->GetSignalProcessor() : nullptr;
            DQPropertyTable* table = processor ? processor->GetPropertyTable() : nullptr;
            // Contraptions with no signal processor, no property table or no properties get no
            // node at all.
            if (!table || table->GetCount() == 0) continue;
            auto* node = new QTreeWidgetItem(QStringList{QString::fromStdString(contraption->GetName())});
            contraptionItems.append(node);
            node->setData(0, kContraptionRole, QVariant::fromValue(reinterpret_cast<quintptr>(contraption)));
            // Leaving out ItemIsSelectable backs up ParameterTree's NoUpdate rule for contraption
            // nodes.
            node->setFlags(Qt::ItemIsEnabled);  // contraptions open and close but are never selected
            if (contraption == initialContraption) remembered = node;
            PXPropertyControllerTable& controllers = contraption->GetControllerTable();
            const auto addChild = [&](const QString& text, int index, PXPropertyController* controller) {
                auto* child = new QTreeWidgetItem(node, {text});
                // Children copy the node's contraption data, so ContraptionOf works on a parameter
                // item without going up to its parent.
                child->setData(0, kContraptionRole, node->data(0, kContraptionRole));
                child->setData(0, kPropertyRole, index);
                const int state = PXModulationStates::Of(controller);
                setImage(child, PXModulationStates::kParameterBase + state);
                return state;
            };
            // The preset entry is always the first child, with property index −1, even when no
            // parameter of the contraption is listed.
            int combined = addChild(QStringLiteral("Preset Number"), -1, controllers.PresetController());
            for (int i = 0; i < table->GetCount(); ++i) {
                const DQPropertyInfo* info = table->GetPropertyInfo(i);
                if (!Listed(info)) continue;
                combined |= addChild(QString::fromUtf8(info->GetName()), i, controllers.Controller(i));
                // The preset entry is never preselected: initialPropertyIndex −1 can never equal a
                // table index i, which starts at 0.
                if (contraption == initialContraption && i == initialPropertyIndex) selected = node->child(node->childCount() - 1);
            }
            // The node shows the OR of all its children's states. If one child is bound (1) and
            // another is automated (2), the node gets image 0 + 3 = 3.
            setImage(node, PXModulationStates::kContraptionBase + combined);
        }
    }
    TreeView1->addTopLevelItems(contraptionItems);
    // An item expands only once it belongs to a tree widget, so this must follow addTopLevelItems.
    if (remembered) remembered->setExpanded(true);
    if (selected) {
        TreeView1->setCurrentItem(selected);
        selected->setSelected(true);
        TreeView1->scrollToItem(selected);
    } else {
        // With no match, the selection is cleared so that TreeView1Change shows the empty state.
        TreeView1->clearSelection();
    }
    // This call is needed because the selection signals were muted while `building` was set.
    TreeView1Change();
    TreeView1->setFocus();
    building = false;
    // Any drag state the curve box kept from an earlier showing is reset, and this happens only
    // after the tree is complete.
    MappingCurvePaintBox->ResetDragState();
}

void TConfigAutomationForm::FormHide()
{
    // Both learn buttons are released and the receiver is disarmed. A key posted just before the
    // hide still arrives, but Learnt finds no button down and drops it.
    Primary->SetLearnDown(false);
    Secondary->SetLearnDown(false);
    learnReceiver.Disarm();
    MappingCurvePaintBox->ResetDragState();
}

QTreeWidgetItem* TConfigAutomationForm::ItemOf(const PXContraption* contraption, int propertyIndex) const
{
    // The search is linear over the current tree. Property index −1 finds a contraption's preset
    // entry. Parameters that were not listed, and contraptions without a node, give null.
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = TreeView1->topLevelItem(i);
        if (ContraptionOf(node) != contraption) continue;
        for (int k = 0; k < node->childCount(); ++k) {
            if (node->child(k)->data(0, kPropertyRole).toInt() == propertyIndex) return node->child(k);
        }
    }
    return nullptr;
}

void TConfigAutomationForm::TreeView1Change()
{
    const QList<QTreeWidgetItem*> selection = TreeView1->selectedItems();
    QTreeWidgetItem* item = selection.isEmpty() ? nullptr : selection.front();
    // All four pointers are cleared first, so no controller of the previous selection survives a
    // failed lookup below.
    propertyInfo = nullptr;
    controller = nullptr;
    continuousController = nullptr;
    shownContraption = nullptr;
    // A contraption node, which has no parent, is treated as no selection. So is a parameter whose
    // contraption is no longer live, for example one removed since the tree was built.
    if (!item || !item->parent() || !PXContraptionIsLive(ContraptionOf(item))) {
        ParameterNameLabel->clear();
        TotalRangeLabel->clear();
    } else {
        shownContraption = ContraptionOf(item);
        // For example, a contraption node "Delay" with a child "Time" shows "Delay.Time".
        ParameterNameLabel->setText(item->parent()->text(0) + QLatin1Char('.') + item->text(0));
        const int index = item->data(0, kPropertyRole).toInt();
        PXPropertyControllerTable& table = shownContraption->GetControllerTable();
        // The preset entry has no property info and no continuous controller, so the Mapping page
        // stays disabled for it.
        if (index < 0) {
            TotalRangeLabel->setText(QString::fromLatin1(PXPresetRangeText));
            controller = table.PresetController();
        } else {
            propertyInfo = shownContraption->GetSignalProcessor()->GetPropertyTable()->GetPropertyInfo(index);
            TotalRangeLabel->setText(propertyInfo ? PXTotalRangeText(*propertyInfo) : QString());
            controller = table.Controller(index);
            // The cast gives null for controllers that are not continuous, which disables the
            // limits, smoothing and curve.
            continuousController = dynamic_cast<PXContinuousPropertyController*>(controller);
        }
    }
    FillMappingPage();
    FillSources();
    // The curve is set last, after the pages are filled; a null curve leaves the box with nothing
    // to edit.
    MappingCurvePaintBox->SetCurve(continuousController ? &continuousController->curve : nullptr);
}

void TConfigAutomationForm::FillMappingPage()
{
    QWidget* controls[] = {RangeLabel1, UpperLimitEdit, UpperLimitUnitsLabel, RangeLabel2, LowerLimitEdit,
                           LowerLimitUnitsLabel,  RangeLabel3, SmoothingEdit, RangeLabel7, RangeLabel4,
                           RangeLabel5, RangeLabel6};
    // Both pointers are needed: the limits are shown in the property's units, and they are stored
    // in the continuous controller.
    const bool on = continuousController && propertyInfo;
    for (QWidget* w : controls) w->setEnabled(on);
    if (!on) {
        // Nothing of the parameter shown before stays in the greyed edits.
        UpperLimitUnitsLabel->clear();
        LowerLimitUnitsLabel->clear();
        for (KWNumberEdit* e : {UpperLimitEdit, LowerLimitEdit, SmoothingEdit}) e->ShowNoValue();
        return;
    }
    const DQPropertyUnits& units = PXUnitsOf(*propertyInfo);
    // Integer properties make the limit edits take whole numbers, through PXSetEditRange.
    const bool integers = propertyInfo->GetTypeTag() == DQProperty::IntType;
    // The limits as the units show values (as Set Value shows them); an edit left alone writes nothing.
    for (KWNumberEdit* e : {UpperLimitEdit, LowerLimitEdit}) PXSetEditRange(*e, units, *propertyInfo, integers);
    PXShowStoredValue(*UpperLimitEdit, units, *propertyInfo, continuousController->upperLimit);
    PXShowStoredValue(*LowerLimitEdit, units, *propertyInfo, continuousController->lowerLimit);
    UpperLimitUnitsLabel->setText(QString::fromUtf8(units.GetLabel()));
    LowerLimitUnitsLabel->setText(QString::fromUtf8(units.GetLabel()));
    // A 32-bit time, shown as it was typed.
    const float smoothing = continuousController->GetSmoothing();
    // The edit keeps the float's exact value, but its text comes from PXFloatText. This avoids
    // showing the widened double's digits, such as 0.100000001490116 for 0.1f.
    SmoothingEdit->SetValue(smoothing);
    SmoothingEdit->SetValueText(PXFloatText(smoothing));
}

void TConfigAutomationForm::FillSources()
{
    // Learning is released on every selection change, so a key never lands in the groups of a
    // newly shown parameter.
    Primary->SetLearnDown(false);
    Secondary->SetLearnDown(false);
    learnReceiver.Disarm();
    if (!controller) {
        GroupBox1->setTitle(QStringLiteral("MIDI Control Source"));
        GroupBox2->hide();
        AutomateCheckBox->hide();
        Primary->Disable();
        Secondary->Disable();
        return;
    }
    // Automation rows exist for the preset entry and bool, double and range parameters, and only
    // where a host with an automation pane can add them.
    const bool rowKind = !propertyInfo || propertyInfo->GetTypeTag() != DQProperty::IntType;
    PXContraptionWindowHost* host = ContraptionWindowHost();
    const bool canAutomate = rowKind && host && host->CanDo(PXContraptionWindowHost::Action::Automate);
    // setChecked does not emit clicked, so syncing the box here never adds or removes a channel.
    AutomateCheckBox->setChecked(controller->mode != 0);
    AutomateCheckBox->setVisible(canAutomate);
    TRealTimeEngine* engine = ContraptionWindowEngine();
    // The learn buttons are offered only when an engine exists and reports its MIDI controllers
    // open.
    const bool learn = engine && engine->IsMidiControllersOpen();
    Primary->Fill(controller->GetPrimaryMidiClient(), learn);
    // The presence of a secondary client splits the sources into a center value (primary) and a
    // width (secondary).
    if (PXMidiControlClient* secondary = controller->GetSecondaryMidiClient()) {
        GroupBox1->setTitle(QStringLiteral("MIDI Control Source ( Center Value ) "));
        GroupBox2->setTitle(QStringLiteral("MIDI Control Source ( Width ) "));
        Secondary->Fill(secondary, learn);
        GroupBox2->show();
    } else {
        GroupBox1->setTitle(QStringLiteral("MIDI Control Source"));
        Secondary->Disable();
        GroupBox2->hide();
    }
}

void TConfigAutomationForm::RefreshStateImages()
{
    const QList<QTreeWidgetItem*> selection = TreeView1->selectedItems();
    QTreeWidgetItem* item = selection.isEmpty() ? nullptr : selection.front();
    // Only the selected parameter and its contraption node are refreshed; other nodes keep the
    // icons FormShow gave them.
    if (!item || !item->parent()) return;
    PXContraption* contraption = ContraptionOf(item);
    if (!PXContraptionIsLive(contraption)) return;
    PXPropertyControllerTable& table = contraption->GetControllerTable();
    const DQPropertyTable* properties = contraption->GetSignalProcessor()->GetPropertyTable();
    // The combined state follows the same rules as in FormShow (preset entry plus every listed
    // property), so the node's image matches what a rebuild would show.
    int combined = PXModulationStates::Of(table.PresetController());
    for (int i = 0; i < properties->GetCount(); ++i) {
        if (Listed(properties->GetPropertyInfo(i))) combined |= PXModulationStates::Of(table.Controller(i));
    }
    const int index = item->data(0, kPropertyRole).toInt();
    const int own = PXModulationStates::Of(index < 0 ? table.PresetController() : table.Controller(index));
    const std::vector<QPixmap>& images = PXModulationStates::Images();
    const auto update = [&images](QTreeWidgetItem* node, int image) {
        // An unchanged image is skipped, so no new icon is made and no repaint is caused.
        if (node->data(0, kImageRole).toInt() == image) return;
        node->setData(0, kImageRole, image);
        node->setIcon(0, QIcon(images[static_cast<size_t>(image)]));
    };
    update(item, PXModulationStates::kParameterBase + own);
    update(item->parent(), PXModulationStates::kContraptionBase + combined);
}

// The shown contraption can disappear while the dialog is open, so every edit path checks this
// before writing to the controller.
bool TConfigAutomationForm::ControllerLive() const { return controller && PXContraptionIsLive(shownContraption); }

void TConfigAutomationForm::Edited() { PXHost::MarkDocumentModified(); }

// ---- sources, learn, automation ---------------------------------------------------------------

void TConfigAutomationForm::LearnClick(bool down)
{
    // Releasing a button disarms only when both groups are up, because the other group may still
    // be waiting for a key.
    if (down) {
        learnReceiver.Arm();
    } else if (!Primary->LearnDown() && !Secondary->LearnDown()) {
        learnReceiver.Disarm();
    }
    // Pressing or releasing a learn button changes nothing yet, but counts as a step of editing
    // the sources, whichever group it is in.
    Edited();
}

bool TConfigAutomationForm::event(QEvent* e)
{
    // The learnt key is consumed here; every other event type goes on to QDialog.
    if (e->type() == PXMidiLearnEvent::kType) {
        Learnt(static_cast<PXMidiLearnEvent*>(e)->key);
        return true;
    }
    return QDialog::event(e);
}

void TConfigAutomationForm::Learnt(uint32_t key)
{
    // A key that arrives after the parameter or its contraption is gone is dropped.
    if (!ControllerLive()) return;
    // When both learn buttons are down, the primary group takes the key first.
    PXMidiSourceGroup* group = Primary->LearnDown() ? Primary.get() : Secondary->LearnDown() ? Secondary.get() : nullptr;
    // A group without a client has nothing to bind, so the key is ignored.
    if (!group || !group->Client()) return;
    group->TakeKey(key);
    // One key per press: the other button, still down, asks for the next one.
    if (Primary->LearnDown() || Secondary->LearnDown()) learnReceiver.Arm();
    RefreshStateImages();
    Edited();
}

void TConfigAutomationForm::AutomateCheckBoxClick()
{
    PXContraptionWindowHost* host = ContraptionWindowHost();
    // Without a live controller or a host, nothing is written.
    if (!ControllerLive() || !host) return;
    if (AutomateCheckBox->isChecked()) {
        // A channel is added only when the controller has none, so checking an already automated
        // parameter cannot add a second one.
        if (controller->mode == 0) host->AddAutomationChannel(*controller);
    } else if (controller->mode != 0) {
        host->RemoveAutomationChannel(*controller);
    }
    // The box is re-synced from the controller's mode, so it shows what the host actually did
    // rather than what was clicked.
    AutomateCheckBox->setChecked(controller->mode != 0);
    RefreshStateImages();
    Edited();
}

// ---- limits and smoothing ---------------------------------------------------------------------

void TConfigAutomationForm::UpperLimitEditChange()
{
    if (!ControllerLive() || !continuousController || !propertyInfo) return;
    // The shown value is converted to the stored value before the lock is taken, so the lock
    // covers only the single store.
    const double value = StoredLimit(UpperLimitEdit->GetValue());
    {
        // The audio thread reads the limits under this same server lock, so the write must not
        // happen outside it.
        std::lock_guard lock(server);
        continuousController->upperLimit = value;
    }
    Edited();
}

void TConfigAutomationForm::LowerLimitEditChange()
{
    if (!ControllerLive() || !continuousController || !propertyInfo) return;
    // This mirrors the upper limit: conversion first, then a locked store of the single field.
    const double value = StoredLimit(LowerLimitEdit->GetValue());
    {
        std::lock_guard lock(server);
        continuousController->lowerLimit = value;
    }
    Edited();
}

void TConfigAutomationForm::SmoothingEditChange()
{
    // Smoothing does not use the property's units, so propertyInfo is not required; the value is
    // narrowed to float on its way to SetSmoothing.
    if (!ControllerLive() || !continuousController) return;
    {
        std::lock_guard lock(server);
        continuousController->SetSmoothing(static_cast<float>(SmoothingEdit->GetValue()));
    }
    Edited();
}

QString TConfigAutomationForm::ParameterValueText(double fraction) const
{
    if (!propertyInfo) return QString();
    const DQPropertyUnits& units = PXUnitsOf(*propertyInfo);
    const double lower = LowerLimitEdit->GetValue(), upper = UpperLimitEdit->GetValue();
    // The fraction is interpolated between the edits' shown values, not the stored limits, then
    // converted and formatted. With limits 0 and 10, a fraction of 0.25 gives 2.5 in display
    // units.
    return QString::fromStdString(units.Format(StoredLimit(lower + fraction * (upper - lower))));
}

double TConfigAutomationForm::StoredLimit(double shown) const
{
    // Without property info the shown value is returned unchanged. Otherwise the property's units
    // and its minimum decide the stored value.
    return propertyInfo ? PXStoredValue(PXUnitsOf(*propertyInfo), shown, propertyInfo->GetMinimum()) : shown;
}

// ---- buttons ----------------------------------------------------------------------------------

void TConfigAutomationForm::HelpButtonClick() { PXHost::ShowHelpContext(2001); }

void TConfigAutomationForm::OKButtonClick()
{
    // The document is marked modified once more before accept() makes exec return the accepted
    // result.
    Edited();
    accept();
}

int ShowSetupModulation(PXContraption* contraption, int propertyIndex, TConfigAutomationForm* form)
{
    // A given form is reused and left alive. When none is given, a temporary dialog owned by `own`
    // is destroyed once Execute returns.
    TConfigAutomationForm* dialog = form;
    std::unique_ptr<TConfigAutomationForm> own;
    if (!dialog) dialog = (own = std::make_unique<TConfigAutomationForm>()).get();
    return dialog->Execute(contraption, propertyIndex);
}
