#include "core/system/StandardStreams.h"

namespace vendlore {

void KeepStandardStreamsBinary() {}  // they are

}  // namespace vendlore
