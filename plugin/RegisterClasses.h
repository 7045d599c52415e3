// The registry of window classes the library offers, looked up by name.
// A class reference is a factory: the class's own name and a constructor taking the
// host interface.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace korva {

class IWinMain;

struct TMDIChildClassInfo {
  const char* ClassName;
  QWidget* (*Create)(IWinMain* winMain);
};
using TMDIChildClass = const TMDIChildClassInfo*;

struct TRegisterClassItem {
  std::string MDIChildName;  // as registered, untrimmed
  TMDIChildClass MDIChildClass = nullptr;
};

class TRegisterClasses {
 public:
  // Appends an entry. A name that is blank after trimming stores the class's own name.
  void RegisterMDIChild(std::string_view name, TMDIChildClass cls);
  // The class of the first entry whose name equals `name`, both upper-cased (ASCII)
  // and trimmed; null when none matches.
  TMDIChildClass FindMDIChildClass(std::string_view name) const;
  // Every entry's name in registration order, each followed by CR LF.
  std::string GetNames() const;

  const std::vector<TRegisterClassItem>& Items() const { return items_; }

 private:
  std::vector<TRegisterClassItem> items_;
};

}  // namespace korva
