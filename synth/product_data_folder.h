#pragma once

#include <string>

// The product's own folder in the per-user application data:
// "<localAppData>/Orrinvale". It holds "dialogdirs.txt", "settings.ini" and
// the autosave. Empty when localAppData is empty.
std::string ProductDataFolder(const std::string& localAppData);
