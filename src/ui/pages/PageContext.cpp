#include "platform/MachineId.h"
#include "ui/pages/Page.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {

PageContext PageContext::FromBuild(Preferences& preferences) {
    PageContext context;
    context.preferences = &preferences;
    context.appId = build::kAppId;
    context.machineId = ReadMachineId;
    context.clientVersion = build::kClientVersion;
    return context;
}

}  // namespace vendlore
