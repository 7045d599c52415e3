// korva-screenshots OUTDIR [NAME...]: photographs every registered window (or the
// named ones) on a demo database and writes OUTDIR/NAME.png.
#include <QApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <set>

#include "catalogue/ItemManager.h"
#include "db/DBConnPool.h"
#include "host/DemoDatabase.h"
#include "host/screenshots/Shots.h"
#include "plugin/SingleComm.h"

namespace korva::shots {

std::vector<TShot>& Registry() {
  static std::vector<TShot> shots;
  return shots;
}

}  // namespace korva::shots

namespace {

// Lets pending events run for `ms`. A loop of its own: quitting the application's
// loop would close the windows (and take the focus from them) before the grab.
void Settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korva;
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: korva-screenshots OUTDIR [NAME...]\n");
    return 2;
  }
  // Absolute: the embedded engine reads a relative path from the program's folder.
  const std::string out = std::filesystem::absolute(argv[1]).string();
  std::set<std::string> wanted(argv + 2, argv + argc);
  std::filesystem::create_directories(out);
  const std::string made = out + "/.demo.db";
  std::filesystem::remove(made);
  host::CreateDemoDatabase(made, 200, 1);

  int failures = 0;
  for (auto& shot : shots::Registry()) {
    if (!wanted.empty() && !wanted.count(shot.name)) continue;
    const std::string path = out + "/.shot.db";
    std::filesystem::copy_file(made, path, std::filesystem::copy_options::overwrite_existing);
    TDBConnPool* pool = TDBConnPool::GetDBConnPool();
    pool->InitPoolWith(path, "", "", "embedded", 0, 8);
    TSingleComm::Instance().SetPool(pool);
    {
      TIntfPtr<host::THostWinMain> host(new host::THostWinMain(*pool, "admin"));
      TSingleComm::Instance().SetWinMain(host.Get());
      shots::TShotContext context{host.Get(), path};
      try {
        QWidget* window = shot.make(context);
        Settle(300);
        if (window) {
          const QString file = QString::fromStdString(out + "/" + shot.name + ".png");
          if (!window->grab().save(file)) ++failures;
          std::printf("%s\n", file.toStdString().c_str());
          delete window;
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", shot.name.c_str(), e.what());
        ++failures;
      }
      TSingleComm::Instance().SetWinMain(nullptr);
    }
    Settle(50);
    delete TItemManager::AccessInstance(0);
    delete TSingleComm::AccessInstance(0);
    TDBConnPool::ReleaseInstance();
  }
  std::filesystem::remove(made);
  std::filesystem::remove(out + "/.shot.db");
  return failures ? 1 : 0;
}
