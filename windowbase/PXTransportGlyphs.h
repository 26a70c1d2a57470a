#pragma once

#include <QIcon>
#include <QPixmap>

class QPalette;

// The program's own small pictures of the sound-file windows: transport glyphs for their buttons
// and the 16 x 16 icons beside a file name. Drawn in code, sharp at any device pixel ratio.
enum class PXTransportGlyph { Play, Pause, Stop, Record, RecordPaused };
enum class PXFileIcon { WaveFile, Exclamation, Blank };

// A 16 x 16 glyph in the palette's button text colour (record in red).
QIcon TransportGlyph(PXTransportGlyph glyph);
QPixmap FileIconPixmap(PXFileIcon icon, qreal devicePixelRatio = 1.0);
