// The data folder's files; what they hold is read by the table readers in QuostenData.cpp.

#include "QuostenData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Returns the error text, or nothing once bytes holds the file's content, replacing what it held
// before.
std::optional<QString> readFile(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: cannot read: %2").arg(path, file.errorString());
    bytes = file.readAll();
    return std::nullopt;
}

} // namespace

// The first failure ends the load: data is then empty and error says why, so a half-read table
// never reaches the caller.
DataLoad loadQuostenData(const QString& dir)
{
    QuostenData data;
    const QDir folder(dir);
    const QString dishes = folder.filePath(kDishesFile.toString());
    if (!QFileInfo::exists(dishes))
        return {std::nullopt,
                QStringLiteral("%1: no such file (the dish table is required)").arg(dishes)};
    QByteArray bytes;
    if (auto error = readFile(dishes, bytes))
        return {std::nullopt, *error};
    if (auto error = readDishTable(bytes, dishes, data))
        return {std::nullopt, *error};
    const QString norms = folder.filePath(kNormsFile.toString());
    // A missing norms file is no error and leaves hasNorms false; one that exists but cannot be
    // opened or parsed fails the whole load.
    if (QFileInfo::exists(norms)) {
        // The buffer can be used again because the dish rows hold strings of their own, not views
        // into it.
        if (auto error = readFile(norms, bytes))
            return {std::nullopt, *error};
        if (auto error = readNormTable(bytes, norms, data))
            return {std::nullopt, *error};
    }
    return {std::move(data), QString()};
}
