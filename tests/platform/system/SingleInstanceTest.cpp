// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/system/SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "gui_support/QtPrinters.h"
#include "support/CaptureStderr.h"
#include "support/CrashLeftovers.h"
#include "support/TempDir.h"

namespace vendlore {
namespace {

struct LaterStart {
    SingleInstance::Outcome outcome;
    QString lockPath;
};

// A later start in its own thread: its wait for the answer would otherwise block the first
// start's event loop. A QThread, so that a later start that comes first may listen there.
LaterStart StartInAnotherThread(const QString& folder, const QString& name) {
    LaterStart later{};
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        SingleInstance instance(folder, name);
        later.outcome = instance.Claim();
        later.lockPath = instance.lockPath();
    }));
    thread->start();
    while (!thread->wait(QDeadlineTimer(5))) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return later;
}

SingleInstance::Outcome ClaimFromAnotherStart(const QString& folder, const QString& name) {
    return StartInAnotherThread(folder, name).outcome;
}

// Another user, as far as ownership goes; only root can give a folder away. False when it
// cannot be done here.
bool GiveToAnotherUser(const std::string& path) {
    constexpr uid_t kNobody = 65534;
    return ::lchown(path.c_str(), kNobody, kNobody) == 0;
}

// The folders of one case: a runtime folder of ours and the fallback beside the log.
struct RuntimeLayout {
    explicit RuntimeLayout(const test::TempDir& dir)
        : runtime(dir.Path("run")), fallback(dir.Path("state/app")) {
        std::filesystem::create_directories(runtime + "/vendlore");
        ::chmod(runtime.c_str(), 0700);
        ::chmod((runtime + "/vendlore").c_str(), 0700);
    }
    std::string runtime;
    std::string fallback;
};

// A runtime folder as a start may find it, with another client already running in it or
// elsewhere, and what the log says when the folder is passed over.
struct RuntimeCase {
    const char* name;
    bool needsRoot;
    bool spoilsVendloreFolder;  // another user could reach the vendlore folder itself
    const char* plantedIn;      // where the other client runs (below the temp folder), if any
    std::function<void(const test::TempDir&, const RuntimeLayout&)> spoil;
    const char* logged;  // after "<folder> "; nullptr: the runtime folder is ours and used
};

const RuntimeCase kRuntimeCases[] = {
    {"runtime folder of ours", false, false, "run/vendlore",
     [](const test::TempDir&, const RuntimeLayout&) {}, nullptr},
    {"runtime folder of ours, vendlore folder still missing", false, false, nullptr,
     [](const test::TempDir&, const RuntimeLayout& f) {
         std::filesystem::remove(f.runtime + "/vendlore");
     },
     nullptr},
    {"runtime folder owned by another user", true, false, "run/vendlore",
     [](const test::TempDir&, const RuntimeLayout& f) {
         ASSERT_TRUE(GiveToAnotherUser(f.runtime));
     },
     "is not private to this user (owned by uid 65534, mode 0700)"},
    {"runtime folder open to everyone", false, false, "run/vendlore",
     [](const test::TempDir&, const RuntimeLayout& f) { ::chmod(f.runtime.c_str(), 01777); },
     "is not private to this user (owned by uid "},
    {"vendlore folder a link to a folder of ours", false, true, "elsewhere",
     [](const test::TempDir& dir, const RuntimeLayout& f) {
         std::filesystem::remove(f.runtime + "/vendlore");
         std::filesystem::create_directory_symlink(dir.Path("elsewhere"), f.runtime + "/vendlore");
     },
     "is a symbolic link"},
    {"vendlore folder owned by another user", true, true, "run/vendlore",
     [](const test::TempDir&, const RuntimeLayout& f) {
         ASSERT_TRUE(GiveToAnotherUser(f.runtime + "/vendlore"));
     },
     "is not private to this user (owned by uid 65534, mode 0700)"},
    {"vendlore folder open to group and others", false, true, "run/vendlore",
     [](const test::TempDir&, const RuntimeLayout& f) {
         ::chmod((f.runtime + "/vendlore").c_str(), 0777);
     },
     "is not private to this user (owned by uid "},
};

// A client that runs in `folder` (below the temp folder) before the case is set up.
std::unique_ptr<SingleInstance> Plant(const test::TempDir& dir, const char* folder) {
    if (folder == nullptr) {
        return nullptr;
    }
    std::filesystem::create_directories(dir.Path(folder));
    ::chmod(dir.Path(folder).c_str(), 0700);
    auto planted = std::make_unique<SingleInstance>(QString::fromStdString(dir.Path(folder)),
                                                    QStringLiteral("app"));
    EXPECT_EQ(planted->Claim(), SingleInstance::Outcome::First);
    return planted;
}

// False, with a note, when the case needs root and this is not root.
bool CanRunHere(const RuntimeCase& row) {
    if (row.needsRoot && ::geteuid() != 0) {
        std::cout << "skipped \"" << row.name << "\": needs root to give a folder away\n";
        return false;
    }
    return true;
}

// One case set up in a temp folder of its own: the folders, the other client, and what the
// row does to them.
struct PreparedCase {
    explicit PreparedCase(const RuntimeCase& row)
        : folders(dir), planted(Plant(dir, row.plantedIn)) {
        row.spoil(dir, folders);
    }
    test::TempDir dir;
    RuntimeLayout folders;
    std::unique_ptr<SingleInstance> planted;
};

TEST(SingleInstance, FirstStartRunsAndLaterStartsBringItToTheFront) {
    const struct {
        const char* name;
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
        EXPECT_EQ(std::filesystem::status(folder.toStdString()).permissions() &
                      std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        // Another application identifier runs beside it.
        SingleInstance other(folder, QStringLiteral("app.two"));
        EXPECT_EQ(other.Claim(), SingleInstance::Outcome::First);
    }
}

// Another user's client holds the lock in the runtime folder and answers on its socket: a
// start of ours must not take that for a client of its own and exit. A runtime folder of ours
// is used, made when missing, without a word.
TEST(SingleInstance, RuntimeFolderIsUsedOnlyWhenItIsOursAlone) {
    const QString name = QStringLiteral("app");
    for (const RuntimeCase& row : kRuntimeCases) {
        SCOPED_TRACE(row.name);
        if (!CanRunHere(row)) {
            continue;
        }
        const PreparedCase prepared(row);
        const RuntimeLayout& folders = prepared.folders;

        std::string logged;
        QString chosen;
        {
            const test::CaptureStderr capture;
            chosen = SingleInstanceFolderFor(folders.runtime + "/", folders.fallback);
            logged = capture.Text();
        }
        const LaterStart later = StartInAnotherThread(chosen, name);

        if (row.logged == nullptr) {
            EXPECT_EQ(chosen, QString::fromStdString(folders.runtime + "/vendlore"));
            EXPECT_EQ(later.outcome, prepared.planted ? SingleInstance::Outcome::OtherRunning
                                                      : SingleInstance::Outcome::First);
            EXPECT_EQ(logged, "");
            continue;
        }
        const QString fallback = QString::fromStdString(folders.fallback);
        EXPECT_EQ(chosen, fallback);
        EXPECT_EQ(later.outcome, SingleInstance::Outcome::First);
        EXPECT_TRUE(later.lockPath.startsWith(fallback + u'/')) << later.lockPath.toStdString();
        EXPECT_NE(logged.find("Single instance: "), std::string::npos) << logged;
        EXPECT_NE(logged.find(std::string(" ") + row.logged), std::string::npos) << logged;
        EXPECT_NE(logged.find("; using " + folders.fallback), std::string::npos) << logged;
        EXPECT_EQ(
            std::filesystem::status(folders.fallback).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
    }
    // Unset, or relative (which the XDG rules ignore): the fallback, without a word.
    for (const char* runtime : {"", "relative/run"}) {
        EXPECT_EQ(SingleInstanceFolderFor(runtime, "/state/app"), QStringLiteral("/state/app"))
            << runtime;
    }
}

// The folder a start is given is checked too: another user's lock and socket there are never
// asked, whatever they answer.
TEST(SingleInstance, FolderOthersCanWriteToIsNotUsed) {
    for (const RuntimeCase& row : kRuntimeCases) {
        if (!row.spoilsVendloreFolder) {
            continue;
        }
        SCOPED_TRACE(row.name);
        if (!CanRunHere(row)) {
            continue;
        }
        const PreparedCase prepared(row);
        const RuntimeLayout& folders = prepared.folders;
        int shown = 0;
        QObject::connect(prepared.planted.get(), &SingleInstance::showRequested,
                         [&shown] { ++shown; });

        EXPECT_EQ(StartInAnotherThread(QString::fromStdString(folders.runtime + "/vendlore"),
                                       QStringLiteral("app"))
                      .outcome,
                  SingleInstance::Outcome::CheckFailed);
        EXPECT_EQ(shown, 0);
    }
}

TEST(SingleInstance, ClientThatEndedFreesTheNextStart) {
    test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    {
        SingleInstance first(folder, QStringLiteral("app"));
        ASSERT_EQ(first.Claim(), SingleInstance::Outcome::First);
    }
    SingleInstance next(folder, QStringLiteral("app"));
    EXPECT_EQ(next.Claim(), SingleInstance::Outcome::First);
}

TEST(SingleInstance, FolderThatCannotBeMadeLetsTheClientStart) {
    test::TempDir dir;
    dir.Write("file", "");
    SingleInstance instance(QString::fromStdString(dir.Path("file/vendlore")),
                            QStringLiteral("app"));
    EXPECT_EQ(instance.Claim(), SingleInstance::Outcome::CheckFailed);
}

}  // namespace
}  // namespace vendlore
