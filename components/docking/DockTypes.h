#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Types shared by the docks, tool windows and toolbars.

enum TDockPosition { dpTop, dpBottom, dpLeft, dpRight };

// daNone: floating; daHorizontal: top and bottom docks (rows run left to right and stack
// downwards); daVertical: left and right docks (rows run top to bottom and stack rightwards).
enum TDockAxis { daNone, daHorizontal, daVertical };

inline TDockAxis DockAxisOf(TDockPosition p) { return (p == dpLeft || p == dpRight) ? daVertical : daHorizontal; }

// A set of dock positions.
using TDockableTo = uint8_t;
constexpr TDockableTo DockableToSet(TDockPosition p) { return static_cast<TDockableTo>(1u << p); }
constexpr TDockableTo kDockableToAll = 0x0F;
inline bool DockableToHas(TDockableTo set, TDockPosition p) { return (set & DockableToSet(p)) != 0; }

enum TDockBoundLine { blTop = 1, blBottom = 2, blLeft = 4, blRight = 8 };
using TDockBoundLines = uint8_t;

enum TDragHandleStyle { dhDouble, dhNone, dhSingle };
enum TBorderStyle { bsNone, bsSingle };

// Thickness of the drag handle on the leading side of a docked bar, pixels.
inline int DragHandleSize(TDragHandleStyle s) { return s == dhDouble ? 9 : s == dhSingle ? 6 : 0; }

struct TToolWindowParams {
    bool InheritedAlignment = true;
    bool CornerSizing = true;
    bool ConfinePointer = true;
};

// Callbacks through which tool-window positions are read and written (see ToolWindowPositions.h).
using TPositionReadIntProc =
    std::function<int(const std::string& ToolWindowName, const std::string& Value, int Default, void* ExtraData)>;
using TPositionReadStringProc = std::function<std::string(
    const std::string& ToolWindowName, const std::string& Value, const std::string& Default, void* ExtraData)>;
using TPositionWriteIntProc =
    std::function<void(const std::string& ToolWindowName, const std::string& Value, int Data, void* ExtraData)>;
using TPositionWriteStringProc = std::function<void(
    const std::string& ToolWindowName, const std::string& Value, const std::string& Data, void* ExtraData)>;

// Geometry of the floating and docked frames, pixels.
constexpr int kFloatingDialogFrame = 3;   // frame of a floating bar without a sizing frame
constexpr int kFloatingSizingFrame = 4;   // frame of a floating bar with a sizing frame
constexpr int kFloatingCaptionHeight = 16;
constexpr int kDockedBorder = 2;
