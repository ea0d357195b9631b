#pragma once

#include "maintenance/screens/MaintenanceScreen.h"

// The compaction screen: rewrites the system database without its unused
// space, closing SysDB around the work and opening it again, shared.
class Form_UT3 : public MaintenanceScreen {
    Q_OBJECT
public:
    static constexpr int HelpTopic = 6;

    explicit Form_UT3(Session& session, QWidget* parent = nullptr);

    static QString labelText();

    void Command1_Click() override;

private:
    void Form_Load();
};
