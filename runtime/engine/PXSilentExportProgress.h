#pragma once

#include "PXExportProgress.h"

// An export's progress for running without a user (offline tools, benchmarks, tests): nothing is
// shown, nothing cancels, messages are dropped.
struct PXSilentExportProgress : PXExportProgress {
    void Start(const std::string&) override {}
    void SetLabels(const std::string&, const std::string&) override {}
    void SetProgress(double) override {}
    void ProcessMessages() override {}
    bool IsCancelled() override { return false; }
    void Finish() override {}
    void ShowMessage(const std::string&, const std::string&, Icon) override {}
};
