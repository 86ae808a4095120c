// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/MachineId.h"

#include <QSettings>
#include <QString>

#include "platform/system/MachineIdSource.h"

namespace vendlore {
namespace {

// Reads the identifier from the registry through QSettings, whose native format takes the path as
// a registry key. A missing key, a missing value and an empty one all read as an empty string and
// give the same error.
Result<std::string> ReadMachineGuid() {
    const QSettings registry(
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography"),
        QSettings::NativeFormat);
    const QString guid = registry.value(QStringLiteral("MachineGuid")).toString();
    if (guid.isEmpty()) {
        return MachineIdSourceError("the registry holds no MachineGuid");
    }
    return guid.toStdString();
}

}  // namespace

Result<std::string> ReadMachineId() {
    return ReadMachineGuid();
}

}  // namespace vendlore
