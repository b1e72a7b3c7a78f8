#pragma once
// The " Communications Menu ": the hub the operator comes back to from every screen.

// Shows the menu and carries out the chosen entries until "Exit Program" is chosen.
void MainMenu();

// The number of entries; the index the menu returns is the current mode (0 .. 4 the terminal
// modes).
constexpr int MainMenuCount = 15;
