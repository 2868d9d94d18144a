// The system's notifications of changes reach a followed file whatever its name is made of.
#include "tirview/platform/watched_name.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileSystemWatcher>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>

#include "tirview/platform/file_path.h"

namespace tirview::platform {
namespace {

// Names that are not UTF-8 are a Unix matter; Windows names are UTF-16, which Qt spells
// exactly.
#ifndef _WIN32

namespace fs = std::filesystem;

// Well past the moment the system takes to tell of a write, on a loaded machine.
constexpr int kPatienceMs = 10000;

TEST(WatchedNameTest, TheWatcherHearsOfAnAppendWhateverTheName) {
  int argc = 1;
  char program[] = "platform_tests";
  char* argv[] = {program, nullptr};
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* name;
    std::string file;
    bool own_name;  // watched by its own name
  };
  const Case cases[] = {
      {"ASCII", "calls.buf", true},
      {"UTF-8", "\xd0\x97\xd0\xb2\xd0\xbe\xd0\xbd\xd0\xbe\xd0\xba.buf", true},
      {"code page 1251", "\xcf\xf0\xe8\xec\xe5\xf0.buf", false},
      {"a lone byte", "bad_\xff.buf", false},
  };
  for (const Case& c : cases) {
    const fs::path path = fs::path(dir.path().toStdString()) / c.file;
    std::ofstream(path, std::ios::binary) << "first";
    const WatchedName watched(path);
    ASSERT_FALSE(watched.Name().isEmpty()) << c.name;
    EXPECT_EQ(watched.Name() == FileNameOf(path), c.own_name) << c.name;
    QFileSystemWatcher watcher;
    ASSERT_TRUE(watcher.addPath(watched.Name())) << c.name;
    QEventLoop loop;
    bool heard = false;
    QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &loop, [&] {
      heard = true;
      loop.quit();
    });
    QTimer::singleShot(kPatienceMs, &loop, &QEventLoop::quit);
    std::ofstream(path, std::ios::binary | std::ios::app) << "more";
    loop.exec();
    EXPECT_TRUE(heard) << c.name;
    fs::remove(path);
  }
}

#endif

}  // namespace
}  // namespace tirview::platform
