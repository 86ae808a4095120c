// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

namespace vendlore::test {

// Sends everything written to file descriptor 2 (stdio, iostreams and plain write() alike)
// to a private temporary file while the object lives; the old stderr comes back afterwards.
// Captures nest: an inner capture hands fd 2 back to the outer one.
class CaptureStderr {
public:
    CaptureStderr();
    ~CaptureStderr();
    CaptureStderr(const CaptureStderr&) = delete;
    CaptureStderr& operator=(const CaptureStderr&) = delete;

    // Everything written so far (buffered stdio output is flushed first).
    std::string Text() const;
    // Text() split at '\n'; a final newline does not add an empty line.
    std::vector<std::string> Lines() const;

private:
    int captureFd_ = -1;
    int savedFd_ = -1;
};

}  // namespace vendlore::test
