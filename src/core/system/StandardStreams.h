// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace vendlore {

// Makes standard output and standard error pass bytes as they are: Windows' C library would
// otherwise write every "\n" as "\r\n", and the documents a program prints would differ from
// the ones it sends or writes to files.
void KeepStandardStreamsBinary();

}  // namespace vendlore
