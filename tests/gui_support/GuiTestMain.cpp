// GoogleTest main for widget tests: a QApplication (offscreen unless told otherwise) and HOME,
// the XDG folders and the runtime folder of this run's own, so no test touches real settings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

std::filesystem::path MakeRoot() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vendlore-gui-tests-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);  // a peer that hangs up must fail a write, not end the run
    setenv("LC_ALL", "C", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    const std::filesystem::path root = MakeRoot();
    if (root.empty()) {
        std::perror("vendlore gui tests: cannot make a temporary folder");
        return 1;
    }
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto& [variable, folder] : folders) {
        const std::filesystem::path path = root / folder;
        std::error_code error;
        std::filesystem::create_directories(path, error);
        setenv(variable, path.c_str(), 1);
    }
    chmod((root / "runtime").c_str(), 0700);  // Qt refuses a runtime folder others can enter

    testing::InitGoogleTest(&argc, argv);
    int result = 1;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code error;
    std::filesystem::remove_all(root, error);
    return result;
}
