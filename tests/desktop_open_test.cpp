#include "util/desktop_open.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace tavrel {
namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Children of this process, running or left as zombies.
int children() {
  int count = 0;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 0;
  while (dirent* e = readdir(proc)) {
    const std::string stat = readAll(std::string("/proc/") + e->d_name + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    long parent = 0;
    rest >> state >> parent;
    if (parent == getpid() && state != 0) ++count;
  }
  closedir(proc);
  return count;
}

// The opener found on the PATH gets the path as its one argument; nothing is left behind.
TEST(DesktopOpen, StartsTheOpenerWithThePathAsOneArgument) {
  char dirTemplate[] = "/tmp/tavrel-open-XXXXXX";
  const std::string dir = mkdtemp(dirTemplate);
  const std::string record = dir + "/args";
  {
    std::ofstream stub(dir + "/xdg-open");
    stub << "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" << record << ".tmp\" && mv \"" << record << ".tmp\" \"" << record
         << "\"\n";
  }
  chmod((dir + "/xdg-open").c_str(), 0755);
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (dir + ":/usr/bin:/bin").c_str(), 1);

  struct Case { std::string path, argument; };
  const Case cases[] = {
      {dir + "/a b; touch $(echo pwned) `id` | & > *.txt", dir + "/a b; touch $(echo pwned) `id` | & > *.txt"},
      {"-x relative.txt", "./-x relative.txt"},
  };
  for (const Case& c : cases) {
    unlink(record.c_str());
    openWithDesktop(c.path);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (access(record.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(readAll(record), c.argument + '\0');
  }
  openWithDesktop("");  // nothing started
  // An opener may still be finishing after it wrote the record, and it is a zombie for
  // the moment between its exit and the reaper's waitpid; so wait until no child is left
  // at all. One that is never reaped stays a zombie and the wait runs out.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (children() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(children(), 0);
  EXPECT_NE(access((dir + "/pwned").c_str(), F_OK), 0);
  setenv("PATH", oldPath.c_str(), 1);
  unlink(record.c_str());
  unlink((dir + "/xdg-open").c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace tavrel
#endif
