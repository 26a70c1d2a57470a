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
void LoadToolWindowPositions(QWidget* Form, const std::string& BaseKey);

void SavePositionsVia(QWidget* Form, const TPositionWriteIntProc& WriteInt, const TPositionWriteStringProc& WriteString,
                      void* ExtraData);
void LoadPositionsVia(QWidget* Form, const TPositionReadIntProc& ReadInt, const TPositionReadStringProc& ReadString,
                      void* ExtraData);
