// Every window of the type list as a user sees it in the font in use: each caption whole in its
// room, no control over another, every control inside the window. One picture per window.
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "KWCaptionFit.h"
#include "KWNumberEdit.h"
#include "VSTContraptionMaker.h"
#include "WindowTestSupport.h"

namespace windowtest {
namespace {

// Children laid out like the window itself: group boxes and plain panels.
bool IsPanel(const QWidget* w)
{
    if (qobject_cast<const QGroupBox*>(w)) return true;
    const char* name = w->metaObject()->className();
    return qstrcmp(name, "QFrame") == 0 || qstrcmp(name, "QWidget") == 0;
}

int WidestItem(const QComboBox* box)
{
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    return widest;
}

int ComboTextRoom(const QComboBox* box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    return box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width();
}

// The failures of one container's children, in words; recurses into panels.
void CheckChildren(const QWidget* container, const QRect& client, const std::string& path,
                   const QWidget* header, std::vector<std::string>& faults)
{
    std::vector<const QWidget*> children;
    for (const QWidget* w : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!w->isWindow() && w->isVisibleTo(container) && w != header) children.push_back(w);
    for (size_t i = 0; i < children.size(); ++i) {
        const QWidget* w = children[i];
        const std::string name = path + "/" + w->objectName().toStdString();
        if (!client.contains(w->geometry()))
            faults.push_back(name + " lies outside its window's client area");
        for (size_t j = i + 1; j < children.size(); ++j) {
            if (w->geometry().intersects(children[j]->geometry()))
                faults.push_back(name + " overlaps " + children[j]->objectName().toStdString());
        }
        if (KWIsCaption(w) && KWCaptionWidth(w) > w->width())
            faults.push_back(name + " needs " + std::to_string(KWCaptionWidth(w)) + " px, has " +
                             std::to_string(w->width()));
        if (auto* group = qobject_cast<const QGroupBox*>(w); group && !group->title().isEmpty()) {
            if (group->fontMetrics().horizontalAdvance(group->title()) + 16 > group->width())
                faults.push_back(name + "'s title is cut");
        }
        if (auto* box = qobject_cast<const QComboBox*>(w); box && WidestItem(box) > ComboTextRoom(box))
            faults.push_back(name + "'s widest item needs " + std::to_string(WidestItem(box)) + " px, has " +
                             std::to_string(ComboTextRoom(box)));
        if (auto* edit = qobject_cast<const KWNumberEdit*>(w)) {
            const QLineEdit* line = edit->Editor();
            if (line->fontMetrics().horizontalAdvance(line->text()) > line->width() - 5)
                faults.push_back(name + " cuts its value " + line->text().toStdString());
        }
        if (IsPanel(w)) {
            const QRect inner = qobject_cast<const QGroupBox*>(w) ? w->rect() : w->contentsRect();
            CheckChildren(w, inner, name, nullptr, faults);
        }
    }
}

using WindowGeometryTest = WindowTest;

TEST_F(WindowGeometryTest, EveryWindowOfTheTypeListShowsItsCaptionsWholeWithoutOverlaps)
{
    // The windows are measured in the font the desktop gives the program (not a stand-in).
    const QFontInfo desktop(QApplication::font());
    std::cout << "font in use: " << desktop.family().toStdString() << "\n";

    PXContraptionFactory& factory = PXContraptionFactory::Instance();
    int windows = 0;
    for (int i = 0; i < factory.GetMakerCount(); ++i) {
        const PXContraptionMaker* maker = factory.GetMaker(i);
        // Plug-in windows depend on the plug-ins installed; the test type is not the program's.
        if (dynamic_cast<const VSTContraptionMaker*>(maker) || maker == &kindsMaker) continue;
        const std::string type = maker->GetTypeName();
        SCOPED_TRACE(type);
        PXContraption* c = Make(type);
        ASSERT_NE(c, nullptr);
        auto* form = Open<TContraptionForm>(c);
        if (!form) continue;  // a type without a window
        ++windows;
        EXPECT_EQ(QFontInfo(form->font()).family(), desktop.family());
        std::vector<std::string> faults;
        const QRect client = form->rect().adjusted(TContraptionForm::kFrame, TContraptionForm::kFrame,
                                                   -TContraptionForm::kFrame, -TContraptionForm::kFrame);
        CheckChildren(form, client, type, form->_PXHeaderPanel, faults);
        for (const std::string& fault : faults) ADD_FAILURE() << fault;
        Render(form, ("windows-" + type + ".png").c_str());
    }
    EXPECT_GE(windows, 40);
}

}  // namespace
}  // namespace windowtest
