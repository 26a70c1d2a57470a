#pragma once

#include "TImageList.h"

#include <QSize>

#include <memory>
#include <vector>

// An image list whose images keep their index: adding takes the lowest free slot (growing the
// list only when none is free) and deleting frees the slot without moving the others. Buttons
// share one list per glyph size through TGlyphCache. UI thread.
class TGlyphList : public TImageList {
    Q_OBJECT

public:
    TGlyphList(int width, int height);

    // Stores an image (alpha below 128 transparent) in the lowest free slot; -1 when its size is
    // not the list's.
    int AddGlyph(const QImage& image);
    void DeleteGlyph(int index);
    int UsedCount() const { return FUsedCount; }
    bool Used(int index) const { return index >= 0 && index < static_cast<int>(FUsed.size()) && FUsed[index]; }

private:
    std::vector<bool> FUsed;
    int FUsedCount = 0;
};

// The process's glyph lists by size. A list is handed out for a size (made when none matches)
// and freed when its last holder releases it; the cache goes with its last list.
class TGlyphCache {
public:
    static TGlyphList* GetList(QSize size);
    static void ReleaseList(TGlyphList* list);
    // Lists alive (tests).
    static int ListCount();

private:
    struct Entry {
        std::unique_ptr<TGlyphList> List;
        int Holders = 0;
    };
    static std::unique_ptr<std::vector<Entry>>& Lists();
};
