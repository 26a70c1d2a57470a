#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "ContraptionExpectations.h"
#include "PXContraptionFactory.h"
#include "PXSilentDocumentDialogs.h"
#include "PXStoredDocAppData.h"
#include "TempDir.h"

// The rules every contraption type keeps, checked on contraptions of one registered type as the
// program plays them: made in the single document, fed through every inlet and every device input
// it takes, read from every outlet and every device output it feeds, one block at a time as the
// engine runs it (the device inputs, then the document's block, under the graph lock, with
// flush-to-zero set).

// One way in which a type broke a rule.
struct ContractFinding {
    enum Kind {
        Setup,                      // the contraption could not be made or its expectation does not fit it
        Allocation,                 // a block allocated
        LastingNonFinite,           // NaN or infinity in the output after the first blocks of an input
        SoundFromSilence,           // more than its floor out while its inputs are silent
        NonFiniteAfterDamagedText,  // NaN or infinity lasting after reading damaged property text
        LineChanged,                // the document, read back and written again, is not the same text
        ExportsDiffer,              // two exports of the unchanged document are not the same file
        SilentExport,               // an export of a type that makes sound holds only silence
    };
    Kind kind;
    std::string what;
};
std::ostream& operator<<(std::ostream& out, const ContractFinding& finding);
using ContractFindings = std::vector<ContractFinding>;

// The single document over a type list, with the song clock running (clock-stepped types step), in
// a private working folder that takes whatever files the types under test write. One at a time.
class ContractDocument {
public:
    explicit ContractDocument(PXContraptionFactory::TypeList types);
    ~ContractDocument();
    ContractDocument(const ContractDocument&) = delete;
    ContractDocument& operator=(const ContractDocument&) = delete;

private:
    TempDir folder;
    std::filesystem::path previousFolder;  // the working folder before
    PXSilentDocumentDialogs dialogs;
    PXStoredDocAppData appData;
};

// The checks for one type of the document's type list. Each makes contraptions of its own and
// deletes them again, and returns what it found (nothing when the type keeps the rule).
class ContraptionContract {
public:
    // Blocks an input may take before NaN or infinity in the output counts as lasting.
    static constexpr int kSettleBlocks = 4;

    ContraptionContract(std::string typeName, ContraptionExpectation expectation);

    // A few hundred blocks of silence, an impulse, DC, noise, +/-1e6 noise and silence again, with
    // the default settings, with every setting moved (bools switched, numbers to the middle of
    // their range) and with the type's playing settings if it has them: no block allocates, no NaN
    // or infinity lasts; for a type that plays sound files, also a real file loaded into each while
    // it plays.
    ContractFindings CheckSignals();
    // A new contraption with silent inputs gives out no more than its floor, with the default
    // settings, with every setting moved and with its playing settings.
    ContractFindings CheckSilence();
    // After reading damaged property text (truncated, garbage, missing braces, NaN, infinite and
    // huge numbers) the contraption plays noise without allocating, and no NaN or infinity lasts.
    ContractFindings CheckDamagedText();
    // The document written, read back and written again is the same text, with presets stored,
    // settings moved, and after reading extreme numbers.
    ContractFindings CheckDocumentLine();
    // Two exports of an unchanged document are the same file, sample for sample, the first as the
    // second: the contraption wired into the SoundOut (a test signal into its inlets, its sound
    // files loaded, a SoundIn playing a file) and exported twice through the offline export, with
    // the default settings and with every setting moved (its playing settings set in both). Every
    // export and every play from the start begins from the same state. A type that makes sound in
    // an export (a generator, a player of sound files, or a type that passes its inlets on to an
    // outlet) is not silent in both.
    ContractFindings CheckRepeatedExports();

    // The damaged texts made from a type's good property text.
    static std::vector<std::string> DamagedTexts(const std::string& good);

private:
    std::string typeName;
    ContraptionExpectation expectation;
};
