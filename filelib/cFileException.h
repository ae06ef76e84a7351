#pragma once
// The one exception type of the file library. Its text is ready to print:
// it names the file (or says there is none), the system error code and the
// system's description of it.

#include <exception>
#include <string>
#include <utility>

class cFileException : public std::exception {
public:
    explicit cFileException(std::string text) : text_(std::move(text)) {}

    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};
