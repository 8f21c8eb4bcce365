#pragma once

#include "ServerCommands.h"

// Takes the server's list and composition messages and does nothing with them: the program's
// target until the calculation window's host takes its place.
class NullCommandTarget final : public ServerCommandTarget {
public:
    void form_Bases_Bl(const QString&) override {}
    void form_Dishes(const QString&) override {}
    void setCurDish(const QString& payload) override { m_curDish = payload; }
    const QString& curDish() const override { return m_curDish; }
    void form_HSDish(const QString&, bool) override {}
    void loadNorm(const QString&) override {}

private:
    QString m_curDish;
};
