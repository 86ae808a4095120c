/*
 * Checks how SingleInstance decides between the first start, a later start and a folder it cannot
 * use. The instances share a folder, and the name given to each tells applications apart. A later
 * start asks the running one to show itself and waits for the answer, so the first one's event
 * loop has to run meanwhile; ClaimFromAnotherStart arranges that with a second thread.
 */
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <sys/stat.h>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "support/CrashLeftovers.h"
#include "support/TempDir.h"

namespace vendlore {
namespace {

// A later start in its own thread: its wait for the answer would otherwise block the first
// start's event loop.
SingleInstance::Outcome ClaimFromAnotherStart(const QString& folder, const QString& name) {
    // The instance is made, used and destroyed within the thread. Capturing by reference works
    // because this function does not return before the thread is done.
    std::future<SingleInstance::Outcome> later = std::async(std::launch::async, [&] {
        SingleInstance instance(folder, name);
        return instance.Claim();
    });
    // Alternates short waits with event processing, so the first instance can answer the claim
    // while this thread waits for its result.
    while (later.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return later.get();
}

TEST(SingleInstance, FirstStartRunsAndLaterStartsBringItToTheFront) {
    const struct {
        const char* name;
        // Runs after the instance is made, which supplies the paths, but before Claim, so that
        // Claim meets the prepared state.
        std::function<void(const SingleInstance&)> before;
    } rows[] = {
        {"nothing left", [](const SingleInstance&) {}},
        {"a crashed client's socket and lock",
         [](const SingleInstance& instance) {
             test::LeaveCrashedClientFiles(instance.lockPath().toStdString(),
                                           instance.socketPath().toStdString());
         }},
        {"a folder open to others",
         [](const SingleInstance& instance) {
             // Drops the last part of the lock's path, leaving the folder that holds it.
             const QString folder = instance.lockPath().section(QLatin1Char('/'), 0, -2);
             chmod(folder.toLocal8Bit().constData(), 0755);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir dir;
        const QString folder = QString::fromStdString(dir.Path("run/vendlore"));
        std::filesystem::create_directories(folder.toStdString());
        SingleInstance first(folder, QStringLiteral("app.one"));
        row.before(first);
        int shown = 0;
        QObject::connect(&first, &SingleInstance::showRequested, [&shown] { ++shown; });

        ASSERT_EQ(first.Claim(), SingleInstance::Outcome::First);
        EXPECT_EQ(ClaimFromAnotherStart(folder, QStringLiteral("app.one")),
                  SingleInstance::Outcome::OtherRunning);
        EXPECT_EQ(shown, 1);
        // Claim has to leave the folder to its owner alone: the row that opened it to 0755 expects
        // 0700 here as well.
        EXPECT_EQ(std::filesystem::status(folder.toStdString()).permissions() &
                      std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        // Another application identifier runs beside it.
        SingleInstance other(folder, QStringLiteral("app.two"));
        EXPECT_EQ(other.Claim(), SingleInstance::Outcome::First);
    }
}

TEST(SingleInstance, ClientThatEndedFreesTheNextStart) {
    test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    {
        SingleInstance first(folder, QStringLiteral("app"));
        // The instance is destroyed at the end of this block, which has to release the claim for
        // the same name.
        ASSERT_EQ(first.Claim(), SingleInstance::Outcome::First);
    }
    SingleInstance next(folder, QStringLiteral("app"));
    EXPECT_EQ(next.Claim(), SingleInstance::Outcome::First);
}

TEST(SingleInstance, FolderThatCannotBeMadeLetsTheClientStart) {
    test::TempDir dir;
    // A plain file stands where a parent folder is needed, so "file/vendlore" cannot be created.
    dir.Write("file", "");
    SingleInstance instance(QString::fromStdString(dir.Path("file/vendlore")),
                            QStringLiteral("app"));
    // A result of its own, distinct from OtherRunning, so a caller can tell a failed check from a
    // client that is already there.
    EXPECT_EQ(instance.Claim(), SingleInstance::Outcome::CheckFailed);
}

}  // namespace
}  // namespace vendlore
