#pragma once
// The one error type of the storage layer: a file that cannot be read, or bytes
// that do not decode. Callers that only log and carry on catch this.

#include <stdexcept>
#include <string>

namespace mf {

class StorageError : public std::runtime_error {
public:
    explicit StorageError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace mf
