// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the fuzz harnesses: a scratch program folder for the process, a
// file layer that does not wait for missing files, and the shipped prefix
// table. Message boxes go nowhere (no presenter is installed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The process's scratch folder, ending with '/', made at the first call (under
// /dev/shm when it is there, so that the many small files stay in memory) and
// removed at exit. The program folder is set to it.
const std::string& ScratchFolder();

// Writes bytes to ScratchFolder() + name, replacing the file; returns the path.
std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);

// Installs the file layer that skips the wait for a missing file (once).
void InstallQuickFileOps();

// Loads the shipped data/ARRL.DX into DxccTable (once; later calls only make
// sure that it is the table loaded).
void LoadShippedTable();
// To be called by a harness that loads another table into DxccTable.
void ForgetShippedTable();
