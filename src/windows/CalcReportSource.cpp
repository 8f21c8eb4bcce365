#include "CalcReportSource.h"

#include "CalculationWindow.h"
#include "ReportBasket.h"

int CalcReportSource::upperBound()
{
    return m_window.basket().upperBound();
}
bool CalcReportSource::isEmpty()
{
    return m_window.basket().isEmpty();
}
QString CalcReportSource::GetRepName(int i)
{
    return m_window.basket().GetRepName(i);
}
QString CalcReportSource::GetRepOut(int i)
{
    return m_window.basket().GetRepOut(i);
}
double CalcReportSource::GetRepProtein(int i)
{
    return m_window.basket().GetRepProtein(i);
}
double CalcReportSource::GetRepFat(int i)
{
    return m_window.basket().GetRepFat(i);
}
double CalcReportSource::GetRepCarb1(int i)
{
    return m_window.basket().GetRepCarb1(i);
}
double CalcReportSource::GetRepCarb2(int i)
{
    return m_window.basket().GetRepCarb2(i);
}
double CalcReportSource::GetRepKkal(int i)
{
    return m_window.basket().GetRepKkal(i);
}
QString CalcReportSource::GetFullGroup()
{
    return m_window.GetFullGroup();
}
double CalcReportSource::GetFizEnergy()
{
    return m_window.GetFizEnergy();
}
