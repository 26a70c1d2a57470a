// Feeds arbitrary bytes to the document reader. Whatever it reads must write out, read back and
// write out again to the same text, and one block of the resulting graph must run.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "DQBoolProperty.h"
#include "DQCStringProperty.h"
#include "DQDoubleProperty.h"
#include "DQIntProperty.h"
#include "DQPropertyUnits.h"
#include "DQRangeProperty.h"
#include "DQSignalProcessor.h"
#include "DQStaticPropertyTable.h"
#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXDocument.h"
#include "PXStoredDocAppData.h"

namespace {

struct QuietDialogs : PXDocumentDialogs {
    bool QuerySaveChanges(bool& cancel) override
    {
        cancel = true;
        return false;
    }
    bool ConfirmRevert() override { return false; }
    std::optional<std::string> GetOpenFileName() override { return std::nullopt; }
    std::optional<std::string> GetSaveFileName(const std::string&) override { return std::nullopt; }
    void ShowMessage(const std::string&, const std::string&) override {}
    void ReportUnknownContraptions(const std::vector<std::string>&) override {}
};

// Properties of every kind, an inlet and an outlet.
struct AnyProcessor : DQSignalProcessor {
    AnyProcessor() : DQSignalProcessor(nullptr, 2, 1) {}
    void Process() noexcept override { OutletBuffer(0).Fill(static_cast<float>(level.Get())); }
    DQPropertyTable* GetPropertyTable() override
    {
        static DQStaticPropertyTable::ClassInfo info;
        return table.Bind(info, [this](DQStaticPropertyTable::ClassInfo& c) {
            c.AddProperty(table, on, "On", &DQAbstractUnitsInstance, 0.0, 1.0, true);
            c.AddProperty(table, steps, "Steps", &DQAbstractUnitsInstance, -8.0, 8.0, true);
            c.AddProperty(table, level, "Level", &DQAbstractUnitsInstance, 0.0, 10.0, true);
            c.AddProperty(table, band, "Band", &DQAbstractUnitsInstance, 0.0, 1.0, true);
            c.AddProperty(table, file, "File", &DQAbstractUnitsInstance, 0.0, 1.0, true);
        });
    }
    DQBoolProperty on{false};
    DQIntProperty steps{0};
    DQDoubleProperty level{0.0};
    DQRangeProperty band{0.25f, 0.75f};
    DQCStringProperty file{""};
    DQStaticPropertyTable table;
};

struct SinkProcessor : DQSignalProcessor {
    SinkProcessor() : DQSignalProcessor(nullptr, 1, 0) {}
    void Process() noexcept override {}
};

PXFormlessContraptionMakerTemplate<AnyProcessor> anyMaker("Any", "Effects", 0);
PXFormlessContraptionMakerTemplate<AnyProcessor> delayMaker("SDelay", "Effects", 0);
PXFormlessContraptionMakerTemplate<AnyProcessor> flangerMaker("Flanger", "Effects", 0);
PXFormlessContraptionMakerTemplate<AnyProcessor> spacedMaker("Any Spaced", "Effects", 0);
PXFormlessContraptionMakerTemplate<SinkProcessor> sinkMaker("SoundOut", "Input / Output", 0, true);

void Types(PXContraptionFactory& f)
{
    f.RegisterMaker(&anyMaker);
    f.RegisterMaker(&delayMaker);
    f.RegisterMaker(&flangerMaker);
    f.RegisterMaker(&spacedMaker);
    f.RegisterMaker(&sinkMaker);
}

PXDocument& Document()
{
    static QuietDialogs dialogs;
    static PXStoredDocAppData appData;
    if (!PXDocument::Instance()) {
        PXContraptionFactory::SetTypeList(Types);
        PXDocument::CreateInstance(&dialogs, &appData);
    }
    return *PXDocument::Instance();
}

std::string Written(PXDocument& doc)
{
    std::ostringstream out;
    doc.WriteTo(out);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PXDocument& doc = Document();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    bool changed = false;
    doc.ReadFrom(in, changed);
    const std::string first = Written(doc);

    std::istringstream again(first);
    if (!doc.ReadFrom(again, changed)) std::abort();  // a written document always reads back whole
    if (Written(doc) != first) std::abort();

    doc.StartClock();
    doc.ProcessBlock();
    doc.StopClock();
    return 0;
}
