// The error every reader and writer raises: a message that names the file and
// what is wrong with it, ready to be shown to the user as it stands.
#pragma once

#include <new>
#include <stdexcept>
#include <string>

namespace io {

class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text of an error as a user reads it: running out of memory (which the
// library reports by a type name such as "std::bad_alloc") said in words,
// every other error by its own message.
inline std::string errorText(const std::exception& error)
{
    if (dynamic_cast<const std::bad_alloc*>(&error) || dynamic_cast<const std::length_error*>(&error))
        return "Not enough memory to finish the command.";
    return error.what();
}

}  // namespace io
