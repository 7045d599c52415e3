// The rule tree of the rule setup window: one root "复检项目" and under it one node
// per rule of a TRuleSetup, in its RuleTree() order. The model only shows the tree;
// Reset() after the setup has filled it again.
#pragma once

#include <QAbstractItemModel>

#include "recheck/RuleSetup.h"

namespace korva {

class TRuleTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  static constexpr const char* kRootText = "复检项目";

  // Shows `setup`, which must outlive the model.
  TRuleTreeModel(const TRuleSetup& setup, QObject* parent);

  // Call after the setup's tree was rebuilt.
  void Reset();

  QModelIndex RootIndex() const;
  // The index of rule node `node` (TRuleSetup's position); the root for kRoot.
  QModelIndex NodeIndex(int node) const;
  // The TRuleSetup position of the node at `index`; kRoot for the root or nothing.
  static int NodeOf(const QModelIndex& index);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  const TRuleSetup& setup_;
};

}  // namespace korva
