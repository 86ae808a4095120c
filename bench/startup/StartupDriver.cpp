// SPDX-License-Identifier: GPL-3.0-or-later

// Starts the client and a bare Qt Widgets window, alternately, each as a fresh process on the
// offscreen platform, and prints the medians of time to first frame and of memory: the peak,
// the resident memory at the first frame and two seconds later, once settled.
// Usage: vendlore_bench_startup [RUNS]   (default 15; the other programs sit beside this one)
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "support/TlsTestServer.h"
#include "vendlore/BuildConfig.h"

// Runs two sibling programs as child processes, one at a time, and compares what they report. main
// starts a local TLS server for the client, discards one warm-up run of each program, then
// collects samples in pairs. RunOnce turns the numbers one child printed into a Sample, Summarize
// reduces each list to a Summary, and main prints both with their ratios. A failed run throws,
// which ends the benchmark without a table.
extern char** environ;

namespace {

struct Sample {
    double spawnToFrameMs;
    double applicationToFrameMs;
    double peakMiB;
    double frameRssMiB;
    double settledRssMiB;
};

// Processes on one system share the monotonic clock, so a child's reading of it can be set against
// one taken here.
std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Runs `args` with a fresh HOME and XDG folders (a first start) and reads its report.
Sample RunOnce(const std::vector<std::string>& args) {
    const vendlore::test::TempDir home("vendlore-bench-home");
    const std::string runtime = home.Path("runtime");
    std::filesystem::create_directories(runtime);
    // Qt expects the runtime folder to be open to its user alone; setting the mode afterwards
    // makes it independent of the umask.
    chmod(runtime.c_str(), 0700);
    // This is the child's whole environment, so the caller's own Qt, display and locale variables
    // cannot sway the figures.
    std::vector<std::string> env = {
        "QT_QPA_PLATFORM=offscreen",
        "HOME=" + home.path(),
        "XDG_CONFIG_HOME=" + home.Path("config"),
        "XDG_CACHE_HOME=" + home.Path("cache"),
        "XDG_DATA_HOME=" + home.Path("data"),
        "XDG_RUNTIME_DIR=" + runtime,
        "LC_ALL=C",
    };
    if (const char* path = std::getenv("PATH")) {
        env.push_back(std::string("PATH=") + path);
    }
    // posix_spawn takes arrays of pointers ended by a null. They point into the strings of args
    // and env, so neither vector may change from here on: growing env could move its strings.
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : env) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    // Output goes to files rather than pipes, so a talkative child cannot block on a full pipe
    // while this process sits in waitpid.
    const std::string outPath = home.Path("stdout");
    const std::string errPath = home.Path("stderr");
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    // Taken right before the spawn, so process creation and library loading count towards the
    // start-up time.
    const std::int64_t spawned = MonotonicNs();
    // The path is used as given, with no search in PATH. Failure comes back as the return value,
    // not in errno.
    const int spawnError = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawnError != 0) {
        throw std::runtime_error("cannot start " + args[0]);
    }
    int status = 0;
    // The child must have ended before its report is read, or the file could be incomplete.
    waitpid(pid, &status, 0);

    std::ifstream out(outPath);
    long long frameNs = 0;
    long long applicationNs = 0;
    long maxRssKb = 0;
    long frameRssKb = 0;
    long settledRssKb = 0;
    // The report is five whole numbers in this order. They are not enough alone: a child that
    // printed them and then crashed or exited with an error is refused too.
    if (!(out >> frameNs >> applicationNs >> maxRssKb >> frameRssKb >> settledRssKb) ||
        frameRssKb < 0 || settledRssKb < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream err(errPath);
        const std::string errors((std::istreambuf_iterator<char>(err)),
                                 std::istreambuf_iterator<char>());
        throw std::runtime_error(args[0] + " gave no report (status " + std::to_string(status) +
                                 "): " + errors);
    }
    // Nanoseconds become milliseconds and KiB become MiB: 250000000 ns gives 250.0 and 51200 KiB
    // gives 50.0.
    return Sample{static_cast<double>(frameNs - spawned) / 1e6,
                  static_cast<double>(frameNs - applicationNs) / 1e6,
                  static_cast<double>(maxRssKb) / 1024.0, static_cast<double>(frameRssKb) / 1024.0,
                  static_cast<double>(settledRssKb) / 1024.0};
}

// Takes a copy, so sorting leaves the caller's order alone. Needs at least one value: 15 values
// give the one at index 7 after sorting, and {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Each median is taken on its own, so one Summary may mix figures from different runs. The fastest
// and slowest times are of spawn to frame.
struct Summary {
    double spawnToFrameMs;
    double applicationToFrameMs;
    double peakMiB;
    double frameRssMiB;
    double settledRssMiB;
    double fastestMs;
    double slowestMs;
};

// samples must not be empty, since the medians and the dereferenced extremes need an element; main
// ensures this by refusing fewer than one run.
Summary Summarize(const std::vector<Sample>& samples) {
    std::vector<double> spawn;
    std::vector<double> application;
    std::vector<double> peak;
    std::vector<double> frameRss;
    std::vector<double> settledRss;
    for (const Sample& sample : samples) {
        spawn.push_back(sample.spawnToFrameMs);
        application.push_back(sample.applicationToFrameMs);
        peak.push_back(sample.peakMiB);
        frameRss.push_back(sample.frameRssMiB);
        settledRss.push_back(sample.settledRssMiB);
    }
    return Summary{Median(spawn),
                   Median(application),
                   Median(peak),
                   Median(frameRss),
                   Median(settledRss),
                   *std::min_element(spawn.begin(), spawn.end()),
                   *std::max_element(spawn.begin(), spawn.end())};
}

}  // namespace

int main(int argc, char* argv[]) {
    // atoi gives 0 for text that is no number, so such an argument ends in the usage message as
    // well.
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    if (runs < 1) {
        std::fprintf(stderr, "usage: %s [RUNS]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path here = std::filesystem::canonical("/proc/self/exe").parent_path();
    const std::string client = (here / "vendlore_bench_startup_client").string();
    const std::string bare = (here / "vendlore_bench_startup_bare").string();

    // Same version as the client's and no message: no notice, the plain welcome page.
    vendlore::test::TlsTestServer server;
    server.Respond("/version.txt",
                   vendlore::test::CannedResponse{
                       .body = std::string(vendlore::build::kClientVersion) + "\n"});
    const std::vector<std::string> clientArgs = {client, server.Url("/version.txt"),
                                                 server.Url("/message.txt"), server.caBundle()};
    const std::vector<std::string> bareArgs = {bare};

    try {
        RunOnce(clientArgs);  // warm-up: page cache, font cache
        RunOnce(bareArgs);
        std::vector<Sample> clientSamples;
        std::vector<Sample> bareSamples;
        for (int k = 0; k < runs; ++k) {
            // Alternate which goes first, so neither always follows the other.
            if (k % 2 == 0) {
                clientSamples.push_back(RunOnce(clientArgs));
                bareSamples.push_back(RunOnce(bareArgs));
            } else {
                bareSamples.push_back(RunOnce(bareArgs));
                clientSamples.push_back(RunOnce(clientArgs));
            }
        }
        const Summary c = Summarize(clientSamples);
        const Summary b = Summarize(bareSamples);
        std::printf(
            "start-up to first frame, QT_QPA_PLATFORM=offscreen, %d runs each, alternating; "
            "medians\n",
            runs);
        std::printf("%-24s %14s %20s %12s %14s %14s %20s\n", "", "spawn->frame",
                    "QApplication->frame", "peak RSS", "RSS at frame", "RSS settled",
                    "spawn->frame range");
        const auto row = [](const char* name, const Summary& s) {
            std::printf(
                "%-24s %11.1f ms %17.1f ms %8.1f MiB %10.1f MiB %10.1f MiB %9.1f-%6.1f ms\n", name,
                s.spawnToFrameMs, s.applicationToFrameMs, s.peakMiB, s.frameRssMiB, s.settledRssMiB,
                s.fastestMs, s.slowestMs);
        };
        row("client (vendlore)", c);
        row("bare Qt Widgets window", b);
        // Ratios of the medians: 300 ms against 200 ms prints 1.50x.
        std::printf("%-24s %13.2fx %19.2fx %11.2fx %13.2fx %13.2fx\n", "client / bare",
                    c.spawnToFrameMs / b.spawnToFrameMs,
                    c.applicationToFrameMs / b.applicationToFrameMs, c.peakMiB / b.peakMiB,
                    c.frameRssMiB / b.frameRssMiB, c.settledRssMiB / b.settledRssMiB);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
