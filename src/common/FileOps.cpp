// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/FileOps.h"

namespace {

// Holds the process-wide pointer to the file access in use, never null because SetFileOps replaces
// null with RealFileOps.
CSystemFileOps RealFileOps;
IFileOps* Installed = &RealFileOps;

} // namespace

IFileOps& FileOps() {
    return *Installed;
}

bool RealFileOpsInstalled() {
    return Installed == &RealFileOps;
}

IFileOps* SetFileOps(IFileOps* ops) {
    IFileOps* previous = Installed;
    Installed = ops ? ops : &RealFileOps;
    return previous;
}
