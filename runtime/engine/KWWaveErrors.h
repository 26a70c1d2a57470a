#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// A failed audio device call: the system's error code and its text, which is the message.
class EWaveError : public std::runtime_error {
public:
    EWaveError(uint32_t code_, const std::string& text) : std::runtime_error(text), code(code_) {}
    uint32_t GetErrorCode() const noexcept { return code; }

private:
    uint32_t code;  // the failing call's result
};

// Raised by input device calls.
class EWaveInError : public EWaveError {
public:
    using EWaveError::EWaveError;
};

// Raised by output device calls.
class EWaveOutError : public EWaveError {
public:
    using EWaveError::EWaveError;
};
