// SPDX-License-Identifier: GPL-3.0-or-later

// GoogleTest main for widget tests: a QApplication (offscreen unless told otherwise) and HOME,
// the XDG folders and the runtime folder of this run's own, so no test touches real settings.
#include <gtest/gtest.h>

#include <QApplication>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "support/PortableEnvironment.h"
#include "support/TempDir.h"

int main(int argc, char** argv) {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);  // a peer that hangs up must fail a write, not end the run
#endif
    vendlore::test::SetEnvironment("LC_ALL", "C");
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        vendlore::test::SetEnvironment("QT_QPA_PLATFORM", "offscreen");
    }

    const vendlore::test::TempDir temp("vendlore-gui-tests");
    const std::filesystem::path root = temp.Path("");
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_RUNTIME_DIR", "runtime"},
        {"APPDATA", "home/AppData/Roaming"},
        {"LOCALAPPDATA", "home/AppData/Local"},
    };
    for (const auto& [variable, folder] : folders) {
        const std::filesystem::path path = root / folder;
        std::error_code error;
        std::filesystem::create_directories(path, error);
        vendlore::test::SetEnvironment(variable, path.string().c_str());
    }
    // Qt refuses a runtime folder others can enter.
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);

    testing::InitGoogleTest(&argc, argv);
    int result = 1;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
