/*
 * Builds template paths below the application folder: lookups resolve the name case-insensitively,
 * the write path keeps it as given, and the one-argument form uses platform::appDir().
 */
#include "catalog/TemplatePath.h"

#include "platform/AppPaths.h"

QString TemplatePath(const QString& appDir, const QString& reportName) {
    return platform::resolvePathIgnoringCase(
        appDir, QStringLiteral("Reports/") + reportName + QStringLiteral(".fr3"));
}

QString NewTemplatePath(const QString& appDir, const QString& reportName) {
    return appDir + QStringLiteral("Reports/") + reportName + QStringLiteral(".fr3");
}

QString TemplatePath(const QString& reportName) {
    return TemplatePath(platform::appDir(), reportName);
}
