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
    return m_window.basket().entry(i).name;
}
QString CalcReportSource::GetRepOut(int i)
{
    return m_window.basket().entry(i).yield;
}
double CalcReportSource::GetRepProtein(int i)
{
    return m_window.basket().entry(i).protein;
}
double CalcReportSource::GetRepFat(int i)
{
    return m_window.basket().entry(i).fat;
}
double CalcReportSource::GetRepCarb1(int i)
{
    return m_window.basket().entry(i).carbs38;
}
double CalcReportSource::GetRepCarb2(int i)
{
    return m_window.basket().entry(i).carbs41;
}
double CalcReportSource::GetRepKkal(int i)
{
    return m_window.basket().entry(i).kcal;
}
QString CalcReportSource::GetFullGroup()
{
    return m_window.groupText();
}
double CalcReportSource::GetFizEnergy()
{
    return m_window.dailyEnergyNeed();
}
