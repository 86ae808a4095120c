// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string>

namespace vendlore::bench {

// A deterministic, realistic stream of discarded in-game mails of exactly `bytes` bytes: many
// mails concatenated, each with header, greeting and prose lines around one to four vendor
// receipt blocks (LF line ends). The same size always gives the same bytes on every platform
// and standard library: the random numbers come from std::mt19937_64 with a fixed seed, and
// every distribution is computed here rather than taken from <random>.
// When `receiptBlocks` is given, it receives the number of complete receipt blocks written.
std::string MakeMailCorpus(size_t bytes, size_t* receiptBlocks = nullptr);

}  // namespace vendlore::bench
