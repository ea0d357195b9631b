#pragma once

#include "exchange/FoodCopier.h"
#include "exchange/screens/ExchangeScreen.h"

// Foods of 成分表 between the system database and an option file.
class Form_UT5 : public ExchangeScreen {
    Q_OBJECT

public:
    static constexpr int HelpTopic = 5;
    static constexpr int ColGroup = 2;
    static constexpr int ColName = 3;
    static constexpr int ColSubdivision = 4;
    static constexpr int ColId = 5;
    static constexpr int ColSource = 6;

    // Fills the system list, as the load event does.
    Form_UT5(Session& session, Progress* progress, QWidget* parent = nullptr);

    static Design foodDesign();

    void CopyFoodsToExternal();
    void CopyFoodsToSystem();

    // For tests: passed on to each copy.
    void setFaultHook(FoodCopier::FaultHook hook) { m_faultHook = std::move(hook); }

protected:
    void copyToOption() override { CopyFoodsToExternal(); }
    void copyToSystem() override { CopyFoodsToSystem(); }

private:
    void copy(FoodCopier::Direction direction);

    FoodCopier::FaultHook m_faultHook;
};
