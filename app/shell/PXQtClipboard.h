#pragma once

#include "PXHostServices.h"

// The runtime's plain-text clipboard on the desktop's clipboard. UI thread.
class PXQtClipboard final : public PXClipboard {
public:
    std::optional<std::string> GetText() override;
    void SetText(const std::string& text) override;
};
