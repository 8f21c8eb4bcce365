// The tray icon's popup menu: the wrapper operations over the popup-menu control.
#include "TrayIcon.h"

#include "PopupMenuControl.h"
#include "Regional.h"

#include <QCursor>
#include <QWidget>

#include <cmath>
#include <limits>
#include <optional>

namespace {

bool isNumberType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The number an index-or-key stands for, when it reads as one. No value at all stands for 0,
// which names no entry.
std::optional<double> asNumber(const QVariant& vKey)
{
    if (!vKey.isValid())
        return 0.0;
    if (isNumberType(vKey))
        return vKey.toDouble();
    if (vKey.canConvert<QString>())
        return regional::readNumber(vKey.toString());
    return std::nullopt;
}

} // namespace

PopupMenuControl* TrayIcon::PopupMenuObject() const
{
    return m_cM;
}

bool TrayIcon::IsValidMenuIndex(int index) const
{
    return m_cM && index >= 1 && index <= m_cM->EntryCount();
}

bool TrayIcon::ResolveMenuItem(const QVariant& vKey, int& index) const
{
    int candidate = 0;
    if (const auto number = asNumber(vKey)) {
        // Halves go to the even neighbour; what no index can be stays 0.
        const double rounded = std::nearbyint(*number);
        if (std::isfinite(rounded) && rounded >= std::numeric_limits<int>::min()
            && rounded <= std::numeric_limits<int>::max())
            candidate = int(rounded);
    } else if (m_cM) {
        const QString key = vKey.toString();
        for (int i = 1; i <= m_cM->EntryCount(); ++i) {
            if (m_cM->EntryKey(i) == key) {
                candidate = i;
                break;
            }
        }
    }
    if (!IsValidMenuIndex(candidate))
        return false;
    index = candidate;
    return true;
}

int TrayIcon::resolvedIndex(const QVariant& vKey) const
{
    int index = 0;
    if (!ResolveMenuItem(vKey, index))
        throw MenuIndexError();
    return index;
}

int TrayIcon::AddMenuItem(const QString& sCaption, const QString& sKey, bool bDefault,
                          int lItemData, int lParentIndex, int lIconIndex, bool bChecked,
                          bool bEnabled)
{
    if (!m_cM)
        return 0;
    const int index = m_cM->AppendEntry(sCaption, QString(), lItemData, lParentIndex, lIconIndex,
                                        bChecked, bEnabled, sKey);
    if (index < 1)
        return 0;
    if (bDefault)
        m_cM->MakeEntryDefault(index, true);
    return index;
}

void TrayIcon::EnableMenuItem(int lIndex, bool bState)
{
    if (!IsValidMenuIndex(lIndex))
        throw MenuIndexError();
    m_cM->EnableEntry(lIndex, bState);
}

void TrayIcon::RemoveMenuItem(int iIndex)
{
    if (!IsValidMenuIndex(iIndex))
        throw MenuIndexError();
    m_cM->DeleteEntry(iIndex);
}

bool TrayIcon::Default(const QVariant& vKey) const
{
    const int index = resolvedIndex(vKey);
    return m_cM->IsEntryDefault(index);
}

void TrayIcon::setDefault(const QVariant& vKey, bool bState)
{
    const int index = resolvedIndex(vKey);
    m_cM->MakeEntryDefault(index, bState);
}

bool TrayIcon::Checked(const QVariant& vKey) const
{
    const int index = resolvedIndex(vKey);
    return m_cM->IsEntryChecked(index);
}

void TrayIcon::setChecked(const QVariant& vKey, bool bState)
{
    const int index = resolvedIndex(vKey);
    m_cM->CheckEntry(index, bState);
}

void TrayIcon::ShowMenu()
{
    if (!m_cM)
        return;
    // The desktop wants the icon's window in front so that the menu closes on a click
    // elsewhere; a Qt popup grabs the input itself, so this is only a courtesy.
    if (m_window)
        m_window->activateWindow();
    const QPoint at = QCursor::pos();
    // The menu's event loop may unload or even delete this component.
    QPointer<TrayIcon> self(this);
    QPointer<PopupMenuControl> menu(m_cM);
    const int index = menu->PopUpAt(at.x(), at.y(), 0, true);
    if (!self || !menu || index <= 0)
        return;
    Q_EMIT MenuClick(index, menu->EntryKey(index));
}
