#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "PXInstanceNumberer.h"

class PXContraption;
class PXContraptionWindow;
class DQSignalProcessor;

// True when the two texts agree character by character up to the end of the shorter one.
bool MatchesPrefix(std::string_view a, std::string_view b) noexcept;

// The one object per contraption type: its type name, category and help topic, the numbers its
// instances bear, and the factory of its contraptions and windows. Makers are static objects;
// the explicit type list registers them with the factory in a fixed order.
class PXContraptionMaker {
public:
    // `uniqueName`: the type exists at most once and is named without a number.
    PXContraptionMaker(const char* typeName, const char* category, int helpContext, bool uniqueName = false);
    PXContraptionMaker(const PXContraptionMaker&) = delete;
    PXContraptionMaker& operator=(const PXContraptionMaker&) = delete;
    virtual ~PXContraptionMaker();

    virtual bool CanCreate() { return true; }
    // Work a type does before its contraption may join the graph (loading and opening a plug-in),
    // run outside the graph lock right before Create; it may show messages. False when creation
    // has already failed (and was reported). Create uses what it prepared; CancelCreate drops it
    // when Create was not reached. UI thread.
    virtual bool PrepareCreate() { return true; }
    virtual void CancelCreate() {}
    // A new contraption whose processor belongs to no graph yet, or null.
    virtual PXContraption* Create(const char* requestedName) = 0;
    // The contraption's window, or null for a type without one.
    virtual PXContraptionWindow* CreateForm(PXContraption* contraption);
    // Whether CreateForm is overridden to make windows.
    virtual bool HasForm() const { return false; }

    int GetIndex() const noexcept { return index; }
    const char* GetTypeName() const noexcept { return typeName; }
    const char* GetCategory() const noexcept { return category; }
    int GetHelpContext() const noexcept { return helpContext; }
    bool HasUniqueName() const noexcept { return uniqueName; }
    void ShowHelp() const;

    // The instance name for a new contraption (see the .cpp); throws PXInstanceNamesExhaustedError
    // when every number of the type is in use.
    std::string MakeInstanceName(const char* requestedName);
    void ReleaseInstanceName(const std::string& instanceName);

    // Called by the factory when the maker joins its list.
    void SetIndex(int i) noexcept { index = i; }
    PXInstanceNumberer& Numberer() noexcept { return *numberer; }

private:
    int index = -1;                                 // position in the factory's maker list
    const char* typeName;                           // static text, also the documents' type name
    const char* category;                           // group of the New menu
    std::unique_ptr<PXInstanceNumberer> numberer;   // numbers in use for this type
    int helpContext;                                // help topic, 0 = none
    bool uniqueName;                                // at most one instance, named without a number
};

// Maker of a type with a window. `Processor` is default-constructible with no graph context;
// `Form` is constructed from the contraption and implements PXContraptionWindow.
template <typename Processor, typename Form>
class PXContraptionMakerTemplate : public PXContraptionMaker {
public:
    using PXContraptionMaker::PXContraptionMaker;
    PXContraption* Create(const char* requestedName) override;
    PXContraptionWindow* CreateForm(PXContraption* contraption) override { return new Form(contraption); }
    bool HasForm() const override { return true; }
};

// Maker of a type without a window.
template <typename Processor>
class PXFormlessContraptionMakerTemplate : public PXContraptionMaker {
public:
    using PXContraptionMaker::PXContraptionMaker;
    PXContraption* Create(const char* requestedName) override;
};

// A maker class of the runtime (the device channels' makers) given a window: the type list pairs
// it with its window class, so that the runtime itself never sees one.
template <typename Maker, typename Form>
class PXWindowedMaker : public Maker {
public:
    using Maker::Maker;
    PXContraptionWindow* CreateForm(PXContraption* contraption) override { return new Form(contraption); }
    bool HasForm() const override { return true; }
};
