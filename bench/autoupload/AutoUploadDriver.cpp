// SPDX-License-Identifier: GPL-3.0-or-later

// Runs two clients side by side on the offscreen platform, one with automatic upload on and one
// with it off, each with a mail folder set, and measures over the same idle period their CPU
// time and their wake-ups (context switches of all their threads). Then it writes new mails into
// the first client's folder, one at a time, and measures how long each takes to reach the
// loopback server. Usage: vendlore_bench_autoupload [IDLE_SECONDS] [LATENCY_RUNS]
// [CLIENT] (defaults 60 and 5; the client program sits beside this one; a CLIENT given, such
// as the real `vendlore`, is measured idle only).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/TaggedMail.h"
#include "support/TempDir.h"
#include "support/TlsTestServer.h"
#include "vendlore/BuildConfig.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using vendlore::test::CannedResponse;
using vendlore::test::RecordedRequest;
using vendlore::test::TempDir;

// The client's own timings, for the bound the latency is held to.
constexpr double kQuietS = 10.0;
constexpr double kPacingS = 1.0;
// Start-up, the news requests, the batch for mail that came while nobody watched, and the
// toolkit's idle pool threads ending (30 s after their last job).
constexpr auto kWarmUp = 40s;

double MonotonicS() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What /proc says about one thread.
struct ThreadUsage {
    double onCpuS = 0;       // schedstat: time on a CPU
    long long switches = 0;  // voluntary + involuntary context switches
};

// What /proc says about a process and its threads at one moment.
struct Usage {
    double cpuTicksS = 0;  // utime + stime of the whole process, exited threads included
    std::map<std::string, ThreadUsage> threads;  // by thread id
    long rssKiB = 0;
};

Usage Measure(pid_t pid) {
    Usage usage;
    const std::string proc = "/proc/" + std::to_string(pid);
    const std::string stat = ReadAll(proc + "/stat");
    // Fields after the command's closing parenthesis: state is field 3; utime 14, stime 15.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> values((std::istream_iterator<std::string>(fields)),
                                    std::istream_iterator<std::string>());
    if (values.size() > 12) {
        const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
        usage.cpuTicksS = (std::stod(values[11]) + std::stod(values[12])) / tick;
    }
    for (const auto& task : std::filesystem::directory_iterator(proc + "/task")) {
        ThreadUsage& thread = usage.threads[task.path().filename().string()];
        std::istringstream schedstat(ReadAll(task.path().string() + "/schedstat"));
        long long onCpuNs = 0;
        schedstat >> onCpuNs;
        thread.onCpuS = static_cast<double>(onCpuNs) / 1e9;
        std::istringstream status(ReadAll(task.path().string() + "/status"));
        for (std::string line; std::getline(status, line);) {
            const size_t colon = line.find(':');
            const std::string key = line.substr(0, colon);
            if (key == "voluntary_ctxt_switches" || key == "nonvoluntary_ctxt_switches") {
                thread.switches += std::stoll(line.substr(colon + 1));
            }
        }
    }
    std::istringstream status(ReadAll(proc + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            usage.rssKiB = std::stol(line.substr(6));
        }
    }
    return usage;
}

// The change between two readings, over the threads that lived through both and those that
// started in between; a thread that ended in between is only counted, in `ended`.
struct Change {
    double cpuTicksS = 0;
    double onCpuS = 0;
    long long switches = 0;
    int threads = 0;
    int ended = 0;
};

Change Between(const Usage& before, const Usage& after) {
    Change change;
    change.cpuTicksS = after.cpuTicksS - before.cpuTicksS;
    change.threads = static_cast<int>(after.threads.size());
    for (const auto& [tid, thread] : after.threads) {
        const auto earlier = before.threads.find(tid);
        const ThreadUsage start = earlier == before.threads.end() ? ThreadUsage{} : earlier->second;
        change.onCpuS += thread.onCpuS - start.onCpuS;
        change.switches += thread.switches - start.switches;
    }
    for (const auto& entry : before.threads) {
        change.ended += after.threads.count(entry.first) == 0 ? 1 : 0;
    }
    return change;
}

// One client process with a home of its own and a mail folder set.
class Client {
public:
    Client(const std::string& program, const std::string& serverUrl, const std::string& caBundle,
           bool autoUpload)
        : home_("vendlore-bench-auto"), mailDir_(home_.Path("DiscardedMail")) {
        std::filesystem::create_directories(mailDir_);
        const std::string runtime = home_.Path("runtime");
        std::filesystem::create_directories(runtime);
        chmod(runtime.c_str(), 0700);
        home_.Write(std::string("config/vendlore/") + vendlore::build::kAppId + "/preferences.json",
                    std::string("{\"AutoUpload\":") + (autoUpload ? "true" : "false") +
                        ",\"MailDir\":\"file://" + mailDir_ + "\",\"currentPage\":\"process\"}");
        std::vector<std::string> env = {
            "QT_QPA_PLATFORM=offscreen",
            "HOME=" + home_.path(),
            "XDG_CONFIG_HOME=" + home_.Path("config"),
            "XDG_CACHE_HOME=" + home_.Path("cache"),
            "XDG_DATA_HOME=" + home_.Path("data"),
            "XDG_STATE_HOME=" + home_.Path("state"),
            "XDG_RUNTIME_DIR=" + runtime,
            "LC_ALL=C",
        };
        // Without a server: the real client, as installed, with its own endpoints.
        std::vector<std::string> args = {program};
        if (!serverUrl.empty()) {
            args.insert(args.end(), {serverUrl, caBundle});
        }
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
        errPath_ = home_.Path("stderr");
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        const int spawnError =
            posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&files);
        if (spawnError != 0) {
            throw std::runtime_error("cannot start " + program);
        }
    }
    ~Client() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& mailDir() const { return mailDir_; }
    void CheckAlive() const {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != 0) {
            throw std::runtime_error("the client ended early:\n" + ReadAll(errPath_));
        }
    }

private:
    TempDir home_;
    std::string mailDir_;
    std::string errPath_;
    pid_t pid_ = 0;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

}  // namespace

int main(int argc, char* argv[]) {
    const int idleS = argc > 1 ? std::atoi(argv[1]) : 60;
    // A program of your own (the real `vendlore`) is measured idle only: its uploads go to the
    // build's endpoint, not to the loopback server.
    const bool ownClient = argc > 3;
    const int latencyRuns = ownClient ? 0 : argc > 2 ? std::atoi(argv[2]) : 5;
    const std::string client =
        ownClient
            ? std::string(argv[3])
            : (std::filesystem::path(argv[0]).parent_path() / "vendlore_bench_autoupload_client")
                  .string();
    try {
        vendlore::test::TlsTestServer server;
        std::mutex mutex;
        std::map<std::string, double> arrived;  // mail tag -> when its upload came in
        server.SetHandler([&](const RecordedRequest& request) {
            if (request.target.rfind("/receipts", 0) != 0) {
                return CannedResponse{.status = "404 Not Found", .body = "not found"};
            }
            const std::lock_guard lock(mutex);
            arrived.emplace(vendlore::test::MailTag(request), MonotonicS());
            return CannedResponse{};
        });
        const std::string url = "https://127.0.0.1:" + std::to_string(server.port());

        const std::string clientUrl = ownClient ? "" : url;
        Client on(client, clientUrl, server.caBundle(), true);
        Client off(client, clientUrl, server.caBundle(), false);
        std::printf("Client: %s\n", client.c_str());
        std::this_thread::sleep_for(kWarmUp);
        on.CheckAlive();
        off.CheckAlive();

        const Usage onBefore = Measure(on.pid());
        const Usage offBefore = Measure(off.pid());
        std::this_thread::sleep_for(std::chrono::seconds(idleS));
        const Usage onAfter = Measure(on.pid());
        const Usage offAfter = Measure(off.pid());
        on.CheckAlive();
        off.CheckAlive();

        std::printf(
            "Idle for %d s, both clients at once (offscreen, mail folder set, nothing "
            "written):\n",
            idleS);
        std::printf("%-16s %12s %12s %14s %8s %6s %8s\n", "client", "CPU % ticks", "CPU % sched",
                    "wake-ups / s", "threads", "ended", "RSS MiB");
        for (const auto& [name, before, after] :
             {std::tuple{"AutoUpload on", onBefore, onAfter},
              std::tuple{"AutoUpload off", offBefore, offAfter}}) {
            const Change change = Between(before, after);
            std::printf("%-16s %12.4f %12.4f %14.3f %8d %6d %8.1f\n", name,
                        100.0 * change.cpuTicksS / idleS, 100.0 * change.onCpuS / idleS,
                        static_cast<double>(change.switches) / idleS, change.threads, change.ended,
                        static_cast<double>(after.rssKiB) / 1024.0);
        }

        if (latencyRuns == 0) {
            return 0;
        }
        std::printf(
            "\nNew mail written into the watched folder -> its upload at the server "
            "(bound: quiet %.0f s + pacing %.0f s + 1 s = %.0f s):\n",
            kQuietS, kPacingS, kQuietS + kPacingS + 1.0);
        std::vector<double> latencies;
        std::string previous;
        for (int run = 0; run < latencyRuns; ++run) {
            if (!previous.empty()) {
                std::filesystem::remove(previous);  // one mail in the folder: one pause
            }
            const std::string tag = "lat" + std::to_string(run);
            previous = on.mailDir() + "/" + tag + ".txt";
            const double written = MonotonicS();
            std::ofstream(previous) << vendlore::test::TaggedMail(tag);
            double uploaded = 0;
            while (MonotonicS() - written < 60.0) {
                {
                    const std::lock_guard lock(mutex);
                    if (const auto found = arrived.find(tag); found != arrived.end()) {
                        uploaded = found->second;
                        break;
                    }
                }
                std::this_thread::sleep_for(5ms);
            }
            if (uploaded == 0) {
                on.CheckAlive();
                throw std::runtime_error("mail " + tag + " was not uploaded within 60 s");
            }
            latencies.push_back(uploaded - written);
            std::printf("  run %d: %.3f s\n", run + 1, latencies.back());
            std::this_thread::sleep_for(1s);
        }
        std::printf("  median %.3f s, max %.3f s\n", Median(latencies),
                    *std::max_element(latencies.begin(), latencies.end()));
        {
            const std::lock_guard lock(mutex);
            std::printf("\nUploads the server saw: %zu (all from the client with AutoUpload on)\n",
                        arrived.size());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "autoupload bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
