#pragma once

#include "DockTypes.h"

#include <QPointer>

#include <string>
#include <vector>

class QWidget;
class TDock;

// Where every tool window of a form is: dock, row, position, floating position, visibility and,
// for toolbars, the floating wrap width. One subkey per tool window, named by its object name,
// holding string values ("Rev" 2, "Visible", "DockedTo", "DockRow", "DockPos", "FloatLeft",
// "FloatTop", "FloatRightX"). Tool windows without a name are skipped: their place is simply not
// kept. UI thread.

// The arrangement of every dock of a form suspended (BeginUpdate) until Release or the end of the
// hold (EndUpdate, last dock first; a dock asked to arrange meanwhile arranges once then). A form
// whose real size is not known yet (a main window a window manager is still to maximize) keeps its
// bars at their stored positions this way: arranged in docks a few pixels long, they would be
// pushed back to the docks' start.
class TDockUpdateHold {
public:
    TDockUpdateHold() = default;
    explicit TDockUpdateHold(QWidget* Form);
    TDockUpdateHold(TDockUpdateHold&& other) noexcept;
    TDockUpdateHold& operator=(TDockUpdateHold&& other) noexcept;
    ~TDockUpdateHold();

    void Release();
    bool Holding() const { return !docks.empty(); }

private:
    std::vector<QPointer<TDock>> docks;
};

// BaseKey: a settings-store path such as "\Software\Vellomark\Tessivox\0.8\Toolbars".
void SaveToolWindowPositions(QWidget* Form, const std::string& BaseKey);
// Held: when given, the docks stay suspended after loading, held by it until it is released, and are
// arranged then; otherwise they are arranged once at the end of the loading.
void LoadToolWindowPositions(QWidget* Form, const std::string& BaseKey, TDockUpdateHold* Held = nullptr);

void SavePositionsVia(QWidget* Form, const TPositionWriteIntProc& WriteInt, const TPositionWriteStringProc& WriteString,
                      void* ExtraData);
void LoadPositionsVia(QWidget* Form, const TPositionReadIntProc& ReadInt, const TPositionReadStringProc& ReadString,
                      void* ExtraData, TDockUpdateHold* Held = nullptr);
