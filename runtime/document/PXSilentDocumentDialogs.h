#pragma once

#include "PXDocumentDialogs.h"

// Document dialogs for running without a user (offline tools, benchmarks, tests): every question
// gets the answer that changes nothing: no save, revert confirmed, no file chosen, messages dropped.
struct PXSilentDocumentDialogs : PXDocumentDialogs {
    bool QuerySaveChanges(bool& cancel) override
    {
        cancel = false;
        return false;
    }
    bool ConfirmRevert() override { return true; }
    std::optional<std::string> GetOpenFileName() override { return std::nullopt; }
    std::optional<std::string> GetSaveFileName(const std::string&) override { return std::nullopt; }
    void ShowMessage(const std::string&, const std::string&) override {}
    void ReportUnknownContraptions(const std::vector<std::string>&) override {}
};
