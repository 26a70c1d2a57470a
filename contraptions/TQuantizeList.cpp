/*
 * Connects the Quant combo box to the grain scheduler's quantize tables: it fills the items from
 * the name list and converts between item index and clock ticks in both directions.
 */
#include "TQuantizeList.h"

#include <QComboBox>

#include "DQGrainScheduler.h"

namespace quantizelist {

void Fill(QComboBox* list)
{
    for (const char* item : DQQuantizeItemNames) list->addItem(QString::fromLatin1(item));
    list->setMaxVisibleItems(DQQuantizeItemCount);
}

void Show(QComboBox* list, int32_t clocks)
{
    const int item = DQQuantizeItemForClocks(clocks);
    // A negative item means no entry has these ticks, and the current selection is then kept.
    if (item >= 0) list->setCurrentIndex(item);
}

int32_t Clocks(const QComboBox* list) { return DQQuantizeClocksForItem(list->currentIndex()); }

}  // namespace quantizelist
