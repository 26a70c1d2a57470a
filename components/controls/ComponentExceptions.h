#pragma once

#include <stdexcept>
#include <string>

// The two exception classes the docking toolbars, the splitter and the animation control raise:
// `Exception` is the base of every failure the components report with a message, and
// `EInvalidOperation` marks misuse of a dock or tool window (a wrong parent, a locked property).
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

class EInvalidOperation : public Exception {
public:
    explicit EInvalidOperation(const std::string& message) : Exception(message) {}
};
