// Feeds arbitrary bytes to the document reader. Whatever it reads must write out, read back and
// write out again to the same text, and one block of the resulting graph must run.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "PXContraption.h"
#include "PXContraptionFactory.h"
#include "PXDocument.h"
#include "PXSilentDocumentDialogs.h"
#include "PXStoredDocAppData.h"
#include "TestProcessors.h"

namespace {

// Properties of every kind, an inlet and an outlet, under several type names.
PXFormlessContraptionMakerTemplate<KindsProcessor> anyMaker("Any", "Effects", 0);
PXFormlessContraptionMakerTemplate<KindsProcessor> delayMaker("SDelay", "Effects", 0);
PXFormlessContraptionMakerTemplate<KindsProcessor> flangerMaker("Flanger", "Effects", 0);
PXFormlessContraptionMakerTemplate<KindsProcessor> spacedMaker("Any Spaced", "Effects", 0);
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
    static PXSilentDocumentDialogs dialogs;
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
