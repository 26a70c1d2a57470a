/*
 * Makes and caches the picture of each button drawing state in shared glyph lists. Normal states
 * go in one list and the disabled state in another, and all of them are dropped on Invalidate or
 * destruction.
 */
#include "TButtonGlyph.h"

#include "TGlyphList.h"
#include "TToolbarButton.h"

#include <QPainter>

TButtonGlyph::~TButtonGlyph() { Invalidate(); }

void TButtonGlyph::Invalidate()
{
    // Each made slot is deleted from its list and reset to -1 before the list is released, so the
    // next Draw builds everything again.
    auto drop = [](TGlyphList*& list, std::array<int, 5>& indexes) {
        for (int& i : indexes) {
            if (list && i >= 0) list->DeleteGlyph(i);
            i = -1;
        }
        if (list) TGlyphCache::ReleaseList(list);
        list = nullptr;
    };
    drop(FList, FIndexes);
    drop(FDisabledList, FDisabledIndexes);
}

int TButtonGlyph::CachedIndex(TButtonDrawState state) const
{
    const auto s = static_cast<size_t>(state);
    return state == dsDisabled ? FDisabledIndexes[s] : FIndexes[s];
}

void TButtonGlyph::Draw(QPainter& painter, QPoint at, TButtonDrawState state, const TSource& source,
                        const QPalette& palette)
{
    if (source.Glyph.isNull() || source.NumGlyphs < 1) return;
    const int W = source.Glyph.width() / source.NumGlyphs, H = source.Glyph.height();
    if (W <= 0 || H <= 0) return;
    // A state beyond the strip shows the up picture.
    if (state != dsDisabled && static_cast<int>(state) >= source.NumGlyphs) state = dsUp;
    const bool disabled = state == dsDisabled;
    TGlyphList*& list = disabled ? FDisabledList : FList;
    int& index = (disabled ? FDisabledIndexes : FIndexes)[static_cast<size_t>(state)];
    if (index < 0) {
        const QImage picture = ButtonGlyphImage(source.Glyph, source.GlyphMask, source.NumGlyphs, state,
                                                source.OldDisabledStyle, palette);
        if (picture.isNull()) return;
        if (!list) list = TGlyphCache::GetList(picture.size());
        index = list->AddGlyph(picture);
        // A failed image or AddGlyph leaves the slot at -1, so the next Draw tries again.
        if (index < 0) return;
    }
    list->Draw(painter, at.x(), at.y(), index);
}
