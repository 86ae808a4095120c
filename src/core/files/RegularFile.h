#pragma once

#include <string>

#include "core/Error.h"
#include "core/files/LocalFile.h"

namespace vendlore {

// Reads a whole file that is a regular file once links are followed. Anything else (a FIFO, a
// device such as /dev/zero, a folder, a socket) is refused with "<path>: not a regular file"
// before a byte is read; the open never waits, so a FIFO without a writer cannot stall the
// caller.
Result<FileContent> ReadRegularFile(const std::string& path);

}  // namespace vendlore
