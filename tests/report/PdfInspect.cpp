/*
 * Runs command-line PDF tools and picks the answers out of their text output. Each query starts a
 * process of its own and blocks until it ends, for a minute at most. A tool that is missing or too
 * slow gives no text, so the caller sees an empty result, a zero or a null rectangle rather than
 * an error; toolsInstalled() tells the missing tools apart beforehand.
 */
#include "PdfInspect.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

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
    const QString html = run(u"pdftotext"_s, {u"-bbox"_s, path, u"-"_s});
    // The maximum coordinates are matched but not captured, so captures 1 to 3 are left, top and
    // text. The "re" delimiter is needed because the pattern itself contains )" and would end a
    // plain raw string.
    static const QRegularExpression word(
        uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"_s);
    QMultiMap<QString, Word> found;
    for (const QRegularExpressionMatch& m : word.globalMatch(html))
        found.insert(m.captured(3), {m.captured(1).toDouble(), m.captured(2).toDouble()});
    return found;
}

QString pageSize(const QString& path)
{
    for (const QString& line : run(u"pdfinfo"_s, {path}).split(u'\n')) {
        if (line.startsWith(u"Page size:"_s))
            return line;
    }
    return QString();
}

int pageCount(const QString& path)
{
    for (const QString& line : run(u"pdfinfo"_s, {path}).split(u'\n')) {
        // "Pages:   2" splits at the colon, and the trimmed remainder gives 2.
        if (line.startsWith(u"Pages:"_s))
            return line.section(u':', 1).trimmed().toInt();
    }
    return 0;
}

QMap<QString, bool> fontsEmbedded(const QString& path)
{
    // name type encoding emb sub uni object ID; the first two lines are the header.
    QMap<QString, bool> fonts;
    const QStringList lines = run(u"pdffonts"_s, {path}).split(u'\n');
    // The type column may contain spaces, so the pattern is anchored at the line's end: three
    // yes/no columns, then the two numbers of the object ID. The first of the three is emb. For
    // "Times TrueType WinAnsi yes no no 8 0" the captures start with Times and yes.
    static const QRegularExpression row(
        uR"(^(\S+)\s.*\s(yes|no)\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$)"_s);
    for (const QString& line : lines.mid(2)) {
        const QRegularExpressionMatch m = row.match(line);
        if (m.hasMatch())
            fonts.insert(m.captured(1), m.captured(2) == u"yes");
    }
    return fonts;
}

QList<double> fontSizes(const QString& path)
{
    // With text format 0 the txtwrite device emits markup whose spans carry the font size, not
    // bare text.
    const QString xml =
        run(u"gs"_s, {u"-q"_s, u"-dNOPAUSE"_s, u"-dBATCH"_s, u"-dSAFER"_s, u"-sDEVICE=txtwrite"_s,
                      u"-dTextFormat=0"_s, u"-sOutputFile=-"_s, path});
    static const QRegularExpression span(uR"re(<span [^>]*size="([\d.]+)")re"_s);
    QList<double> sizes;
    for (const QRegularExpressionMatch& m : span.globalMatch(xml)) {
        // Rounding first lets the exact comparison merge near-equal sizes: 11.998 and 12.001 both
        // become 12.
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
    // The bbox device writes one box per page, so the run stops after page 1. It reports on the
    // error stream, which is why run(), reading standard output alone, does not serve here.
    gs.start(QStandardPaths::findExecutable(u"gs"_s),
             {u"-q"_s, u"-dNOPAUSE"_s, u"-dBATCH"_s, u"-dSAFER"_s, u"-dLastPage=1"_s,
              u"-sDEVICE=bbox"_s, path});
    if (!gs.waitForFinished(60000))
        return QRectF();
    static const QRegularExpression box(
        uR"(%%HiResBoundingBox: ([\d.]+) ([\d.]+) ([\d.]+) ([\d.]+))"_s);
    const QRegularExpressionMatch m =
        box.match(QString::fromUtf8(gs.readAllStandardError() + gs.readAllStandardOutput()));
    if (!m.hasMatch())
        return QRectF();
    // The y axis points up in these coordinates, so the rectangle's top() is the lower edge: a box
    // "72 100 500 700" has top 100, bottom 700 and height 600.
    return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                  QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
}

} // namespace pdfinspect
