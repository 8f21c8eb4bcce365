#include "PdfInspect.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace pdfinspect {
namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(program), arguments);
    if (!process.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

bool toolsInstalled()
{
    for (const char* tool : {"pdftotext", "pdfinfo", "pdffonts", "gs"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    }
    return true;
}

QMultiMap<QString, Word> words(const QString& path)
{
    const QString html =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
    QMultiMap<QString, Word> found;
    for (const QRegularExpressionMatch& m : word.globalMatch(html))
        found.insert(m.captured(3), {m.captured(1).toDouble(), m.captured(2).toDouble()});
    return found;
}

QString pageSize(const QString& path)
{
    for (const QString& line : run(QStringLiteral("pdfinfo"), {path}).split(u'\n')) {
        if (line.startsWith(QStringLiteral("Page size:")))
            return line;
    }
    return QString();
}

int pageCount(const QString& path)
{
    for (const QString& line : run(QStringLiteral("pdfinfo"), {path}).split(u'\n')) {
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.section(u':', 1).trimmed().toInt();
    }
    return 0;
}

QMap<QString, bool> fontsEmbedded(const QString& path)
{
    // name type encoding emb sub uni object ID; the first two lines are the header.
    QMap<QString, bool> fonts;
    const QStringList lines = run(QStringLiteral("pdffonts"), {path}).split(u'\n');
    static const QRegularExpression row(
        QStringLiteral(R"(^(\S+)\s.*\s(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$)"));
    for (const QString& line : lines.mid(2)) {
        const QRegularExpressionMatch m = row.match(line);
        if (m.hasMatch())
            fonts.insert(m.captured(1), m.captured(2) == u"yes");
    }
    return fonts;
}

QList<double> fontSizes(const QString& path)
{
    const QString xml =
        run(QStringLiteral("gs"),
            {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
             QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=txtwrite"),
             QStringLiteral("-dTextFormat=0"), QStringLiteral("-sOutputFile=-"), path});
    static const QRegularExpression span(QStringLiteral(R"re(<span [^>]*size="([\d.]+)")re"));
    QList<double> sizes;
    for (const QRegularExpressionMatch& m : span.globalMatch(xml)) {
        const double size = std::round(m.captured(1).toDouble() * 100) / 100;
        if (!sizes.contains(size))
            sizes.append(size);
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

QRectF inkBox(const QString& path)
{
    QProcess gs;
    gs.start(QStandardPaths::findExecutable(QStringLiteral("gs")),
             {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
              QStringLiteral("-dSAFER"), QStringLiteral("-dLastPage=1"),
              QStringLiteral("-sDEVICE=bbox"), path});
    if (!gs.waitForFinished(60000))
        return QRectF();
    static const QRegularExpression box(
        QStringLiteral(R"(%%HiResBoundingBox: ([\d.]+) ([\d.]+) ([\d.]+) ([\d.]+))"));
    const QRegularExpressionMatch m =
        box.match(QString::fromUtf8(gs.readAllStandardError() + gs.readAllStandardOutput()));
    if (!m.hasMatch())
        return QRectF();
    return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                  QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
}

} // namespace pdfinspect
