#pragma once

#include <iosfwd>
#include <string>

// Documents of version 0.5 differ from 0.6 only in the property lists of three types: SDelay kept
// DelayUnits last instead of first, and Phaser and Flanger kept the two bounds of their frequency
// range as two values instead of one range value.

// Copies a 0.5 document, from the line after its header, as a 0.6 document (header included),
// rewriting those lists. Lines end with CR LF in the output. True when the input's "end" line was
// reached; on a truncated or damaged input (an end of input before "end", a line longer than a
// document line may be) the copy stops without writing "end", so that the reader of the result
// sees the damage too.
bool UpgradeOldDocument(std::istream& in, std::ostream& out);

// One contraption line of a 0.5 document (without its leading tab and line end) in its 0.6 form.
// A line whose lists cannot be read is returned unchanged.
std::string UpgradeOldContraptionLine(const std::string& line);
