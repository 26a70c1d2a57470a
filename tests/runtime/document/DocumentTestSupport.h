/*
 * Provides the scaffolding for document tests. FakeDocumentDialogs answers each question from a
 * field set by the test and counts or records every call. Two extra makers join the shared test
 * types, one of them a type whose name holds a blank. The DocumentTest fixture installs the types
 * and the clipboard before it creates the single PXDocument, and it gives file helpers over a
 * temporary folder.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ContraptionTestSupport.h"
#include "PXDocument.h"
#include "PXDocumentDialogs.h"
#include "PXDocumentLineReader.h"
#include "PXStoredDocAppData.h"
#include "TempDir.h"

// Answers the document's questions from its fields and records what it was told.
struct FakeDocumentDialogs : PXDocumentDialogs {
    enum class Answer { Yes, No, Cancel };

    bool QuerySaveChanges(bool& cancel) override
    {
        ++saveQueries;
        // Cancel sets cancel and returns false, Yes alone returns true, and No returns false
        // without cancelling.
        cancel = saveAnswer == Answer::Cancel;
        return saveAnswer == Answer::Yes;
    }
    bool ConfirmRevert() override
    {
        ++revertQueries;
        return revertAnswer;
    }
    std::optional<std::string> GetOpenFileName() override
    {
        ++openDialogs;
        // An empty optional stands for a cancelled open dialog.
        return openName;
    }
    std::optional<std::string> GetSaveFileName(const std::string& currentPath) override
    {
        // The start path is recorded on every call, so tests can check which path each save dialog
        // was shown.
        saveDialogStart.push_back(currentPath);
        return saveName;
    }
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        messages.push_back({text, caption});
    }
    // Each report keeps the list of type names as given.
    void ReportUnknownContraptions(const std::vector<std::string>& typeNames) override { reports.push_back(typeNames); }

    Answer saveAnswer = Answer::No;
    bool revertAnswer = true;
    std::optional<std::string> openName;
    std::optional<std::string> saveName;

    int saveQueries = 0;
    int revertQueries = 0;
    int openDialogs = 0;
    std::vector<std::string> saveDialogStart;
    std::vector<std::pair<std::string, std::string>> messages;  // text, caption
    std::vector<std::vector<std::string>> reports;
};

// A type whose name holds a blank.
inline PXFormlessContraptionMakerTemplate<ToneProcessor> ToneBankMaker("Tone Bank", "Signal Generators", 0);
inline PXFormlessContraptionMakerTemplate<SinkProcessor> SinkMaker("Sink", "Input / Output", 0);

inline void RegisterDocumentTestTypes(PXContraptionFactory& f)
{
    RegisterTestTypes(f);
    f.RegisterMaker(&ToneBankMaker);
    f.RegisterMaker(&SinkMaker);
}

// The single document over the test types, a stored layout hook and a private folder for files.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The type list must be in place before the document is created, because the document
        // makes contraptions through the factory.
        PXContraptionFactory::SetTypeList(RegisterDocumentTestTypes);
        PXHost::SetClipboard(&clipboard);
        PXDocument::CreateInstance(&dialogs, &appData);
        doc = PXDocument::Instance();
        // If the temporary folder could not be made, the test stops here.
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        // Each test's document instance is deleted here, before the clipboard is cleared.
        delete doc;
        PXHost::SetClipboard(nullptr);
    }

    std::string PathOf(const std::string& name) const { return (folder / name).string(); }
    std::string WriteFile(const std::string& name, const std::string& text) const
    {
        const std::string path = PathOf(name);
        // Binary mode keeps the "\r\n" line ends exactly as the test wrote them.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string Text() const
    {
        std::ostringstream out;
        // A failed write still returns whatever text was produced, while marking the test as
        // failed.
        EXPECT_TRUE(doc->WriteTo(out));
        return out.str();
    }
    template <class P>
    static P& Processor(PXContraption* c)
    {
        // This assumes the contraption's processor is of type P.
        return *static_cast<P*>(c->GetSignalProcessor());
    }
    PXContraption* Find(const std::string& name) const { return PXContraptionFactory::Instance().FindByName(name); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        // These are the contraptions' names in the document's order.
        for (int i = 0; i < doc->GetContraptionCount(); ++i) names.push_back(doc->GetContraption(i)->GetName());
        return names;
    }

    FakeDocumentDialogs dialogs;
    PXStoredDocAppData appData;
    FakeClipboard clipboard;
    PXDocument* doc = nullptr;
    TempDir dir;
    // Members are initialised in declaration order, so dir exists before its path is read here.
    const std::filesystem::path folder{dir.path()};
};
