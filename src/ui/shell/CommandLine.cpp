// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/shell/CommandLine.h"

#include <string>

#include "vendlore/BuildConfig.h"

namespace vendlore {
namespace {

// Sorts the client's arguments into its own switches, options meant for the toolkit, and mistakes.
// HandleCommandLine walks the arguments once and asks ToolkitOptionLength, which looks them up in
// kToolkitOptions, how many belong to the toolkit and can be skipped. The first mistake ends the
// walk with a usage error, even after a --help. Help and version are answered only once the whole
// line has passed, and a result without an exit code lets the client start.
constexpr std::string_view kUsage =
    "Usage: vendlore [--background | --help | --version]\n"
    "\n"
    "Uploads the vendor receipts in the game's discarded mails. Started without options it\n"
    "opens its window; everything is set there.\n"
    "\n"
    "  --background  start without showing the window: in the tray when automatic upload is\n"
    "                on and the desktop has one, else minimised\n"
    "  -h, --help    show this help\n"
    "  --version     show the version and build number\n"
    "\n"
    "The toolkit's own options (such as -platform or -style) are passed on to it.\n";

// The generic options the toolkit takes out of the command line itself; the client passes
// them on untouched.
enum class TakesValue { No, Next, NextOrJoined };

// A toolkit option spelled with one dash, and whether its value is the next argument or may also
// be joined to it with '='.
struct ToolkitOption {
    std::string_view name;
    TakesValue value;
};

constexpr ToolkitOption kToolkitOptions[] = {
    {"-platform", TakesValue::Next},
    {"-platformpluginpath", TakesValue::Next},
    {"-platformtheme", TakesValue::Next},
    {"-plugin", TakesValue::Next},
    {"-qwindowgeometry", TakesValue::Next},
    {"-qwindowicon", TakesValue::Next},
    {"-qwindowtitle", TakesValue::Next},
    {"-session", TakesValue::Next},
    {"-display", TakesValue::Next},
    {"-geometry", TakesValue::Next},
    {"-name", TakesValue::Next},
    {"-title", TakesValue::Next},
    {"-icon", TakesValue::Next},
    {"-style", TakesValue::NextOrJoined},
    {"-stylesheet", TakesValue::NextOrJoined},
    {"-reverse", TakesValue::No},
    {"-widgetcount", TakesValue::No},
    {"-nograb", TakesValue::No},
    {"-dograb", TakesValue::No},
    {"-sync", TakesValue::No},
};

// How many arguments from `args[k]` on the toolkit option there takes: 0 when it is none.
size_t ToolkitOptionLength(std::span<const std::string_view> args, size_t k) {
    std::string_view arg = args[k];
    if (arg.starts_with("--")) {
        arg.remove_prefix(1);  // the toolkit takes both spellings
    }
    for (const ToolkitOption& option : kToolkitOptions) {
        if (arg == option.name) {
            return option.value == TakesValue::No ? 1 : 2;
        }
        // "-style=fusion" gives 1, as its value sits in the same argument. "-stylesheet=a.qss"
        // begins with "-style" too, but "sheet=a.qss" follows instead of '=', so the loop goes on
        // to the entry of its own.
        if (option.value == TakesValue::NextOrJoined && arg.starts_with(option.name) &&
            arg.substr(option.name.size()).starts_with('=')) {
            return 1;
        }
    }
    return 0;
}

}  // namespace

CommandLine HandleCommandLine(std::span<const std::string_view> args, std::ostream& out,
                              std::ostream& err) {
    const auto usageError = [&err](const std::string& problem) {
        err << "vendlore: " << problem << "\nTry 'vendlore --help'.\n";
        return CommandLine{.exitCode = kCommandLineUsageError};
    };
    bool help = false;
    bool version = false;
    bool background = false;
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string_view arg = args[k];
        if (arg == "-h" || arg == "--help") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--background") {
            background = true;
        } else if (const size_t length = ToolkitOptionLength(args, k); length > 0) {
            // With "-platform" as the only argument, 0 + 2 > 1: its value is missing.
            if (k + length > args.size()) {
                return usageError("option '" + std::string(arg) + "' needs a value");
            }
            // The loop's ++k takes the last step. The value is thus never read as an option: after
            // "-title", even "--help" is just a title.
            k += length - 1;
        } else if (arg.size() > 1 && arg.front() == '-') {
            // A bare "--" ends here too, while a single "-" or an empty argument falls to the
            // branch below.
            return usageError("unknown option '" + std::string(arg) + "'");
        } else {
            return usageError("unexpected argument '" + std::string(arg) +
                              "': the client takes no files");
        }
    }
    // Help wins when both it and the version are asked for, and either one wins over --background.
    if (help) {
        out << kUsage;
    } else if (version) {
        out << "vendlore " << build::kVersion << " (build " << build::kBuildNumber << ")\n";
    } else {
        return CommandLine{.exitCode = std::nullopt, .background = background};
    }
    out.flush();
    return CommandLine{.exitCode = kCommandLineOk};
}

}  // namespace vendlore
