/*
 * Keeps glyph images at stable indices on top of the image strip: a used-flag per slot picks the
 * lowest free slot to reuse, and a deleted glyph's slot is blanked instead of removed. A
 * process-wide, size-keyed list of glyph lists hands out one shared list per size, counts its
 * holders and frees it, and the list of lists, when the count reaches zero.
 */
#include "TGlyphList.h"

#include <algorithm>

TGlyphList::TGlyphList(int width, int height) : TImageList(width, height) {}

int TGlyphList::AddGlyph(const QImage& image)
{
    if (image.width() != Width() || image.height() != Height()) return -1;
    // The lowest free slot is reused before the strip grows.
    const auto freeSlot = std::find(FUsed.begin(), FUsed.end(), false);
    int index;
    if (freeSlot != FUsed.end()) {
        index = static_cast<int>(freeSlot - FUsed.begin());
        // Size is checked above, so Replace cannot fail here.
        Replace(index, image);
    } else {
        index = Add(image);
        // The list grows by one; the flags are resized to match, and the new flag is set below.
        FUsed.resize(static_cast<size_t>(Count()), false);
    }
    FUsed[static_cast<size_t>(index)] = true;
    ++FUsedCount;
    return index;
}

void TGlyphList::DeleteGlyph(int index)
{
    if (!Used(index)) return;
    FUsed[static_cast<size_t>(index)] = false;
    --FUsedCount;
    // The slot is blanked but kept, so every other glyph keeps its index.
    QImage empty(Width(), Height(), QImage::Format_ARGB32);
    empty.fill(0u);
    Replace(index, empty);
}

std::unique_ptr<std::vector<TGlyphCache::Entry>>& TGlyphCache::Lists()
{
    // Created on first GetList and reset when its last list is released.
    static std::unique_ptr<std::vector<Entry>> lists;
    return lists;
}

TGlyphList* TGlyphCache::GetList(QSize size)
{
    auto& lists = Lists();
    if (!lists) lists = std::make_unique<std::vector<Entry>>();
    for (Entry& e : *lists)
        if (e.List->Width() == size.width() && e.List->Height() == size.height()) {
            ++e.Holders;
            return e.List.get();
        }
    lists->push_back({std::make_unique<TGlyphList>(size.width(), size.height()), 1});
    return lists->back().List.get();
}

void TGlyphCache::ReleaseList(TGlyphList* list)
{
    auto& lists = Lists();
    if (!lists || !list) return;
    const auto it = std::find_if(lists->begin(), lists->end(), [&](const Entry& e) { return e.List.get() == list; });
    if (it == lists->end()) return;
    // The list is freed only when its last holder releases it.
    if (--it->Holders > 0) return;
    lists->erase(it);
    if (lists->empty()) lists.reset();
}

int TGlyphCache::ListCount()
{
    const auto& lists = Lists();
    // Reports 0 once the cache has been reset.
    return lists ? static_cast<int>(lists->size()) : 0;
}
