/*
 * Keeps one process-wide factory, created on first use, whose creation runs the installed type
 * list so that makers are registered before any lookup. Makers are held in registration order,
 * which is their index, and by type name. Contraptions add and remove themselves in a
 * creation-order list and a name map. Creating by type name throws for an unknown type. Reading a
 * document line takes the two name tokens, creates the contraption, puts its processor in the
 * context and leaves the rest to the contraption.
 */
#include "PXContraptionFactory.h"

#include <algorithm>
#include <istream>

#include "DQSignalProcessor.h"
#include "PXContraption.h"
#include "PXContraptionErrors.h"
#include "PXContraptionMaker.h"
#include "PXTextTokens.h"

namespace {
PXContraptionFactory* instance = nullptr;
PXContraptionFactory::TypeList typeList = nullptr;
}  // namespace

void PXContraptionFactory::SetTypeList(TypeList list) noexcept { typeList = list; }

PXContraptionFactory& PXContraptionFactory::Instance()
{
    if (!instance) {
        instance = new PXContraptionFactory;
        // The list runs only when a factory is made: after DeleteInstance, the next call builds a
        // new factory and runs it again.
        if (typeList) typeList(*instance);
    }
    return *instance;
}

void PXContraptionFactory::DeleteInstance()
{
    delete instance;
    instance = nullptr;
}

int PXContraptionFactory::RegisterMaker(PXContraptionMaker* maker)
{
    makers.push_back(maker);
    // Because emplace never replaces, a second maker with the same type name is reachable only by
    // its index.
    makersByName.emplace(maker->GetTypeName(), maker);  // an existing entry is kept
    const int index = static_cast<int>(makers.size()) - 1;
    maker->SetIndex(index);
    return index;
}

PXContraptionMaker* PXContraptionFactory::FindMaker(const std::string& typeName) const
{
    const auto it = makersByName.find(typeName);
    return it == makersByName.end() ? nullptr : it->second;
}

PXContraption* PXContraptionFactory::CreateByIndex(int index, const char* requestedName)
{
    if (index < 0 || index >= GetMakerCount()) return nullptr;
    return makers[static_cast<size_t>(index)]->Create(requestedName);
}

PXContraption* PXContraptionFactory::Create(const std::string& typeName, const char* requestedName)
{
    PXContraptionMaker* maker = FindMaker(typeName);
    if (!maker) throw PXUnknownContraptionTypeError(typeName);
    return maker->Create(requestedName);
}

PXContraption* PXContraptionFactory::ReadContraption(std::istream& in, DQDynSigContext* context)
{
    const std::string typeName = ReadToken(in);
    const std::string name = ReadToken(in);
    PXContraption* c = Create(typeName, name.c_str());
    // Create throws for an unknown type, so this catches a maker whose Create returned null.
    if (!c) return nullptr;
    // The processor joins the context before its properties and presets are read.
    c->GetSignalProcessor()->SetContext(context);
    c->Read(in);
    return c;
}

void PXContraptionFactory::RegisterContraption(PXContraption* contraption)
{
    contraptions.push_back(contraption);
    // A duplicate name keeps the entry that is already there.
    contraptionsByName.emplace(contraption->GetName(), contraption);
}

void PXContraptionFactory::UnregisterContraption(PXContraption* contraption)
{
    const auto it = std::find(contraptions.begin(), contraptions.end(), contraption);
    if (it != contraptions.end()) contraptions.erase(it);
    const auto byName = contraptionsByName.find(contraption->GetName());
    // The entry is erased only if it points to this contraption, so removing a duplicate-named
    // contraption leaves the other's entry in place.
    if (byName != contraptionsByName.end() && byName->second == contraption) contraptionsByName.erase(byName);
}

PXContraption* PXContraptionFactory::FindByName(const std::string& instanceName) const
{
    const auto it = contraptionsByName.find(instanceName);
    return it == contraptionsByName.end() ? nullptr : it->second;
}
