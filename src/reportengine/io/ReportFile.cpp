// TfrxReport's file operations, implemented here so that the object model does not depend on the
// template format.
#include "platform/AtomicFile.h"
#include "reportengine/io/TemplateFile.h"
#include "reportengine/model/ReportTexts.h"

#include <QFile>
#include <QFileInfo>

namespace reportengine {

bool TfrxReport::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw EReportFileError(ReportTexts()("FileNotRead").arg(path, file.errorString()), 0);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EReportFileError(ReportTexts()("FileNotRead").arg(path, file.errorString()), 0);
    ReadTemplate(*this, bytes, path);
    FileName = path;
    return true;
}

void TfrxReport::SaveToFile(const QString& path) const {
    platform::writeFileAtomically(path, WriteTemplate(*this));
}

}  // namespace reportengine
