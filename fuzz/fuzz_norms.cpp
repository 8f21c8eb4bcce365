// Feeds arbitrary Windows-1251 bytes to the norm table readers. The input is split at NULs into
// the table, the KFA text and the age text.

#include "Codec1251.h"
#include "NormTable.h"

#include <QSet>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString input =
        codec1251::decode(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QStringList parts = input.split(QChar(0));
    const QString sNorm = parts.value(0);
    const QString kfa = parts.value(1);
    const QString age = parts.value(2);

    const norms::NormList kfas = norms::KfaValues(sNorm);
    check(QSet<QString>(kfas.entries.begin(), kfas.entries.end()).size() == kfas.entries.size());
    check(kfas.unchanged == sNorm.isEmpty());
    for (const QString& value : kfas.entries)
        norms::Ages(sNorm, value);
    norms::Ages(sNorm, kfa);

    for (bool girl : {false, true}) {
        const norms::GroupText group = norms::GetFullGroup(sNorm, !girl, girl, kfa, age);
        check(group.text.startsWith(girl ? u"Женщины " : u"Мужчины "));
    }
    const norms::FizEnergy energy = norms::GetFizEnergy(sNorm, kfa, age);
    check(std::isfinite(energy.kcal) && (!energy.failed || energy.kcal == 0));
    return 0;
}
