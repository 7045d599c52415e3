// The tick list of the rule setup window: the single items with an examination step
// of a TRuleSetup (its ItemList()), each ticked as its Ticks() say. Ticking an entry
// ticks it in the setup, where "保存" reads the ticks.
#pragma once

#include <QAbstractListModel>

#include "recheck/RuleSetup.h"

namespace korva {

class TRuleItemListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  // Shows and ticks `setup`, which must outlive the model.
  TRuleItemListModel(TRuleSetup& setup, QObject* parent);

  // Call after the setup's list was filled again.
  void Reset();
  // Call after the setup's ticks changed (a rule was selected).
  void TicksChanged();

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  TRuleSetup& setup_;
};

}  // namespace korva
