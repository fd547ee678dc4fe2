// The site's files are every user's of its group, and no link leads a write out of the site.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/error.h"
#include "platform/file.h"
#include "site_dir.h"

namespace box {
namespace {

namespace fs = std::filesystem;
using test::SiteDir;

struct stat statOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st;
}

// Each way a file is made: by the modes that create one, and by a whole replace.
struct Maker {
  const char* name;
  std::function<Status(const std::string&, Sharing)> make;
};
const Maker kMakers[] = {
    {"OUTPUT",
     [](const std::string& n, Sharing s) { return File::open(n, OpenMode::Output, s).status(); }},
    {"APPEND",
     [](const std::string& n, Sharing s) { return File::open(n, OpenMode::Append, s).status(); }},
    {"RECORD",
     [](const std::string& n, Sharing s) { return File::open(n, OpenMode::Record, s).status(); }},
    {"REPLACE", [](const std::string& n, Sharing s) { return replaceFile(n, "x", s); }},
};

class SiteRights : public SiteDir {
 protected:
  void SetUp() override {
    SiteDir::SetUp();
    old_ = ::umask(022);  // the common umask, which alone would make files 0644
    fs::create_directories(dir_ / "data");
  }
  void TearDown() override { ::umask(old_); }

  // data/ as a folder of `group` that the group may write; without set-group-id, so the file's
  // group comes from the program and not from the folder.
  bool shareData(gid_t group) {
    return ::chown((dir_ / "data").c_str(), static_cast<uid_t>(-1), group) == 0 &&
           ::chmod((dir_ / "data").c_str(), 0775) == 0;
  }
  // A group this process may give a file: any for root, else its own.
  static gid_t otherGroup() { return ::geteuid() == 0 ? 4321 : ::getegid(); }

  mode_t old_ = 0;
};

TEST_F(SiteRights, ANewFileInTheGroupsFolderIsTheGroupsToReadAndWrite) {
  const gid_t group = otherGroup();
  ASSERT_TRUE(shareData(group));
  for (const Maker& m : kMakers) {
    const std::string name = std::string("data\\") + m.name + ".DAT";
    ASSERT_TRUE(m.make(name, Sharing::Site)) << m.name;
    const struct stat st = statOf(dir_ / "data" / (std::string(m.name) + ".DAT"));
    EXPECT_EQ(st.st_gid, group) << m.name;
    EXPECT_EQ(st.st_mode & 0777, 0664u) << m.name;
  }
}

TEST_F(SiteRights, ANewFileInAPrivateFolderFollowsTheUmask) {
  ::chmod((dir_ / "data").c_str(), 0755);
  for (const Maker& m : kMakers) {
    ASSERT_TRUE(m.make(std::string("data\\") + m.name + ".DAT", Sharing::Site)) << m.name;
    EXPECT_EQ(statOf(dir_ / "data" / (std::string(m.name) + ".DAT")).st_mode & 0777, 0644u)
        << m.name;
  }
}

TEST_F(SiteRights, ThePasswordFileIsNeverReadableByOthers) {
  for (const Maker& m : kMakers) {
    ::chmod((dir_ / "data").c_str(), 0755);
    const std::string base = std::string(m.name) + ".DAT";
    ASSERT_TRUE(m.make("data\\" + base, Sharing::Private)) << m.name;
    EXPECT_EQ(statOf(dir_ / "data" / base).st_mode & 0777, 0600u) << m.name;
    // On a group-shared site the group may read and write it, others still nothing.
    fs::remove(dir_ / "data" / base);
    ASSERT_TRUE(shareData(otherGroup()));
    ASSERT_TRUE(m.make("data\\" + base, Sharing::Private)) << m.name;
    EXPECT_EQ(statOf(dir_ / "data" / base).st_mode & 0777, 0660u) << m.name;
  }
  // One made readable by everyone before loses that the next time it is opened or written.
  put("data/ZLTPASS.DAT", "secret");
  ::chmod((dir_ / "data/ZLTPASS.DAT").c_str(), 0644);
  ASSERT_TRUE(File::open("data\\ZLTPASS.DAT", OpenMode::Record, Sharing::Private));
  EXPECT_EQ(statOf(dir_ / "data/ZLTPASS.DAT").st_mode & 0007, 0u);
  ::chmod((dir_ / "data/ZLTPASS.DAT").c_str(), 0664);
  ASSERT_TRUE(replaceFile("data\\ZLTPASS.DAT", "other", Sharing::Private));
  EXPECT_EQ(statOf(dir_ / "data/ZLTPASS.DAT").st_mode & 0777, 0660u);
}

TEST_F(SiteRights, AReplacedFileKeepsItsGroupAndMode) {
  const gid_t group = otherGroup();
  put("data/QVS.CFG", "old");
  ASSERT_EQ(::chown((dir_ / "data/QVS.CFG").c_str(), static_cast<uid_t>(-1), group), 0);
  ASSERT_EQ(::chmod((dir_ / "data/QVS.CFG").c_str(), 0660), 0);
  ASSERT_TRUE(replaceFile("data\\QVS.CFG", "new"));
  const struct stat st = statOf(dir_ / "data/QVS.CFG");
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  EXPECT_EQ(get("data/QVS.CFG"), "new");
}

TEST_F(SiteRights, ANewFolderOfTheGroupsFolderIsTheGroupsWithSetGroupId) {
  const gid_t group = otherGroup();
  ASSERT_TRUE(shareData(group));
  ASSERT_TRUE(makeFolder("data\\JOURNAL"));
  const struct stat st = statOf(dir_ / "data/JOURNAL");
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 07070, 02070u);
  EXPECT_TRUE(makeFolder("data\\JOURNAL")) << "one that exists is no failure";
  EXPECT_EQ(makeFolder("missing\\JOURNAL"), ErrorCode::FileNotFound);
}

// Links, each from the site's data folder: out of the site by an absolute path, out by
// climbing, and one that stays inside.
class SiteLinks : public SiteDir {
 protected:
  void SetUp() override {
    SiteDir::SetUp();
    fs::create_directories(dir_ / "site/data");
    fs::create_directories(dir_ / "outside");
    put("outside/target.txt", "KEEP");
    put("site/data/real.dat", "INSIDE");
    fs::current_path(dir_ / "site");
  }
  void TearDown() override { fs::current_path(dir_); }
};

TEST_F(SiteLinks, ALinkOutOfTheSiteIsRefusedAndItsTargetUntouched) {
  fs::create_symlink(dir_ / "outside/target.txt", "data/ABS.JNL");
  fs::create_symlink("../../outside/target.txt", "data/UP.JNL");
  // A dangling link out would make its target on the first append.
  fs::create_symlink(dir_ / "outside/new.txt", "data/NEW.JNL");
  fs::create_symlink(dir_ / "outside", "data/AWAY");
  for (const char* name : {"data\\ABS.JNL", "data\\UP.JNL", "data\\NEW.JNL", "data\\AWAY\\X.JNL"}) {
    for (OpenMode mode : {OpenMode::Append, OpenMode::Record, OpenMode::Output, OpenMode::Input})
      EXPECT_EQ(File::open(name, mode).code(), ErrorCode::AccessDenied) << name;
    EXPECT_EQ(replaceFile(name, "GONE"), ErrorCode::AccessDenied) << name;
    EXPECT_TRUE(leadsOutOfSite(name)) << name;
    EXPECT_EQ(
        fileFault(name, ErrorCode::AccessDenied),
        std::string(name) + " is a link out of the site and is not followed (77 access denied)");
  }
  EXPECT_EQ(get(dir_ / "outside/target.txt"), "KEEP");
  EXPECT_FALSE(fs::exists(dir_ / "outside/new.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "outside/X.JNL"));
  EXPECT_EQ(fs::read_symlink("data/ABS.JNL"), dir_ / "outside/target.txt") << "the link stays";
}

TEST_F(SiteLinks, ALinkThatStaysInTheSiteIsFollowed) {
  fs::create_symlink("real.dat", "data/LINK.DAT");
  Result<File> f = File::open("data\\LINK.DAT", OpenMode::Append);
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->write(std::string_view("+")));
  ASSERT_TRUE(f->close());
  EXPECT_EQ(get("data/real.dat"), "INSIDE+");
  EXPECT_FALSE(leadsOutOfSite("data\\LINK.DAT"));
  EXPECT_EQ(fileFault("data\\LINK.DAT", ErrorCode::AccessDenied),
            "data\\LINK.DAT is read-only or may not be written (77 access denied)");
}

// A host path is opened without the kernel's resolution beneath the site: its last
// component is never followed blindly, and a link met there is looked at.
TEST_F(SiteLinks, AHostPathThroughALinkOutIsRefusedToo) {
  fs::create_symlink(dir_ / "outside/target.txt", "data/ABS.JNL");
  fs::create_symlink("real.dat", "data/LINK.DAT");
  const std::string out = (dir_ / "site/data/ABS.JNL").string();
  const std::string in = (dir_ / "site/data/LINK.DAT").string();
  EXPECT_EQ(File::openHost(out, OpenMode::Append).code(), ErrorCode::AccessDenied);
  EXPECT_TRUE(File::openHost(in, OpenMode::Append));
  EXPECT_EQ(get(dir_ / "outside/target.txt"), "KEEP");
}

}  // namespace
}  // namespace box
