// SPDX-License-Identifier: GPL-3.0-or-later

#include "Inspector.h"

#include <filesystem>
#include <optional>
#include <string>

#include "core/receipts/CsvSideFile.h"
#include "core/receipts/ProcessFile.h"
#include "core/receipts/UploadDocument.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {
namespace {

// Turns the command line into an Invocation, then prints the help or version, or reads the one
// mail file and streams its CSV or upload document to `out`. Usage and read errors go to `err`, so
// `out` carries only what was asked for. The exit code tells usage errors from file errors, and a
// failed write to `out` counts as a file error.
constexpr std::string_view kUsage =
    "Usage: vendlore-inspect [--csv] MAILFILE\n"
    "\n"
    "Shows exactly what the client would send for one discarded mail file.\n"
    "\n"
    "  MAILFILE    the mail file to read (nothing is uploaded and no file is written)\n"
    "  --csv       write the CSV side file's content instead of the upload document\n"
    "  -h, --help  show this help\n"
    "  --version   show the version and build number\n";

struct Invocation {
    bool csv = false;
    bool help = false;
    bool version = false;
    std::string mailPath;
};

// Parses the arguments; on a usage error returns nothing and explains why in `problem`.
std::optional<Invocation> ParseArguments(std::span<const std::string_view> args,
                                         std::string& problem) {
    Invocation invocation;
    bool optionsEnded = false;
    std::optional<std::string_view> mail;
    for (const std::string_view arg : args) {
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "-h" || arg == "--help")) {
            invocation.help = true;
        } else if (!optionsEnded && arg == "--version") {
            invocation.version = true;
        } else if (!optionsEnded && arg == "--csv") {
            invocation.csv = true;
        } else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            problem = "unknown option '" + std::string(arg) + "'";
            return std::nullopt;
        } else if (mail) {
            problem = "only one MAILFILE may be given";
            return std::nullopt;
        } else {
            // Reached by a plain name, a lone "-" and anything after "--", so `-- --csv` reads a
            // file named --csv.
            mail = arg;
        }
    }
    // Help and version need no file, but an unknown option or a second file has already failed
    // above, even beside --help.
    if (!invocation.help && !invocation.version && !mail) {
        problem = "missing MAILFILE";
        return std::nullopt;
    }
    invocation.mailPath = std::string(mail.value_or(""));
    return invocation;
}

FileUri AbsoluteFileUri(const std::string& path) {
    // With an error code the call reports failure as an empty path instead of throwing; the path
    // is then used as given.
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    if (absolute.empty()) {
        return FileUri{path};
    }
    // In UTF-8 with "/" for every "\\", as the mail folder rule has it on Windows.
    const std::u8string generic = absolute.lexically_normal().generic_u8string();
    // A u8string holds char8_t and does not convert to std::string, so its bytes are copied one by
    // one.
    return FileUri{std::string(generic.begin(), generic.end())};
}

}  // namespace

int RunInspector(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    std::string problem;
    const std::optional<Invocation> invocation = ParseArguments(args, problem);
    if (!invocation) {
        err << "vendlore-inspect: " << problem << "\nTry 'vendlore-inspect --help'.\n";
        return kInspectUsageError;
    }
    // Tested before the version, so help wins when both are given.
    if (invocation->help) {
        out << kUsage;
        return kInspectOk;
    }
    if (invocation->version) {
        out << "vendlore-inspect " << build::kVersion << " (build " << build::kBuildNumber << ")\n";
        return kInspectOk;
    }
    const Result<FileContent, ProcessOutcome> mail =
        ReadMail(AbsoluteFileUri(invocation->mailPath));
    if (!mail) {
        err << mail.error().msg << ": " << mail.error().err->text << "\n";
        return kInspectFileError;
    }
    // Unformatted output by length, so zero bytes pass through unchanged.
    const auto write = [&out](std::string_view bytes) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    };
    if (invocation->csv) {
        StreamCsvOfMail(mail->view(), write);
    } else {
        StreamUploadDocumentOfMail(mail->view(), write);
    }
    // Buffered bytes may fail only when flushed, so this must come before the stream's state is
    // tested.
    out.flush();
    return out ? kInspectOk : kInspectFileError;
}

}  // namespace vendlore
