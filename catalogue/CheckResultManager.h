// Builds the empty result rows of a selection: one TCheckResults per distinct item
// code with an examination step, first the single items of the whole member tree
// in tree order, then the combined items; never a check set. The process-wide
// instance is reached through Instance() and made on the plug-in context's pool.
//
// Ownership: Selection belongs to the caller (the re-check engine) and must outlive
// its use here; Results owns its rows, which the next BuildResults frees.
#pragma once

#include "catalogue/Item.h"
#include "common/Singleton.h"
#include "persist/DBObject.h"
#include "persist/DBObjectList.h"

namespace korva {

class TCheckResultManager : public TDBObject, public Singleton<TCheckResultManager> {
 public:
  // Always raises "Access class TCheckResultManager through Instance only".
  TCheckResultManager();
  // An ordinary manager on `pool`, not the instance.
  explicit TCheckResultManager(TBaseDBConnPool& pool);
  ~TCheckResultManager() override;

  // AccessInstance / Instance: request 0 reads, 1 creates when needed, 2 forgets;
  // others raise "Illegal request %d in AccessInstance". Deleting the instance
  // forgets it too.
  using Singleton<TCheckResultManager>::AccessInstance;
  using Singleton<TCheckResultManager>::Instance;

  // The selection whose rows are built; not owned.
  TItem* Selection = nullptr;
  // The rows of the last BuildResults (owned).
  TDBObjectList Results;

  // Replaces Results with the rows of Selection. Without a Selection it raises
  // Exception, after emptying Results. A failure while making a row reaches the
  // caller; Results then holds the rows made so far.
  void BuildResults();

 private:
  friend class Singleton<TCheckResultManager>;
  struct InstanceTag {};
  static TCheckResultManager* CreateInstance() { return new TCheckResultManager(InstanceTag{}); }
  explicit TCheckResultManager(InstanceTag);
};

}  // namespace korva
