#pragma once
// One goal of a match: a required amount and the progress towards it.

namespace tov {

struct Objective {
  int currentAmount = 0;   // progress so far
  int requiredAmount = 0;  // met at or above this

  // A record with both amounts 0 counts as reached.
  bool IsReached() const { return currentAmount >= requiredAmount; }
};

}  // namespace tov
