// marrowfell-savekill: the game's saves under hostile endings.
//
//   marrowfell-savekill kill --game GAME --dir DIR [--kills N] [--seed S]
//       Runs the game headless on a village that saves every 3 s, with key A
//       adding money all the time, and kills it with SIGKILL at random
//       moments (start-up and play), N times. After each kill the save files
//       must be readable, the record must not be back at its start, and the
//       money must not be below what the files held before.
//   marrowfell-savekill two --game GAME --dir DIR [--seconds T]
//       Runs two instances on one folder for T seconds, reading the progress
//       file all the while: it must never be empty or unreadable, and the
//       second instance must say it plays without saving.
//
// Prints a summary; exit code 1 on any fault.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/core/Log.h"
#include "progress/PlayerDataFile.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Game seconds per frame: the village's 3 s save then comes every 11 frames.
constexpr const char* kFrameSeconds = "0.3";

void WriteTimeline(const fs::path& file) {
  std::ofstream out(file);
  out << "[\n";
  // Key A adds 1000 money through the first 70 s of game time, where the
  // first saves in play fall: each run raises the money (and 20 000 runs
  // stay below its limit).
  for (int i = 0; i < 100; ++i)
    out << (i ? ",\n" : "") << R"({"t": )" << 0.5 + i * 0.7 << R"(, "type": "key_press", "key": "A"})";
  out << "\n]\n";
}

pid_t Start(const std::string& game, const fs::path& dir, const fs::path& timeline, const fs::path& log) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out >= 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
  }
  const std::string dataDir = dir.string(), input = timeline.string();
  ::execl(game.c_str(), game.c_str(), "--headless", "--data-dir", dataDir.c_str(), "--fixed-dt", kFrameSeconds,
          "--input", input.c_str(), static_cast<char*>(nullptr));
  std::_Exit(127);
}

// True when the child was still running, so the kill ended it; else how it ended.
bool Kill(pid_t pid, std::string* how = nullptr) {
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
  if (how)
    *how = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                               : "exit code " + std::to_string(WEXITSTATUS(status));
  return false;
}

// The log without the per-frame chatter.
std::string Tail(const std::string& log) {
  std::istringstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("player: ", 0) != 0) lines.push_back(line);
  std::string out;
  for (std::size_t i = lines.size() > 20 ? lines.size() - 20 : 0; i < lines.size(); ++i) out += lines[i] + "\n";
  return out;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool HasTemporary(const fs::path& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.path().filename().string().find(".dat.tmp") != std::string::npos) return true;
  return false;
}

int KillRuns(const std::string& game, const fs::path& work, int kills, unsigned seed) {
  const fs::path dir = work / "data";
  fs::remove_all(work);
  fs::create_directories(dir);
  const fs::path timeline = work / "input.json";
  WriteTimeline(timeline);
  const fs::path log = work / "game.log";

  std::mt19937 random(seed);
  // A fifth of the kills fall at any moment of the start-up, with its own
  // reads and writes; the rest at a random moment of play, counted from the
  // first save in play, so that a loaded machine's slow start-up does not
  // turn them all into start-up kills.
  std::bernoulli_distribution inStartup(0.2);
  std::uniform_int_distribution<int> startupUs(0, 30'000), playUs(0, 40'000);
  const auto started = Clock::now();
  int unreadable = 0, resets = 0, backwards = 0, selfExits = 0, midWrite = 0, neverPlayed = 0;
  std::optional<std::int32_t> lastMoney;
  std::int32_t lastLevel = 1;
  for (int k = 0; k < kills; ++k) {
    const pid_t pid = Start(game, dir, timeline, log);
    if (inStartup(random)) {
      std::this_thread::sleep_for(std::chrono::microseconds(startupUs(random)));
    } else {
      // In play once the progress file holds more money than at this start.
      const auto deadline = Clock::now() + std::chrono::seconds(20);
      bool playing = false;
      while (!playing && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        try {
          playing = LoadPlayerDataFile(dir / "Marrowfell.dat").money > lastMoney.value_or(0);
        } catch (const std::exception&) {
          // Missing before the first start-up's write; damage is counted after the kill.
        }
      }
      if (!playing) {
        ++neverPlayed;
        std::cerr << "kill " << k << ": no save in play within 20 s\n";
      }
      std::this_thread::sleep_for(std::chrono::microseconds(playUs(random)));
    }
    if (std::string how; !Kill(pid, &how)) {
      ++selfExits;
      std::cerr << "kill " << k << ": the game had ended by itself (" << how << "):\n" << Tail(ReadText(log)) << "\n";
    }
    midWrite += HasTemporary(dir);
    for (const char* name : {"Marrowfell.dat", "MarrowfellBackup.dat"}) {
      const fs::path file = dir / name;
      if (!fs::exists(file)) {
        if (lastMoney && name == std::string("Marrowfell.dat")) {
          ++unreadable;
          std::cerr << "kill " << k << ": " << name << " is gone\n";
        }
        continue;
      }
      try {
        const PlayerData d = LoadPlayerDataFile(file);
        if (name != std::string("Marrowfell.dat")) continue;
        if (lastMoney && *lastMoney > 0 && d.money == 0 && d.level == 1) {
          ++resets;
          std::cerr << "kill " << k << ": the record is back at its start\n";
        } else if (lastMoney && d.money < *lastMoney) {
          ++backwards;
          std::cerr << "kill " << k << ": money went from " << *lastMoney << " to " << d.money << "\n";
        }
        if (d.level < lastLevel) ++backwards;
        lastMoney = d.money;
        lastLevel = d.level;
      } catch (const std::exception& e) {
        ++unreadable;
        std::cerr << "kill " << k << ": " << e.what() << "\n";
      }
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::printf(
      "kills %d (%d with a write in flight), unreadable files %d, resets %d, money backwards %d, "
      "games that ended by themselves %d, runs without a save in play %d, final money %d, %.1f s\n",
      kills, midWrite, unreadable, resets, backwards, selfExits, neverPlayed, lastMoney.value_or(0), seconds);
  return unreadable || resets || backwards || selfExits || neverPlayed ? 1 : 0;
}

int TwoInstances(const std::string& game, const fs::path& work, double seconds) {
  const fs::path dir = work / "data";
  fs::remove_all(work);
  fs::create_directories(dir);
  const fs::path timeline = work / "input.json";
  WriteTimeline(timeline);
  const pid_t first = Start(game, dir, timeline, work / "first.log");
  // The first takes the folder; the second comes once it has.
  const auto waitFrom = Clock::now();
  while (!fs::exists(dir / "MarrowfellBackup.dat") && Clock::now() - waitFrom < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const pid_t second = Start(game, dir, timeline, work / "second.log");

  long reads = 0, empty = 0, unreadable = 0;
  std::int32_t money = 0;
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < until) {
    ++reads;
    std::error_code ec;
    if (fs::file_size(dir / "Marrowfell.dat", ec) == 0 && !ec) {
      ++empty;
      continue;
    }
    try {
      money = LoadPlayerDataFile(dir / "Marrowfell.dat").money;
    } catch (const std::exception& e) {
      ++unreadable;
      if (unreadable < 5) std::cerr << e.what() << "\n";
    }
  }
  const bool firstRan = Kill(first), secondRan = Kill(second);
  const std::string firstLog = ReadText(work / "first.log"), secondLog = ReadText(work / "second.log");
  const bool told = secondLog.find("playing without saving") != std::string::npos;
  const bool failedSaves = firstLog.find("save failed") != std::string::npos ||
                           secondLog.find("save failed") != std::string::npos;
  std::printf(
      "%.0f s, %ld reads: empty %ld, unreadable %ld; last money %d; second instance told: %s; "
      "failed saves: %s\n",
      seconds, reads, empty, unreadable, money, told ? "yes" : "no", failedSaves ? "yes" : "no");
  if (!firstRan || !secondRan) std::printf("an instance ended by itself\n");
  return empty || unreadable || !told || failedSaves || !firstRan || !secondRan || money <= 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"The game's saves under SIGKILL and a second instance"};
  app.require_subcommand(1);
  std::string game;
  std::string work;
  int kills = 200;
  unsigned seed = 1;
  double seconds = 5;
  for (CLI::App* sub : {app.add_subcommand("kill", "kill the game at random moments"),
                        app.add_subcommand("two", "two instances on one folder")}) {
    sub->add_option("--game", game, "the game binary")->required()->check(CLI::ExistingFile);
    sub->add_option("--dir", work, "a work folder (emptied first)")->required();
  }
  app.get_subcommand("kill")->add_option("--kills", kills, "how many kills")->check(CLI::PositiveNumber);
  app.get_subcommand("kill")->add_option("--seed", seed, "seed of the kill moments");
  app.get_subcommand("two")->add_option("--seconds", seconds, "how long both run")->check(CLI::PositiveNumber);
  CLI11_PARSE(app, argc, argv);
  mf::Log::SetEcho(false);
  if (app.got_subcommand("kill")) return KillRuns(game, work, kills, seed);
  return TwoInstances(game, work, seconds);
}
