// Start-up of the host, one whole process per round: from the process started to the search
// manager's `Display` returned on the sample county's demo order, beside a process that only
// shows an empty window. Goal: within 1.5x, in time and in instructions.
//
// Both subjects are the one small program startup_child (startup_child.cpp says exactly what
// each mode does), linked as corvinel-host is, started with posix_spawn and timed from the spawn
// to its exit, which follows its last step at once (no teardown is timed). The sample service
// runs in this process; what the children write goes under a root folder of their own, kept
// between rounds as a user's is.
//   BM_HostStartToDisplay: `startup_child host URL`: the QApplication, libcorvinel.so loaded, the
//     three controls created in the host's 1280x800 window and shown, their properties set as
//     the host sets them, `Display` on the demo order returned, the first paint.
//   BM_EmptyWindow (the anchor): `startup_child empty`: the QApplication, an empty QWidget of
//     1280x800 shown, the first paint.
//   BM_FloorOfAnyHost (for orientation): `startup_child floor`: the empty window with one line of
//     text (the system's fonts read) and libcurl loaded: what the host pays before the controls'
//     own work, and what the controls cannot make cheaper.
// Compare over interleaved repetitions, so that the machine's drift falls on both:
//   bench_startup --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
// Instructions: run it under callgrind with the children traced, one round each, and compare the
// two children's totals (the parent's file is the service's):
//   valgrind --tool=callgrind --trace-children=yes --trace-children-skip='*QtWebEngineProcess*'
//     --callgrind-out-file=/tmp/startup.%p bench_startup --benchmark_min_time=0
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/service/SamplePlant.h"
#include "tools/service/SampleService.h"
#include "tools/service/Service.h"

extern char** environ;

namespace corvinel {
namespace {

namespace fs = std::filesystem;

// Runs the child program in Mode and waits for it; its exit code, or -1.
int RunChild(const char* Mode, const std::string& Base, const fs::path& Root) {
  static const std::string program = CORVINEL_STARTUP_CHILD;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "CORVINEL_ROOT=", 14) && std::strncmp(*e, "QT_QPA_PLATFORM=", 16))
      env.emplace_back(*e);
  }
  env.push_back("CORVINEL_ROOT=" + Root.string());
  env.push_back("QT_QPA_PLATFORM=offscreen");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string mode = Mode, base = Base, name = program;
  std::vector<char*> args = {name.data(), mode.data()};
  if (mode == "host") args.push_back(base.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &files, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The service's store and the children's root folder; removed when the program ends.
const fs::path& WorkFolder() {
  static const fs::path dir =
      fs::temp_directory_path() / ("corvinel-bench-startup-" + std::to_string(::getpid()));
  return dir;
}

void RunStartup(benchmark::State& state, const char* Mode) {
  tools::TServiceOptions options;
  options.KeepRequests = false;
  tools::TService server(options);
  tools::InstallSampleMode(server, WorkFolder() / "service");
  server.Start();
  const std::string base = server.BaseURL("");
  const fs::path root = WorkFolder() / "host";
  fs::create_directories(root);
  // One start untimed: each timed one then finds the root a user's second start finds.
  if (const int rc = RunChild(Mode, base, root); rc != 0) {
    state.SkipWithError(("the child ended with " + std::to_string(rc)).c_str());
    server.Stop();
    return;
  }
  for (auto _ : state) {
    const int rc = RunChild(Mode, base, root);
    if (rc != 0) {
      state.SkipWithError(("the child ended with " + std::to_string(rc)).c_str());
      break;
    }
  }
  server.Stop();
}

void BM_HostStartToDisplay(benchmark::State& state) { RunStartup(state, "host"); }
BENCHMARK(BM_HostStartToDisplay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EmptyWindow(benchmark::State& state) { RunStartup(state, "empty"); }
BENCHMARK(BM_EmptyWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FloorOfAnyHost(benchmark::State& state) { RunStartup(state, "floor"); }
BENCHMARK(BM_FloorOfAnyHost)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corvinel

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(corvinel::WorkFolder(), ec);
  return 0;
}
