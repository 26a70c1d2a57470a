#pragma once

#include "TCustomToolbar.h"

// The toolbar as forms place it.
class TToolbar : public TCustomToolbar {
    Q_OBJECT

public:
    explicit TToolbar(QWidget* owner) : TCustomToolbar(owner) {}
};
