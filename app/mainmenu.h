#pragma once
// The " Communications Menu ": the hub the operator comes back to from every screen.

// Shows the menu and carries out the chosen entries until "Exit Program" is chosen.
void MainMenu();

// The entries, in menu order; the index is what the menu returns.
constexpr int MainMenuCount = 15;
extern const char* const MainMenuItems[MainMenuCount];
