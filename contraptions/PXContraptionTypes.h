#pragma once

class PXContraptionFactory;

// Registers every contraption type with a new factory, in the one fixed order of the makers'
// indices and of the New menu. Installed with PXContraptionFactory::SetTypeList at start-up.
void PXRegisterContraptionTypes(PXContraptionFactory& factory);
