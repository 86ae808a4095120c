// SPDX-License-Identifier: GPL-3.0-or-later

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "core/system/StandardStreams.h"

namespace vendlore {

// Sets the mode on the descriptors beneath stdout and stderr, so later writes go untranslated.
void KeepStandardStreamsBinary() {
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

}  // namespace vendlore
