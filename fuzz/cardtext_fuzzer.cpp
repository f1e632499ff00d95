// Fuzz target for what report scripts read out of the database and the command line: a stored
// pass code shown as its card or key text (both forms stay within 255 characters, the plain form
// is only hexadecimal digits), and "key=value" look-ups over arbitrary parameters.
#include <cstdint>
#include <cstdlib>

#include <QStringList>

#include "platform/Cp1251.h"
#include "reportfunctions/CommandLine.h"
#include "reportfunctions/PassCodeText.h"
#include "session/PassCode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const QString stored = platform::fromCp1251(bytes);
    for (int config : {0, session::PassCodeDifferenceForm}) {
        const QString text = reportfunctions::DecodePasswordToString(stored, config);
        if (text.size() > 255)
            std::abort();
        if (config == 0)
            for (QChar c : text)
                if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
                    std::abort();
    }

    // The first line is the name looked up, the others the parameters.
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    const QString name = lines.takeFirst();
    const QString value = reportfunctions::FindCmdLine(lines, name);
    if (!value.isEmpty() && !lines.join(u'\n').contains(u'='))
        std::abort();
    return 0;
}
