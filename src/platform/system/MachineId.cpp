// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/MachineId.h"

#include "platform/system/MachineIdSource.h"

#include <QByteArray>
#include <QMessageAuthenticationCode>

namespace vendlore {
namespace {

// Holds what the readers of the machine identifier have in common, plus the step that follows
// them. The readers use the trimming, the error label and the ioreg parser to produce an
// identifier or a labelled error; ClientIdentifier then mixes an identifier with the application's
// into a fixed-length hex string. Nothing here keeps state, so the functions can be called in any
// order.
constexpr std::string_view kSourceLabel = "machine identifier";

std::string_view TrimLineFeeds(std::string_view text) {
    while (!text.empty() && text.front() == '\n') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view TrimSpace(std::string_view text) {
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

Error MachineIdSourceError(const std::string& text) {
    const std::string label = std::string(kSourceLabel) + ": ";
    return Error{label + label + text};
}

// Only the ends are trimmed: "\n ab c\r\n" becomes "ab c".
std::string_view TrimMachineId(std::string_view text) {
    return TrimSpace(TrimLineFeeds(text));
}

// Takes the first line that holds the key and exactly one separator. For `"IOPlatformUUID" =
// "AB-12"` the text after the separator is `AB-12"`, and dropping the closing quote leaves AB-12.
Result<std::string> ParseIoregOutput(std::string_view output) {
    constexpr std::string_view kKey = "IOPlatformUUID";
    constexpr std::string_view kSeparator = "\" = \"";
    size_t start = 0;
    // A last line without a line feed ends at output.size(), so start becomes size + 1 and the
    // loop stops; with `<=`, empty output is still a valid, empty line.
    while (start <= output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string_view::npos) {
            end = output.size();
        }
        const std::string_view line = output.substr(start, end - start);
        const size_t separator = line.find(kSeparator);
        const bool once = separator != std::string_view::npos &&
                          line.find(kSeparator, separator + 1) == std::string_view::npos;
        if (line.find(kKey) != std::string_view::npos && once) {
            std::string_view value = line.substr(separator + kSeparator.size());
            while (!value.empty() && value.back() == '"') {
                value.remove_suffix(1);
            }
            return std::string(TrimMachineId(value));
        }
        start = end + 1;
    }
    return Error{"Failed to extract 'IOPlatformUUID' value from `ioreg` output.\n" +
                 std::string(output)};
}

std::string ClientIdentifier(std::string_view machineId, std::string_view appId) {
    // Qt takes the message first and the key second; swapping them would change the identifier of
    // every client. The result is 64 hex digits.
    const QByteArray mac = QMessageAuthenticationCode::hash(
        QByteArray(appId.data(), static_cast<qsizetype>(appId.size())),
        QByteArray(machineId.data(), static_cast<qsizetype>(machineId.size())),
        QCryptographicHash::Sha256);
    return mac.toHex().toStdString();
}

}  // namespace vendlore
