#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

class PXContraption;
class PXContraptionMaker;
class DQDynSigContext;

// The registry of contraption types (makers, by index and type name) and of live contraptions
// (in creation order, and by instance name). Owns neither. Contraptions register and unregister
// themselves; callers hold the graph lock while they make or delete contraptions, since the
// audio thread walks the list.
class PXContraptionFactory {
public:
    // Registers every contraption type, in the one fixed order of the New menu and the makers'
    // indices. The application installs its list before the first use; each new factory runs it.
    using TypeList = void (*)(PXContraptionFactory& factory);
    static void SetTypeList(TypeList list) noexcept;

    // Created on first use.
    static PXContraptionFactory& Instance();
    // Deleted with the document, after every contraption.
    static void DeleteInstance();

    int RegisterMaker(PXContraptionMaker* maker);
    int GetMakerCount() const noexcept { return static_cast<int>(makers.size()); }
    PXContraptionMaker* GetMaker(int index) const { return makers.at(static_cast<size_t>(index)); }
    PXContraptionMaker* FindMaker(const std::string& typeName) const;

    // The maker's Create; null for an index out of range.
    PXContraption* CreateByIndex(int index, const char* requestedName);
    // Throws PXUnknownContraptionTypeError for a type without a maker.
    PXContraption* Create(const std::string& typeName, const char* requestedName);
    // One contraption text of a document (after its leading tab): type, name, then the rest is
    // read by the new contraption, whose processor joins `context`. Throws as Create does.
    PXContraption* ReadContraption(std::istream& in, DQDynSigContext* context);

    void RegisterContraption(PXContraption* contraption);
    void UnregisterContraption(PXContraption* contraption);
    int GetContraptionCount() const noexcept { return static_cast<int>(contraptions.size()); }
    PXContraption* GetContraption(int index) const { return contraptions.at(static_cast<size_t>(index)); }
    PXContraption* FindByName(const std::string& instanceName) const;

private:
    PXContraptionFactory() = default;

    std::vector<PXContraptionMaker*> makers;                 // registration order = index
    std::vector<PXContraption*> contraptions;                // creation order
    std::map<std::string, PXContraptionMaker*> makersByName; // first maker of a type name wins
    std::map<std::string, PXContraption*> contraptionsByName;
};
