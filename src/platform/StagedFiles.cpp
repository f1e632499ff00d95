/*
 * Keeps a mutex-guarded set of staged paths, stored in local file-name encoding so removal can
 * call unlink directly from any thread. Registering a path twice stores it once.
 */
#include "platform/StagedFiles.h"

#include <QFile>

#include <mutex>
#include <set>
#include <string>

#include <unistd.h>

namespace platform {
namespace {

struct StagedRegistry {
    std::mutex Lock;
    std::set<std::string> Paths;
};

StagedRegistry& Registry() {
    static StagedRegistry* registry = new StagedRegistry;  // never destroyed: used at exit
    return *registry;
}

}  // namespace

void registerStagedFile(const QString& path) {
    std::lock_guard<std::mutex> hold(Registry().Lock);
    Registry().Paths.insert(QFile::encodeName(path).toStdString());
}

void unregisterStagedFile(const QString& path) {
    std::lock_guard<std::mutex> hold(Registry().Lock);
    Registry().Paths.erase(QFile::encodeName(path).toStdString());
}

void removeStagedFiles() {
    std::lock_guard<std::mutex> hold(Registry().Lock);
    for (const std::string& path : Registry().Paths)
        ::unlink(path.c_str());
    Registry().Paths.clear();
}

}  // namespace platform
