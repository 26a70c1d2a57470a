#pragma once

#include <QImage>
#include <QPalette>

#include <array>

class QPainter;
class TGlyphList;
enum TButtonDrawState : int;

// The pictures a button shows: made on first use of a drawing state from the glyph strip (or
// from an image-list image, passed as a one-image strip with its mask), kept in the process's
// glyph lists of their size and dropped when anything they depend on changes. UI thread.
class TButtonGlyph {
public:
    struct TSource {
        QImage Glyph;      // strip of NumGlyphs images
        QImage GlyphMask;  // optional mask strip: white is transparent
        int NumGlyphs = 1;
        bool OldDisabledStyle = false;
    };

    TButtonGlyph() = default;
    TButtonGlyph(const TButtonGlyph&) = delete;
    TButtonGlyph& operator=(const TButtonGlyph&) = delete;
    ~TButtonGlyph();

    // Frees every cached picture and lets go of the glyph lists.
    void Invalidate();
    // Draws the picture of `state` with its top-left corner at `at`, making it when needed.
    void Draw(QPainter& painter, QPoint at, TButtonDrawState state, const TSource& source, const QPalette& palette);
    // The slot of a cached picture in its glyph list, -1 when not made (tests).
    int CachedIndex(TButtonDrawState state) const;
    const TGlyphList* StateList() const { return FList; }
    const TGlyphList* DisabledList() const { return FDisabledList; }

private:
    TGlyphList* FList = nullptr;          // pictures of the glyph's size
    TGlyphList* FDisabledList = nullptr;  // disabled picture, a pixel wider and higher
    std::array<int, 5> FIndexes{-1, -1, -1, -1, -1};
    std::array<int, 5> FDisabledIndexes{-1, -1, -1, -1, -1};
};
