// The Windows-1251 codec both ways. Every byte string survives decode then encode; text made
// only of the code page's characters survives encode then decode; any other character goes out
// as one '?' (a surrogate pair as one), and decoding in pieces equals decoding at once.

#include "Codec1251.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QHash>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Each character of the code page and its byte, from decoding every byte once.
const QHash<char16_t, char>& codePage()
{
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> out;
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString one = codec1251::decode(QByteArrayView(&byte, 1));
            check(one.size() == 1 && !out.contains(one[0].unicode()));
            out.insert(one[0].unicode(), byte);
        }
        return out;
    }();
    return table;
}

QByteArray expectedBytes(QStringView text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            out += '?';
            continue;
        }
        out += codePage().value(ch.unicode(), '?');
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString decoded = codec1251::decode(bytes);
    check(decoded.size() == bytes.size());
    check(codec1251::encode(decoded) == bytes);

    FuzzedDataProvider in(data, size);
    const qsizetype cut = in.ConsumeIntegralInRange<qsizetype>(0, qsizetype(size));
    QString pieces = QStringLiteral("x");
    codec1251::decodeAppend(bytes.first(cut), pieces);
    codec1251::decodeAppend(bytes.sliced(cut), pieces);
    check(pieces == QStringLiteral("x") + decoded);

    // The same bytes read as UTF-16 text.
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, size / 2 * 2);
    const QByteArray encoded = codec1251::encode(text);
    check(encoded == expectedBytes(text));
    bool representable = true;
    for (const QChar ch : text)
        representable = representable && codePage().contains(ch.unicode());
    if (representable)
        check(codec1251::decode(encoded) == text);
    return 0;
}
