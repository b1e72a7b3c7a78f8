#pragma once
// The " Configuration Menu " of a first run: the setup screens, the Files Menu and the colours,
// then back to start-up.

void ConfigurationMenu();
