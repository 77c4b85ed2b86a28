#pragma once

namespace platform {

// Under AddressSanitizer only (nothing otherwise): keeps the GL driver that the context loaded
// in memory until the process ends. The driver holds allocations of its own to the end, and once
// the last context goes it is unloaded; LeakSanitizer then reports them against an unknown
// library, where no suppression can name it. Kept loaded, they are named, and the suppressions
// built in here (system libraries only) excuse them.
void KeepGraphicsDriversLoaded();

} // namespace platform
