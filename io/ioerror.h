// The error every reader and writer raises: a message that names the file and
// what is wrong with it, ready to be shown to the user as it stands.
#pragma once

#include <stdexcept>
#include <string>

namespace io {

class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace io
