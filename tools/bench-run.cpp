// SPDX-License-Identifier: GPL-3.0-or-later
// bench-run: times commands side by side for the benchmarks.
//
//   bench-run [--runs N] -- COMMAND [ARGS...] [-- COMMAND [ARGS...]]...
//
// Runs every command once to warm the file cache, then N rounds (default 5)
// in which each command runs once, in the order given, so that all of them
// meet the same machine state. A command's standard output and standard error
// go to /dev/null. Prints one line per command:
//
//   median_seconds min_seconds max_seconds max_rss_kib exit_status
//
// max_rss_kib is the largest peak resident memory of the command over the
// rounds; exit_status is the first non-zero status met (0 when all succeeded,
// 128 + signal for a command that was killed). With two commands or more, a
// last line gives the first command's time over the second's, round by round:
//
//   ratio median_ratio min_ratio max_ratio
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Sample {
    double seconds = 0;
    long maxRssKib = 0;
    int status = 0;
};

Sample RunOnce(const std::vector<char*>& argv) {
    Sample sample;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("bench-run: fork");
        std::exit(2);
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("bench-run: wait4");
            std::exit(2);
        }
    }
    sample.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sample.maxRssKib = usage.ru_maxrss;
    sample.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return sample;
}

int Usage() {
    std::fputs("usage: bench-run [--runs N] -- COMMAND [ARGS...] [-- COMMAND [ARGS...]]...\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
            if (runs < 1)
                return Usage();
        } else {
            return Usage();
        }
    }
    std::vector<std::vector<char*>> commands;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            commands.emplace_back();
        } else {
            commands.back().push_back(argv[i]);
        }
    }
    commands.erase(std::remove_if(commands.begin(), commands.end(),
                                  [](const std::vector<char*>& c) { return c.empty(); }),
                   commands.end());
    if (commands.empty())
        return Usage();
    for (auto& command : commands)
        command.push_back(nullptr);

    for (const auto& command : commands)
        RunOnce(command);

    std::vector<std::vector<Sample>> samples(commands.size());
    for (int round = 0; round < runs; ++round) {
        for (size_t c = 0; c < commands.size(); ++c)
            samples[c].push_back(RunOnce(commands[c]));
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    };
    for (auto& list : samples) {
        std::vector<double> seconds;
        long maxRss = 0;
        int status = 0;
        for (const Sample& s : list) {
            seconds.push_back(s.seconds);
            maxRss = std::max(maxRss, s.maxRssKib);
            if (status == 0)
                status = s.status;
        }
        const auto [least, most] = std::minmax_element(seconds.begin(), seconds.end());
        std::printf("%.6f %.6f %.6f %ld %d\n", median(seconds), *least, *most, maxRss, status);
    }
    if (samples.size() >= 2) {
        // Pair by pair: the two commands of a round met the same machine.
        std::vector<double> ratios;
        for (int round = 0; round < runs; ++round)
            if (samples[1][size_t(round)].seconds > 0)
                ratios.push_back(samples[0][size_t(round)].seconds /
                                 samples[1][size_t(round)].seconds);
        if (!ratios.empty()) {
            const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
            std::printf("ratio %.4f %.4f %.4f\n", median(ratios), *least, *most);
        }
    }
    return 0;
}
