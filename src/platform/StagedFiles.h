// Files being written beside their final name and not yet renamed into place. A run stopped by a
// signal or a time limit removes them, so that no hidden half-written file is left behind.
// Thread contract: any thread; removeStagedFiles may run on a signal-watching thread while
// writers register and unregister.
#pragma once

#include <QString>

namespace platform {

void registerStagedFile(const QString& path);
void unregisterStagedFile(const QString& path);
void removeStagedFiles();

}  // namespace platform
