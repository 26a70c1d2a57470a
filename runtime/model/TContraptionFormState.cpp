#include "TContraptionFormState.h"

#include <istream>
#include <utility>
#include <ostream>

#include "PXContraption.h"
#include "PXContraptionWindow.h"
#include "PXGraphLock.h"
#include "PXHostServices.h"

TContraptionFormState::TContraptionFormState(PXContraption* contraption_) : contraption(contraption_) {}

TContraptionFormState::~TContraptionFormState() { CloseForm(); }

void TContraptionFormState::CloseForm()
{
    PXContraptionWindow* closing = nullptr;
    PXUnderGraphLock(contraption->GetSignalProcessor(), [&] { std::swap(closing, form); });
    delete closing;  // its destructor calls FormClosed, which finds no window left
}

void TContraptionFormState::ShowForm()
{
    if (OpenForm()) form->BringToFront();
}

bool TContraptionFormState::OpenForm()
{
    if (!form) {
        PXContraptionWindow* created = contraption->CreateForm();
        if (!created) return false;
        PXUnderGraphLock(contraption->GetSignalProcessor(), [&] { form = created; });
        form->Present(contraption->GetName(), *this);
    }
    return true;
}

void TContraptionFormState::FormClosed()
{
    if (form) PXUnderGraphLock(contraption->GetSignalProcessor(), [&] { form = nullptr; });
    PXHost::MarkDocumentModified();
}

void TContraptionFormState::Write(std::ostream& out)
{
    if (form) form->StorePosition(top, left);
    out << "{" << " " << x << " " << y << " " << (form ? "T" : "F") << " " << "Z" << " " << "Z" << " " << top << " "
        << left << " Z Z Z Z " << " }";
}

void TContraptionFormState::Read(std::istream& in)
{
    char c = 0, open = 0;
    in >> c >> x >> y >> open >> c >> c >> top >> left;
    for (int i = 0; i < 5; ++i) in >> c;
    // A window saved open comes back where it was; the pane is not scrolled to it, so that every
    // window of a document read shows at its stored place.
    if (in && open == 'T') OpenForm();
}
