#pragma once
// Error of the MS-NRBF codec: what went wrong and, when it came from bytes, at
// which byte offset.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/storage/StorageError.h"

namespace mf::nrbf {

class NrbfError : public StorageError {
public:
    explicit NrbfError(const std::string& what, std::optional<std::size_t> offset = std::nullopt)
        : StorageError(offset ? what + " (at byte offset " + std::to_string(*offset) + ")" : what),
          offset_(offset)
    {
    }

    std::optional<std::size_t> Offset() const { return offset_; }

private:
    std::optional<std::size_t> offset_;
};

} // namespace mf::nrbf
