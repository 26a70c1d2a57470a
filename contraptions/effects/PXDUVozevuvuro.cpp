/*
 * Supplies the property table, holding only the granular delay's shared properties.
 */
#include "PXDUVozevuvuro.h"

DQPropertyTable* PXDUVozevuvuro::GetPropertyTable()
{
    static DQStaticPropertyTable::ClassInfo info;
    return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) { AddGranularProperties(c); });
}
