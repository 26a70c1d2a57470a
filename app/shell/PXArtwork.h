#pragma once

#include <QIcon>
#include <QImage>

// Tessivox's own pictures, drawn in code: the program and document icons, the splash picture, the
// properties pane's background tile and the toolbar glyphs. Nothing here is loaded from outside.
// UI thread (QPainter on images also works on others, but nothing needs it).
namespace PXArtwork {

// The program's icon: a patch of three modules on a dark rounded square. `size` pixels square.
QImage ProgramIcon(int size);
// Every size the window system may ask for.
QIcon ProgramIconSet();
// The notes window's icon: a note sheet.
QImage NotesIcon(int size);
// The splash picture, 550 by 280.
QImage SplashPicture();
// The properties pane's tile: a quiet pattern meant to be laid with rows shifted by half a tile.
QImage PropertiesTile();

enum class Glyph {
    New, Open, Save, Cut, Copy, Paste, Undo, Redo,
    PlayFromStart, Play, Stop, Record, GoToStart, GoToEnd, Loop,
    EnableAudio, EnableMidi, Tempo,
};
// A 16 by 16 glyph for a toolbar button, on a transparent ground.
QImage ToolbarGlyph(Glyph glyph);

}  // namespace PXArtwork
