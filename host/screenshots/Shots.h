// The window pictures of scripts/screenshots. Each feature registers its shots in a
// file of this folder with KORVA_SHOT; korva-screenshots opens every shot on a fresh
// copy of a demo database and saves what it returns as NAME.png.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/HostWinMain.h"

class QWidget;

namespace korva::shots {

struct TShotContext {
  host::THostWinMain* host = nullptr;  // logged in as "admin", handed to the plug-in context
  std::string databasePath;            // the shot's own demo database (200 examinees)
};

// Returns the window to photograph, already shown and filled; the program grabs it
// after the event loop has settled and then deletes it.
using TShotFunction = std::function<QWidget*(TShotContext&)>;

struct TShot {
  std::string name;
  TShotFunction make;
};

std::vector<TShot>& Registry();

struct TShotRegistrar {
  TShotRegistrar(const char* name, TShotFunction make) { Registry().push_back({name, std::move(make)}); }
};

}  // namespace korva::shots

#define KORVA_SHOT_CAT2(a, b) a##b
#define KORVA_SHOT_CAT(a, b) KORVA_SHOT_CAT2(a, b)
// KORVA_SHOT("re-check-window", [](korva::shots::TShotContext& c) -> QWidget* { ... });
#define KORVA_SHOT(name, fn) \
  static const korva::shots::TShotRegistrar KORVA_SHOT_CAT(korvaShot, __LINE__)(name, fn)
