#pragma once

#include "exchange/FoodCopier.h"

// The import: foods of an option file into the system database. Each food gets
// a new user 食品番号, エネルギーＪ recomputed from エネルギー, and for a source
// グループ１ of 0 its own 成分表ID as グループ１ and グループ２.
class CopyFoodsToSystem : public FoodCopier {
public:
    CopyFoodsToSystem(db::Database& external, db::Database& system)
        : FoodCopier(Direction::ToSystem, external, system)
    {
    }
};
