// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/MachineId.h"
#include "ui/pages/Page.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {

// Fills in what the build and system provide and leaves the rest, such as window and uploads, at
// its defaults. Only the address of preferences is kept, so it must outlive every copy.
PageContext PageContext::FromBuild(Preferences& preferences) {
    PageContext context;
    context.preferences = &preferences;
    context.appId = build::kAppId;
    context.machineId = ReadMachineId;
    context.clientVersion = build::kClientVersion;
    context.autostart = AutostartFile::ForThisClient(QString::fromLatin1(build::kAppId));
    return context;
}

}  // namespace vendlore
