#pragma once

#include <stdexcept>
#include <string>

// A document or a caller named a contraption type that has no maker.
class PXUnknownContraptionTypeError : public std::runtime_error {
public:
    explicit PXUnknownContraptionTypeError(std::string typeName_)
        : std::runtime_error("Unknown contraption type \"" + typeName_ + "\""), typeName(std::move(typeName_))
    {
    }
    const std::string typeName;
};

// Every one of the 1024 instance numbers of a type is in use: no further contraption of the
// type can be named, so none is made.
class PXInstanceNamesExhaustedError : public std::runtime_error {
public:
    explicit PXInstanceNamesExhaustedError(const std::string& typeName)
        : std::runtime_error("No more " + typeName +
                             " contraptions can be made: all 1024 instance numbers of this type are in use.")
    {
    }
};
