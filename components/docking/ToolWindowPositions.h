#pragma once

#include "DockTypes.h"

#include <string>

class QWidget;

// Where every tool window of a form is: dock, row, position, floating position, visibility and,
// for toolbars, the floating wrap width. One subkey per tool window, named by its object name,
// holding string values ("Rev" 2, "Visible", "DockedTo", "DockRow", "DockPos", "FloatLeft",
// "FloatTop", "FloatRightX"). Tool windows without a name are skipped: their place is simply not
// kept. UI thread.

// BaseKey: a settings-store path such as "\Software\Vellomark\Tessivox\0.8\Toolbars".
void SaveToolWindowPositions(QWidget* Form, const std::string& BaseKey);
// ArrangeWhenShown: a form not shown yet has its docks arranged first when it is shown, at the size
// it is shown at; until then the bars keep their stored positions (a dock a few pixels long would
// push them back to its start).
void LoadToolWindowPositions(QWidget* Form, const std::string& BaseKey, bool ArrangeWhenShown = false);

void SavePositionsVia(QWidget* Form, const TPositionWriteIntProc& WriteInt, const TPositionWriteStringProc& WriteString,
                      void* ExtraData);
void LoadPositionsVia(QWidget* Form, const TPositionReadIntProc& ReadInt, const TPositionReadStringProc& ReadString,
                      void* ExtraData, bool ArrangeWhenShown = false);
