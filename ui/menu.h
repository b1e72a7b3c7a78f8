#pragma once
// The highlight-bar menu and the grid navigation of the cursor keys.

#include <array>
#include <cstddef>
#include <cstdint>

struct MenuSpec {
  int top = 0;
  int left = 0;
  int count = 0;
  int width = 0;
  const char* const* items = nullptr;
  uint8_t text_attr = 0;
  uint8_t border_attr = 0;
  bool bordered = true;
  bool colour_samples = false;
  int initial = 0;
  const char* title = nullptr;
  // Esc and Ctrl-C leave the menu without a choice (MenuLeft, MenuInterrupted); otherwise they
  // do nothing, as in every menu whose last item leads back.
  bool can_leave = false;
};

// One row of a menu that carries out what it offers: the label shown and what choosing the row
// does (nothing for the row that leads back). A table of rows is in display order.
struct MenuRow {
  const char* label = nullptr;
  void (*action)() = nullptr;
};

// The labels of a table of rows, in its order, for MenuSpec::items.
template <std::size_t N>
constexpr std::array<const char*, N> MenuLabels(const MenuRow (&rows)[N]) {
  std::array<const char*, N> labels{};
  for (std::size_t i = 0; i < N; ++i) labels[i] = rows[i].label;
  return labels;
}
// Carries out row chosen of a table of count rows; an index outside it does nothing.
void MenuRowRun(const MenuRow* rows, int count, int chosen);

constexpr int MenuLeft = -1;
constexpr int MenuInterrupted = -2;

// Runs the menu until an item is chosen and returns its index (0 .. count - 1), or, where the
// menu can be left, MenuLeft or MenuInterrupted.
int MenuSelect(MenuSpec menu);
// Attribute of the highlight bar for a menu's text attribute.
uint8_t MenuHighlight(uint8_t text_attr);
// Moves (col, row) on a grid by one extended key code (Home, Up, PgUp, Left, Right, End, Down,
// PgDn).
void NavKey(uint8_t scan, int first_row, int first_col, int col_step, int last_col, int last_row,
            int* col, int* row);
