// SPDX-License-Identifier: GPL-3.0-or-later

// GoogleTest main for the non-GUI test programs. Every run gets HOME and the XDG folders of
// its own, so no test reads or changes the settings, caches or data of the person running it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "support/PortableEnvironment.h"
#include "support/TempDir.h"

int main(int argc, char** argv) {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);  // a peer that hangs up must fail a write, not end the run
#endif
    vendlore::test::SetEnvironment("LC_ALL", "C");

    int result = 1;
    {
        const vendlore::test::TempDir root("vendlore-tests");
        const std::pair<const char*, const char*> folders[] = {
            {"HOME", "home"},
            {"XDG_CONFIG_HOME", "home/.config"},
            {"XDG_CACHE_HOME", "home/.cache"},
            {"XDG_DATA_HOME", "home/.local/share"},
            {"APPDATA", "home/AppData/Roaming"},
            {"LOCALAPPDATA", "home/AppData/Local"},
        };
        for (const auto& [variable, folder] : folders) {
            const std::string path = root.Path(folder);
            std::filesystem::create_directories(path);
            vendlore::test::SetEnvironment(variable, path.c_str());
        }
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
