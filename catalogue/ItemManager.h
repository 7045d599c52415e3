// The catalogue: every row of TJItem, read once per process into its Members on
// first use of Instance() and never reloaded. It owns the item objects it loaded;
// they live as long as the catalogue (in the library, until unload). Member codes
// everywhere are resolved against it through FindByCode, an index from code to the
// first catalogue item with that code, so a lookup does not scan the catalogue.
#pragma once

#include "common/Singleton.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/BaseItem.h"

namespace korva {

class TItemManager : public TBaseItem, public Singleton<TItemManager> {
 public:
  // Always raises "Access class TItemManager through Instance only".
  TItemManager();
  // An ordinary catalogue on `pool`, loaded at once; Instance() uses the plug-in
  // context's pool.
  explicit TItemManager(TBaseDBConnPool& pool);
  ~TItemManager() override;

  // Request 0 reads, 1 creates (and loads) when needed, 2 forgets; others raise
  // "Illegal request %d in AccessInstance". Deleting the instance forgets it too.
  using Singleton<TItemManager>::AccessInstance;
  using Singleton<TItemManager>::Instance;

  // Expands every combined item and check set of the catalogue, once.
  void Expand() override;

  // First catalogue item (in catalogue order) whose ItemCode equals `code`
  // exactly; null when there is none.
  TBaseItem* FindByCode(std::string_view code);

 private:
  friend class Singleton<TItemManager>;
  static TItemManager* CreateInstance();
  void Load();
  void RebuildIndex();

  struct CodeHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept {
      return std::hash<std::string_view>()(s);
    }
  };
  std::vector<std::unique_ptr<TBaseItem>> rows_;  // the items Members refers to
  std::unordered_map<std::string, TBaseItem*, CodeHash, std::equal_to<>> byCode_;
  unsigned long indexedVersion_ = ~0UL;  // MembersVersion() the index was built for
};

}  // namespace korva
