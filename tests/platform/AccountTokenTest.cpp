// The kept sign-in is read only from a small regular file: a link, a pipe or a huge file is
// no sign-in, and none of them can hang the start or fill the memory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/services/AccountClient.h"
#include "support/TempDir.h"

namespace {

const std::string kToken = "0123456789abcdef0123456789abcdef";

// Whether the client finds a stored sign-in in path, asked in a child that a hang cannot keep.
int StoredTokenIn(const std::string& path) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    AccountSettings s;
    s.tokenFile = path;
    _exit(AccountClient(s).HasStoredToken() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(AccountToken, OnlyASmallRegularFileIsASignIn) {
  TempDir dir;
  const std::string real = dir.File("real.token");
  std::ofstream(real) << kToken << "\n";
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    int found;  // 1: a sign-in, 0: none
  };
  const Case cases[] = {
      {"a regular file", [](const std::string& p) { std::ofstream(p) << kToken << "\n"; }, 1},
      {"a link to one", [&](const std::string& p) { std::filesystem::create_symlink(real, p); }, 0},
      {"a pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, 0},
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }, 0},
      {"a huge file that starts with one",
       [](const std::string& p) {
         std::ofstream(p) << kToken << "\n";
         std::filesystem::resize_file(p, std::uintmax_t{1} << 30);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string("account-") + std::to_string(&c - cases) + ".token");
    c.make(path);
    EXPECT_EQ(StoredTokenIn(path), c.found) << "100 + 14: the start hung on it";
  }
}

}  // namespace
