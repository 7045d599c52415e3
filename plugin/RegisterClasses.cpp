/*
 * Registration only appends, so entries keep their order: lookups return the first match and the
 * name listing follows registration order.
 */
#include "plugin/RegisterClasses.h"

#include "common/Strings.h"

namespace korva {

void TRegisterClasses::RegisterMDIChild(std::string_view name, TMDIChildClass cls) {
  TRegisterClassItem item;
  // A blank name stays as given when the class is null, since there is then no class name to fall
  // back on.
  item.MDIChildName = Trim(name).empty() && cls ? std::string(cls->ClassName) : std::string(name);
  item.MDIChildClass = cls;
  items_.push_back(std::move(item));
}

TMDIChildClass TRegisterClasses::FindMDIChildClass(std::string_view name) const {
  const std::string key = Trim(UpperCaseAscii(name));
  for (const auto& item : items_)
    if (Trim(UpperCaseAscii(item.MDIChildName)) == key) return item.MDIChildClass;
  return nullptr;
}

std::string TRegisterClasses::GetNames() const {
  std::string names;
  for (const auto& item : items_) names += item.MDIChildName + "\r\n";
  return names;
}

}  // namespace korva
