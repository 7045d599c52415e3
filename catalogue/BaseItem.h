// One examination item, a row of TJItem: a single item (ItemType 0), a combined
// item (1) or a check set (2) whose member codes are listed in ItemsString, each
// followed by ";".
//
// Ownership: Members and Containers only reference items. Members of catalogue
// items are the catalogue's own objects (TItemManager owns those); a selection's
// members belong to whoever chose them. Expand registers the expanding object in
// each member's Containers. Every item also knows who lists it (the catalogue
// apart, which owns what it lists), so one that is destroyed takes itself out of
// every Members and Containers list that holds it and no list is left pointing at
// a freed item. The copies that Assign makes are
// owned by the item they were assigned to.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "persist/DBObject.h"

namespace korva {

class TBaseItem : public TDBObject {
 public:
  TBaseItem();
  explicit TBaseItem(TBaseDBConnPool& pool);
  ~TBaseItem() override;

  // Columns of TJItem.
  int ItemID = 0;
  std::string ItemCode;
  std::string ItemName;
  std::string AbCustom;
  std::string AbForPY;
  std::string AbForWB;
  std::string AliasID;
  int CheckOrder = 0;
  int DispOrder = 0;
  std::string HintForLower;
  std::string HintForUpper;
  bool IsSecCheck = false;
  bool IsInUse = false;
  bool IsRePorted = false;
  std::string ItemUnit;
  std::string LowerLimit;
  std::string UpLimit;
  std::string Max;
  std::string Min;
  std::string NaturalResult;
  int ResultType = 0;
  int SampleTypeID = 0;
  std::string Sex;
  double UnitPrice = 0;
  std::string StandItemName;
  int CateId = 0;
  std::string CateName;
  std::string ChargeType;
  int ItemType = 0;
  std::string ItemsString;
  bool IsHaveExamProcess = false;
  bool IsInstrument = false;
  std::string ValueFormat;
  std::string ExcludeItems;

  // In memory only.
  bool Expanded = false;
  int IsAddItem = 0;

  void InitObject() override;
  void Assign(const TBaseDBObject& source) override;
  int Delete(bool useTransaction) override;
  int Find() override;
  int Insert(bool useTransaction) override;
  int LoadFromDataSet(TDataSet* dataSet) override;
  int LoadList(const std::string& where, TDBObjectList& list, int maxCount) override;
  int Update(bool useTransaction) override;

  // Resolves ItemsString into Members once, depth first; unknown codes are dropped.
  virtual void Expand();
  virtual TBaseItem* GetMember(int index) const;
  // First member whose ItemCode equals `code` exactly; null when none.
  virtual TBaseItem* FindMember(std::string_view code) const;
  // Appends every item of the member tree with that ItemType not yet in `list`.
  virtual void CollectByType(std::vector<TBaseItem*>& list, int itemType);
  virtual void RemoveMember(TBaseItem* item);

  void AddMember(TBaseItem* item);
  int MemberCount() const { return static_cast<int>(members_.size()); }
  const std::vector<TBaseItem*>& Members() const { return members_; }
  void ClearMembers();
  const std::vector<TBaseItem*>& Containers() const { return containers_; }
  int ContainerCount() const { return static_cast<int>(containers_.size()); }
  void ClearContainers();
  bool IsReferenced() const { return ContainerCount() > 0; }
  void RebuildItemsString();

  // Catalogue item for the trimmed code; a code the catalogue lacks is dropped
  // from ItemsString and null is returned.
  TBaseItem* LookupCatalogue(const std::string& code);
  // Removes the first list entry equal to `code`, with its ";".
  void DropCode(const std::string& code);
  // This item (when it has no members and carries the code) or the catalogue's;
  // raises Exception when there is none. Changes nothing.
  TBaseItem* ResolveCode(const std::string& code);
  // Raises ETJItemException when the item may not be stored.
  void Validate() const;
  // The column properties only.
  void CopyColumns(const TBaseItem& source);

  // A;B;C; (empty without members).
  std::string MemberCodes() const;
  // a;b;c
  std::string MemberNames() const;
  // Name of the item's sample type from TJSampleType; empty when there is none.
  std::string SampleTypeName() const;

  // Bumped whenever Members changes, so holders of derived data know to refresh.
  unsigned long MembersVersion() const { return membersVersion_; }

 protected:
  // Expand, optionally resolving members' own members and registering in their
  // Containers (the one-level variant skips both).
  void ExpandMembers(bool deep);
  // Appends without the duplicate check, without rebuilding ItemsString and
  // without the back link, for filling a catalogue of thousands of rows: the
  // catalogue owns them, so none can be destroyed while it lists it.
  void AppendLoadedMember(TBaseItem* item) {
    members_.push_back(item);
    ChangedMembers();
  }

 private:
  struct Columns;
  void ReadColumns(const TDataSet& dataSet, const Columns& columns);
  // The only places that change members_ and containers_: they keep the reverse
  // lists in step. Neither rebuilds ItemsString.
  void LinkMember(TBaseItem* item);
  void UnlinkMember(TBaseItem* item);
  void UnlinkAllMembers();
  void LinkContainer(TBaseItem* container);
  void UnlinkAllContainers();
  void ChangedMembers() { ++membersVersion_; }

  std::vector<TBaseItem*> members_;     // not owned
  std::vector<TBaseItem*> containers_;  // not owned
  std::vector<TBaseItem*> heldBy_;      // items whose members_ hold this, once per entry
  std::vector<TBaseItem*> listedIn_;    // items whose containers_ hold this, once per entry
  std::vector<std::unique_ptr<TBaseItem>> copies_;  // made by Assign
  unsigned long membersVersion_ = 0;
  bool expanding_ = false;   // Expand of this item under way (cycle guard)
  bool collecting_ = false;  // CollectByType of this item under way (cycle guard)
};

}  // namespace korva
