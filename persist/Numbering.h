// Issuing numbers (bar codes) from the host's numbering rules. The rule, its fields
// and their sequence counters belong to the host; these procedures only drive them:
// BuildNumber computes every field and the next sequence value, the caller uses the
// number, and CommitNumber stores the sequence values used. Nothing here creates or
// frees a host object. Failures raise ENumberingError with a fixed message, or the
// error of the host object that failed.
#pragma once

#include <string>

#include "plugin/HostInterfaces.h"

namespace korva {

// The field kind that counts: the sequence number.
inline constexpr int kSequenceFieldKind = 4;

// True when `seqField`'s MaskFields names `field` for this sequence field, so the
// field's text is part of the mask and separates the counts.
bool IsMaskField(const INumberField& seqField, const INumberField& field);

// Computes the fields (in CalcOrder), sets the first sequence field's mask and next
// value, and returns the fields' texts joined in Position order. Leaves RuleFields
// sorted by Position. A sequence value longer than its field (the counter has run
// out of digits) raises ENumberingError; nothing is then to be committed.
std::string BuildNumber(INumberingRule& rule);

// Stores the counter of every sequence field, in the list's current order.
void CommitNumber(INumberingRule& rule);

// Stores one sequence field's value under its mask: an update when the mask has a
// counter already, an insert otherwise, each in a transaction of its own.
void SaveSeqCounter(INumberField& field);

}  // namespace korva
