#pragma once
// The budget lock: the project's password guards the budget tabs and
// enciphers the hourly rates. These run the dialogs and the project's
// checks; the caller marks its document modified when they report a change.

#include <string>

class QWidget;

namespace km {

class Project;

// Whether the budget may be shown: the password remembered in this run is
// still right, or the user gives the right one now ("Wrong password"
// otherwise). Cancel and a wrong password answer false.
bool UnlockBudget(Project& project, QWidget* parent);

// Sets a password (no password yet) or changes it, asking again after a
// wrong old password until Cancel. True when a password was applied: the
// rates are enciphered with it and undo and redo are emptied.
bool SetOrChangeBudgetPassword(Project& project, QWidget* parent);

// Asks for the password and removes the protection when it is right.
// True when removed; undo and redo stay.
bool RemoveBudgetPassword(Project& project, QWidget* parent);

// Stores the password's hash, remembers it for this run and enciphers
// every rate of every iteration with it.
void ApplyBudgetPassword(Project& project, const std::u16string& password);

}  // namespace km
