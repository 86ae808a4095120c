// SPDX-License-Identifier: GPL-3.0-or-later

// vendlore-make-mail SIZE_MB OUTFILE: writes one big mail file of SIZE_MB MiB (the benchmark
// corpus, deterministic) for timing vendlore-inspect end to end.

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

#include "MailCorpus.h"

// Checks the arguments, builds the whole corpus in memory and writes it with one call. Exit code 2
// means a bad command line and 1 a file that could not be written; a bad size is refused before
// OUTFILE is opened, which would empty it.
int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "Usage: vendlore-make-mail SIZE_MB OUTFILE\n"
                     "Writes a deterministic mail file of SIZE_MB MiB (1 to 4096).\n");
        return 2;
    }
    const std::string_view sizeText = argv[1];
    unsigned long mebibytes = 0;
    // Parsing stops at the first non-digit: "12x" gives 12 with `end` on the x, which the
    // comparison below rejects.
    const auto [end, error] =
        std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), mebibytes);
    if (error != std::errc() || end != sizeText.data() + sizeText.size() || mebibytes < 1 ||
        mebibytes > 4096) {
        std::fprintf(stderr, "vendlore-make-mail: SIZE_MB must be a whole number from 1 to 4096\n");
        return 2;
    }
    size_t blocks = 0;
    const std::string corpus =
        vendlore::bench::MakeMailCorpus(static_cast<size_t>(mebibytes) << 20, &blocks);

    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    const bool written = std::fwrite(corpus.data(), 1, corpus.size(), out) == corpus.size();
    // Buffered bytes may be written only at close, so a full disk can first show here. A short
    // write still closes the file.
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "vendlore-make-mail: could not write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %zu bytes, %zu receipt blocks\n", argv[2], corpus.size(), blocks);
    return 0;
}
