// Writing a file whole or not at all: the old content or the new one, its
// permissions kept, a link followed, and nothing but a regular file ever
// replaced.

#include "core/platform/atomic_file.h"
#include "core/platform/file_descriptor.h"
#include "fixtures/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kmt3;
using test::readText;
using test::TempDir;
namespace fs = std::filesystem;

namespace {

// The names in a folder.
std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A UNIX socket bound at the path; closed (the node stays) at the end.
struct BoundSocket {
    FileDescriptor fd;
    explicit BoundSocket(const fs::path& path) : fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fd = FileDescriptor();
    }
};

}  // namespace

TEST(AtomicFile, WritesANewFileAndReplacesAnOldOneKeepingItsMode) {
    TempDir dir;
    const auto file = dir / "Протокол.txt";
    ASSERT_EQ(test::writeRefusal(file, "первый"), "");
    EXPECT_EQ(readText(file), "первый");

    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(test::writeRefusal(file, std::string(100000, 'x')), "");
    EXPECT_EQ(readText(file), std::string(100000, 'x'));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(test::writeRefusal(file, ""), "");
    EXPECT_EQ(readText(file), "");
    // No temporary file is left beside it.
    EXPECT_THAT(names(dir.path()), ::testing::ElementsAre("Протокол.txt"));
}

TEST(AtomicFile, ALinkIsFollowedAndStays) {
    TempDir dir;
    fs::create_directory(dir / "real");
    test::writeText(dir / "real" / "form.txt", "old");
    fs::create_symlink("real/form.txt", dir / "link.txt");
    ASSERT_EQ(test::writeRefusal(dir / "link.txt", "new"), "");
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(readText(dir / "real" / "form.txt"), "new");
    EXPECT_THAT(names(dir / "real"), ::testing::ElementsAre("form.txt"));
}

TEST(AtomicFile, WhatIsNotARegularFileIsRefusedAndLeftAsItWas) {
    TempDir dir;
    struct Case {
        const char* name;
        std::function<bool(const fs::path&)> make;  // false: this machine does not let the test make it
        fs::file_type type;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"folder", [](const fs::path& p) { return fs::create_directory(p); }, fs::file_type::directory,
         "по этому пути находится папка, а не файл"},
        {"named pipe", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, fs::file_type::fifo,
         "по этому пути находится именованный канал, а не обычный файл"},
        {"socket",
         [](const fs::path& p) {
             BoundSocket s(p);
             return s.fd.valid();
         },
         fs::file_type::socket, "по этому пути находится сокет, а не обычный файл"},
        // The numbers of the null device, made in the test's own folder;
        // only where the machine allows making device nodes.
        {"device", [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
         fs::file_type::character, "по этому пути находится устройство, а не обычный файл"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto node = dir / (std::string(c.name) + ".txt");
        if (!c.make(node)) {
            std::cout << "[ skipped  ] a " << c.name << " cannot be made here\n";
            continue;
        }
        for (const auto& path : {node, dir / (std::string(c.name) + "-link.txt")}) {
            if (path != node) fs::create_symlink(node.filename(), path);
            const std::string error = test::writeRefusal(path, "text");
            EXPECT_EQ(error, "Не удалось записать файл «" + path.string() + "»: " + c.message + ".");
            EXPECT_EQ(fs::symlink_status(node).type(), c.type);
        }
    }
    // Nothing but the nodes: no temporary file stayed.
    for (const auto& name : names(dir.path())) EXPECT_THAT(name, ::testing::Not(::testing::StartsWith(".")));
}

TEST(AtomicFile, AFolderThatIsNotThereOrCannotBeWrittenIsSaidSo) {
    TempDir dir;
    std::string error = test::writeRefusal(dir / "нет" / "form.pdf", "x");
    EXPECT_EQ(error, "Не удалось записать файл «" + (dir / "нет" / "form.pdf").string() + "»: папка «" +
                         (dir / "нет").string() + "» не существует.");
    error = test::writeRefusal(dir.path() / "", "x");
    EXPECT_THAT(error, ::testing::EndsWith(": не указано имя файла."));

    if (::geteuid() != 0) {  // the superuser writes anywhere
        fs::create_directory(dir / "closed");
        test::writeText(dir / "closed" / "form.txt", "old");
        fs::permissions(dir / "closed", fs::perms::owner_read | fs::perms::owner_exec);
        error = test::writeRefusal(dir / "closed" / "form.txt", "new");
        EXPECT_THAT(error, ::testing::HasSubstr("нет права записи в папку"));
        fs::permissions(dir / "closed", fs::perms::owner_all);
        EXPECT_EQ(readText(dir / "closed" / "form.txt"), "old");
    }
}

// A rename needs only the folder's permission: a file the user may not
// write would be replaced all the same, and another user's would change
// owner. Both are refused and left as they are.
TEST(AtomicFile, AFileTheUserMayNotWriteIsRefusedNotReplaced) {
    TempDir dir;
    const auto readOnly = dir / "только чтение.pdf";
    test::writeText(readOnly, "old");
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string error = test::writeRefusal(readOnly, "new");
    EXPECT_EQ(error, "Не удалось записать файл «" + readOnly.string() + "»: файл доступен только для чтения.");
    EXPECT_EQ(readText(readOnly), "old");
    EXPECT_EQ(fs::status(readOnly).permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    // Another user's report in a folder both may write: only root can make
    // the second user, and then it is the one who writes.
    fs::permissions(dir.path(), fs::perms::all);
    const auto theirs = dir / "чужой.pdf";
    test::writeText(theirs, "theirs");
    const auto code = test::runAsAnotherUser([&] {
        const std::string why = test::writeRefusal(theirs, "mine");
        if (why.empty()) return 1;
        return why.find("файл принадлежит другому пользователю") != std::string::npos ? 0 : 2;
    });
    if (!code) GTEST_SKIP() << "another user's file needs a second user, which only root can act as";
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(readText(theirs), "theirs");
    struct stat st {};
    ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
}

// The temporary file's name does not grow with the target's: a target of
// 255 bytes, the most a name may have, is written too.
TEST(AtomicFile, ATargetOfTheLongestNameIsWritten) {
    TempDir dir;
    std::string name;
    while (name.size() + 2 <= 251) name += "Ж";
    name += ".pdf";
    name.resize(255, 'x');
    ASSERT_EQ(name.size(), 255u);
    const auto file = dir / name;
    ASSERT_EQ(test::writeRefusal(file, "new"), "");
    ASSERT_EQ(test::writeRefusal(file, "newer"), "");
    EXPECT_EQ(readText(file), "newer");
    EXPECT_THAT(names(dir.path()), ::testing::ElementsAre(name));
}
