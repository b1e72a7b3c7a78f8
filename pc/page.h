#pragma once
// Operations on the text page that every platform backend shares: switching the row count and
// reading a row back as text.

#include <string>

#include "pc/video.h"

// Sets page->rows to 43 when 43 rows are wanted and available rows allow it, else to 25; rows that
// come into use are blanked in attribute 7 and the cursor is kept on the page. Returns the rows.
int PageSetRows(VideoBuffer* page, int wanted, int available);

// Row row of the page as UTF-8, every cell one character; empty for a row outside the page.
std::string PageRowText(const VideoBuffer& page, int row);
