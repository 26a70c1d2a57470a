// Which keys a text field keeps from the menus' shortcuts while it has the keyboard focus: its
// typing, moving and common editing keys; not the other character chords (Ctrl+E, which Qt's line
// edit takes on X11 as "end of line", went to the field while Export as Wave File waited for it).
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QKeySequence>

#include "PXTextFieldShortcuts.h"

namespace {

TEST(TextFieldShortcuts, TheFieldKeepsItsEditingKeysAndNoOtherCharacterChord)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool kept;
    };
    const Case cases[] = {
        {Qt::Key_C, Qt::ControlModifier, true},    {Qt::Key_X, Qt::ControlModifier, true},
        {Qt::Key_V, Qt::ControlModifier, true},    {Qt::Key_Z, Qt::ControlModifier, true},
        {Qt::Key_A, Qt::ControlModifier, true},    {Qt::Key_A, Qt::NoModifier, true},
        {Qt::Key_Minus, Qt::ShiftModifier, true},  {Qt::Key_Delete, Qt::NoModifier, true},
        {Qt::Key_Home, Qt::NoModifier, true},      {Qt::Key_Left, Qt::ControlModifier, true},
        {Qt::Key_Insert, Qt::ControlModifier, true}, {Qt::Key_F3, Qt::NoModifier, true},
        {Qt::Key_E, Qt::ControlModifier, false},   {Qt::Key_U, Qt::ControlModifier, false},
        {Qt::Key_N, Qt::ControlModifier, false},   {Qt::Key_S, Qt::ControlModifier, false},
        {Qt::Key_O, Qt::ControlModifier, false},   {Qt::Key_F, Qt::AltModifier, false},
    };
    for (const Case& c : cases) {
        const QKeyEvent key(QEvent::ShortcutOverride, c.key, c.modifiers);
        EXPECT_EQ(PXTextFieldKeepsKey(key), c.kept) << QKeySequence(c.key | c.modifiers).toString().toStdString();
    }
}

}  // namespace
