// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/CrashLeftovers.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "vendlore/BuildConfig.h"

namespace vendlore {
namespace {

// Starts two real clients that share one runtime folder and follows the first through the files it
// writes: the lock tells when it is ready, its error output tells when it was brought to the
// front. An absent file reads as empty text, so a condition can be polled before the client has
// written anything. The second start may come only after the lock names the first process, or the
// two could race for it.
std::string ReadIfPresent(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Generous: the client may start slowly under the sanitizers.
bool WaitFor(const std::function<bool()>& done) {
    // The steady clock is not moved by changes of the system time. The condition is tried before
    // the deadline is looked at, so one that already holds returns without a sleep.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Two real clients of one user: the second start ends at once with success and the first comes
// to the front, whether or not a crashed client left its socket and lock behind.
TEST(SingleInstanceProgram, SecondStartBringsTheFirstToTheFrontAndExits) {
    for (const bool crashedBefore : {false, true}) {
        SCOPED_TRACE(crashedBefore ? "after a crash" : "fresh");
        test::TempDir dir;
        const std::string folder = dir.Path("run/vendlore");
        std::filesystem::create_directories(folder);
        // Private, as a session's runtime folder is and the client leaves its own: it uses no
        // other.
        for (const std::string& made : {dir.Path("run"), folder}) {
            // New folders get their mode through the umask, so it is set outright afterwards, to
            // 0700.
            std::filesystem::permissions(made, std::filesystem::perms::owner_all);
        }
        std::filesystem::create_directories(dir.Path("home"));
        const std::string lock = folder + "/" + build::kAppId + ".lock";
        if (crashedBefore) {
            // The leftovers must be in place before the first client starts, because that is the
            // start that has to cope with them.
            test::LeaveCrashedClientFiles(lock, folder + "/" + build::kAppId + ".socket");
        }
        std::vector<std::string> env =
            test::EnvironmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "HOME",
                                      "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"});
        // The offscreen platform lets Qt run without a display server. Both starts get this same
        // list, and so the same runtime folder, which is where they find each other.
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back("HOME=" + dir.Path("home"));
        env.push_back("XDG_RUNTIME_DIR=" + dir.Path("run"));

        QProcess first;
        QStringList firstEnv;
        for (const std::string& entry : env) {
            firstEnv << QString::fromStdString(entry);
        }
        // This replaces the inherited environment rather than adding to it, so the variables
        // dropped above stay out.
        first.setEnvironment(firstEnv);
        const std::string firstErr = dir.Path("first.err");
        // The streams go to files because the test reads the error text while the client is still
        // running.
        first.setStandardOutputFile(QString::fromStdString(dir.Path("first.out")));
        first.setStandardErrorFile(QString::fromStdString(firstErr));
        first.start(QStringLiteral(VENDLORE_CLIENT_PATH), {});
        ASSERT_TRUE(first.waitForStarted());
        // The newline keeps process 12 from matching a lock that names 123. After a crash a lock
        // file is there from the start, so its presence alone would prove nothing.
        const std::string pidLine = std::to_string(first.processId()) + "\n";
        ASSERT_TRUE(WaitFor([&] { return ReadIfPresent(lock).starts_with(pidLine); }))
            << "the first client never took the lock";

        const test::ProgramRun second = test::RunProgram(VENDLORE_CLIENT_PATH, dir, {}, env);

        EXPECT_EQ(second.exitCode, 0) << second.err;
        EXPECT_TRUE(WaitFor([&] {
            return ReadIfPresent(firstErr).find("Brought to the front by a second start") !=
                   std::string::npos;
        })) << ReadIfPresent(firstErr);
        EXPECT_EQ(first.state(), QProcess::Running);
        // The first client is still running by design, so it is killed and reaped before its
        // folder goes out of scope.
        first.kill();
        first.waitForFinished();
    }
}

}  // namespace
}  // namespace vendlore
