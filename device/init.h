#pragma once
// Downloads the whole parameter table to the controller, one command per parameter (116 frames).

int ControllerInit();
