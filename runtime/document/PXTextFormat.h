#pragma once

#include <istream>
#include <locale>
#include <ostream>
#include <vector>

// Puts a stream into the number format of the document text for the guard's lifetime: "." as the
// decimal separator whatever the user's locale, decimal integers, floating-point numbers with 6
// significant digits in general notation, white space skipped before input. The stream's own
// locale, flags and precision come back afterwards.
class PXClassicNumberFormat {
public:
    explicit PXClassicNumberFormat(std::ios_base& stream)
        : stream(stream), locale(stream.imbue(std::locale::classic())), flags(stream.flags()),
          precision(stream.precision(6))
    {
        stream.flags(std::ios_base::dec | std::ios_base::skipws);
    }
    PXClassicNumberFormat(const PXClassicNumberFormat&) = delete;
    PXClassicNumberFormat& operator=(const PXClassicNumberFormat&) = delete;
    ~PXClassicNumberFormat()
    {
        stream.flags(flags);
        stream.precision(precision);
        stream.imbue(locale);
    }

private:
    std::ios_base& stream;
    std::locale locale;
    std::ios_base::fmtflags flags;
    std::streamsize precision;
};

// Consumes the next character that is not white space, whatever it is: the punctuation of a list
// element is read in place, not checked.
inline std::istream& PXSkipPunctuation(std::istream& in)
{
    char c;
    return in >> c;
}

// Writes a list as "{ ", the elements joined by ", ", then " } " (an empty list is "{  } ").
template <class T, class WriteElement>
void PXWriteList(std::ostream& out, const std::vector<T>& list, WriteElement writeElement)
{
    out << "{ ";
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out << ", ";
        writeElement(out, list[i]);
    }
    out << " } ";
}

// Reads a list written by PXWriteList, appending each complete element. A first character other
// than "{" ends the read with the list unchanged. An element whose numbers cannot be read leaves
// the stream failed and is not appended; the end of input ends the read the same way. Returns true
// when the list was read up to its closing "}".
template <class T, class ReadElement>
bool PXReadList(std::istream& in, std::vector<T>& list, ReadElement readElement)
{
    char c;
    if (!(in >> c) || c != '{') return false;
    if (!(in >> c)) return false;
    while (c != '}') {
        in.putback(c);
        T element{};
        if (!readElement(in, element)) return false;
        list.push_back(element);
        if (!(in >> c)) return false;
        if (c == ',' && !(in >> c)) return false;
    }
    return true;
}
