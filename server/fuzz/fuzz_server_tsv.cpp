// The data loader over arbitrary bytes: either an error that names the file and a line, or
// tables whose every name can travel on the wire.

#include "QuostenData.h"
#include "QuostenReplies.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(bytes), qsizetype(size));
    const bool norms = size > 0 && (bytes[0] & 1);
    const QByteArrayView table = size > 0 ? input.sliced(1) : input;
    QuostenData data;
    const auto error = norms ? readNormTable(table, QStringLiteral("t.tsv"), data)
                             : readDishTable(table, QStringLiteral("t.tsv"), data);
    if (error) {
        if (!error->startsWith(QStringLiteral("t.tsv:")))
            std::abort();
        return 0;
    }
    // Good data builds its answers, and every base the table named is answered.
    const QuostenReplies replies(data);
    for (const QString& base : std::as_const(data.bases)) {
        if (replies.reply(QStringLiteral("$GetDishes=") + base).kind !=
            QuostenReplies::Reply::Kind::Answer)
            std::abort();
    }
    return 0;
}
