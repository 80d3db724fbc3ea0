#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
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

    // Runs vexloctl with args; extraEnv is added to (or replaces in) the environment.
    RunResult Run(
        const std::vector<std::string>& args, const std::map<std::string, std::string>& extraEnv = {})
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

        std::vector<std::string> argStrings { VEXLOCTL_PATH };
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argStrings)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : envStrings)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        const std::filesystem::path outFile = root / "stdout.txt";
        const std::filesystem::path errFile = root / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        RunResult result;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << VEXLOCTL_PATH;
            return result;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = ReadWholeFile(outFile);
        result.err = ReadWholeFile(errFile);
        return result;
    }

    // Runs against the simulated keyboard whose memory is kept in `state`.
    RunResult Sim(std::vector<std::string> args, const std::string& model = "5004")
    {
        args.insert(args.begin(), { "--simulate=" + state.string(), "--model", model });
        return Run(args);
    }

    std::filesystem::path root;
    std::filesystem::path state;
};

} // namespace vexlo::cli::test
