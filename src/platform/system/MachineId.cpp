#include "platform/system/MachineId.h"

#include <QByteArray>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QSettings>

#include <vector>

#include "core/files/LocalFile.h"

namespace vendlore {
namespace {

constexpr std::string_view kSourceLabel = "machine identifier";

// Errors of the identifier source carry its label twice over, as the page has always shown them.
Error SourceError(const std::string& text) {
    const std::string label = std::string(kSourceLabel) + ": ";
    return Error{label + label + text};
}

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

[[maybe_unused]] Result<std::string> RunIoreg() {
    QProcess ioreg;
    ioreg.setInputChannelMode(QProcess::ForwardedInputChannel);
    ioreg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ioreg.start(QStringLiteral("ioreg"), {QStringLiteral("-rd1"), QStringLiteral("-c"),
                                          QStringLiteral("IOPlatformExpertDevice")});
    if (!ioreg.waitForFinished(-1) || ioreg.exitStatus() != QProcess::NormalExit ||
        ioreg.exitCode() != 0) {
        return SourceError(ioreg.error() == QProcess::FailedToStart
                               ? "ioreg could not be started: " + ioreg.errorString().toStdString()
                               : "ioreg failed with exit status " +
                                     std::to_string(ioreg.exitCode()));
    }
    const QByteArray output = ioreg.readAllStandardOutput();
    Result<std::string> uuid =
        ParseIoregOutput(std::string_view(output.constData(), output.size()));
    if (!uuid) {
        return SourceError(uuid.error().text);
    }
    return uuid;
}

[[maybe_unused]] Result<std::string> ReadMachineIdFile() {
    std::string firstError;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        Result<FileContent> content = ReadWholeFile(path);
        if (content) {
            return std::string(TrimSpace(TrimLineFeeds(content->view())));
        }
        if (firstError.empty()) {
            firstError = content.error().text;
        }
    }
    return SourceError(firstError);
}

[[maybe_unused]] Result<std::string> ReadMachineGuid() {
    const QSettings registry(
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography"),
        QSettings::NativeFormat);
    const QString guid = registry.value(QStringLiteral("MachineGuid")).toString();
    if (guid.isEmpty()) {
        return SourceError("the registry holds no MachineGuid");
    }
    return guid.toStdString();
}

}  // namespace

Result<std::string> ParseIoregOutput(std::string_view output) {
    constexpr std::string_view kKey = "IOPlatformUUID";
    constexpr std::string_view kSeparator = "\" = \"";
    size_t start = 0;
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
            return std::string(TrimSpace(TrimLineFeeds(value)));
        }
        start = end + 1;
    }
    return Error{"Failed to extract 'IOPlatformUUID' value from `ioreg` output.\n" +
                 std::string(output)};
}

Result<std::string> ReadMachineId() {
#if defined(Q_OS_MACOS)
    return RunIoreg();
#elif defined(Q_OS_WIN)
    return ReadMachineGuid();
#else
    return ReadMachineIdFile();
#endif
}

std::string ClientIdentifier(std::string_view machineId, std::string_view appId) {
    const QByteArray mac = QMessageAuthenticationCode::hash(
        QByteArray(appId.data(), static_cast<qsizetype>(appId.size())),
        QByteArray(machineId.data(), static_cast<qsizetype>(machineId.size())),
        QCryptographicHash::Sha256);
    return mac.toHex().toStdString();
}

}  // namespace vendlore
