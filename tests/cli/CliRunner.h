// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace vexlo::cli::test {

struct RunResult {
    int code = -1;
    std::string out;
    std::string err;

    std::vector<std::string> ErrLines() const
    {
        std::vector<std::string> lines;
        std::istringstream stream(err);
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
        return lines;
    }
};

inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the built vexloctl with its per-user folders inside a fresh temporary folder, so no
// test sees the files of another or of the user running the tests.
class CliTest : public ::testing::Test {
protected:
    CliTest()
    {
        static int counter = 0;
        root = std::filesystem::temp_directory_path()
            / ("vexlo-cli-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        state = root / "keyboard.mem";
    }
    ~CliTest() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // A vexloctl started and not yet waited for.
    struct Running {
        pid_t pid = -1;
        std::filesystem::path out;
        std::filesystem::path err;
    };

    // Starts vexloctl with args; extraEnv is added to (or replaces in) the environment. With
    // asUser (root only) the program runs as that user and group, as a user without the
    // privileges of root.
    Running Start(const std::vector<std::string>& args,
        const std::map<std::string, std::string>& extraEnv = {}, std::optional<uid_t> asUser = std::nullopt)
    {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            const std::size_t eq = entry.find('=');
            if (eq != std::string::npos)
                env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        env.erase("VEXLO_HIDRAW_ROOT");
        env["XDG_DATA_HOME"] = (root / "data").string();
        env["XDG_CONFIG_HOME"] = (root / "config").string();
        for (const auto& [name, value] : extraEnv)
            env[name] = value;
        std::vector<std::string> envStrings;
        for (const auto& [name, value] : env)
            envStrings.push_back(name + "=" + value);

        std::vector<std::string> argStrings { program.string() };
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argStrings)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : envStrings)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        Running running;
        const std::string number = std::to_string(runs_++);
        running.out = root / ("stdout-" + number + ".txt");
        running.err = root / ("stderr-" + number + ".txt");
        const int out = ::open(running.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = ::open(running.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        running.pid = ::fork();
        if (running.pid == 0) {
            // Only async-signal-safe calls from here on.
            if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
                ::_exit(127);
            if (asUser && (::setgroups(0, nullptr) != 0 || ::setgid(*asUser) != 0 || ::setuid(*asUser) != 0))
                ::_exit(127);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(out);
        ::close(err);
        if (running.pid < 0)
            ADD_FAILURE() << "cannot start " << program;
        return running;
    }

    RunResult Wait(const Running& running)
    {
        RunResult result;
        int status = 0;
        if (running.pid < 0 || ::waitpid(running.pid, &status, 0) != running.pid)
            return result;
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = ReadWholeFile(running.out);
        result.err = ReadWholeFile(running.err);
        return result;
    }

    // Runs vexloctl with args to its end (see Start).
    RunResult Run(
        const std::vector<std::string>& args, const std::map<std::string, std::string>& extraEnv = {})
    {
        return Wait(Start(args, extraEnv));
    }

    // Runs against the simulated keyboard whose memory is kept in `state`.
    RunResult Sim(std::vector<std::string> args, const std::string& model = "5004")
    {
        args.insert(args.begin(), { "--simulate=" + state.string(), "--model", model });
        return Run(args);
    }

    std::filesystem::path root;
    std::filesystem::path state;
    // The vexloctl that runs; a copy elsewhere reads the program files beside it.
    std::filesystem::path program = VEXLOCTL_PATH;

private:
    int runs_ = 0;
};

} // namespace vexlo::cli::test
