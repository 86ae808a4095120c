// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/system/StandardStreams.h"

namespace vendlore {

void KeepStandardStreamsBinary() {}  // they are

}  // namespace vendlore
