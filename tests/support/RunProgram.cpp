// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/RunProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// Runs a program as a child process, waits for it and returns its exit code with what it wrote to
// standard output and error. The output goes through files in the caller's TempDir instead of
// pipes, so a program that writes a lot cannot block on a full pipe while the parent waits.
// EnvironmentWithout gives a filtered copy of this process's environment that can be passed on as
// `env`.
extern char** environ;

namespace vendlore::test {

std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& drop) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        // Whole names are compared, so dropping "HOME" keeps "HOMEPATH=x".
        const std::string name = text.substr(0, text.find('='));
        bool dropped = false;
        for (const std::string& unwanted : drop) {
            dropped = dropped || name == unwanted;
        }
        if (!dropped) {
            env.push_back(text);
        }
    }
    return env;
}

ProgramRun RunProgram(const std::string& program, TempDir& dir, std::vector<std::string> args,
                      std::vector<std::string> env) {
    // Must come before the pointers are taken, since inserting moves the strings.
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const std::string outPath = dir.Path("stdout");
    const std::string errPath = dir.Path("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens these itself. O_TRUNC means that a second run in the same folder replaces
    // the first run's output.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    ProgramRun run;
    // argv[0] is used as a path, with no search in PATH.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A program killed by a signal has no exit status and gives -1.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = dir.Read("stdout");
    run.err = dir.Read("stderr");
    return run;
}

}  // namespace vendlore::test
