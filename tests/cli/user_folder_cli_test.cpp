// An installed program works in its user's own folder,
// $XDG_DATA_HOME/kmt3 or ~/.local/share/kmt3, as the XDG rules give it: a
// relative XDG_DATA_HOME is ignored, and with no HOME the program says so
// instead of guessing. The folder is its user's alone, whatever the umask,
// and one an older version left open to all is closed.

#include "cli/cli_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kmt3;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// kmt3-cli installed as the package lays it out (bin/, share/kmt3/) and a
// home of its user's.
struct Installed {
    test::ProgramCopy program{"../share/kmt3", "bin"};
    test::TempDir home;
    test::TempDir outputs;
    fs::path userFolder() const { return home / ".local" / "share" / "kmt3"; }
    test::CliRun run(const std::string& arguments, const std::string& environment = {}) const {
        return test::runCliProgram(program.executable(), outputs.path(), arguments,
                                   "umask 000; env -u KMT3_HOME -u XDG_DATA_HOME HOME='" + home.path().string() + "' " +
                                       environment);
    }
};

}  // namespace

TEST(UserFolder, IsMadeItsUsersAloneWhateverTheUmaskAndKeptSo) {
    Installed installed;
    const fs::path database = installed.userFolder() / "DBKMT3.mdb";
    auto run = installed.run("db create '" + database.string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const auto& folder : {installed.home / ".local", installed.home / ".local" / "share", installed.userFolder()})
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    EXPECT_EQ(modeOf(database), 0600u);
    // Found there with no folder named.
    run = installed.run("db info");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr(database.string()));

    // A folder an older version made open to all is closed by the next run.
    ASSERT_EQ(::chmod(installed.userFolder().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(database.c_str(), 0644), 0);
    ASSERT_EQ(::chmod((installed.home / ".local").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((installed.home / ".local" / "share").c_str(), 0755), 0);
    EXPECT_EQ(installed.run("db info").exitCode, 0);
    EXPECT_EQ(modeOf(installed.userFolder()), 0700u);
    // A second local user, for whom the home is open, gets nothing of it.
    const auto opened = test::runAsAnotherUser([&] {
        const int fd = ::open(database.c_str(), O_RDONLY);
        if (fd < 0) return 0;
        ::close(fd);
        return 1;
    });
    if (opened) {
        EXPECT_EQ(*opened, 0) << "the second user read the database";
    }
}

TEST(UserFolder, IsFoundAsTheXdgRulesSayOrNotGuessed) {
    Installed installed;
    // No HOME: said, and no folder made at the root.
    auto run = test::runCliProgram(installed.program.executable(), installed.outputs.path(), "db info",
                                   "env -u HOME -u XDG_DATA_HOME -u KMT3_HOME");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr("Не удалось определить домашнюю папку пользователя"));
    EXPECT_FALSE(fs::exists("/.local/share/kmt3"));
    run = test::runCliProgram(installed.program.executable(), installed.outputs.path(), "db info",
                              "env -u XDG_DATA_HOME -u KMT3_HOME HOME=relative/home");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr("HOME не задана или не является полным путём"));

    // A relative XDG_DATA_HOME is ignored; an absolute one is taken.
    ASSERT_EQ(installed.run("db create '" + (installed.userFolder() / "DBKMT3.mdb").string() + "'").exitCode, 0);
    run = installed.run("db info", "XDG_DATA_HOME=relative");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr((installed.userFolder() / "DBKMT3.mdb").string()));
    const fs::path elsewhere = installed.home / "data";
    run = installed.run("db info", "XDG_DATA_HOME='" + elsewhere.string() + "'");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(run.err, HasSubstr((elsewhere / "kmt3" / "DBKMT3.mdb").string()));
}
